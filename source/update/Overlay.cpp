/*
 * Shows the update checker's modal card on top of the host editor: a dimmed full-size layer with a
 * rounded card centred in it. configure() reads the owner's state, release and message texts into
 * a Texts record, shows only the labels and buttons whose text is non-empty, then calls
 * refreshProgress() and layOut(). layOut() sizes the card from the measured heights of the visible
 * parts and stacks them top to bottom, with the buttons anchored to the card's bottom-right
 * corner. Button clicks and Escape are handed back to the owner, which decides what happens next;
 * the nested Bar draws progress through the look-and-feel and animates only while indeterminate.
 */
#include "update/Overlay.h"

namespace brindlewick::update
{

namespace
{
    const juce::String ellipsis { juce::CharPointer_UTF8 ("\xe2\x80\xa6") };

    // The overlay width at which the card stops growing; with the margin on both sides the card
    // itself is at most 460 pixels wide.
    constexpr int cardMaxWidth = 492;
    constexpr int margin = 16; // between the overlay's edge and the card
    constexpr int padding = 22;
    constexpr int buttonHeight = 34;
    constexpr int barHeight = 18;

    // Filled by aggregate initialisation in field order (title, body, primary, secondary, notes,
    // bar), so a trailing field left out keeps its default. An empty button text hides that
    // button.
    struct Texts
    {
        juce::String title, body, primary, secondary;
        bool notes = false, bar = false;
    };

    // Measures wrapped text at the given width through a TextLayout, rounds up, and adds 4 pixels
    // of slack so the last line is not clipped. Empty text takes no room at all.
    int textHeight (const juce::String& text, const juce::Font& font, int width)
    {
        if (text.isEmpty())
            return 0;

        juce::AttributedString attributed (text);
        attributed.setFont (font);
        attributed.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (attributed, static_cast<float> (width));
        return static_cast<int> (std::ceil (layout.getHeight())) + 4;
    }

    // The same as max(96, best + 24): a best width of 60 gives 96, and 80 gives 104. The two
    // branches meet at 72, so short labels still get a button of a usable size.
    int buttonWidth (juce::TextButton& button)
    {
        const auto best = button.getBestWidthForHeight (buttonHeight);
        return best < 73 ? 96 : best + 24;
    }

    // Labels let clicks fall through to the overlay, which blocks them from reaching the editor. A
    // minimum horizontal scale of 1 stops long text from being squeezed narrower to fit.
    void setUpLabel (juce::Label& label, const juce::String& id, juce::Font font, juce::Justification justification)
    {
        label.setComponentID (id);
        label.setFont (font);
        label.setJustificationType (justification);
        label.setMinimumHorizontalScale (1.0f);
        label.setInterceptsMouseClicks (false, false);
    }
}

// Every child is added hidden; configure() decides which ones become visible for the current
// state.
UpdateChecker::Overlay::Overlay (UpdateChecker& checker)
    : owner (checker),
      bar (std::make_unique<Bar>())
{
    setComponentID ("updateOverlay");
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);

    setUpLabel (titleLabel, "title", juce::Font (19.0f, juce::Font::bold), juce::Justification::topLeft);
    setUpLabel (bodyLabel, "body", juce::Font (14.5f), juce::Justification::topLeft);
    setUpLabel (progressLabel, "progressLabel", juce::Font (13.0f), juce::Justification::centredLeft);

    notes.setComponentID ("notes");
    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setScrollbarsShown (true);
    notes.setCaretVisible (false);
    notes.setFont (juce::Font (14.0f));
    // The notes editor keeps key presses for itself, so Escape must be passed to the owner here or
    // it would never reach keyPressed().
    notes.onEscapeKey = [this] { owner.escapePressed(); };

    bar->setComponentID ("bar");

    primary.setComponentID ("primary");
    secondary.setComponentID ("secondary");
    primary.onClick = [this] { owner.primaryClicked(); };
    secondary.onClick = [this] { owner.secondaryClicked(); };

    for (auto* button : { &primary, &secondary })
    {
        button->setWantsKeyboardFocus (true);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    // The order of this list sets the children's z-order.
    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &bodyLabel, &notes, bar.get(),
                                                                 &progressLabel, &secondary, &primary })
        addChildComponent (child);
}

UpdateChecker::Overlay::~Overlay() = default;

