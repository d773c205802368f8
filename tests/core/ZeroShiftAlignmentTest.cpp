#include "core/PluginProcessor.h"

#include "common/ProcessorKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

// The shifted voice against the dry path through the whole processor, at the rates hosts use most:
// at every SIZE the voice leaves at the reported latency, and at SIZE 0 it lines up with the dry
// path to the sample, so that MIX between them does not comb.
namespace
{
using testkit::setReal;

constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int hostBlock = 64;

std::uint32_t step (std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

double uniform (std::uint32_t& state) // -0.5 ... 0.5
{
    return (double) step (state) / 16777216.0 - 0.5;
}

std::vector<float> whiteNoise (double rate, double seconds, std::uint32_t seed)
{
    std::vector<float> signal ((std::size_t) (rate * seconds));
    for (auto& sample : signal)
        sample = (float) (0.2 * uniform (seed));
    return signal;
}

// A buzzy 140 Hz tone with a little hiss, in syllables.
std::vector<float> voiceLike (double rate, double seconds, std::uint32_t seed)
{
    std::vector<float> signal ((std::size_t) (rate * seconds));
    double phase = 0.0;
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const double t = (double) i / rate;
        phase += 140.0 / rate;
        const double syllable = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979 * 4.0 * t);
        signal[i] = (float) (syllable * (0.15 * (2.0 * (phase - std::floor (phase)) - 1.0) + 0.03 * uniform (seed)));
    }
    return signal;
}

// 40 ms of noise every 230 ms: sharp edges for an envelope to align on.
std::vector<float> noiseBursts (double rate, double seconds, std::uint32_t seed)
{
    std::vector<float> signal ((std::size_t) (rate * seconds));
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const double noise = uniform (seed);
        if (std::fmod ((double) i / rate, 0.23) < 0.04)
            signal[i] = (float) (0.4 * noise);
    }
    return signal;
}

// The processor with every stage off, at a SIZE and MIX (and bypassed or not), run over a mono signal on
// both channels in 64-sample host blocks; returns the left output and the reported latency.
struct Run
{
    std::vector<float> output;
    int latency = 0;
    bool worker = false;
};

Run process (double rate, float size, float mix, const std::vector<float>& signal, bool bypass = false)
{
    KSTNProcessor p;
    for (const char* stage : { "metal", "warble", "babble", "space" })
        setReal (p, stage, 0.0f);
    setReal (p, "size", size);
    setReal (p, "mix", mix);
    setReal (p, "bypass", bypass ? 1.0f : 0.0f);
    p.prepareToPlay (rate, hostBlock);
    // Prepared for live playing, so the voice's shifter runs on its worker thread with its margin;
    // told then to render offline, as a host may, the voice waits for every block rather than
    // leaving a gap where this test outruns real time.
    p.setNonRealtime (true);

    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    Run run;
    run.output.reserve (signal.size());

    for (std::size_t start = 0; start + hostBlock <= signal.size(); start += hostBlock)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, signal.data() + start, hostBlock);
        p.processBlock (buffer, midi);
        run.output.insert (run.output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + hostBlock);
    }

    run.output.resize (signal.size(), 0.0f);
    run.latency = p.getLatencySamples();
    run.worker = p.getVoiceWorker().running;
    return run;
}

double correlation (const std::vector<float>& input, const std::vector<float>& output, int lag, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t k = std::max (from, (std::size_t) lag); k < output.size(); ++k)
        sum += (double) input[k - (std::size_t) lag] * (double) output[k];
    return sum;
}

// The delay of `output` behind `input` to a fraction of a sample: the best whole lag within
// `range` of `around`, refined by a parabola through the correlation there and at its neighbours.
double exactDelay (const std::vector<float>& input, const std::vector<float>& output, int around, int range,
                   std::size_t from)
{
    int best = around;
    double bestSum = -1.0e300;
    for (int lag = std::max (1, around - range); lag <= around + range; ++lag)
        if (const double sum = correlation (input, output, lag, from); sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }

    const double before = correlation (input, output, best - 1, from),
                 after = correlation (input, output, best + 1, from);
    const double curvature = before - 2.0 * bestSum + after;
    return best + (curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0);
}

// Root mean square of each window of `width` samples.
std::vector<double> envelope (const std::vector<float>& signal, std::size_t width)
{
    std::vector<double> result (signal.size() / width);
    for (std::size_t window = 0; window < result.size(); ++window)
    {
        double sum = 0.0;
        for (std::size_t i = window * width; i < (window + 1) * width; ++i)
            sum += (double) signal[i] * signal[i];
        result[window] = std::sqrt (sum / (double) width);
    }
    return result;
}

