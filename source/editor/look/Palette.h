#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zoder
{
// The editor's colours; one instance shared by every widget.
struct Palette
{
    juce::Colour bar { 0xFF000000 };
    juce::Colour key { 0xFF1B1B1D };
    juce::Colour keyHover { 0xFF2A2A2E };
    juce::Colour keyEdge { 0xFF2E2E33 };
    juce::Colour text { 0xFFF4F4F4 };
    juce::Colour textDim { 0xFFA9ABB0 };
    juce::Colour textOnLight { 0xFF000000 };
    juce::Colour accent { 0xFFB6FF2B };
    juce::Colour panel { 0xFF121214 };
    juce::Colour panelEdge { 0xFF34353A };
    juce::Colour separator { 0xFF2A2B30 };
};

const Palette& palette();
} // namespace zoder

namespace sparkkit
{
// The kit controls' own inks for their texts.
struct Inks
{
    juce::Colour label { 0xFFF4F4F5 };
    juce::Colour labelDim { 0xFFA7A9B0 };
    juce::Colour disabled { 0xFF6C6E76 };
};

const Inks& inks();
} // namespace sparkkit
