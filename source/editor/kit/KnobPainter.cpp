/*
 * Sizes a knob's parts from its diameter and size class, and paints the knob in two layers. The
 * track, drop shadow, pearl cap and sheen go into a body image, which draw remakes only when the
 * physical pixel scale, the diameter or the finish differ from what it was made for. The value
 * arc, the pointer and the hover, focus and learn rings are stroked on top at every paint. Angles
 * run clockwise from twelve o'clock: startAngle is at the lower left, the sweep passes the top,
 * and endAngle is at the lower right.
 */
#include "editor/kit/KnobPainter.h"

#include "editor/look/Palette.h"

namespace sparkkit
{
namespace
{
    const juce::PathStrokeType roundStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }

    juce::Path arcPath (juce::Point<float> c, float radius, float from, float to)
    {
        juce::Path p;
        p.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
        return p;
    }

    juce::Rectangle<float> disc (juce::Point<float> c, float radius)
    {
        return { c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f };
    }

    // The face is a diagonal gradient from upper left to lower right with a faint horizontal tint
    // over it. It is outlined by a 1-unit stroke inset half a unit, so the stroke stays within the
    // disc.
    void pearlDisc (juce::Graphics& g, juce::Point<float> c, float r)
    {
        const auto area = disc (c, r);
        juce::ColourGradient face (juce::Colours::white, c.x - 0.35f * r, c.y - 0.45f * r, juce::Colour (0xFFD9DCE2),
                                   c.x + 0.55f * r, c.y + 0.85f * r, false);
        face.addColour (0.55, juce::Colour (0xFFF3F4F6));
        g.setGradientFill (face);
        g.fillEllipse (area);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x0AFFE9D2), c.x - r, c.y, juce::Colour (0x0AD2E4FF),
                                                 c.x + r, c.y, false));
        g.fillEllipse (area);

        g.setColour (juce::Colour (0xFFB9BDC6));
        g.drawEllipse (area.getX() + 0.5f, area.getY() + 0.5f, 2.0f * r - 1.0f, 2.0f * r - 1.0f, 1.0f);
    }

    // A radial highlight of radius 0.55r, centred up and to the left, fills the disc less a 1-unit
    // margin; d is held at zero for caps under 1 unit. A 1-unit edge line follows, bright at the
    // top and faded out 0.2r above the centre.
    void paintSheen (juce::Graphics& g, juce::Point<float> c, float r)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.85f), c.x - 0.4f * r,
                                                 c.y - 0.55f * r, juce::Colours::white.withAlpha (0.0f),
                                                 c.x - 0.4f * r + 0.55f * r, c.y - 0.55f * r, true));
        const float d = juce::jmax (2.0f * r - 2.0f, 0.0f);
        g.fillEllipse (c.x - r + 1.0f, c.y - r + 1.0f, d, d);

        g.setGradientFill (juce::ColourGradient (juce::Colours::white, c.x, c.y - r,
                                                 juce::Colours::white.withAlpha (0.0f), c.x, c.y - 0.2f * r, false));
        g.drawEllipse (disc (c, r - 1.0f), 1.0f);
    }
}

// Everything scales with diameter / 160, and the stroke sizes scale further by size class. For
// diameter 40 small: k is 0.25 and c is 1.55, so the track is 2 (the floor beats 1.55), the arc
// radius is 20 - 1 - 0.5 = 18.5, the cap radius is 18.5 - 1 - 3.1 = 14.4, the pointer width is
// 1.5, the shadow is 4, and there is no glow.
KnobGeometry KnobGeometry::make (Finish, float diameter, KnobSize size)
{
    const float k = diameter / 160.0f;
    const float c = size == KnobSize::large ? 1.0f : (size == KnobSize::medium ? 1.18f : 1.55f);
    const bool small = size == KnobSize::small;
    KnobGeometry g;
    g.trackWidth = juce::jmax (4.0f * k * c, 2.0f);
    g.glowWidth = small ? 0.0f : 2.0f * g.trackWidth;
    g.arcRadius = diameter / 2.0f - g.trackWidth / 2.0f - (small ? 0.5f : 3.0f * k);
    g.capRadius = g.arcRadius - g.trackWidth / 2.0f - juce::jmax (8.0f * k * c, 2.0f);
    g.pointerInner = 0.72f * g.capRadius;
    g.pointerOuter = 0.91f * g.capRadius;
    g.pointerWidth = juce::jmax (3.0f * k * c, 1.5f);
    g.shadow = juce::jmax (16.0f * k, 3.0f);
    return g;
}

KnobPainter::KnobPainter (Finish finishToUse, KnobSize size, juce::Colour arcColour)
    : finish (finishToUse),
      sizeClass (size),
      colour (arcColour)
{
}

