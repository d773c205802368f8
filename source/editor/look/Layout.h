#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zoder
{
// What an editor widget draws, in its own coordinates: widgets paint from it and tests inspect it.
struct TextItem
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> box;
    juce::Justification justification { juce::Justification::centred };
    juce::Colour colour;

    // One line, no ellipsis.
    void draw (juce::Graphics& g) const;
};

struct Shape
{
    juce::Rectangle<float> rect;
    int kind = 0; // 0 rectangle, 1 ellipse
};

struct Layout
{
    std::vector<TextItem> texts;
    std::vector<Shape> shapes;
};
} // namespace zoder
