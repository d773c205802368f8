/*
 * Shared measurement helpers: CPU and wall clocks, per-block cost accounting, summary statistics,
 * two fixed-seed test signals and a delay finder. A caller builds a BlockTimer just before each
 * block call and passes a Cost to stop() afterwards; blockTimes() and median() then reduce the
 * recorded times. envelopeDelay() turns input and output into prefix sums of squares, reads
 * windowed RMS from them and picks the lag at which the two envelopes correlate most.
 */
#include "BenchSignals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace kstn::bench
{
namespace
{
    // A 32-bit linear congruential step that wraps mod 2^32; next() takes the top 24 bits over
    // 2^24, so values lie in [-0.5, 0.5), the same sequence on every run.
    struct Lcg
    {
        std::uint32_t state;

        double next() // -0.5 ... 0.5
        {
            state = state * 1664525u + 1013904223u;
            return (double) (state >> 8) / 16777216.0 - 0.5;
        }
    };

    // Energy of the window of `width` samples at each position, from running sums of squares.
    std::vector<double> squaresSummed (const std::vector<float>& signal)
    {
        // Prefix sums: sums[i] is the sum of squares of the first i samples, so any window's
        // energy is one subtraction; n samples give n + 1 entries.
        std::vector<double> sums (signal.size() + 1, 0.0);
        for (std::size_t i = 0; i < signal.size(); ++i)
            sums[i + 1] = sums[i] + (double) signal[i] * (double) signal[i];
        return sums;
    }

    struct Envelope
    {
        std::vector<double> sums;
        int width;

        double at (int position) const
        {
            // The window's end is clamped to the signal's end, but the sum is still divided by the
            // full width.
            const auto end = std::min ((std::size_t) position + (std::size_t) width, sums.size() - 1);
            return std::sqrt ((sums[end] - sums[(std::size_t) position]) / width);
        }
        int length() const { return (int) sums.size() - 1; }
    };

    // Correlation of the output envelope with the input envelope moved by `lag`, over output
    // positions from `skip` on, every `hop` samples.
    double correlation (const Envelope& in, const Envelope& out, int lag, int skip, int hop)
    {
        double sum = 0.0;
        // Starting at the larger of skip and lag keeps position - lag at zero or above; the loop
        // stops once the output window would run past the end.
        for (int position = std::max (skip, lag); position + out.width <= out.length(); position += hop)
            sum += out.at (position) * in.at (position - lag);
        return sum;
    }
}

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

BlockTimer::BlockTimer()
    : processStart (processCpuSeconds()),
      threadStart (threadCpuSeconds())
{
}

// Both clocks are read even for an untimed block; only timed blocks reach the Cost, with process
// time going to the total and the worst, and thread time to the per-block list.
void BlockTimer::stop (Cost& cost, bool timed) const
{
    const double thread = threadCpuSeconds() - threadStart;
    const double process = processCpuSeconds() - processStart;

    if (timed)
        cost.add (process, thread);
}

BlockTimes blockTimes (std::vector<double> seconds)
{
    if (seconds.empty())
        return {};

    std::sort (seconds.begin(), seconds.end());
    double sum = 0.0;
    for (const double value : seconds)
        sum += value;

    // For 100 sorted times, ceil(99) - 1 = 98, the 99th smallest; a single time gives index 0.
    const auto p99 = (std::size_t) std::ceil (0.99 * (double) seconds.size()) - 1;
    return { 1.0e6 * sum / (double) seconds.size(), 1.0e6 * seconds[p99], 1.0e6 * seconds.back() };
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    // An even count averages the two middle values: {1, 2, 3, 4} gives 2.5.
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

Channels voiceLike (double sampleRate, double seconds, int channels)
{
    Channels signal ((std::size_t) channels, std::vector<float> ((std::size_t) (sampleRate * seconds)));
    constexpr double pi = 3.14159265358979;

    for (int channel = 0; channel < channels; ++channel)
    {
        Lcg hiss { 12345u + 777u * (std::uint32_t) channel };
        double phase = 0.3 * channel;
        auto& samples = signal[(std::size_t) channel];

        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            const double t = (double) i / sampleRate;
            // A raised cosine from 0 to 1, four times a second, shapes the syllables; the pitch
            // glides between 130 and 150 Hz, and the wrapped phase makes a sawtooth from -1 to 1.
            const double syllable = 0.5 - 0.5 * std::cos (2.0 * pi * 4.0 * t);
            phase += (140.0 + 10.0 * std::sin (2.0 * pi * 0.5 * t)) / sampleRate;
            const double buzz = 2.0 * (phase - std::floor (phase)) - 1.0;
            samples[i] = (float) (syllable * (0.3 * buzz + 0.1 * hiss.next()));
        }
    }

    return signal;
}

std::vector<float> noiseBursts (double sampleRate, double seconds)
{
    std::vector<float> signal ((std::size_t) (sampleRate * seconds), 0.0f);
    Lcg noise { 1779033703u }, gaps { 2654435769u };
    const auto burst = (std::size_t) (0.04 * sampleRate);

    for (auto start = (std::size_t) (0.1 * sampleRate); start + burst < signal.size();)
    {
        for (std::size_t i = start; i < start + burst; ++i)
            signal[i] = (float) (noise.next() * 0.4);
        // The gap after a burst is 0.275 + 0.25 × [-0.5, 0.5) s, so 150 to 400 ms; the loop ends
        // when the next burst would not fit.
        start += burst + (std::size_t) ((0.275 + 0.25 * gaps.next()) * sampleRate);
    }

    return signal;
}

int envelopeDelay (const std::vector<float>& input, const std::vector<float>& output, int maxLag, int skip)
{
    constexpr int width = 32;
    const Envelope in { squaresSummed (input), width }, out { squaresSummed (output), width };

    // Coarse over the whole range, then every sample around the best coarse lag.
    constexpr int coarse = 16;
    int best = 0;
    double bestSum = -1.0;
    // Sums are products of square roots and are never negative, so -1 lets the first lag win;
    // strict > keeps the smallest lag on ties.
    for (int lag = 0; lag <= maxLag; lag += coarse)
        if (const double sum = correlation (in, out, lag, skip, coarse); sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }

    const int centre = best;
    bestSum = -1.0;
    // Every lag within two coarse steps of the coarse best, clamped to 0 … maxLag: a coarse best
    // of 480 searches 448 … 512.
    for (int lag = std::max (0, centre - 2 * coarse); lag <= std::min (maxLag, centre + 2 * coarse); ++lag)
        if (const double sum = correlation (in, out, lag, skip, 2); sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }

    return best;
}
}
