/*
 * A stereo peak meter fed once per timer tick through push. push converts each channel's linear
 * peak to decibels, lets the level rise at once and fall linearly, and maps it to a count of lit
 * LEDs. It repaints only the LED strips whose count changed, and the readout line when its text
 * changes. paint draws from shownLeds and readout, so the screen shows exactly what push decided.
 * The layout texts appear only after setFonts has been given fonts.
 */
#include "editor/header/LedMeter.h"

#include "editor/look/Palette.h"

namespace zoder
{
namespace
{
    // LED j is centred at 14 + 6.6 j, so the sixteenth LED sits at about x 113.
    constexpr float ledX0 = 14.0f, ledPitch = 6.6f;
}

LedMeter::LedMeter()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

int LedMeter::litLeds (float levelDb)
{
    // Maps -48 to 0 dB onto 0 to 16 LEDs, 3 dB each, rounding to nearest; -10 dB gives 16 × 38 /
    // 48 = 12.67, so 13 LEDs; levels above 0 clamp to 16 and below -48 to 0.
    return (int) std::nearbyint ((float) leds * juce::jlimit (0.0f, 1.0f, (levelDb + 48.0f) / 48.0f));
}

juce::String LedMeter::readoutFor (float db)
{
    // Anything under -48.5 dB, including the floorDb starting level, reads -INF; otherwise one
    // decimal, so -6.04 becomes "-6.0 DB".
    return db <= -48.5f ? juce::String ("-INF DB") : juce::String (db, 1) + " DB";
}

float LedMeter::rowLine (int row) const
{
    const float r1 = (float) getHeight() / 2.0f - 4.0f;
    // The two rows are 9 pixels apart, the first 4 pixels above the vertical centre.
    return row == 0 ? r1 : r1 + 9.0f;
}

juce::Rectangle<int> LedMeter::ledStrip (int row, int fromLed, int toLed) const
{
    const float r = rowLine (row);
    // The strip spans from 3 pixels left of the first LED's centre to 3 right of the last, and
    // from r - 4 to r + 2, rounded outward so it covers the whole 4-pixel dots.
    const int x0 = (int) std::floor (ledX0 + ledPitch * (float) fromLed - 3.0f);
    const int x1 = (int) std::ceil (ledX0 + ledPitch * (float) (toLed - 1) + 3.0f);
    const int y0 = (int) std::floor (r - 4.0f);
    const int y1 = (int) std::ceil (r + 2.0f);
    return { x0, y0, x1 - x0, y1 - y0 };
}

void LedMeter::push (float left, float right, double dt)
{
    const float peaks[2] = { left, right };
    for (int row = 0; row < 2; ++row)
    {
        // Zero or negative peaks, and anything quieter than -100 dB, become floorDb, which also
        // keeps log10 away from zero.
        const float target = peaks[row] > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (peaks[row])) : floorDb;
        auto& level = levels[(size_t) row];
        // The level jumps up at once but falls by at most 26 dB per second; with dt 0.05 and
        // silence, -10 dB drops to -11.3.
        level = target >= level ? target : juce::jmax (target, level - 26.0f * (float) dt);

        const int n = litLeds (level);
        auto& shown = shownLeds[(size_t) row];
        if (n != shown)
        {
            // LEDs from the first to the last changed one: indices min(n, shown) ... max(n, shown) - 1.
            repaint (ledStrip (row, juce::jmin (n, shown), juce::jmax (n, shown)));
            shown = n;
        }
    }

    // The readout follows the louder of the two rows.
    const auto text = readoutFor (displayedDb());
    if (text != readout)
    {
        readout = text;
        // This band (height - 15, 13 pixels tall) matches the readout box in layout.
        repaint (juce::Rectangle<float> (0.0f, std::floor ((float) getHeight() - 15.0f), (float) getWidth(), 13.0f)
                     .getSmallestIntegerContainer());
    }
}

Layout LedMeter::layout() const
{
    const auto& p = palette();
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r1 = rowLine (0), r2 = rowLine (1);
    Layout result;
    if (fonts != nullptr)
    {
        result.texts.push_back (
            { label, fonts->get (true, 11.0f, 0.16f), { 0.0f, 2.0f, w, 14.0f }, juce::Justification::centred, p.text });
        result.texts.push_back ({ readout,
                                  fonts->get (false, 10.0f, 0.1f),
                                  { 0.0f, h - 15.0f, w, 13.0f },
                                  juce::Justification::centred,
                                  p.textDim });
        result.texts.push_back ({ "L",
                                  fonts->get (true, 7.5f),
                                  { 0.0f, r1 - 6.0f, 8.0f, 10.0f },
                                  juce::Justification::centredLeft,
                                  p.textDim });
        result.texts.push_back ({ "R",
                                  fonts->get (true, 7.5f),
                                  { 0.0f, r2 - 6.0f, 8.0f, 10.0f },
                                  juce::Justification::centredLeft,
                                  p.textDim });
    }
    // The LED backing area is reported in the layout but not filled by paint.
    result.shapes.push_back ({ { 11.5f, r1 - 3.5f, 104.0f, 14.0f }, 0 });
    return result;
}

void LedMeter::paint (juce::Graphics& g)
{
    const auto& p = palette();
    g.fillAll (p.bar);
    for (int row = 0; row < 2; ++row)
    {
        // Rows whose strip misses the clip are skipped, so the small repaints requested by push
        // stay cheap.
        if (! g.clipRegionIntersects (ledStrip (row, 0, leds)))
            continue;
        const float r = rowLine (row);
        const int n = shownLeds[(size_t) row];
        for (int j = 0; j < leds; ++j)
        {
            // Lit LEDs use the text colour and the top (0 dB) LED uses the accent; unlit LEDs are
            // the text colour at 22 percent alpha.
            g.setColour (j < n ? (j == leds - 1 ? p.accent : p.text) : p.text.withAlpha (0.22f));
            // A 4-pixel dot centred at (14 + 6.6 j, r - 1), inside the strip that ledStrip
            // computes.
            g.fillEllipse (ledX0 + ledPitch * (float) j - 2.0f, r - 1.0f - 2.0f, 4.0f, 4.0f);
        }
    }
    for (const auto& item : layout().texts)
        item.draw (g);
}
} // namespace zoder
