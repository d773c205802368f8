#pragma once

// What both benchmark programs share: clocks, the test signals and the delay measurement. Plain
// C++ with no JUCE, so that the program that hosts other plug-ins can compile it too.

#include <algorithm>
#include <vector>

namespace kstn::bench
{
using Channels = std::vector<std::vector<float>>;

/** CPU time spent in the timed block calls: the process's in all (every thread included), its
    slowest call, and the calling thread's time of every call, which is what must fit in a host's
    period. */
struct Cost
{
    double seconds = 0.0;
    double worst = 0.0;
    std::vector<double> threadBlocks;

    void add (double spent, double threadSpent)
    {
        seconds += spent;
        worst = std::max (worst, spent);
        threadBlocks.push_back (threadSpent);
    }
};

/** Mean, 99th percentile and slowest of a set of block times, in microseconds. */
struct BlockTimes
{
    double meanUs = 0.0, p99Us = 0.0, worstUs = 0.0;
};

BlockTimes blockTimes (std::vector<double> seconds);

/** Starts timing one block call; stop() gives the process and the thread CPU time it took. */
struct BlockTimer
{
    double processStart, threadStart;

    BlockTimer();
    void stop (Cost& cost, bool timed) const;
};

/** CPU time of the whole process, every thread included. */
double processCpuSeconds();

/** CPU time of the calling thread. */
double threadCpuSeconds();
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
