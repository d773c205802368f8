// Which control goes where in the design space, what it says and what its clicks do.

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/ZoderEditor.h"
#include "editor/look/Palette.h"

namespace
{
// The TYPE selector's rectangle in design units, lying between the footer separators at x 346 and
// 594.
const juce::Rectangle<int> typeBox { 464, 552, 120, 40 };

// Round to nearest, ties to even, as the readouts show it.
juce::String percent (double v)
{
    // std::nearbyint follows the current rounding mode, normally to nearest with ties to even:
    // 0.125 becomes 12.5 and shows as 12 %.
    return juce::String ((int) std::nearbyint (100.0 * v)) + " %";
}

struct HeaderPlace
{
    // A pointer to member, so the single table in buildKeys can place every header key.
    zoder::DarkKey ZoderEditor::*key;
    juce::Rectangle<int> bounds;
    const char* tooltip;
};
}

void ZoderEditor::makeKnob (std::unique_ptr<kstnkit::KitKnob>& knob, const char* id, sparkkit::KnobSize size,
                            const juce::String& name, float diameter, juce::Point<int> centre,
                            const juce::String& tooltip)
{
    knob = std::make_unique<kstnkit::KitKnob> (kitFonts, finish, size, name, zoder::palette().accent, centre.toFloat(),
                                               diameter);
    knob->setTooltip (tooltip);
    // The parameter is looked up by id in the processor's tree; the jassert catches an unknown id
    // only in debug builds.
    auto* parameter = processor.getParameterTree().getParameter (id);
    jassert (parameter != nullptr);
    // The attachment is kept in attachments and keeps the knob and the parameter in step in both
    // directions.
    attachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, *knob));
    // Alt plus double-click returns the knob to the parameter's default, converted from its 0-to-1
    // value into the knob's real range.
    knob->setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                     juce::ModifierKeys::altModifier);
    auto* raw = knob.get();
    const juce::String paramId (id);
    // The id is copied into a String, so the callback does not rely on the char pointer passed in
    // outliving it.
    knob->learnRequest = [this, paramId, raw] (const juce::MouseEvent&) { showLearnMenu (paramId, *raw); };
    content.addAndMakeVisible (*knob);
}

void ZoderEditor::makeSelectKey (kstnkit::SelectKey& key, const char* id, juce::Rectangle<int> rect,
                                 const juce::String& tooltip)
{
    content.addAndMakeVisible (key);
    key.setBounds (rect);
    key.setTooltip (tooltip);
    const juce::String paramId (id);
    key.onClick = [this, paramId, &key] { showChoiceMenu (paramId, key); };
    key.learnRequest = [this, paramId, &key] (const juce::MouseEvent&) { showLearnMenu (paramId, key); };
}

void ZoderEditor::makeFootKey (kstnkit::FootKey& key, const char* id, juce::Rectangle<int> rect,
                               const juce::String& tooltip)
{
    content.addAndMakeVisible (key);
    key.setBounds (rect);
    key.setTooltip (tooltip);
    const juce::String paramId (id);
    // A click flips the parameter through menus, instead of opening a choice list as the select
    // keys do.
    key.onClick = [this, paramId] { menus.toggleParam (paramId.toRawUTF8()); };
    key.learnRequest = [this, paramId, &key] (const juce::MouseEvent&) { showLearnMenu (paramId, key); };
}

void ZoderEditor::buildKnobs()
{
    using sparkkit::KnobSize;
    makeKnob (sizeKnob, "size", KnobSize::large, "Size", 150, { 168, 318 },
              "SIZE\nHow big the creature is: right for a small, high visitor, left for a huge one. Moves the pitch "
              "and the throat together, -5 to +7 semitones.");
    makeKnob (metalKnob, "metal", KnobSize::large, "Metal", 150, { 792, 318 },
              "METAL\nThe metallic ring-modulator buzz. Its pitch follows SIZE and TYPE. 0 to 100 %.");
    makeKnob (warbleKnob, "warble", KnobSize::medium, "Warble", 64, { 168, 484 },
              "WARBLE\nA fast 8 Hz wobble in the pitch. 0 to 100 % (up to a semitone either way).");
    makeKnob (babbleKnob, "babble", KnobSize::medium, "Babble", 64, { 480, 470 },
              "BABBLE\nBackwards alien-language syllables: the voice cut into short pieces, each played in reverse. 0 "
              "to 100 %.");
    makeKnob (spaceKnob, "space", KnobSize::medium, "Space", 64, { 792, 484 },
              "SPACE\nA short, bright room around the voice: more is wetter and longer. 0 to 100 %.");
    makeKnob (mixKnob, "mix", KnobSize::small, "Mix", 22, { 178, 572 },
              "MIX\nThe effect against your dry voice. 0 to 100 %.");

    sizeKnob->valueText = [] (double v) { return KSTNParams::sizeText ((float) v); };
    sizeKnob->captionText = [] (double v) { return KSTNParams::sizeName ((float) v); };
    sizeKnob->setEndLabels ("HUGE", "TINY");
    metalKnob->valueText = percent;
    // At or below 0.0005 the caption reads RING OFF. Otherwise it reads the live settings each
    // time, so the carrier text follows TYPE and SIZE as well as this knob.
    metalKnob->captionText = [this] (double v)
    {
        if (v <= 0.0005)
            return juce::String ("RING OFF");
        const auto settings = processor.readSettings();
        return KSTNParams::carrierText (settings.type, settings.size);
    };
    metalKnob->setEndLabels ("CLEAN", "FULL RING");
    for (auto* knob : { warbleKnob.get(), babbleKnob.get(), spaceKnob.get(), mixKnob.get() })
        knob->valueText = percent;
}

