#include "PadDelays.h"

#include "LiveShifter.h"
#include "RbVoice.h"
#include "ShiftRatios.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kstn
{

namespace
{
    // The search runs on 64-sample windows of the level, then on 8-sample windows of the power
    // within a coarse window either side: on the coarse grid alone the pads were up to 40 samples
    // off, and the level of windows this short is too rough to place them.
    constexpr int windowLength = 64;
    constexpr int fineWindowLength = 8;

    std::atomic<int> measurementCount { 0 };

    std::vector<double> envelopeOf (const std::vector<float>& signal, int width, bool power = false)
    {
        std::vector<double> envelope (signal.size() / (std::size_t) width);

        for (std::size_t window = 0; window < envelope.size(); ++window)
        {
            double sum = 0.0;

            for (std::size_t i = 0; i < (std::size_t) width; ++i)
            {
                const double sample = signal[window * (std::size_t) width + i];
                sum += sample * sample;
            }

            envelope[window] = power ? sum / width : std::sqrt (sum / width);
        }

        return envelope;
    }

    struct Envelopes
    {
        std::vector<double> coarse, fine;
    };

    // The lag in windows within [first, last] where the output's envelope best matches the input's,
    // over the output windows from `start` on.
    int bestLag (const std::vector<double>& in, const std::vector<double>& out, int first, int last, int start)
    {
        int best = std::max (first, 0);
        double bestSum = -1.0;

        for (int lag = std::max (first, 0); lag <= last; ++lag)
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

        return best;
    }

    // 40 ms of noise every 230 ms: sharp edges for the envelope correlation to lock onto.
    std::vector<float> noiseBursts (double sampleRate)
    {
        std::vector<float> signal ((std::size_t) (3.0 * sampleRate));
        std::uint32_t state = 1779033703u;

        for (std::size_t i = 0; i < signal.size(); ++i)
        {
            state = state * 1664525u + 1013904223u;

            if (std::fmod ((double) i / sampleRate, 0.23) < 0.04)
                signal[i] = (float) (((double) (state >> 8) * (1.0 / 16777216.0) - 0.5) * 0.4);
        }

        return signal;
    }

    int delayAtShift (double sampleRate, double semitones, const std::vector<float>& signal,
                      const Envelopes& signalEnvelopes)
    {
        RbVoice voice;
        voice.prepare (sampleRate, 1, false);

        const double ratio = quantisedRatio (semitones);
        voice.setPitchRatio (ratio);
        voice.setFormantScale (formantScaleFor (semitones, CreatureType::small, false));

        constexpr int chunk = 128;
        std::vector<float> output (signal.size());

        for (std::size_t start = 0; start < signal.size(); start += chunk)
        {
            const int count = (int) std::min<std::size_t> (chunk, signal.size() - start);
            const float* in[] = { signal.data() + start };
            float* out[] = { output.data() + start };
            voice.process (in, out, count);
        }

        const int start = (int) (0.6 * sampleRate);
        const int lags = std::max ((voice.getDelay() + 8192) / windowLength, 1);

        if (start / windowLength >= (int) (output.size() / windowLength))
            return 0;

        constexpr int finePerCoarse = windowLength / fineWindowLength;
        const int coarse =
            bestLag (signalEnvelopes.coarse, envelopeOf (output, windowLength), 0, lags - 1, start / windowLength);
        const int fine = bestLag (signalEnvelopes.fine, envelopeOf (output, fineWindowLength, true),
                                  (coarse - 1) * finePerCoarse, (coarse + 1) * finePerCoarse, start / fineWindowLength);
        return fine * fineWindowLength;
    }

    PadDelays measure (double sampleRate)
    {
        const auto signal = noiseBursts (sampleRate);
        const Envelopes envelopes { envelopeOf (signal, windowLength), envelopeOf (signal, fineWindowLength, true) };

        // No shift first, then the seven pads' shifts. The eight measurements are independent
        // (each on its own voice, all on the same signal), so they share out over the cores:
        // together they are most of the time the first prepare at a rate takes.
        constexpr double shifts[] = { 0.0, -5.0, -3.0, -1.0, 1.0, 3.0, 5.0, 7.0 };
        constexpr int count = (int) std::size (shifts);
        std::array<int, count> delays {};
        std::atomic<int> next { 0 };

        const auto work = [&]
        {
            for (int i = next++; i < count; i = next++)
                delays[(std::size_t) i] = delayAtShift (sampleRate, shifts[i], signal, envelopes);
        };

        std::vector<std::future<void>> helpers;
        const int cores = (int) std::thread::hardware_concurrency();

        try
        {
            for (int i = 1; i < std::min (cores, count); ++i)
                helpers.push_back (std::async (std::launch::async, work));
        }
        catch (const std::system_error&)
        {
            // No more threads to be had: this one measures whatever the others do not.
        }

        work();

        for (auto& helper : helpers)
            helper.get();

        // Kept signed: this shifter is quicker for upward shifts than at no shift, and a pad
        // clamped at 0 there would leave those shifts up to ~10 ms early against the dry path.
        PadDelays pads {};

        for (std::size_t i = 0; i < pads.size(); ++i)
            pads[i] = delays[i + 1] - delays[0];

        return pads;
    }
} // namespace

PadDelays measurePadDelays (double sampleRate)
{
    // Keyed by the shifter's block size at the rate too, so that pads measured for another
    // layout of the shifter are never taken for this one's.
    static std::map<std::pair<int, int>, PadDelays> cache;
    static std::mutex cacheLock;

    const int roundedRate = (int) std::nearbyint (sampleRate);
    const auto key =
        std::make_pair (roundedRate, LiveShifter::blockSizeFor (LiveShifter::OptionWindowMedium, roundedRate));

    {
        const std::scoped_lock lock (cacheLock);

        if (const auto found = cache.find (key); found != cache.end())
            return found->second;
    }

    ++measurementCount;
    const auto pads = measure (sampleRate);

    const std::scoped_lock lock (cacheLock);
    cache.emplace (key, pads);
    return pads;
}

double interpolatePadDelay (const PadDelays& pads, double semitones)
{
    const double knots[] = { -5.0, -3.0, -1.0, 0.0, 1.0, 3.0, 5.0, 7.0 };
    const double values[] = { (double) pads[0], (double) pads[1], (double) pads[2], 0.0,
                              (double) pads[3], (double) pads[4], (double) pads[5], (double) pads[6] };

    const double st = std::clamp (semitones, -5.0, 7.0);
    int segment = 0;

    while (segment < 6 && st > knots[segment + 1])
        ++segment;

    const double a = knots[segment], b = knots[segment + 1];
    return values[segment] + (values[segment + 1] - values[segment]) * (st - a) / std::max (b - a, 1.0e-9);
}

int largestPad (const PadDelays& pads)
{
    return std::max (0, *std::max_element (pads.begin(), pads.end()));
}

int longestPadDelay (const PadDelays& pads)
{
    return largestPad (pads) - std::min (0, *std::min_element (pads.begin(), pads.end()));
}

int padDelayMeasurements()
{
    return measurementCount.load();
}

} // namespace kstn
