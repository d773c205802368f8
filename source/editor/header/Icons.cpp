/*
 * Vector icons for the header keys, all laid out on an 18-unit grid centred on the target area,
 * where one unit u is the area's smaller side divided by 18. The helpers turn grid coordinates
 * into paths: polyline maps offsets from the centre, arc wraps addCentredArc, and turn adds an
 * arrowhead to an arc and mirrors both by a sign. drawIcon builds the shapes for each Icon value
 * and strokes them with a rounded pen 1.6 u wide; the power icon uses a heavier 1.9 u pen, and the
 * gear teeth and help dot are filled.
 */
#include "editor/header/Icons.h"

namespace zoder
{
namespace
{
    using juce::Point;

    juce::Path polyline (Point<float> c, float u, std::initializer_list<Point<float>> points, bool closed)
    {
        juce::Path p;
        bool first = true;
        for (auto pt : points)
        {
            // Each point is an offset in grid units from c; with u = 2 and c = (20, 20), the point
            // (-7, 5) lands at (6, 30).
            const Point<float> at (c.x + pt.x * u, c.y + pt.y * u);
            if (first)
                p.startNewSubPath (at);
            else
                p.lineTo (at);
            first = false;
        }
        // Closing joins the last point back to the first, which the save outline relies on.
        if (closed)
            p.closeSubPath();
        return p;
    }

    juce::Path arc (Point<float> centre, float radius, float from, float to)
    {
        juce::Path p;
        // The angles are in radians measured clockwise from 12 o'clock, and the final true starts
        // the arc as a new subpath.
        p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        return p;
    }

    // The curved arrow of undo (s = 1) and redo (s = -1).
    juce::Path turn (Point<float> c, float u, float s)
    {
        // A negative s swaps the sign of both arc ends, mirroring the arc left to right for redo.
        auto p = s > 0 ? arc ({ c.x, c.y + 0.5f * u }, 6.5f * u, -1.9478f, 2.6704f)
                       : arc ({ c.x, c.y + 0.5f * u }, 6.5f * u, 1.9478f, -2.6704f);
        // The tip sits 6 units left of centre for undo and 6 units right for redo; the head runs
        // down from 4 units above the tip to the tip, then back toward the centre.
        const Point<float> tip (c.x - 6.0f * s * u, c.y - 3.6f * u);
        p.startNewSubPath (tip.x, tip.y - 4.0f * u);
        p.lineTo (tip);
        p.lineTo (tip.x + 4.0f * s * u, tip.y + 0.6f * u);
        return p;
    }
}

void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, juce::Colour colour)
{
    // For example, a 36 by 24 area gives u = 24 / 18 = 1.33, so the icon fills a 24-pixel square
    // at the area's centre.
    const float u = juce::jmin (area.getWidth(), area.getHeight()) / 18.0f;
    const auto c = area.getCentre();
    const juce::PathStrokeType stroke (1.6f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (colour);

    switch (icon)
    {
        case Icon::none: return;
        case Icon::menu:
            for (float dy : { -5.0f, 0.0f, 5.0f })
                g.strokePath (polyline (c, u, { { -7.0f, dy }, { 7.0f, dy } }, false), stroke);
            return;
        case Icon::save:
            g.strokePath (polyline (c, u, { { -7, -7 }, { 4, -7 }, { 7, -4 }, { 7, 7 }, { -7, 7 } }, true), stroke);
            g.strokePath (polyline (c, u, { { -4, -7 }, { -4, -3 }, { 3, -3 }, { 3, -7 } }, false), stroke);
            g.strokePath (polyline (c, u, { { -4, 7 }, { -4, 2 }, { 4, 2 }, { 4, 7 } }, false), stroke);
            return;
        case Icon::previous:
        case Icon::next:
        {
            // s mirrors the chevron: previous points left with its apex at -3 units, next points
            // right with its apex at +3.
            const float s = icon == Icon::previous ? -1.0f : 1.0f;
            g.strokePath (polyline (c, u, { { -2.5f * s, -6.0f }, { 3.0f * s, 0.0f }, { -2.5f * s, 6.0f } }, false),
                          stroke);
            return;
        }
        case Icon::undo:
        case Icon::redo: g.strokePath (turn (c, u, icon == Icon::undo ? 1.0f : -1.0f), stroke); return;
        case Icon::settings:
        {
            // Eight teeth at 45-degree steps, each the same rectangle above the centre (from -8.2
            // to -4.8 units) rotated about c.
            for (int k = 0; k < 8; ++k)
            {
                juce::Path tooth;
                tooth.addRoundedRectangle (c.x - 1.6f * u, c.y - 8.2f * u, 3.2f * u, 3.4f * u, 0.8f * u);
                g.fillPath (
                    tooth,
                    juce::AffineTransform::rotation ((float) k * juce::MathConstants<float>::pi / 4.0f, c.x, c.y));
            }
            juce::Path rings;
            // The outer ring of 11 units and the inner hole of 4.4 units are stroked together as
            // one path.
            rings.addEllipse (juce::Rectangle<float> (11.0f * u, 11.0f * u).withCentre (c));
            rings.addEllipse (juce::Rectangle<float> (4.4f * u, 4.4f * u).withCentre (c));
            g.strokePath (rings, stroke);
            return;
        }
        case Icon::help:
        {
            juce::Path p;
            p.addEllipse (juce::Rectangle<float> (16.0f * u, 16.0f * u).withCentre (c));
            // The hook of the question mark runs clockwise from 9 o'clock to 135 degrees, then a
            // line drops to 2 units below centre; the dot sits 5 units below centre.
            p.addCentredArc (c.x, c.y - 2.0f * u, 2.8f * u, 2.8f * u, 0.0f, -juce::MathConstants<float>::halfPi,
                             0.75f * juce::MathConstants<float>::pi, true);
            p.lineTo (c.x, c.y + 2.0f * u);
            g.strokePath (p, stroke);
            g.fillEllipse (juce::Rectangle<float> (2.2f * u, 2.2f * u).withCentre ({ c.x, c.y + 5.0f * u }));
            return;
        }
        case Icon::power:
        {
            // The arc leaves an opening of about 79 degrees centred on 12 o'clock, and the
            // vertical stroke from -7.5 to -0.5 units fills that gap.
            auto p = arc ({ c.x, c.y + 0.8f * u }, 6.5f * u, 0.6912f, 5.5920f);
            p.startNewSubPath (c.x, c.y - 7.5f * u);
            p.lineTo (c.x, c.y - 0.5f * u);
            g.strokePath (p,
                          juce::PathStrokeType (1.9f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            return;
        }
    }
}
} // namespace zoder
