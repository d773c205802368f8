/*
 * Drawing routines for kit keys, combined by button. keyBody paints a shadow, a fill, a highlight
 * line and an outline; an optional lamp goes in a zone at the left; text then writes one or two
 * upper-cased lines in the ink that keyInk picks. On a disabled key, every body colour is faded to
 * 45 percent alpha through one lambda. Lit keys use the key colour with a glow and unlit keys a
 * fixed pale gradient, and the lit ink is dark or white depending on the key colour's perceived
 * brightness.
 */
#include "editor/kit/KeyDraw.h"

namespace sparkkit::Draw
{
namespace
{
    const juce::Colour darkInk (0xFF15171B);
    const juce::Colour unlitInk (0xFF24262C);

    bool isLight (juce::Colour c)
    {
        // Perceived brightness above 0.62 counts as light and gets dark ink.
        return c.getPerceivedBrightness() > 0.62f;
    }

    void singleLine (juce::Graphics& g, const KitFonts& fonts, const juce::String& line, juce::Rectangle<float> box,
                     float height)
    {
        const auto upper = line.toUpperCase();
        auto font = fonts.get (true, height, 0.14f);
        const float width = font.getStringWidthFloat (upper);
        // Text wider than the box minus a 4-unit margin on each side shrinks by the width ratio,
        // but never below 72 percent of the height, and its tracking tightens to 0.1.
        if (width > box.getWidth() - 8.0f)
            font = fonts.get (true, juce::jmax ((box.getWidth() - 8.0f) / width, 0.72f) * height, 0.1f);
        g.setFont (font);
        g.drawText (upper, box, juce::Justification::centred, false);
    }
}

juce::Colour keyInk (const KeyLook& look, const State& state)
{
    // disabled is checked first, so a disabled lit key still gets the faded unlit ink.
    if (state.disabled)
        return unlitInk.withAlpha (0.45f);
    if (! look.lit)
        return unlitInk;
    return isLight (look.colour) ? darkInk : juce::Colours::white;
}

void keyBody (juce::Graphics& g, juce::Rectangle<float> rect, const KeyLook& look, const State& state)
{
    const float ps = pixelScaleOf (g);
    // Edges are snapped to physical pixels so they stay crisp at any display scale.
    const float left = snapToPixels (rect.getX(), ps), top = snapToPixels (rect.getY(), ps);
    const juce::Rectangle<float> r (left, top, snapToPixels (rect.getRight(), ps) - left,
                                    snapToPixels (rect.getBottom(), ps) - top);
    // The corner radius is 30 percent of the height, at most 7; a 20-unit key gets 6.
    const float e = juce::jmin (0.3f * r.getHeight(), 7.0f);
    const float t = state.disabled ? 0.45f : 1.0f;
    const auto fade = [t] (juce::Colour c) { return c.withMultipliedAlpha (t); };

    g.setColour (fade (juce::Colours::black.withAlpha (0.35f)));
    // The shadow reaches one unit past the body and is drawn first, so the body covers most of it.
    g.fillRoundedRectangle (r.getX() - 0.375f, r.getY() - 0.5f, r.getWidth() + 1.0f, r.getHeight() + 1.0f, e);

    // A one-unit highlight line just below the top edge, inset by the corner radius to stay clear
    // of the rounded corners.
    const juce::Rectangle<float> highlight (r.getX() + e, std::floor (r.getY() + 1.0f),
                                            juce::jmax (r.getWidth() - 2.0f * e, 0.0f), 1.0f);
    juce::Colour outline;
    if (look.lit)
    {
        g.setColour (fade (look.colour.withAlpha (0.3f)));
        // The glow extends 2.5 units around the body, with a matching larger radius.
        g.fillRoundedRectangle (r.expanded (2.5f), e + 2.5f);
        g.setGradientFill (juce::ColourGradient (fade (look.colour.brighter (0.15f)), 0.0f, r.getY(),
                                                 fade (look.colour.darker (0.12f)), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, e);
        g.setColour (fade (juce::Colours::white.withAlpha (0.45f)));
        g.fillRect (highlight);
        outline = look.colour.darker (0.3f);
    }
    else
    {
        const auto topColour = juce::Colour (state.hover ? 0xFFFFFFFF : 0xFFFBFBFC);
        const auto bottomColour = juce::Colour (state.hover ? 0xFFE9EBEF : 0xFFDFE2E7);
        g.setGradientFill (
            juce::ColourGradient (fade (topColour), 0.0f, r.getY(), fade (bottomColour), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, e);
        g.setColour (fade (juce::Colours::white.withAlpha (0.95f)));
        g.fillRect (highlight);
        outline = juce::Colour (0xFFAEB2BB);
    }
    g.setColour (fade (outline));
    // The outline is inset by half a unit, so the 1-unit stroke stays inside the body.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), e, 1.0f);
}

juce::Rectangle<float> lampTextArea (juce::Rectangle<float> body)
{
    const float h = body.getHeight(), w = body.getWidth();
    // The lamp zone is 0.9 h wide, capped at the width; the text starts after it and gives up 0.35
    // h (or all that remains) on the right; a 100 by 20 body gives x + 18 with width 75.
    const float zoneEnd = juce::jmin (w, 0.9f * h);
    const float rest = w - zoneEnd;
    return { body.getX() + zoneEnd, body.getY(), rest - juce::jmin (rest, 0.35f * h), h };
}

void text (juce::Graphics& g, const KitFonts& fonts, const juce::String& content, juce::Rectangle<float> area,
           float height, juce::Colour ink)
{
    g.setColour (ink);
    const int lineBreak = content.indexOfChar ('\n');
    if (lineBreak < 0)
    {
        singleLine (g, fonts, content, area, height);
        return;
    }
    // Each of the two lines gets a box lineHeight + 2 tall, the first ending at the middle and the
    // second starting there, at 92 percent of the size.
    const float lineHeight = 0.92f * height, boxHeight = lineHeight + 2.0f, middle = area.getCentreY();
    singleLine (g, fonts, content.substring (0, lineBreak),
                { area.getX(), middle - boxHeight, area.getWidth(), boxHeight }, lineHeight);
    singleLine (g, fonts, content.substring (lineBreak + 1), { area.getX(), middle, area.getWidth(), boxHeight },
                lineHeight);
}

void button (juce::Graphics& g, const KitFonts& fonts, juce::Rectangle<float> body, const KeyLook& look,
             const State& state, const juce::String& content)
{
    keyBody (g, body, look, state);
    auto textArea = body;
    if (look.lamp)
    {
        const float h = body.getHeight(), w = body.getWidth();
        // The lamp is centred between 0.25 h and the zone end; with h 20 that is between 5 and 18,
        // at x + 11.5.
        const float zoneStart = body.getX() + 0.25f * h, zoneEnd = body.getX() + juce::jmin (w, 0.9f * h);
        // The lamp diameter is 22 percent of the height, at least 4.
        const float j = juce::jmax (0.22f * h, 4.0f);
        const juce::Point<float> lamp ((zoneStart + zoneEnd) / 2.0f, body.getCentreY());
        if (look.lit && ! state.disabled)
        {
            g.setColour (look.colour.withAlpha (0.35f));
            g.fillEllipse (juce::Rectangle<float> (2.2f * j, 2.2f * j).withCentre (lamp));
            g.setColour (isLight (look.colour) ? darkInk : juce::Colours::white);
        }
        else
        {
            g.setColour (juce::Colours::black.withAlpha (0.22f));
        }
        g.fillEllipse (juce::Rectangle<float> (j, j).withCentre (lamp));
        textArea = lampTextArea (body);
    }
    // The text size is 42 percent of the body height, clamped to 9 to 12.
    text (g, fonts, content, textArea, juce::jlimit (9.0f, 12.0f, 0.42f * body.getHeight()), keyInk (look, state));
}
} // namespace sparkkit::Draw
