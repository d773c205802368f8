#pragma once

#include "engine/StageKit.h"

#include <vector>

namespace kstn
{
// A stereo delay line read with third-order Lagrange interpolation, its delay gliding with a smoothed
// value. It gives, sample for sample, what juce::dsp::DelayLine<float, Lagrange3rd> gives for a
// push and a pop per sample, but works out the interpolation weights once per call while the delay
// holds still, which is nearly always.
class GlidingDelay
{
public:
    // Not real-time safe: sizes the line for delays up to `maximumDelaySamples` and clears it.
    void prepare (int maximumDelaySamples);
    void reset() noexcept;

    // Runs a stereo pair through the line at the delays `delay` steps through; `out` may be `in`.
    void process (Smoothed& delay, const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    // Takes a stereo pair in without reading, so the line keeps up with its input while unused.
    void feed (const float* inL, const float* inR, int n) noexcept;

private:
    // Where a delay reads: the oldest-but-three sample it needs and the weights of the four.
    struct Tap
    {
        int start;
        float fraction, c1, c2, c3, c4;
    };

    Tap tapFor (float delaySamples) const noexcept;
    float read (const std::vector<float>& line, const Tap& tap) const noexcept;
    void step() noexcept { position = (position == 0 ? size : position) - 1; }

    std::vector<float> left, right;
    int size = 4;
    int position = 0; // where the next sample goes; the line runs towards lower indices
};
}
