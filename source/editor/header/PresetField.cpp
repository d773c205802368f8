/*
 * A clickable field showing the current preset name and its source tag. setPreset stores both and
 * repaints only when either differs. layout measures the tag first, so the tag sits at the right
 * and the name box shrinks to leave it room. paintButton draws the rounded body and then the same
 * text items.
 */
#include "editor/header/PresetField.h"

#include "editor/look/Palette.h"

namespace zoder
{
PresetField::PresetField (const Fonts& editorFonts)
    : juce::Button ("Preset"),
      fonts (editorFonts)
{
    setTitle ("Preset");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

bool PresetField::setPreset (const juce::String& name, const juce::String& sourceTag)
{
    // Both values are compared, so the same name from a different source still repaints.
    if (name == presetName && sourceTag == source)
        return false;
    presetName = name;
    source = sourceTag;
    repaint();
    return true;
}

Layout PresetField::layout() const
{
    const auto b = getLocalBounds().toFloat();
    const auto tag = source.toUpperCase();
    const auto tagFont = fonts.get (true, 9.0f, 0.18f);
    // The tag is measured in the font it is drawn with, so its box fits it plus 4 spare units.
    const float tagWidth = tagFont.getStringWidthFloat (tag);
    Layout result;
    result.texts.push_back ({ tag,
                              tagFont,
                              { b.getRight() - 12.0f - (tagWidth + 4.0f), b.getY(), tagWidth + 4.0f, b.getHeight() },
                              juce::Justification::centredRight,
                              palette().textDim });
    result.texts.push_back (
        { presetName.toUpperCase(),
          fonts.get (true, 13.0f, 0.06f),
          { b.getX() + 12.0f, b.getY(), juce::jmax (b.getWidth() - 12.0f - 30.0f - tagWidth, 0.0f), b.getHeight() },
          juce::Justification::centredLeft,
          palette().text });
    result.shapes.push_back ({ b, 0 });
    return result;
}

void PresetField::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = palette();
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> body (b.getX() + 0.5f, b.getY() + 0.5f, b.getWidth() - 1.0f, b.getHeight() - 1.0f);
    g.setColour (down ? p.key.darker (0.15f) : (highlighted ? p.keyHover : p.key));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (p.keyEdge);
    g.drawRoundedRectangle (body, 6.0f, 1.0f);

    for (const auto& item : layout().texts)
    {
        g.setFont (item.font);
        g.setColour (item.colour);
        // drawFittedText on one line may squeeze the text to 80 percent width before truncating
        // it.
        g.drawFittedText (item.text, item.box.toNearestInt(), item.justification, 1, 0.8f);
    }
}
} // namespace zoder
