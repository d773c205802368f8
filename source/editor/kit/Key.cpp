/*
 * A push key that hands its drawing to Draw::button. The constructor fixes the finish, colour and
 * lamp; each paint adds the toggle state as the lit flag and a State built from the hover, press
 * and enabled flags.
 */
#include "editor/kit/Key.h"

namespace sparkkit
{
Key::Key (const KitFonts& kitFonts, Finish finishToUse, const juce::String& keyText, juce::Colour keyColour,
          bool hasLamp)
    : juce::Button (keyText),
      fonts (kitFonts),
      finish (finishToUse),
      colour (keyColour),
      lamp (hasLamp)
{
    setButtonText (keyText);
    setTitle (keyText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Rectangle<float> Key::bodyBounds() const
{
    const auto b = getLocalBounds().toFloat();
    // The body is inset by half a unit on each side and one unit at top and bottom, and clamped to
    // zero size for tiny bounds.
    return { b.getX() + 0.5f, b.getY() + 1.0f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
             juce::jmax (b.getHeight() - 2.0f, 0.0f) };
}

State Key::state (bool highlighted, bool down) const
{
    State s;
    s.hover = highlighted;
    s.down = down;
    // focus and learn stay false, so keys never draw those states.
    s.disabled = ! isEnabled();
    return s;
}

void Key::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    Draw::button (g, fonts, bodyBounds(), { finish, colour, lamp, getToggleState() }, state (highlighted, down),
                  getButtonText());
}
} // namespace sparkkit