void UpdateChecker::Overlay::configure()
{
    const auto name = owner.release.name.isNotEmpty() ? owner.release.name : juce::String ("this plug-in");
    const auto version = owner.release.version.toString();
    Texts texts;

    // The hidden case leaves every text empty, which hides all children below.
    switch (owner.state)
    {
        case checking:
            texts = { "Checking for updates" + ellipsis,
                      "Asking the Brindlewick update server for the latest version.",
                      {},
                      "Cancel" };
            break;
        case upToDate:
            texts = {
                "You're up to date (" + owner.versionText + ")", "There is no newer version of " + name + ".", "OK", {}
            };
            break;
        case updateAvailable:
            texts = { "Version " + version + " is available",
                      "You have " + owner.versionText + ". What's new:", "Download and install", "Later", true };
            break;
        case downloading:
            texts = { "Downloading " + name + " " + version + ellipsis,
                      "You can keep working while it downloads.",
                      {},
                      "Cancel",
                      false,
                      true };
            break;
        case verifying:
            texts = {
                "Checking the download" + ellipsis, "Making sure it is exactly the signed release.", {}, {}, false, true
            };
            break;
        case readyToInstall:
            texts = { "Close your DAW to finish",
                      "The installer opens next. Save your session and quit your DAW (and any other app using " + name
                          + ") before you click Install -- a plug-in that is in use cannot be replaced.",
                      "Open the installer", "Later" };
            break;
        case installerOpen:
            texts = { "The installer is open",
                      "Save your work, close your DAW, then follow the installer's steps. " + name + " " + version
                          + " is ready the next time you open your DAW.",
                      "OK",
                      {} };
            break;
        case message: texts = { owner.title, owner.body, "Open download page", "Close" }; break;
        case hidden: break;
    }

    // Visibility follows the texts: a state with no primary text, such as checking, shows only its
    // secondary button.
    titleLabel.setText (texts.title, juce::dontSendNotification);
    bodyLabel.setText (texts.body, juce::dontSendNotification);
    primary.setButtonText (texts.primary);
    secondary.setButtonText (texts.secondary);
    titleLabel.setVisible (texts.title.isNotEmpty());
    bodyLabel.setVisible (texts.body.isNotEmpty());
    primary.setVisible (texts.primary.isNotEmpty());
    secondary.setVisible (texts.secondary.isNotEmpty());

    showNotes = texts.notes;
    showBar = texts.bar;
    // The notes text is reset on every configure(), even in states where the notes are hidden, so
    // a later state that shows them uses the current release.
    notes.setText (owner.release.notes.isNotEmpty() ? owner.release.notes : juce::String ("(No release notes.)"),
                   false);
    notes.setVisible (showNotes);
    bar->setVisible (showBar);
    progressLabel.setVisible (showBar);

    // Progress is refreshed before layOut(), and layOut() reads the visibility settings made just
    // above.
    refreshProgress();
    layOut();
    repaint();

    // Focus goes to the primary button so Enter activates it. Without one, the overlay takes focus
    // itself so that Escape still arrives at keyPressed().
    if (isShowing())
    {
        if (primary.isVisible())
            primary.grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
}

void UpdateChecker::Overlay::refreshProgress()
{
    // While verifying, a negative value puts the bar into its indeterminate, animated mode.
    if (owner.state == verifying)
    {
        bar->setValue (-1.0);
        progressLabel.setText ("Checking size and checksum" + ellipsis, juce::dontSendNotification);
        return;
    }

    bar->setValue (owner.progress);
    // Byte counts are shown in decimal megabytes to one place, so 12,345,678 bytes reads as
    // "12.3".
    const auto megabytes = [] (juce::int64 bytes) { return juce::String (static_cast<double> (bytes) / 1e6, 1); };
    progressLabel.setText (megabytes (owner.bytesDone) + " of " + megabytes (owner.installer.size) + " MB",
                           juce::dontSendNotification);
}

void UpdateChecker::Overlay::resized()
{
    layOut();
}

void UpdateChecker::Overlay::layOut()
{
    // Example: for an overlay 800 by 400, width is 492 and contentWidth is 492 - 32 - 44 = 416.
    const auto width = juce::jmin (getWidth(), cardMaxWidth);
    const auto contentWidth = width - 2 * margin - 2 * padding;
    const auto titleHeight =
        titleLabel.isVisible() ? textHeight (titleLabel.getText(), titleLabel.getFont(), contentWidth) : 0;
    const auto bodyHeight =
        bodyLabel.isVisible() ? textHeight (bodyLabel.getText(), bodyLabel.getFont(), contentWidth) : 0;
    const auto anyButton = primary.isVisible() || secondary.isVisible();

    // The height of every part plus the gap above it: the body sits 8 below the title; 54 is the
    // 34-pixel buttons plus a 20-pixel gap; 56 is the bar and progress label with their gaps (14 +
    // 18 + 6 + 18); 44 is the padding at top and bottom. For example, a title of 30, a body of 40
    // and buttons give 30 + 48 + 54 + 44 = 176.
    auto cardHeight =
        titleHeight + (bodyLabel.isVisible() ? 8 + bodyHeight : 0) + (anyButton ? 54 : 0) + (showBar ? 56 : 0) + 44;
    auto notesHeight = 0;

    if (showNotes)
    {
        const auto room = getHeight() - 2 * margin - cardHeight;
        // The notes use the spare height up to 150, minus their 10-pixel gap. With 400 of height
        // and a 176 card, room is 192 and the notes get 140, so the card grows to 326. When room
        // is below 58, the notes keep 48 and the card may overflow, which the clamp below then
        // corrects.
        notesHeight = room >= 58 ? juce::jmin (room, 150) - 10 : 48;
        cardHeight += notesHeight + 10;
    }

    // Never taller than the overlay allows and never negative. When this clamp cuts the card,
    // take() below shrinks the lowest parts first.
    cardHeight = juce::jmax (0, juce::jmin (cardHeight, getHeight() - 2 * margin));
    card = juce::Rectangle<int> (width - 2 * margin, cardHeight).withCentre (getLocalBounds().getCentre());

    // Top to bottom inside the padding, each piece clipped to what is left of the card.
    auto content = card.reduced (padding);
    // Takes a gap and then a strip from the remaining content, each cut to what is left, so
    // nothing extends past the card when it has been clamped.
    auto take = [&content] (int gap, int height)
    {
        content.removeFromTop (juce::jmin (gap, content.getHeight()));
        return content.removeFromTop (juce::jmin (height, content.getHeight()));
    };

    titleLabel.setBounds (take (0, titleHeight));
    bodyLabel.setBounds (take (bodyLabel.isVisible() ? 8 : 0, bodyHeight));
    notes.setBounds (showNotes ? take (10, notesHeight) : juce::Rectangle<int>());
    bar->setBounds (showBar ? take (14, barHeight) : juce::Rectangle<int>());
    progressLabel.setBounds (showBar ? take (6, barHeight) : juce::Rectangle<int>());

    // The buttons are placed from the card's bottom edge, not through take(), so they stay in the
    // corner whatever the content above them.
    const auto buttonsBottom = card.getBottom() - padding;
    auto right = card.getRight() - padding;

    if (primary.isVisible())
    {
        const auto w = buttonWidth (primary);
        primary.setBounds (right - w, buttonsBottom - buttonHeight, w, buttonHeight);
        right -= w;
    }

    if (secondary.isVisible())
    {
        const auto w = buttonWidth (secondary);
        // The secondary button sits 10 pixels to the left of the primary, or against the right
        // padding when the primary is hidden.
        secondary.setBounds (right - 10 - w, buttonsBottom - buttonHeight, w, buttonHeight);
    }
}

void UpdateChecker::Overlay::paint (juce::Graphics& g)
{
    // Dims the whole editor, not just the card.
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (background);
    g.fillRoundedRectangle (card.toFloat(), 10.0f);
    g.setColour (background.contrasting (0.18f));
    // Inset by half a pixel so that the 1-pixel outline falls on whole pixels inside the filled
    // card.
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), 10.0f, 1.0f);
}

