/*
 * Draws a rounded header key with an optional centred icon and a text label; a lit key inverts to
 * a light face with dark content. layout() describes the label and the key's outline for painting,
 * and setLit repaints only when the state changes. The key never takes keyboard focus.
 */
#include "editor/header/DarkKey.h"

#include "editor/look/Palette.h"

namespace zoder
{
DarkKey::DarkKey (const Fonts& editorFonts, const juce::String& name, Icon iconToShow, const juce::String& labelText)
    : juce::Button (name),
      fonts (editorFonts),
      icon (iconToShow),
      label (labelText)
{
    setTitle (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

void DarkKey::setLit (bool on)
{
    if (lit == on)
        return;
    lit = on;
    repaint();
}

Layout DarkKey::layout() const
{
    Layout result;
    const auto bounds = getLocalBounds().toFloat();
    if (label.isNotEmpty())
        result.texts.push_back ({ label, fonts.get (true, 12.0f, 0.06f), bounds, juce::Justification::centred,
                                  lit ? palette().textOnLight : palette().text });
    result.shapes.push_back ({ bounds, 0 });
    return result;
}

void DarkKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = palette();
    const auto b = getLocalBounds().toFloat();
    // Inset by half a pixel so the 1 px edge lands on pixel centres inside the bounds; jmax keeps
    // tiny keys from getting a negative size.
    const juce::Rectangle<float> body (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
                                       juce::jmax (b.getHeight() - 1.0f, 0.0f));

    // Lit wins over hover and pressing darkens the face, but a disabled key overrides both with a
    // faded plain face.
    auto face = lit ? p.text : (highlighted ? p.keyHover : p.key);
    if (down)
        face = face.darker (0.15f);
    if (! isEnabled())
        face = p.key.withAlpha (0.6f);
    g.setColour (face);
    g.fillRoundedRectangle (body, 6.0f);
    if (! lit)
    {
        g.setColour (p.keyEdge);
        g.drawRoundedRectangle (body, 6.0f, 1.0f);
    }

    const auto content = lit ? p.textOnLight : (isEnabled() ? p.text : p.text.withAlpha (0.35f));
    if (icon != Icon::none)
        drawIcon (g, icon, juce::Rectangle<float> (18.0f, 18.0f).withCentre (body.getCentre()), content);
    // The layout's text colour is replaced by the content colour, so the label follows the lit and
    // enabled states just as the icon does.
    for (auto item : layout().texts)
    {
        item.colour = content;
        item.draw (g);
    }
}
} // namespace zoder
