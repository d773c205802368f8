#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// The twelve factory presets: the host's programs and the editor's preset menu.
struct KSTNPresets
{
    struct Preset
    {
        juce::String name;
        // Parameter ID and value in the parameter's own units; parameters not named go to their defaults.
        std::vector<std::pair<juce::String, float>> values;
        // Where the values come from, for whoever voices the next preset; never shown.
        juce::String note;
    };

    static const std::vector<Preset>& all();
    // The text before the first " / " of the name, or empty when the name has none.
    static juce::String categoryOf (const Preset& preset);
    // Uncategorised entries first, then each category in order of first appearance.
    static const std::vector<int>& menuOrder();
    // Moves every parameter but the bypass to the preset; parameters already there are left alone.
    static void apply (const Preset& preset, juce::AudioProcessorValueTreeState& tree);
};
