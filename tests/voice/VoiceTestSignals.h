#pragma once

#include "engine/voice/RbVoice.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace kstn::testing
{

/** 40 ms noise bursts every 230 ms: the envelope has sharp edges to align on. */
inline std::vector<float> noiseBursts (double sampleRate, double seconds, std::uint32_t seed)
{
    std::vector<float> signal ((std::size_t) (seconds * sampleRate));

    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;

        if (std::fmod ((double) i / sampleRate, 0.23) < 0.04)
            signal[i] = (float) (((double) (seed >> 8) / 16777216.0 - 0.5) * 0.4);
    }

    return signal;
}

/** Root mean square of each whole 64-sample window. */
inline std::vector<double> envelope (const std::vector<float>& signal)
{
    std::vector<double> result (signal.size() / 64);

    for (std::size_t window = 0; window < result.size(); ++window)
    {
        double sum = 0.0;

        for (std::size_t i = 0; i < 64; ++i)
            sum += (double) signal[window * 64 + i] * signal[window * 64 + i];

        result[window] = std::sqrt (sum / 64.0);
    }

    return result;
}

/** The delay of `output` behind `input` in samples (a multiple of 64), by envelope correlation
    over the windows from `skipSeconds` on. */
inline int envelopeDelay (const std::vector<float>& input, const std::vector<float>& output,
                          double sampleRate, double skipSeconds, int maxDelay)
{
    const auto in = envelope (input), out = envelope (output);
    const int start = (int) (skipSeconds * sampleRate) / 64;
    int best = 0;
    double bestSum = -1.0;

    for (int lag = 0; lag <= maxDelay / 64; ++lag)
    {
        double sum = 0.0;

        for (int window = std::max (start, lag); window < (int) out.size(); ++window)
            sum += out[(std::size_t) window] * in[(std::size_t) (window - lag)];

        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }

    return best * 64;
}

/** Runs a mono signal through both channels of a stereo voice in sub-blocks of 128, letting
    `beforeBlock` change the requests; returns the left output. */
template <typename BeforeBlock>
std::vector<float> runStereo (RbVoice& voice, const std::vector<float>& signal, BeforeBlock&& beforeBlock)
{
    std::vector<float> left (signal.size()), right (signal.size());

    for (std::size_t start = 0; start < signal.size(); start += 128)
    {
        const int count = (int) std::min<std::size_t> (128, signal.size() - start);
        beforeBlock (start);
        const float* in[] = { signal.data() + start, signal.data() + start };
        float* out[] = { left.data() + start, right.data() + start };
        voice.process (in, out, count);
    }

    return left;
}

/** The engine's semitones for a SIZE value. */
inline double semitonesForSize (double size)
{
    return size >= 0.0 ? size * 7.0 : size * 5.0;
}

} // namespace kstn::testing
