#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zoder
{
enum class Icon
{
    none = 0,
    menu,
    save,
    previous,
    next,
    undo,
    redo,
    settings,
    help,
    power
};

// Draws an icon drawn on an 18-unit grid, scaled to the area's smaller side.
void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area, juce::Colour colour);
} // namespace zoder
