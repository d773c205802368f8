#pragma once

#include "editor/look/Fonts.h"
#include "editor/look/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace zoder
{
// A two-row LED peak meter (-48 to 0 dB in 3 dB steps) with a readout; repaints only what changed.
class LedMeter : public juce::Component
{
public:
    static constexpr int leds = 16;
    static constexpr float floorDb = -100.0f;

    LedMeter();

    void setFonts (const Fonts* fontsToUse) { fonts = fontsToUse; }
    void setLabel (const juce::String& text) { label = text; }

    // One timer tick: peak magnitudes (linear) and the seconds since the last tick.
    void push (float left, float right, double dt);

    float rowLevel (int row) const noexcept { return levels[(size_t) row]; }
    float displayedDb() const noexcept { return juce::jmax (levels[0], levels[1]); }
    static int litLeds (float levelDb);
    static juce::String readoutFor (float displayedDb);
    // The first row's reference line, then the second's.
    float rowLine (int row) const;

    Layout layout() const;
    void paint (juce::Graphics& g) override;

private:
    juce::Rectangle<int> ledStrip (int row, int fromLed, int toLed) const;

    const Fonts* fonts = nullptr;
    juce::String label;
    std::array<float, 2> levels { floorDb, floorDb };
    std::array<int, 2> shownLeds { 0, 0 };
    juce::String readout = readoutFor (floorDb);
};
} // namespace zoder
