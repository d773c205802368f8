#pragma once

// Test signals and a delay measurement that share nothing with the product's own latency measurement:
// other bursts (random lengths and gaps) and another method (zero-phase smoothed power envelopes,
// cross-correlated at every sample and refined between samples). Plain C++, for every suite.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testkit
{
/** How closely a shifted voice must line up with the dry path, in samples at 48 kHz. A dry and wet mix
    combs audibly from about a millisecond (48 samples) apart; the voice's pads are measured to 8 samples
    on one kind of material, and the shifter's delay below no shift moves by tens of samples with the
    material, so most of this is that spread. */
inline constexpr double alignmentTolerance = 40.0;

/** A small deterministic generator, so every run and every platform sees the same signal. */
struct Lcg
{
    std::uint32_t state;

    /** Uniform in [0, 1). */
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 16777216.0;
    }
};

/** Noise bursts of 20 to 60 ms with 80 to 250 ms of silence between them, lengths drawn at random:
    an envelope with edges and no period a delay search could slip by. */
inline std::vector<float> irregularBursts (double sampleRate, double seconds, std::uint32_t seed)
{
    Lcg random { seed };
    std::vector<float> signal ((std::size_t) (seconds * sampleRate));
    std::size_t position = (std::size_t) (0.05 * sampleRate);
    while (position < signal.size())
    {
        const auto burst = (std::size_t) ((0.02 + 0.04 * random.next()) * sampleRate);
        for (std::size_t i = position; i < std::min (signal.size(), position + burst); ++i)
            signal[i] = (float) ((random.next() * 2.0 - 1.0) * 0.3);
        position += burst + (std::size_t) ((0.08 + 0.17 * random.next()) * sampleRate);
    }
    return signal;
}

/** Power envelope smoothed by a one-pole low-pass run forwards and then backwards, so it is not shifted
    in time, with its mean removed. */
inline std::vector<double> smoothEnvelope (const std::vector<float>& signal, double sampleRate, double cutoffHz = 200.0)
{
    const double a = std::exp (-2.0 * 3.141592653589793 * cutoffHz / sampleRate);
    std::vector<double> e (signal.size());
    double y = 0.0;
    for (std::size_t i = 0; i < signal.size(); ++i)
        e[i] = y = (1.0 - a) * (double) signal[i] * signal[i] + a * y;
    y = 0.0;
    for (std::size_t i = signal.size(); i-- > 0;)
        e[i] = y = (1.0 - a) * e[i] + a * y;

    double mean = 0.0;
    for (double v : e)
        mean += v;
    mean /= (double) std::max<std::size_t> (1, e.size());
    for (double& v : e)
        v -= mean;
    return e;
}

/** How far `output` lags `input`, in samples with a fraction: the peak of the cross-correlation of
    their envelopes over lags 0 ... maxDelay, counted from `skipSeconds` on, found at every sample and
    placed between samples by a parabola through the peak and its neighbours. */
inline double envelopeLag (const std::vector<float>& input, const std::vector<float>& output, double sampleRate,
                           double skipSeconds, int maxDelay)
{
    const auto in = smoothEnvelope (input, sampleRate), out = smoothEnvelope (output, sampleRate);
    const auto from = (std::size_t) (skipSeconds * sampleRate);
    const auto correlation = [&] (int lag)
    {
        double sum = 0.0;
        for (std::size_t n = std::max (from, (std::size_t) lag); n < out.size(); ++n)
            sum += out[n] * in[n - (std::size_t) lag];
        return sum;
    };

    // The envelopes hold nothing above a few hundred hertz: a search every 8 samples finds the peak's
    // neighbourhood, every sample around it the peak itself.
    int coarse = 0;
    double coarseBest = -1.0e300;
    for (int lag = 0; lag <= maxDelay; lag += 8)
        if (const double c = correlation (lag); c > coarseBest)
            coarseBest = c, coarse = lag;

    int best = coarse;
    double bestValue = -1.0e300;
    for (int lag = std::max (1, coarse - 12); lag <= std::min (maxDelay - 1, coarse + 12); ++lag)
        if (const double c = correlation (lag); c > bestValue)
            bestValue = c, best = lag;

    const double before = correlation (best - 1), after = correlation (best + 1);
    const double curvature = before - 2.0 * bestValue + after;
    const double fraction = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return best + std::clamp (fraction, -0.5, 0.5);
}
}
