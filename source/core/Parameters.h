#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The twelve automatable parameters the host sees, and the readout words the editor shows for them.
// Stateless: every function may be called from any thread.
namespace KSTNParams
{
// Parameter IDs in host index order.
namespace ids
{
    inline constexpr const char* size = "size";
    inline constexpr const char* metal = "metal";
    inline constexpr const char* warble = "warble";
    inline constexpr const char* babble = "babble";
    inline constexpr const char* space = "space";
    inline constexpr const char* type = "type";
    inline constexpr const char* sync = "sync";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* input = "input";
    inline constexpr const char* output = "output";
    inline constexpr const char* bypass = "bypass";
    inline constexpr const char* tape = "tape";
}

inline constexpr int count = 12;
inline constexpr const char* order[count] = { ids::size, ids::metal, ids::warble, ids::babble, ids::space,  ids::type,
                                              ids::sync, ids::mix,   ids::input,  ids::output, ids::bypass, ids::tape };

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

juce::StringArray typeChoices();

juce::String sizeText (float size);
juce::String sizeName (float size);
// `type` as readSettings gives it, 0 ... 3; the texts come from the formulas the sound uses.
juce::String carrierText (int type, float size);
juce::String spaceText (int type, float space);

// The host-facing value texts, exposed so they can be checked without building a whole tree.
juce::String percentText (float value);
juce::String signedPercentText (float value);
juce::String decibelText (float value);
float valueFromPercentText (const juce::String& text);
float valueFromDecibelText (const juce::String& text);
}