// The captions capture sync and type by value, so they show the settings given here until this is
// called again.
void ZoderEditor::setKnobCaptions (const kstn::KestrionSettings& settings)
{
    const bool sync = settings.sync;
    babbleKnob->captionText = [sync] (double) { return juce::String (sync ? "1/16 NOTE" : "125 MS"); };
    const int type = settings.type;
    spaceKnob->captionText = [type] (double v) { return KSTNParams::spaceText (type, (float) v); };
}

void ZoderEditor::buildKeys()
{
    makeSelectKey (typeKey, "type", typeBox,
                   "TYPE\nWhich alien: SMALL, GIANT, SYNTHETIC or DEEP SPACE. Picking one also sets SIZE, METAL and "
                   "SPACE to suit it.");

    // Bounds are in design units along the header bar; the copy key is wider (44) to fit its A>B
    // label.
    const HeaderPlace header[] = {
        { &ZoderEditor::menuKey,
          { 240, 6, 28, 28 },
          "MENU\nPresets, reset to default, save and load preset files, check for updates." },
        { &ZoderEditor::saveKey, { 272, 6, 28, 28 }, "SAVE\nSave these settings as a preset file." },
        { &ZoderEditor::previousKey, { 524, 6, 28, 28 }, "PREVIOUS PRESET" },
        { &ZoderEditor::nextKey, { 556, 6, 28, 28 }, "NEXT PRESET" },
        { &ZoderEditor::aKey, { 684, 6, 28, 28 }, "A\nEdit settings A." },
        { &ZoderEditor::bKey, { 716, 6, 28, 28 }, "B\nEdit settings B." },
        { &ZoderEditor::copyKey, { 748, 6, 44, 28 }, "A>B\nOn A: copy A to B. On B: copy A over these settings." },
        { &ZoderEditor::undoKey, { 804, 6, 28, 28 }, "UNDO\nCtrl+Z" },
        { &ZoderEditor::redoKey, { 836, 6, 28, 28 }, "REDO\nCtrl+Shift+Z or Ctrl+Y" },
        { &ZoderEditor::settingsKey,
          { 876, 6, 28, 28 },
          "SETTINGS\nWindow size, MIDI mappings, third-party notices and about." },
        { &ZoderEditor::helpKey, { 908, 6, 28, 28 }, "HELP\nOpens the manual." },
    };
    for (const auto& place : header)
    {
        auto& key = this->*place.key;
        content.addAndMakeVisible (key);
        key.setBounds (place.bounds);
        key.setTooltip (place.tooltip);
        // The name is read once here and each click is routed by it, so headerKeyClicked tells the
        // keys apart by name alone.
        const auto name = key.getName();
        key.onClick = [this, name] { headerKeyClicked (name); };
    }
    content.addAndMakeVisible (presetField);
    presetField.setBounds (304, 6, 216, 28);
    presetField.setTooltip ("PRESET\nThe preset these settings came from. Click for the list.");
    // false marks the menu as opened by the mouse rather than the keyboard.
    presetField.onClick = [this] { showPresetMenu (false, presetField); };

    content.addAndMakeVisible (inputMeter);
    inputMeter.setBounds (24, 544, 120, 56);
    content.addAndMakeVisible (outputMeter);
    outputMeter.setBounds (212, 544, 120, 56);

    content.addAndMakeVisible (engageKey);
    engageKey.setBounds (800, 552, 136, 40);
    engageKey.onClick = [this] { menus.toggleEngage(); };
    // The engage key learns the host's bypass parameter by its id "bypass", and its click goes
    // through menus instead of setting the parameter here.
    engageKey.learnRequest = [this] (const juce::MouseEvent&) { showLearnMenu ("bypass", engageKey); };
    engageKey.setTooltip ("ENGAGE\nThe effect on or off (the host's bypass).");
    // Kept so the editor can reach the bypass parameter later; it is null if the tree has no
    // parameter with that id.
    bypassParameter = processor.getParameterTree().getParameter ("bypass");

    // The foot keys are 28 tall at y 558, so they share their vertical centre, y 572, with the
    // 40-tall keys at y 552.
    makeFootKey (
        syncKey, "sync", { 360, 558, 92, 28 },
        "SYNC\nBABBLE's pieces in time with your song: a sixteenth note each. Off: 125 ms each, whatever the tempo.");
    makeFootKey (tapeKey, "tape", { 606, 558, 92, 28 },
                 "TAPE\nThe throat moves with the pitch all the way, like a tape played fast. Off: it moves less, for "
                 "a voice that stays clearer.");
}
