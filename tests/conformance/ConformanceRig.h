#pragma once

#include "HostedPluginTest.h"

#include <cmath>
#include <string>
#include <vector>

namespace kstn::conformance
{
using host::Format;
using host::HostedPlugin;

// Repetition counts are kept bounded; sanitizer builds (KESTRION_CONFORMANCE_SHORT) run a quarter of them.
inline int rounds (int normal)
{
#if KESTRION_CONFORMANCE_SHORT
    return std::max (1, normal / 4);
#else
    return normal;
#endif
}

inline juce::AudioBuffer<float> noise (int channels, int samples, juce::Random& random, float level = 1.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < samples; ++n)
            buffer.setSample (ch, n, level * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

// What a host expects of every output sample: finite, within full scale, and never subnormal (subnormals
// cost some processors a hundred times the work). Empty when all is well.
inline std::string outputProblem (const juce::AudioBuffer<float>& buffer, int numSamples = -1)
{
    const int samples = numSamples < 0 ? buffer.getNumSamples() : numSamples;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int n = 0; n < samples; ++n)
        {
            const float x = buffer.getSample (ch, n);
            const auto where = " at channel " + std::to_string (ch) + ", sample " + std::to_string (n);
            if (! std::isfinite (x))
                return "non-finite output" + where;
            if (std::abs (x) > 1.0f)
                return "output " + std::to_string (x) + " beyond full scale" + where;
            if (std::fpclassify (x) == FP_SUBNORMAL)
                return "subnormal output" + where;
        }
    }
    return {};
}

// Processes `buffer` in place in blocks of `blockSize`, checking each block as it comes.
inline std::string playChecked (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        plugin.processBlock (block, midi);
        midi.clear();
        if (auto problem = outputProblem (block); ! problem.empty())
            return problem + " of the block at " + std::to_string (start);
    }
    return {};
}

inline std::vector<float> valuesOf (const std::vector<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;
    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());
    return values;
}

// The plug-in's parameters by name, the same order in every format (LV2 lists them in its own order).
// An LV2 host bypasses through the designated "enabled" port, which the framework's wrapper copies into
// the plug-in's own Bypass at every run; there that port stands in for Bypass.
inline std::vector<juce::AudioProcessorParameter*> parametersByName (HostedPlugin& plugin)
{
    auto parameters = plugin.productParameters();
    if (plugin.getFormat() == Format::lv2)
        for (auto*& parameter : parameters)
            if (parameter->getName (256) == "Bypass")
                parameter = plugin.processor().getBypassParameter();
    std::sort (parameters.begin(), parameters.end(),
               [] (auto* a, auto* b) { return a->getName (256) < b->getName (256); });
    return parameters;
}

// The parameters a state chunk of the plug-in carries. LV2 keeps the "enabled" port's value beside the
// plug-in's chunk in the host's own state, so there bypass is left out.
inline std::vector<juce::AudioProcessorParameter*> chunkParameters (HostedPlugin& plugin)
{
    auto parameters = parametersByName (plugin);
    if (plugin.getFormat() == Format::lv2)
        parameters.erase (std::find (parameters.begin(), parameters.end(), plugin.processor().getBypassParameter()));
    return parameters;
}

// Random settings that differ from the defaults; switches and choices land on valid steps.
inline void setRandomly (const std::vector<juce::AudioProcessorParameter*>& parameters, juce::Random& random)
{
    for (auto* parameter : parameters)
    {
        float value = random.nextFloat();
        if (const int steps = kstn::host::stepsOf (*parameter); steps > 1)
            value = (float) random.nextInt (steps) / (float) (steps - 1);
        parameter->setValueNotifyingHost (value);
    }
}

inline std::string describeDifferences (const std::vector<juce::AudioProcessorParameter*>& parameters,
                                        const std::vector<float>& expected, float tolerance = 1.0e-6f)
{
    std::string text;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const float now = parameters[i]->getValue();
        if (! (std::abs (now - expected[i]) <= tolerance))
            text += parameters[i]->getName (256).toStdString() + " is " + std::to_string (now) + ", expected "
                + std::to_string (expected[i]) + "\n";
    }
    return text;
}
}
