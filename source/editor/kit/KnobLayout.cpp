/*
 * Lays out a large or medium knob as text items plus one disc rectangle, all around the centre c
 * in the caller's coordinates. The name goes above the disc, and the value is split into a number
 * and a unit printed on the cap. The caption goes below, and the end labels sit either side of the
 * disc's lower part. An empty text adds no item. Spacing comes from one of two constant sets, and
 * the cap radius comes from the pearl geometry for the diameter.
 */
#include "editor/kit/KnobLayout.h"

#include "editor/look/Palette.h"

namespace sparkkit
{
namespace
{
    struct SizeConstants
    {
        float nameHeight, nameOffset, captionHeight, captionBox, captionOffset, numberFactor, numberMaxWidth,
            unitHeight, endHeight;
    };

    // Only large has its own set; medium and every other size get the second.
    SizeConstants constantsFor (KnobSize size)
    {
        if (size == KnobSize::large)
            return { 12.5f, 26.0f, 10.5f, 14.0f, 6.0f, 0.40f, 1.3f, 10.0f, 9.5f };
        return { 11.0f, 21.0f, 9.5f, 12.0f, 3.0f, 0.56f, 1.4f, 8.0f, 8.5f };
    }

    TextItem item (const juce::String& text, juce::Font font, juce::Rectangle<float> box, juce::Justification j,
                   juce::Colour colour, bool halo)
    {
        TextItem t;
        t.text = text.toUpperCase();
        t.font = font;
        t.box = box;
        t.justification = j;
        t.colour = colour;
        t.halo = halo;
        return t;
    }
}

Layout knobLayout (const KitFonts& fonts, const KnobTexts& texts, const KnobPainter& painter, KnobSize size,
                   juce::Point<float> c, float diameter, const State& state)
{
    const auto k = constantsFor (size);
    const auto geometry = KnobGeometry::make (Finish::pearl, diameter, size);
    const float r = diameter / 2.0f, capR = geometry.capRadius;
    Layout layout;

    if (texts.name.isNotEmpty())
        layout.texts.push_back (
            item (texts.name, fonts.get (true, k.nameHeight, 0.18f),
                  { c.x - r - 40.0f, c.y - r - k.nameOffset, diameter + 80.0f, k.nameHeight + 4.0f },
                  juce::Justification::centred, state.disabled ? inks().disabled : inks().label, true));

    if (texts.value.isNotEmpty())
    {
        // Only the first space splits the value: "12.5 dB" gives number "12.5" and unit "dB", and
        // with no space the whole text is the number.
        const int space = texts.value.indexOfChar (' ');
        const auto number = space < 0 ? texts.value : texts.value.substring (0, space);
        const auto unit = space < 0 ? juce::String() : texts.value.substring (space + 1);

        // Number sizes scale with the cap radius. A large knob of diameter 160 has capR 65, so the
        // number is 26 high and may be at most 84.5 wide.
        auto numberFont = fonts.get (true, k.numberFactor * capR);
        const float maxWidth = k.numberMaxWidth * capR;
        const float width = numberFont.getStringWidthFloat (number.toUpperCase());
        // A number that is too wide shrinks in proportion, but never below 0.55 of its height: a
        // width of 169 against 84.5 would give 0.5, so it is held at 0.55.
        if (width > maxWidth)
            numberFont.setHeight (numberFont.getHeight() * juce::jmax (maxWidth / width, 0.55f));

        // With a unit, the number box runs from 0.75 capR above the centre to 0.45 capR below it,
        // exactly where the unit box begins. Without a unit it spans 0.6 capR either side, centred
        // on c.
        const float z = unit.isNotEmpty() ? 0.75f : 0.6f;
        const auto ink =
            state.disabled ? inks().disabled : (state.down ? painter.getColour().darker (0.45f) : painter.insideInk());
        auto numberItem = item (number, numberFont, { c.x - 0.9f * capR, c.y - z * capR, 1.8f * capR, 1.2f * capR },
                                juce::Justification::centred, ink, true);
        numberItem.haloColour = juce::Colours::white.withAlpha (0.35f);
        layout.texts.push_back (numberItem);

        if (unit.isNotEmpty())
        {
            auto unitItem = item (unit, fonts.get (true, k.unitHeight, 0.16f),
                                  { c.x - 0.8f * capR, c.y + 0.45f * capR, 1.6f * capR, 12.0f },
                                  juce::Justification::centred, ink.withMultipliedAlpha (0.75f), true);
            unitItem.haloColour = numberItem.haloColour;
            layout.texts.push_back (unitItem);
        }
    }

    if (texts.caption.isNotEmpty())
        layout.texts.push_back (item (texts.caption, fonts.get (false, k.captionHeight, 0.14f),
                                      { c.x - r - 40.0f, c.y + r + k.captionOffset, diameter + 80.0f, k.captionBox },
                                      juce::Justification::centred, inks().labelDim, true));

    if (texts.leftEnd.isNotEmpty() || texts.rightEnd.isNotEmpty())
    {
        const auto font = fonts.get (false, k.endHeight, 0.1f);
        // The end labels sit n either side of the centre. For r 80, n is 62 and their boxes start
        // 62.8 below the centre; the left box ends at c.x - n and its text is right-aligned
        // against that edge.
        const float n = 0.7f * r + 6.0f, y = c.y + 0.86f * r - 6.0f;
        if (texts.leftEnd.isNotEmpty())
            layout.texts.push_back (item (texts.leftEnd, font, { c.x - n - 56.0f, y, 56.0f, 12.0f },
                                          juce::Justification::centredRight, inks().labelDim, true));
        if (texts.rightEnd.isNotEmpty())
            layout.texts.push_back (item (texts.rightEnd, font, { c.x + n, y, 56.0f, 12.0f },
                                          juce::Justification::centredLeft, inks().labelDim, true));
    }

    // The disc is pushed last, after whichever texts were placed.
    layout.discs.push_back ({ c.x - r, c.y - r, diameter, diameter });
    return layout;
}
} // namespace sparkkit