void KnobPainter::makeBody (const KnobGeometry& geometry, float diameter, float pixelScale)
{
    // The image holds the disc plus the shadow and a 4-unit margin on each side. Diameter 160 with
    // shadow 16 gives 200 units, which is 400 pixels at scale 2; drawing below is in these units,
    // scaled onto the pixels.
    bodyUnits = std::ceil (2.0f * (geometry.shadow + 4.0f) + diameter);
    int pixels = (int) std::ceil (bodyUnits * pixelScale);
    if (pixels < 5)
        pixels = 4;
    body = juce::Image (juce::Image::ARGB, pixels, pixels, true);
    bodyScale = pixelScale;
    bodyDiameter = diameter;
    bodyFinish = finish;

    juce::Graphics g (body);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    const juce::Point<float> c (bodyUnits / 2.0f, bodyUnits / 2.0f);
    const float w = geometry.trackWidth;

    const auto track = arcPath (c, geometry.arcRadius, startAngle, endAngle);
    g.setColour (juce::Colours::black.withAlpha (0.26f));
    g.strokePath (track, roundStroke (w + 1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.30f));
    g.strokePath (track, roundStroke (juce::jmax (0.45f * w, 1.0f)));

    const float capR = geometry.capRadius, s = geometry.shadow;
    const juce::Point<float> shadowCentre (c.x, c.y + 0.45f * s);
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.5f), shadowCentre.x, shadowCentre.y,
                                 juce::Colours::black.withAlpha (0.0f), shadowCentre.x + capR + s, shadowCentre.y,
                                 true);
    // The shadow keeps full strength out to (capR - 0.35s) / (capR + s), about 0.73 for capR 65
    // and s 16, then fades out by capR + s around a centre 0.45s below the cap's. The limit keeps
    // this stop inside the gradient's range when s is large against capR.
    shadow.addColour (juce::jlimit (0.0, 0.99, (double) ((capR - 0.35f * s) / (capR + s))),
                      juce::Colours::black.withAlpha (0.5f));
    g.setGradientFill (shadow);
    g.fillEllipse (disc (shadowCentre, capR + s));

    pearlDisc (g, c, capR);
    paintSheen (g, c, capR);
}

void KnobPainter::draw (juce::Graphics& g, juce::Point<float> centre, float diameter, float proportion,
                        const State& state)
{
    const float ps = pixelScaleOf (g);
    const auto geometry = KnobGeometry::make (finish, diameter, sizeClass);
    // The first paint always makes the body, because the image starts invalid and bodyScale starts
    // at -1.
    if (! body.isValid() || bodyScale != ps || bodyDiameter != diameter || bodyFinish != finish)
        makeBody (geometry, diameter, ps);

    // The corner passes through snapToPixels at the physical scale, and the centre for the live
    // layers is recovered from that corner. This keeps the arc and pointer aligned with the image
    // rather than with the unsnapped centre.
    const juce::Point<float> corner (snapToPixels (centre.x - bodyUnits / 2.0f, ps),
                                     snapToPixels (centre.y - bodyUnits / 2.0f, ps));
    const auto c = corner + juce::Point<float> (bodyUnits / 2.0f, bodyUnits / 2.0f);

    // A disabled knob fades only its body. The opacity is set back to 1 so the live layers keep
    // their own inks.
    g.setOpacity (state.disabled ? 0.45f : 1.0f);
    g.drawImageTransformed (body, juce::AffineTransform::scale (1.0f / ps).translated (corner), false);
    g.setOpacity (1.0f);

    // Proportion 0 gives startAngle, 1 gives endAngle, and 0.5 gives 2π, straight up; values
    // outside 0..1 stop at the ends.
    const float angle = startAngle + juce::jlimit (0.0f, 1.0f, proportion) * (endAngle - startAngle);
    drawArc (g, c, geometry, angle, state);
    drawPointer (g, c, geometry, angle, state);
    drawRim (g, c, geometry, state);
}

void KnobPainter::drawArc (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry, float angle,
                           const State& state) const
{
    // At the minimum, no arc is drawn at all.
    if (std::abs (angle - startAngle) < 0.002f)
        return;
    const auto path = arcPath (c, geometry.arcRadius, startAngle, angle);
    const auto ink = state.disabled ? inks().disabled : (state.down ? colour.brighter (0.18f) : colour);
    const float w = geometry.trackWidth;
    // An enabled arc gets a dark outline 1.6 units wider than the track. Sizes with a glow also
    // get a halo twice the track width, whose alpha rises from rest to hover to pressed. A
    // disabled arc is a single flat stroke.
    if (! state.disabled)
    {
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.strokePath (path, roundStroke (w + 1.6f));
        if (geometry.glowWidth > 0.0f)
        {
            g.setColour (ink.withAlpha (state.down ? 0.256f : (state.hover ? 0.2f : 0.16f)));
            g.strokePath (path, roundStroke (2.0f * w));
        }
    }
    g.setColour (ink);
    g.strokePath (path, roundStroke (w));
}

void KnobPainter::drawPointer (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry, float angle,
                               const State& state) const
{
    // Gives the point at distance r from c along angle, with 0 pointing up and angles growing
    // clockwise, the same convention as the arc.
    const auto at = [&] (float r)
    { return juce::Point<float> (c.x + r * std::sin (angle), c.y - r * std::cos (angle)); };
    juce::Path line;
    line.startNewSubPath (at (geometry.pointerInner));
    line.lineTo (at (geometry.pointerOuter));
    g.setColour (state.disabled ? inks().disabled : juce::Colour (0xFF23252B));
    g.strokePath (line, roundStroke (geometry.pointerWidth));
}

void KnobPainter::drawRim (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry,
                           const State& state) const
{
    const float rr = geometry.trackWidth / 2.0f + geometry.arcRadius + 2.5f;
    if (state.hover && ! state.disabled)
    {
        g.setColour (juce::Colours::white.withAlpha (state.down ? 0.18f : 0.10f));
        g.drawEllipse (disc (c, geometry.capRadius), 1.0f);
    }
    if (state.focus)
    {
        g.setColour (colour.withAlpha (0.7f));
        g.drawEllipse (disc (c, rr), 1.0f);
    }
    // The learn ring lies on the same circle as the focus ring but is drawn after it and twice as
    // thick, so it covers the focus ring.
    if (state.learn)
    {
        g.setColour (juce::Colour (0xFFFFB020));
        g.drawEllipse (disc (c, rr), 2.0f);
    }
}
} // namespace sparkkit
