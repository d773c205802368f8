#pragma once

#include "engine/AwEffect.h"
#include "engine/KestrionSettings.h"
#include "engine/Reverser.h"
#include "engine/voice/PadDelays.h"
#include "engine/voice/RbVoice.h"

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
    // `layoutChannels` is the host's channel count: for 1 the voice runs on one channel, which gives
    // the same samples as two equal channels at half the cost; stereo blocks then take their voice
    // from the left channel, so a host that changes its layout prepares again first.
    void prepare (double rate, int maximumBlockSize, const KestrionSettings& settings, int layoutChannels = 2);
    // Not real-time safe: clears all audio state and re-creates the hosted effects.
    void reset();
    // Puts every smoothed value at its target for these settings, without ramping.
    void startAt (const KestrionSettings& settings);
    // Audio thread: processes the first one or two channels of the buffer in place.
    void process (juce::AudioBuffer<float>& buffer, const KestrionSettings& settings, const Transport& transport) noexcept;

    // The transport as the sub-block that starts `start` samples into the host block sees it.
    static Transport transportAt (const Transport& transport, int start, double rate) noexcept;

    // The shifter's extra delay at a shift, against no shift; the pad line tops it up to padMax.
    double shiftDelaySamples (double semitones) const noexcept;

    int getLatency() const noexcept { return latency; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Peak meters: the audio thread raises them, the editor takes each with takePeak.
    std::atomic<float> inputPeakL { 0.0f }, inputPeakR { 0.0f }, outputPeakL { 0.0f }, outputPeakR { 0.0f };
    static float takePeak (std::atomic<float>& peak) noexcept { return peak.exchange (0.0f); }

    // Where the two reverbs of SPACE stand: their weights in the mix and the samples of silence
    // each still has to be fed before it rests.
    struct SpaceState
    {
        float roomWeight, deepWeight;
        int roomTail, deepTail;
    };
    SpaceState spaceState() const noexcept { return { roomWeight, deepWeight, roomTail, deepTail }; }

private:
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using PlainDelay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;
    using SmoothDelay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;

    // What the settings of one block ask every smoothed value to move to.
    struct Targets
    {
        float inputGain, outputGain, trimGain, mix, engaged, padDelay;
        float vibratoDepth, warbleWet, carrierNote, babbleAmount, preDelay, spaceAmount;
    };
    Targets targetsFor (const KestrionSettings& settings) const noexcept;

    void runBlock (float* const* channels, int numChannels, int numSamples,
                   const KestrionSettings& settings, const Transport& transport) noexcept;
    void followLevel (int numSamples) noexcept;
    void conditionOutput (int numSamples) noexcept;
    void mixAndBypass (float* const* channels, int numChannels, int numSamples) noexcept;

    // Stages of the chain, each in place on workL / workR.
    void runVoice (int numSamples, const KestrionSettings& settings) noexcept;
    void runPad (int numSamples) noexcept;
    void runWarble (int numSamples) noexcept;
    void runMetal (int numSamples, const KestrionSettings& settings) noexcept;
    void setCarrier (float note) noexcept;
    void runBabble (int numSamples, const KestrionSettings& settings, const Transport& transport) noexcept;
    void runSpace (int numSamples, const KestrionSettings& settings) noexcept;
    void runRoom (int reverb, int numSamples, const KestrionSettings& settings) noexcept;

    void resetAllButVoice();

    // The stages' parts of prepare (sizing for the rate) and reset (clearing, re-creating effects).
    void prepareWarbleMetal (const juce::dsp::ProcessSpec& spec);
    void resetWarbleMetal();
    void prepareBabble();
    void resetBabble() noexcept;
    void prepareSpace (const juce::dsp::ProcessSpec& spec);
    void resetSpace();

    void lockToSongGrid (double hostBpm, const Transport& transport) noexcept;
    void feedSilence (AwEffect& reverb, int numSamples) noexcept;

    static void raisePeak (std::atomic<float>& peak, float value) noexcept;

    double sampleRate = 48000.0;
    int maxBlock = 512;
    int latency = 0;
    bool needsStart = true;

    RbVoice voice;
    PlainDelay dryLine, bypassLine;
    PadDelays pads {};
    int padMax = 0;
    SmoothDelay padLine;
    Smoothed padDelay;

    juce::dsp::StateVariableTPTFilter<float> levelFilter;
    double longMs = 0.0, longWindow = 0.0, shortMs = 0.0, shortWindow = 0.0;
    Smoothed levelGain;

    Smoothed inputGain, outputGain, trimGain, mixAmount, engaged;
    juce::dsp::Compressor<float> limiter;
    juce::dsp::FirstOrderTPTFilter<float> dcBlocker;

    // WARBLE: the vibrato's depth and how much of it is mixed in.
    AwEffect warbleFx { "Vibrato", "warble.vibrato" };
    Smoothed vibratoDepth, warbleWet;

    // METAL: the ring modulator on the voice above 100 Hz, its carrier in MIDI notes, and how long
    // METAL has been at 0 (the ring rests once that exceeds metalTail).
    juce::dsp::StateVariableTPTFilter<float> metalFilter;
    AwEffect metalFx { "RingModulator", "metal.ring" };
    juce::dsp::DryWetMixer<float> metalMixer { 8192 };
    Smoothed carrierNote;
    int metalQuiet = 0, metalTail = 0;

    // BABBLE: the recorder of reversed pieces and the countdown to the next piece.
    Reverser reverser;
    juce::AudioBuffer<float> babbleIn, babbleOut;
    int pieceLength = 0, fadeLength = 1, countdown = 1, sinceStart = 1 << 30;
    bool locked = false;
    Smoothed babbleAmount;

    // SPACE: pre-delay, the two reverbs with their cross-fade weights and silent tails.
    SmoothDelay preDelayLine;
    AwEffect roomFx { "RoomVerb", "space.room" };
    AwEffect deepFx { "DeepSpace", "space.deep" };
    Smoothed preDelay, spaceAmount;
    float roomWeight = 0.0f, deepWeight = 0.0f, weightStep = 0.0f;
    int roomTail = 0, deepTail = 0, tailLength = 0;

    std::vector<float> workL, workR, dryInL, dryInR, gainedL, gainedR, levelGains;
    std::vector<float> fxL, fxR, sumL, sumR, revL, revR;
};
}
