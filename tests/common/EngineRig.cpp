/*
 * Builds test signals, drives a KestrionEngine block by block as a host would, and measures tones
 * in the result: run copies the input and lets the engine process the copy in place, and toneAt
 * and peakFrequency then read one channel of it.
 */
#include "common/EngineRig.h"

#include <cmath>
#include <vector>

namespace rig
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
}

KestrionSettings plainVoice()
{
    KestrionSettings s;
    s.size = 0.0f;
    s.metal = 0.0f;
    s.space = 0.0f;
    s.warble = 0.0f;
    s.babble = 0.0f;
    return s;
}

juce::AudioBuffer<float> sine (double hz, double rate, double seconds, float amplitude)
{
    // The length truncates: 0.5 s at 48000 Hz gives 24000 samples; both channels hold the same
    // sine, at phase 0 on the first sample.
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    for (int k = 0; k < buffer.getNumSamples(); ++k)
    {
        const auto x = amplitude * (float) std::sin (twoPi * hz * k / rate);
        buffer.setSample (0, k, x);
        buffer.setSample (1, k, x);
    }
    return buffer;
}

juce::AudioBuffer<float> noise (double rate, double seconds, float amplitude, int seed)
{
    // The same seed gives the same buffer; channel 0 is filled before channel 1, so the two
    // channels differ.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < buffer.getNumSamples(); ++k)
            buffer.setSample (c, k, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

std::unique_ptr<kstn::KestrionEngine> prepared (double rate, const KestrionSettings& settings, int block)
{
    auto engine = std::make_unique<kstn::KestrionEngine>();
    // Tests render faster than real time and compare renders sample for sample, as an offline
    // bounce does: the voice stays on the calling thread at every block size.
    engine->setOffline (true);
    engine->prepare (rate, block, settings);
    return engine;
}

juce::AudioBuffer<float> run (kstn::KestrionEngine& engine, const juce::AudioBuffer<float>& input, int block,
                              const std::function<KestrionSettings (int)>& settingsAt,
                              const std::function<Transport (int)>& transportAt)
{
    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < output.getNumSamples(); start += block)
    {
        const int n = std::min (block, output.getNumSamples() - start);
        // The view refers to output's memory from start on, so the engine writes in place; 1000
        // samples at block 512 run as 512 and 488, and an empty transportAt gives each block a
        // default Transport.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        engine.process (view, settingsAt (start), transportAt ? transportAt (start) : Transport {});
    }
    return output;
}

juce::AudioBuffer<float> run (kstn::KestrionEngine& engine, const juce::AudioBuffer<float>& input, int block,
                              const KestrionSettings& settings)
{
    return run (engine, input, block, [&] (int) { return settings; });
}

std::complex<double> toneAt (const float* x, int length, double hz, double rate)
{
    std::complex<double> sum;
    double weights = 0.0;
    for (int k = 0; k < length; ++k)
    {
        // Hann weights at sample midpoints; dividing by their sum and doubling makes a cosine of
        // amplitude A at exactly hz read about A, with its phase at sample 0.
        const double w = 0.5 - 0.5 * std::cos (twoPi * (k + 0.5) / length);
        sum += w * x[k] * std::polar (1.0, -twoPi * hz * k / rate);
        weights += w;
    }
    return 2.0 * sum / weights;
}

double peakFrequency (const float* x, int length, double rate, double lowHz, double highHz)
{
    int order = 1;
    // Zero-pads at least fourfold to a power of two: 4800 samples need 19200, so order 15 and
    // 32768 points, bins of about 1.46 Hz at 48 kHz.
    while ((1 << order) < 4 * length)
        ++order;
    const int size = 1 << order;
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int k = 0; k < length; ++k)
        data[(size_t) k] = x[k] * (float) (0.5 - 0.5 * std::cos (twoPi * (k + 0.5) / length));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data(), true);

    const double binHz = rate / size;
    int best = std::max (1, (int) std::ceil (lowHz / binHz));
    for (int b = best; b <= std::min (size / 2 - 2, (int) (highHz / binHz)); ++b)
        if (data[(size_t) b] > data[(size_t) best])
            best = b;
    // A parabola through the log magnitudes around the peak places it between bins.
    const double a = std::log (data[(size_t) best - 1] + 1e-30), m = std::log (data[(size_t) best] + 1e-30),
                 c = std::log (data[(size_t) best + 1] + 1e-30);
    // The parabola's vertex, within half a bin of best when best is a local maximum; the 1e-30
    // above keeps log finite on silent bins.
    const double offset = 0.5 * (a - c) / (a - 2.0 * m + c);
    return (best + offset) * binHz;
}
}
