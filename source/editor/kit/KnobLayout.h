#pragma once

#include "editor/kit/KnobPainter.h"
#include "editor/look/Fonts.h"

namespace sparkkit
{
struct KnobTexts
{
    juce::String name, value, caption, leftEnd, rightEnd;
};

// Places a large or medium knob's texts around and on its disc.
Layout knobLayout (const KitFonts& fonts, const KnobTexts& texts, const KnobPainter& painter, KnobSize size,
                   juce::Point<float> centre, float diameter, const State& state);
} // namespace sparkkit
