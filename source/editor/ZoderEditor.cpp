/*
 * Builds and runs the plug-in window: the constructor wires up fonts, the look and feel, the fixed
 * design surface, the controls, the parameter listeners and the saved scale, and resized() scales
 * that surface as one transform. One timer drives the motion tick, at a rate that timerIntervalFor
 * picks from visibility, idleness and effective scale. Parameter changes only raise an atomic flag
 * that the tick consumes, and a one-shot timer saves the window scale once resizing settles.
 */
#include "editor/ZoderEditor.h"

#include "core/Identity.h"
#include "core/PluginProcessor.h"
#include "editor/EditorResources.h"
#include "editor/WindowSize.h"
#include "editor/look/Palette.h"
#include "editor/menus/MenuBuilders.h"
#include "editor/menus/Product.h"

ZoderEditor::ZoderEditor (KSTNProcessor& p)
    : ZoderEditor (p, brindlewick::update::UpdateChecker::Server::production())
{
}

ZoderEditor::ZoderEditor (KSTNProcessor& p, brindlewick::update::UpdateChecker::Server updateServer)
    : juce::AudioProcessorEditor (p),
      processor (p),
      content (*this),
      menuKey (fonts, "Menu", zoder::Icon::menu, {}),
      saveKey (fonts, "Save", zoder::Icon::save, {}),
      previousKey (fonts, "Previous preset", zoder::Icon::previous, {}),
      nextKey (fonts, "Next preset", zoder::Icon::next, {}),
      aKey (fonts, "A", zoder::Icon::none, "A"),
      bKey (fonts, "B", zoder::Icon::none, "B"),
      copyKey (fonts, "A>B", zoder::Icon::none, "A>B"),
      undoKey (fonts, "Undo", zoder::Icon::undo, {}),
      redoKey (fonts, "Redo", zoder::Icon::redo, {}),
      settingsKey (fonts, "Settings", zoder::Icon::settings, {}),
      helpKey (fonts, "Help", zoder::Icon::help, {}),
      presetField (fonts),
      engageKey (fonts),
      syncKey (kitFonts, finish, "Sync", "SYNC", zoder::palette().accent, true),
      tapeKey (kitFonts, finish, "Tape", "TAPE", zoder::palette().accent, true),
      typeKey (kitFonts, finish, "Type", zoder::palette().accent),
      updateChecker (kstn::identity::productTag, zoder::product::version, *this, nullptr, std::move (updateServer))
{
    for (auto* meter : { &inputMeter, &outputMeter })
        meter->setFonts (&fonts);
    inputMeter.setLabel ("IN");
    outputMeter.setLabel ("OUT");

    // Saves width divided by design width; for example, a window 1440 px wide stores 1.5.
    sizeSaver.callback = [this] { windowsize::save (product, (float) getWidth() / (float) designWidth); };

    kitFonts = editorresources::dmSans();
    fonts.regularFace = kitFonts.regularFace;
    fonts.boldFace = kitFonts.boldFace;
    wordmark = SceneArt::image ("brindlewick-wordmark-white.png");

    lookAndFeel = std::make_unique<zoder::LookAndFeel> (fonts);
    setLookAndFeel (lookAndFeel.get());
    tooltips.setLookAndFeel (lookAndFeel.get());

    addAndMakeVisible (content);
    content.setBounds (0, 0, designWidth, designHeight);
    content.setOpaque (true);
    content.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // The light views sit over the scene and under every control.
    for (auto* view : std::initializer_list<juce::Component*> { &logo, &glowView, &ringView })
        content.addAndMakeVisible (*view);
    logo.setBounds (280, 44, 400, 104);
    glowView.setBounds (300, 228, 360, 184);
    ringView.setBounds (316, 182, 328, 46);

    buildKnobs();
    buildKeys();

    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
    setWantsKeyboardFocus (true);

    const auto& colours = zoder::palette();
    notices.cardColour = colours.panel;
    notices.textColour = colours.text;
    notices.closeColour = colours.text;
    notices.boxColour = colours.key;
    addChildComponent (notices);

    setOpaque (true);
    setResizable (true, false);
    // The limits are scales 0.75 and 2.0 of the design size, the same range windowsize clamps to;
    // the fixed 1.6 ratio keeps width and height on one scale.
    setResizeLimits (720, 450, 1920, 1200);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    sceneArt.shades = { { 168, 332, 150 }, { 792, 332, 150 }, { 168, 484, 90 }, { 792, 484, 90 }, { 480, 470, 90 } };

    refreshKeys();
    const float s = windowsize::load (product);
    // setSize calls resized while sizeReady is still false, so restoring the saved size does not
    // schedule a save of that same size.
    setSize (juce::roundToInt ((float) designWidth * s), juce::roundToInt ((float) designHeight * s));
    sizeReady = true;
    applyTimerRate();
}

