#include "editor/kstnkit/KitKnob.h"

#include "editor/look/Palette.h"

namespace kstnkit
{
KitKnob::KitKnob (const sparkkit::KitFonts& kitFonts, sparkkit::Finish finish, sparkkit::KnobSize size,
                  const juce::String& name, juce::Colour colour, juce::Point<float> centreInParent, float discDiameter)
    : sparkkit::Knob (kitFonts, finish, size, name, colour)
{
    const auto bounds = boundsFor (size, centreInParent, discDiameter);
    setBounds (bounds);
    setDisc (centreInParent - bounds.getPosition().toFloat(), discDiameter);
}

juce::Rectangle<int> KitKnob::boundsFor (sparkkit::KnobSize size, juce::Point<float> c, float d)
{
    if (size != sparkkit::KnobSize::small)
        return Knob::boundsFor (size, c, d);
    return juce::Rectangle<float> (c.x - (d + 40.0f) / 2.0f, c.y - (16.0f + d / 2.0f), d + 40.0f, d + 33.0f)
        .getSmallestIntegerContainer();
}

sparkkit::Layout KitKnob::kitLayout() const
{
    if (sizeClass != sparkkit::KnobSize::small)
        return layout();

    const auto c = getDiscCentre();
    const float d = getDiameter();
    const auto texts = currentTexts();
    const auto& palette = zoder::palette();
    sparkkit::Layout result;
    if (texts.name.isNotEmpty())
    {
        sparkkit::TextItem name;
        name.text = texts.name.toUpperCase();
        name.font = fonts.get (true, 11.0f, 0.16f);
        name.box = { c.x - 40.0f, c.y - d / 2.0f - 15.0f, 80.0f, 14.0f };
        name.colour = isEnabled() ? palette.text : palette.textDim;
        result.texts.push_back (name);
    }
    if (texts.value.isNotEmpty())
    {
        sparkkit::TextItem value;
        value.text = texts.value.toUpperCase();
        value.font = fonts.get (false, 10.0f, 0.1f);
        value.box = { c.x - 40.0f, c.y + d / 2.0f + 3.0f, 80.0f, 13.0f };
        value.colour = palette.textDim;
        result.texts.push_back (value);
    }
    result.discs.push_back ({ c.x - d / 2.0f, c.y - d / 2.0f, d, d });
    return result;
}

zoder::Layout KitKnob::checkLayout() const
{
    zoder::Layout result;
    append (result, kitLayout(), {});
    return result;
}

void KitKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const bool joinsPrevious = undoHistory != nullptr && now - lastWheelMs < wheelGroupMs;
    lastWheelMs = now;
    if (joinsPrevious)
    {
        kstn::UndoHistory::ScopedSuspend suspend (*undoHistory);
        Knob::mouseWheelMove (e, wheel);
        return;
    }
    Knob::mouseWheelMove (e, wheel);
}

void append (zoder::Layout& into, const sparkkit::Layout& from, juce::Point<float> offset)
{
    for (const auto& t : from.texts)
        into.texts.push_back ({ t.text, t.font, t.box + offset, t.justification, t.colour });
    for (const auto& d : from.discs)
        into.shapes.push_back ({ d + offset, 1 });
}
} // namespace kstnkit
