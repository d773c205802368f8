#pragma once

#include "editor/kit/KitTypes.h"

namespace sparkkit
{
// Sizes of a knob's parts, all in design units, for a finish, diameter and size class.
struct KnobGeometry
{
    float trackWidth = 0, glowWidth = 0, arcRadius = 0, capRadius = 0;
    float pointerInner = 0, pointerOuter = 0, pointerWidth = 0, shadow = 0;

    static KnobGeometry make (Finish finish, float diameter, KnobSize size);
};

// Draws a knob: a cached body image (track, shadow, pearl cap, sheen) made once per physical pixel
// scale and diameter, and on top of it, every time, the value arc, the pointer and the rings.
class KnobPainter
{
public:
    static constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
    static constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;

    KnobPainter (Finish finish, KnobSize size, juce::Colour colour);

    void draw (juce::Graphics& g, juce::Point<float> centre, float diameter, float proportion, const State& state);
    juce::Colour insideInk() const { return juce::Colour (0xFF1D1F24); }
    juce::Colour getColour() const noexcept { return colour; }

    // The cached body and the physical scale it was made for (-1 before the first paint).
    const juce::Image& bodyImage() const noexcept { return body; }
    float bodyPixelScale() const noexcept { return bodyScale; }

private:
    void makeBody (const KnobGeometry& geometry, float diameter, float pixelScale);
    void drawArc (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry, float angle,
                  const State& state) const;
    void drawPointer (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry, float angle,
                      const State& state) const;
    void drawRim (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geometry, const State& state) const;

    Finish finish;
    KnobSize sizeClass;
    juce::Colour colour;

    juce::Image body;
    float bodyScale = -1.0f, bodyDiameter = -1.0f, bodyUnits = 0.0f;
    Finish bodyFinish = Finish::pearl;
};
} // namespace sparkkit
