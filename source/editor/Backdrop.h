#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The main area's background until the scene art is embedded: a lime-tinted radial gradient with dark
// pools behind the knobs.
namespace backdrop
{
struct Shade
{
    float x, y, radius;
};

// Draws in design units with the given origin (the design point at the context's 0, 0).
void paint (juce::Graphics& g, juce::Point<float> origin, const std::vector<Shade>& shades);
} // namespace backdrop
