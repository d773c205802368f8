/*
 * Keeps a stereo ring written towards lower indices, so a sample written d steps ago sits at
 * position + d, wrapped. process writes each input before it reads, so a delay of 0 returns that
 * same sample. It computes new weights for each sample only when the Smoothed delay was ramping at
 * the start of the call. feed writes and steps without reading.
 */
#include "engine/GlidingDelay.h"

#include <algorithm>
#include <cmath>

namespace kstn
{
void GlidingDelay::prepare (int maximumDelaySamples)
{
    // One slot more than the longest delay, since delay 0 is the sample just written, and never
    // fewer than the four points a read needs.
    size = std::max (4, maximumDelaySamples + 1);
    left.assign ((size_t) size, 0.0f);
    right.assign ((size_t) size, 0.0f);
    position = 0;
}

void GlidingDelay::reset() noexcept
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    position = 0;
}

GlidingDelay::Tap GlidingDelay::tapFor (float delaySamples) const noexcept
{
    // The interpolation reads one sample newer than the whole delay and two older, so a whole delay
    // of 1 or more moves one sample into the fraction.
    const float delay = juce::jlimit (0.0f, (float) (size - 1), delaySamples);
    int whole = static_cast<int> (std::floor (delay));
    float fraction = delay - (float) whole;
    // Example: 2.5 gives whole 2 and fraction 0.5, then start 1 and fraction 1.5, so the four
    // points sit at delays 1 to 4 and the read lands 1.5 past the first.
    if (whole >= 1)
    {
        fraction++;
        whole--;
    }

    const float d1 = fraction - 1.f;
    const float d2 = fraction - 2.f;
    const float d3 = fraction - 3.f;
    return { whole, fraction, -d1 * d2 * d3 / 6.f, d2 * d3 * 0.5f, -d1 * d3 * 0.5f, d1 * d2 / 6.f };
}

float GlidingDelay::read (const std::vector<float>& line, const Tap& tap) const noexcept
{
    // Indices reach up to twice the size (at the longest delay), so two subtractions wrap them.
    const auto at = [this, &line] (int index)
    {
        index -= index >= size ? size : 0;
        index -= index >= size ? size : 0;
        return line[(size_t) index];
    };
    const int first = position + tap.start;
    const float value1 = at (first), value2 = at (first + 1), value3 = at (first + 2), value4 = at (first + 3);
    // The fraction is factored out of the last three weights, which is why tapFor leaves it out of
    // c2 to c4.
    return value1 * tap.c1 + tap.fraction * (value2 * tap.c2 + value3 * tap.c3 + value4 * tap.c4);
}

void GlidingDelay::process (Smoothed& delay, const float* inL, const float* inR, float* outL, float* outR,
                            int n) noexcept
{
    // Checked once per call: a ramp that ends mid-call keeps being read through getNextValue,
    // which then returns the target.
    const bool gliding = delay.isSmoothing();
    Tap tap = tapFor (delay.getTargetValue());

    for (int k = 0; k < n; ++k)
    {
        if (gliding)
            tap = tapFor (delay.getNextValue());

        left[(size_t) position] = inL[k];
        right[(size_t) position] = inR[k];
        outL[k] = read (left, tap);
        outR[k] = read (right, tap);
        step();
    }
}

void GlidingDelay::feed (const float* inL, const float* inR, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        left[(size_t) position] = inL[k];
        right[(size_t) position] = inR[k];
        step();
    }
}
}
