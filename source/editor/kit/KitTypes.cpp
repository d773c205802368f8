/*
 * Shared drawing helpers: a text item drawer with an optional halo, and two functions that align
 * coordinates to physical pixels.
 */
#include "editor/kit/KitTypes.h"

void sparkkit::TextItem::draw (juce::Graphics& g) const
{
    g.setFont (font);
    if (halo)
    {
        g.setColour (haloColour);
        for (auto offset :
             { juce::Point<float> (0.0f, 1.0f), { 1.0f, 0.0f }, { -1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.6f } })
            g.drawText (text, box + offset, justification, false);
    }
    g.setColour (colour);
    g.drawText (text, box, justification, false);
}

float sparkkit::pixelScaleOf (juce::Graphics& g)
{
    // The factor comes from the low-level context, for example 2 on a doubled display.
    return juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

float sparkkit::snapToPixels (float value, float pixelScale)
{
    // For example, 10.3 at scale 2 gives round(20.6) = 21, which is 10.5.
    return std::round (value * pixelScale) / pixelScale;
}
