#pragma once

// What both benchmark programs share: clocks, the test signals and the delay measurement. Plain
// C++ with no JUCE, so that the program that hosts other plug-ins can compile it too.

#include <algorithm>
#include <vector>

namespace kstn::bench
{
using Channels = std::vector<std::vector<float>>;

/** CPU time spent in the timed block calls, and the slowest one. */
struct Cost
{
    double seconds = 0.0;
    double worst = 0.0;

    void add (double spent)
    {
        seconds += spent;
        worst = std::max (worst, spent);
    }
};

/** CPU time of the whole process, every thread included. */
double processCpuSeconds();
double wallSeconds();

double median (std::vector<double> values);

/** A voice-like signal: a buzzy tone under hiss, in syllables, on each channel (the channels differ). */
Channels voiceLike (double sampleRate, double seconds, int channels);

/** Noise bursts of 40 ms at irregular gaps of 150 to 400 ms, so that no delay below the
    shortest gap can be mistaken for another. */
std::vector<float> noiseBursts (double sampleRate, double seconds);

/** The delay of `output` against `input` in samples, by correlating their energy envelopes over
    lags 0 ... maxLag, skipping the first `skip` samples of the output. */
int envelopeDelay (const std::vector<float>& input, const std::vector<float>& output, int maxLag, int skip);

/** The shift every contender runs at: the default SIZE, +4.9 semitones. */
constexpr double defaultSemitones = 4.9;
}
