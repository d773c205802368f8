/*
 * Shows a dimmed overlay with a centred card holding the embedded notices in a read-only text box
 * and a Close key. open() creates the children when they are missing. dismiss() hides the overlay
 * at once and frees the children on a later message-loop turn if it is still hidden. Layout and
 * painting both derive the card from cardSpan, so they agree. Escape, a click outside the card and
 * the Close key all lead to dismiss().
 */
#include "editor/notices/NoticesOverlay.h"

#include <BrindNoticesData.h>

namespace
{
// The width and height the card is fitted into: at least 240 × 200, at most 760 × 600.
juce::Point<int> cardSpan (int width, int height) noexcept
{
    return { juce::jlimit (240, 760, width), juce::jlimit (200, 600, height) };
}
} // namespace

brindnotices::Overlay::Overlay()
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
}

juce::Rectangle<int> brindnotices::Overlay::cardFor (int width, int height) noexcept
{
    const auto span = cardSpan (width, height);
    // The card is the clamped span less 20 pixels on every side, centred: a 960 × 544 overlay
    // gives span 760 × 544 and a card at (120, 20) of 720 × 504. Below the minimum the card can
    // reach past the overlay: 200 × 150 gives (0, -5), 200 × 160.
    return { (width - span.x + 40) / 2, (height - span.y + 40) / 2, span.x - 40, span.y - 40 };
}

juce::String brindnotices::Overlay::noticesText()
{
    for (int i = 0; i < BrindNoticesData::namedResourceListSize; ++i)
    {
        // The first resource with this original file name whose data can be fetched is used; a
        // match without data lets the search go on.
        if (juce::String (BrindNoticesData::originalFilenames[i]) != "THIRD-PARTY-NOTICES.txt")
            continue;
        int size = 0;
        if (const char* data = BrindNoticesData::getNamedResource (BrindNoticesData::namedResourceList[i], size))
            return juce::String::fromUTF8 (data, size);
    }
    return {};
}

void brindnotices::Overlay::open()
{
    // resized() has to follow, because children made after the last layout pass would otherwise
    // have no bounds.
    if (textBox == nullptr)
        createChildren();
    resized();
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
}

void brindnotices::Overlay::createChildren()
{
    textBox = std::make_unique<juce::TextEditor>();
    textBox->setMultiLine (true, false);
    textBox->setReadOnly (true);
    textBox->setCaretVisible (false);
    textBox->setScrollbarsShown (true);
    textBox->setColour (juce::TextEditor::backgroundColourId, boxColour);
    textBox->setColour (juce::TextEditor::textColourId, textColour);
    textBox->setColour (juce::TextEditor::outlineColourId, textColour.withAlpha (0.2f));
    textBox->setColour (juce::TextEditor::focusedOutlineColourId, textColour.withAlpha (0.2f));
    textBox->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
    textBox->setText (noticesText(), false);
    textBox->moveCaretToTop (false);
    // Escape while reading (the text box then has the focus) closes the notices as well.
    textBox->onEscapeKey = [this] { dismiss(); };
    addAndMakeVisible (*textBox);

    closeKey = std::make_unique<juce::TextButton> ("Close");
    closeKey->setColour (juce::TextButton::buttonColourId, closeColour);
    closeKey->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    closeKey->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeKey->onClick = [this] { dismiss(); };
    addAndMakeVisible (*closeKey);
}

void brindnotices::Overlay::dismiss()
{
    setVisible (false);
    // Freed later, not here: dismiss may run inside the Close key's own click.
    juce::MessageManager::callAsync (
        [weak = juce::Component::SafePointer<Overlay> (this)]
        {
            // The SafePointer covers an overlay deleted before this runs; the visibility check
            // keeps the children when open() ran in between.
            if (auto* overlay = weak.getComponent(); overlay != nullptr && ! overlay->isVisible())
            {
                overlay->textBox.reset();
                overlay->closeKey.reset();
            }
        });
}

void brindnotices::Overlay::resized()
{
    if (textBox == nullptr || closeKey == nullptr)
        return;
    const auto span = cardSpan (getWidth(), getHeight());
    const auto card = cardFor (getWidth(), getHeight());
    // The text box spans the card less 16 pixels each side, starts below the 40-pixel title strip
    // and ends 56 pixels above the card's bottom; the key sits 16 in from the right and 18 up, 10
    // pixels under the text box.
    textBox->setBounds (card.getX() + 16, card.getY() + 44, span.x - 72, span.y - 140);
    closeKey->setBounds (card.getX() + span.x - 152, card.getY() + span.y - 86, 96, 28);
}

void brindnotices::Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    const auto card = cardFor (getWidth(), getHeight());
    g.setColour (cardColour);
    g.fillRoundedRectangle (card.toFloat(), 8.0f);
    g.setColour (textColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    const auto span = cardSpan (getWidth(), getHeight());
    g.drawText ("Third-party notices", card.getX() + 16, card.getY(), span.x - 72, 40, juce::Justification::centredLeft,
                true);
}

void brindnotices::Overlay::mouseDown (const juce::MouseEvent& event)
{
    if (! cardFor (getWidth(), getHeight()).contains (event.getPosition()))
        dismiss();
}

bool brindnotices::Overlay::keyPressed (const juce::KeyPress& key)
{
    // Other keys return false so they pass on to the parent.
    if (key != juce::KeyPress::escapeKey)
        return false;
    dismiss();
    return true;
}

void brindnotices::addMenuItem (juce::PopupMenu& menu, Overlay& overlay)
{
    menu.addItem (juce::String::fromUTF8 ("Third-party notices\xe2\x80\xa6"),
                  [weak = juce::Component::SafePointer<Overlay> (&overlay)]
                  {
                      // The menu may outlive the overlay; the item then does nothing.
                      if (auto* target = weak.getComponent())
                          target->open();
                  });
}