// The lag, in windows of `width` samples, within [first, last] where the output's envelope best
// matches the input's, over the output windows from sample `from` on.
int bestEnvelopeLag (const std::vector<double>& in, const std::vector<double>& out, int first, int last,
                     std::size_t fromWindow)
{
    int best = first;
    double bestSum = -1.0;
    for (int lag = std::max (first, 0); lag <= last; ++lag)
    {
        double sum = 0.0;
        for (auto window = std::max (fromWindow, (std::size_t) lag); window < out.size(); ++window)
            sum += out[window] * in[window - (std::size_t) lag];
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// The delay of the output's envelope behind the input's: found in 64-sample windows, then to
// 4 samples with 4-sample windows around it, so that the measurement adds little to the error.
int envelopeDelay (const std::vector<float>& input, const std::vector<float>& output, std::size_t from, int maxDelay)
{
    const int coarse = 64 * bestEnvelopeLag (envelope (input, 64), envelope (output, 64), 0, maxDelay / 64, from / 64);
    return 4
        * bestEnvelopeLag (envelope (input, 4), envelope (output, 4), (coarse - 64) / 4, (coarse + 64) / 4, from / 4);
}

// Power of `signal` in each third-octave band from 100 Hz to 16 kHz, averaged over Hann-windowed
// frames of 4096 samples from `from` on.
std::vector<double> bandPowers (const std::vector<float>& signal, double rate, std::size_t from)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame (2 * size);
    std::vector<double> bins (size / 2 + 1, 0.0);

    for (auto start = from; start + size <= signal.size(); start += size / 2)
    {
        for (int i = 0; i < size; ++i)
            frame[(std::size_t) i] =
                signal[start + (std::size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * 3.14159265358979 * i / size));
        std::fill (frame.begin() + size, frame.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (std::size_t bin = 0; bin < bins.size(); ++bin)
            bins[bin] += (double) frame[bin] * frame[bin];
    }

    std::vector<double> bands;
    for (double low = 100.0; low < 16000.0; low *= std::pow (2.0, 1.0 / 3.0))
    {
        const double high = std::min (low * std::pow (2.0, 1.0 / 3.0), 16000.0);
        double sum = 0.0;
        for (std::size_t bin = 0; bin < bins.size(); ++bin)
            if (const double hz = (double) bin * rate / size; hz >= low && hz < high)
                sum += bins[bin];
        bands.push_back (sum);
    }
    return bands;
}

TEST (ZeroShiftAlignment, VoiceLeavesAtTheReportedLatencyAtEverySizeAndRate)
{
    for (const double rate : rates)
    {
        const auto signal = noiseBursts (rate, 3.0, 0x2468aceu);

        for (const float size : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f })
        {
            const auto run = process (rate, size, 1.0f, signal);
            EXPECT_LE (run.latency, (int) (0.075 * rate)) << rate << " Hz";
            EXPECT_EQ (run.worker, std::thread::hardware_concurrency() >= 2) << rate << " Hz";
            EXPECT_NEAR (envelopeDelay (signal, run.output, (std::size_t) (1.6 * rate), run.latency + 4096),
                         run.latency, 64)
                << rate << " Hz, SIZE " << size;
        }
    }
}

// At SIZE 0 the wet path's delay, found to a fraction of a sample on unlike signals, is the reported
// latency; so is the dry path's, heard alone at MIX 0 and with the effect bypassed (a plain delay, so one
// signal shows it).
TEST (ZeroShiftAlignment, WetMeetsDryWithinHalfASample)
{
    struct Path
    {
        const char* name;
        float mix;
        bool bypass;
        std::size_t signals;
    };
    for (const double rate : rates)
    {
        const std::vector<std::vector<float>> signals { whiteNoise (rate, 2.0, 0x13579bdu),
                                                        voiceLike (rate, 2.0, 0x2468aceu),
                                                        noiseBursts (rate, 2.0, 0x1234567u) };

        for (const auto& path : { Path { "wet", 1.0f, false, signals.size() }, Path { "dry at MIX 0", 0.0f, false, 1 },
                                  Path { "bypassed", 1.0f, true, 1 } })
            for (std::size_t i = 0; i < path.signals; ++i)
            {
                const auto run = process (rate, 0.0f, path.mix, signals[i], path.bypass);
                const double delay = exactDelay (signals[i], run.output, run.latency, 64, (std::size_t) (0.5 * rate));
                EXPECT_NEAR (delay, run.latency, 0.5) << rate << " Hz, " << path.name << ", signal " << i;
            }
    }
}

// MIX 0.5 at SIZE 0 sums two copies of the voice: any offset between them is a comb, whose first
// notch falls in the top octaves for offsets of a few samples.
TEST (ZeroShiftAlignment, HalfMixAtZeroShiftHasNoComb)
{
    for (const double rate : rates)
    {
        const auto input = whiteNoise (rate, 3.0, 0x5eed1234u);
        const auto run = process (rate, 0.0f, 0.5f, input);
        const auto from = (std::size_t) run.latency + (std::size_t) (0.5 * rate);
        const auto in = bandPowers (input, rate, from - (std::size_t) run.latency);
        const auto out = bandPowers (run.output, rate, from);

        std::vector<double> response;
        for (std::size_t band = 0; band < in.size(); ++band)
            response.push_back (10.0 * std::log10 (out[band] / in[band]));

        auto sorted = response;
        std::sort (sorted.begin(), sorted.end());
        const double middle = sorted[sorted.size() / 2];

        for (std::size_t band = 0; band < response.size(); ++band)
            EXPECT_NEAR (response[band], middle, 1.5)
                << rate << " Hz, band from " << 100.0 * std::pow (2.0, (double) band / 3.0) << " Hz";
    }
}
}
