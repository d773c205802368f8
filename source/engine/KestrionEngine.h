#pragma once

#include "engine/KestrionSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

namespace kstn
{
// Turns the input voice into the creature's voice. The processor prepares it for a sample rate and
// hands it every host block in place; it runs its chain in sub-blocks of at most 128 samples so all
// scratch memory is sized once, in prepare.
class KestrionEngine
{
public:
    static constexpr int subBlock = 128;

    KestrionEngine();

    // Not real-time safe: sizes everything for a rate (and measures the shifter on a new rate).
    void prepare (double rate, int maximumBlockSize, const KestrionSettings& settings);
    // Not real-time safe: clears all audio state and re-creates the hosted effects.
    void reset();
    // Puts every smoothed value at its target for these settings, without ramping.
    void startAt (const KestrionSettings& settings);
    // Audio thread: processes the first one or two channels of the buffer in place.
    void process (juce::AudioBuffer<float>& buffer, const KestrionSettings& settings, const Transport& transport) noexcept;

    // The transport as the sub-block that starts `start` samples into the host block sees it.
    static Transport transportAt (const Transport& transport, int start, double rate) noexcept;

    int getLatency() const noexcept { return latency; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Peak meters: the audio thread raises them, the editor takes each with takePeak.
    std::atomic<float> inputPeakL { 0.0f }, inputPeakR { 0.0f }, outputPeakL { 0.0f }, outputPeakR { 0.0f };
    static float takePeak (std::atomic<float>& peak) noexcept { return peak.exchange (0.0f); }

private:
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using PlainDelay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;

    // What the settings of one block ask every smoothed value to move to.
    struct Targets
    {
        float inputGain, outputGain, trimGain, mix, engaged;
    };
    static Targets targetsFor (const KestrionSettings& settings) noexcept;

    void runBlock (float* const* channels, int numChannels, int numSamples,
                   const KestrionSettings& settings, const Transport& transport) noexcept;
    void followLevel (int numSamples) noexcept;
    void conditionOutput (int numSamples) noexcept;
    void mixAndBypass (float* const* channels, int numChannels, int numSamples) noexcept;

    // Stages of the chain; each passes its input through until it is built.
    void runVoice (int numSamples, const KestrionSettings& settings) noexcept;
    void runPad (int numSamples) noexcept;
    void runWarble (int numSamples) noexcept;
    void runMetal (int numSamples, const KestrionSettings& settings) noexcept;
    void runBabble (int numSamples, const KestrionSettings& settings, const Transport& transport) noexcept;
    void runSpace (int numSamples, const KestrionSettings& settings) noexcept;

    static void raisePeak (std::atomic<float>& peak, float value) noexcept;

    double sampleRate = 48000.0;
    int maxBlock = 512;
    int latency = 0;
    bool needsStart = true;

    PlainDelay dryLine, bypassLine;

    juce::dsp::StateVariableTPTFilter<float> levelFilter;
    double longMs = 0.0, longWindow = 0.0, shortMs = 0.0, shortWindow = 0.0;
    Smoothed levelGain;

    Smoothed inputGain, outputGain, trimGain, mixAmount, engaged;
    juce::dsp::Compressor<float> limiter;
    juce::dsp::FirstOrderTPTFilter<float> dcBlocker;

    std::vector<float> workL, workR, dryInL, dryInR, gainedL, gainedR, levelGains;
};
}