bool UpdateChecker::Overlay::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
        owner.escapePressed();

    // Nothing reaches the editor underneath while the card is up.
    return true;
}

//==============================================================================
UpdateChecker::Overlay::Bar::Bar()
{
    setInterceptsMouseClicks (false, false);
}

// Repaints only on a real change, but always re-evaluates the timer so that moving to or from a
// negative value starts or stops the animation.
void UpdateChecker::Overlay::Bar::setValue (double newValue)
{
    if (newValue != value)
    {
        value = newValue;
        repaint();
    }

    updateTimer();
}

void UpdateChecker::Overlay::Bar::paint (juce::Graphics& g)
{
    // drawn is never on screen. It has to share this component's look-and-feel so that
    // drawProgressBar receives a ProgressBar configured the way the look-and-feel expects.
    drawn.setLookAndFeel (&getLookAndFeel());
    // drawn reads its progress from shown, so shown is brought up to date just before drawing.
    shown = value;
    // A value of 0.423 shows "42%"; a negative (indeterminate) value shows no text.
    const auto text = value >= 0.0 ? juce::String (juce::roundToInt (100.0 * value)) + "%" : juce::String();
    getLookAndFeel().drawProgressBar (g, drawn, getWidth(), getHeight(), value, text);
}

void UpdateChecker::Overlay::Bar::resized()
{
    drawn.setBounds (getLocalBounds());
}

// isShowing() depends on this component's visibility and on its parents, so both kinds of change
// re-evaluate the timer.
void UpdateChecker::Overlay::Bar::visibilityChanged()
{
    updateTimer();
}

void UpdateChecker::Overlay::Bar::parentHierarchyChanged()
{
    updateTimer();
}

void UpdateChecker::Overlay::Bar::timerCallback()
{
    // The timer drives repaints at 30 Hz for the indeterminate animation, and stops itself once
    // the bar can no longer be seen.
    if (isShowing())
        repaint();
    else
        stopTimer();
}

void UpdateChecker::Overlay::Bar::updateTimer()
{
    // Only the indeterminate stripes move on their own.
    if (value < 0.0 && isShowing())
        startTimerHz (30);
    else
        stopTimer();
}

} // namespace brindlewick::update
