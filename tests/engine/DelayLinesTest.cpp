// The engine's own delay lines give, sample for sample, what the JUCE delay lines they replaced gave.

#include "engine/FixedDelay.h"
#include "engine/GlidingDelay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using kstn::FixedDelay;
using kstn::GlidingDelay;
using kstn::Smoothed;

namespace
{
std::vector<float> noise (int length, std::uint32_t seed)
{
    std::vector<float> samples ((size_t) length);
    for (auto& sample : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        sample = (float) ((double) (seed >> 8) / 16777216.0 - 0.5);
    }
    return samples;
}
}

// Steady delays, whole and fractional, up to the line's limit (where the taps wrap round the end),
// and glides up and down across whole samples; in sub-blocks of uneven length.
TEST (DelayLines, GlidingDelayMatchesJuceLagrangeLine)
{
    struct Case
    {
        float start, end;
        int rampSamples;
    };
    constexpr int maximum = 300;
    const Case cases[] = { { 0.0f, 0.0f, 0 },       { 1.0f, 1.0f, 0 },     { 0.4f, 0.4f, 0 },
                           { 123.25f, 123.25f, 0 }, { 299.0f, 299.0f, 0 }, { 300.0f, 300.0f, 0 },
                           { 10.0f, 250.7f, 1000 }, { 250.7f, 0.2f, 700 }, { 3.5f, 4.5f, 333 } };

    const auto left = noise (4000, 1u), right = noise (4000, 2u);

    for (const auto& c : cases)
    {
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> reference;
        reference.setMaximumDelayInSamples (maximum);
        reference.prepare ({ 48000.0, 128, 2 });
        GlidingDelay ours;
        ours.prepare (maximum);

        Smoothed referenceDelay, ourDelay;
        for (auto* delay : { &referenceDelay, &ourDelay })
        {
            delay->reset (c.rampSamples);
            delay->setCurrentAndTargetValue (c.start);
            delay->setTargetValue (c.end);
        }

        std::vector<float> outL (128), outR (128);
        int position = 0;
        for (int n = 1; position + n <= (int) left.size(); position += n, n = n % 111 + 17)
        {
            ours.process (ourDelay, left.data() + position, right.data() + position, outL.data(), outR.data(), n);
            for (int k = 0; k < n; ++k)
            {
                const float d = referenceDelay.getNextValue();
                reference.pushSample (0, left[(size_t) (position + k)]);
                reference.pushSample (1, right[(size_t) (position + k)]);
                ASSERT_EQ (outL[(size_t) k], reference.popSample (0, d))
                    << c.start << " to " << c.end << " at " << position + k;
                ASSERT_EQ (outR[(size_t) k], reference.popSample (1, d))
                    << c.start << " to " << c.end << " at " << position + k;
            }
        }
    }
}

// What is fed while the line is not read still comes out at its delay once reading resumes.
TEST (DelayLines, FeedingKeepsTheLineInStep)
{
    const auto input = noise (600, 3u);
    GlidingDelay line;
    line.prepare (100);
    Smoothed delay;
    delay.setCurrentAndTargetValue (50.0f);

    line.feed (input.data(), input.data(), 300);
    std::vector<float> outL (300), outR (300);
    line.process (delay, input.data() + 300, input.data() + 300, outL.data(), outR.data(), 300);
    for (int k = 0; k < 300; ++k)
        ASSERT_EQ (outL[(size_t) k], input[(size_t) (300 + k - 50)]);
}

// A whole-sample delay with a block pushed before it is popped, as the engine's dry and bypass paths use it.
TEST (DelayLines, FixedDelayMatchesJucePlainLine)
{
    constexpr int delay = 1000, block = 128;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> reference;
    reference.setMaximumDelayInSamples (delay + block + 8);
    reference.prepare ({ 48000.0, (juce::uint32) block, 2 });
    reference.setDelay ((float) delay);
    FixedDelay ours;
    ours.prepare (delay, block);

    const auto left = noise (5000, 4u), right = noise (5000, 5u);
    for (int start = 0, n = 1; start + n <= (int) left.size(); start += n, n = n % block + 1)
    {
        for (int k = start; k < start + n; ++k)
        {
            ours.push (left[(size_t) k], right[(size_t) k]);
            reference.pushSample (0, left[(size_t) k]);
            reference.pushSample (1, right[(size_t) k]);
        }
        for (int k = start; k < start + n; ++k)
        {
            float l = 0.0f, r = 0.0f;
            ours.pop (l, r);
            ASSERT_EQ (l, reference.popSample (0));
            ASSERT_EQ (r, reference.popSample (1));
        }
    }
}
