#pragma once

#include "editor/kit/KitTypes.h"
#include "editor/look/Fonts.h"

// The kit's key drawing: a pearl body that turns the key colour when lit, an optional lamp and the text.
namespace sparkkit::Draw
{
struct KeyLook
{
    Finish finish = Finish::pearl;
    juce::Colour colour;
    bool lamp = false;
    bool lit = false;
};

void button (juce::Graphics& g, const KitFonts& fonts, juce::Rectangle<float> body, const KeyLook& look,
             const State& state, const juce::String& text);
void keyBody (juce::Graphics& g, juce::Rectangle<float> body, const KeyLook& look, const State& state);
juce::Colour keyInk (const KeyLook& look, const State& state);
// One line is upper-cased and centred; a text with a line break is two lines, one per half of the area.
void text (juce::Graphics& g, const KitFonts& fonts, const juce::String& text, juce::Rectangle<float> area,
           float height, juce::Colour ink);
// Where the text goes on a key with a lamp: right of the lamp zone, with a right margin.
juce::Rectangle<float> lampTextArea (juce::Rectangle<float> body);
} // namespace sparkkit::Draw