ZoderEditor::~ZoderEditor()
{
    // Both timers stop first, so no tick and no size save runs against a half-destroyed editor.
    sizeSaver.stopTimer();
    stopTimer();
    // Before the attachments go (they are destroyed first), so that no open knob gesture outlives them.
    for (auto* knob :
         { sizeKnob.get(), metalKnob.get(), warbleKnob.get(), babbleKnob.get(), spaceKnob.get(), mixKnob.get() })
        knob->endBurst();
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
    closeWindows();
    // The look and feel is cleared from both of its users before the unique_ptr holding it is
    // destroyed, as JUCE requires of a look and feel that is in use.
    tooltips.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void ZoderEditor::SaveSize::timerCallback()
{
    // Stopping first makes it fire once; each resize restarts the 500 ms countdown, so only the
    // last size of a drag is saved.
    stopTimer();
    if (callback)
        callback();
}

void ZoderEditor::setScale (float s)
{
    s = juce::jlimit (windowsize::minScale, windowsize::maxScale, s);
    setSize (juce::roundToInt ((float) designWidth * s), juce::roundToInt ((float) designHeight * s));
}

bool ZoderEditor::sizeFits (float s) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // A window that is not yet on screen is judged on the display holding the top-left pixel, then
    // on the primary display; with no display at all, every scale fits.
    const auto* display =
        displays.getDisplayForRect (isShowing() ? getScreenBounds() : juce::Rectangle<int> (0, 0, 1, 1));
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return true;
    return zoder::menus::fitsUserArea (s, display->userArea);
}

void ZoderEditor::resized()
{
    const float s = (float) getWidth() / (float) designWidth;
    content.setTransform (juce::AffineTransform::scale (s));
    notices.setBounds (getLocalBounds());
    // The look and feel's scale, which menuScale reports, follows the window but stays within
    // 0.75–1.5, so a window at 2.0 reports 1.5.
    lookAndFeel->setScale (juce::jlimit (0.75f, 1.5f, s));
    if (sizeReady)
        sizeSaver.startTimer (500);
    applyTimerRate();
}

void ZoderEditor::visibilityChanged()
{
    applyTimerRate();
    if (isShowing())
        grabKeyboardFocus();
}

void ZoderEditor::parentHierarchyChanged()
{
    applyTimerRate();
}

void ZoderEditor::updateTimer()
{
    applyTimerRate();
}

int ZoderEditor::timerIntervalFor (bool showing, bool isQuiet, float effectiveScale)
{
    if (! showing)
        return 0;
    // A hidden window stops the timer; idle runs at 4 Hz (250 ms); an effective scale above 1.5
    // runs at 15 Hz (1000/15 = 66 ms), and anything else at 30 Hz (33 ms).
    const int rate = isQuiet ? 4 : (effectiveScale > 1.5f ? 15 : 30);
    return 1000 / rate;
}

void ZoderEditor::applyTimerRate()
{
    const float s = (float) getWidth() / (float) designWidth;
    // The effective scale multiplies the window scale by the display scale, so a 1.0 window on a
    // 2× display counts as 2.0 and ticks at 15 Hz.
    const int interval =
        timerIntervalFor (isShowing(), idle, s * juce::Component::getApproximateScaleFactorForComponent (this));
    if (interval == 0)
        stopTimer();
    else if (interval != getTimerInterval())
        startTimer (interval);
}

void ZoderEditor::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes(), processor.getMeters().take());
}

void ZoderEditor::parameterValueChanged (int, float)
{
    // JUCE may call this from any thread, the audio thread included, so it only raises the flag
    // that refreshAll consumes on the next tick.
    paramsChanged.exchange (true);
}

kstnkit::KitKnob* ZoderEditor::knobFor (const juce::String& id) const
{
    const std::pair<const char*, kstnkit::KitKnob*> knobs[] = {
        { "size", sizeKnob.get() },     { "metal", metalKnob.get() }, { "warble", warbleKnob.get() },
        { "babble", babbleKnob.get() }, { "space", spaceKnob.get() }, { "mix", mixKnob.get() }
    };
    for (const auto& [knobId, knob] : knobs)
        if (id == knobId)
            return knob;
    return nullptr;
}

zoder::DarkKey* ZoderEditor::headerKey (const juce::String& name)
{
    for (auto* key : { &menuKey, &saveKey, &previousKey, &nextKey, &aKey, &bKey, &copyKey, &undoKey, &redoKey,
                       &settingsKey, &helpKey })
        if (key->getName() == name)
            return key;
    return nullptr;
}
