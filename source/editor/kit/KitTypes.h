#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace sparkkit
{
// The kit's visual styles; this product draws everything in the pearl finish.
enum class Finish
{
    pearl = 4
};

enum class KnobSize
{
    large = 0,
    medium = 1,
    small = 2
};

// How a control is to be drawn at this moment.
struct State
{
    bool hover = false;
    bool down = false;
    bool disabled = false;
    bool focus = false;
    bool learn = false;
};

struct TextItem
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    juce::Justification justification { juce::Justification::centred };
    juce::Colour colour;
    bool halo = false;
    juce::Colour haloColour { juce::Colours::black.withAlpha (0.42f) };

    // The halo is the text drawn five times around its place in the halo colour, under the text.
    void draw (juce::Graphics& g) const;
};

struct Layout
{
    std::vector<TextItem> texts;
    std::vector<juce::Rectangle<float>> discs;
};

// A MIDI-learn request rather than a normal press: the right button, or the left button with Ctrl.
inline bool isLearnClick (const juce::ModifierKeys& mods)
{
    return mods.isPopupMenu() || (mods.isCtrlDown() && mods.isLeftButtonDown());
}

// The physical pixels per design unit of a context, never below 0.25.
float pixelScaleOf (juce::Graphics& g);
// Snaps a coordinate to whole physical pixels, halves away from zero.
float snapToPixels (float value, float pixelScale);
} // namespace sparkkit
