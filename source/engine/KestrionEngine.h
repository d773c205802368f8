#pragma once

#include "engine/BabbleStage.h"
#include "engine/FixedDelay.h"
#include "engine/GlidingDelay.h"
#include "engine/KestrionSettings.h"
#include "engine/Meters.h"
#include "engine/SpaceStage.h"
#include "engine/StageKit.h"
#include "engine/WarbleMetalStage.h"
#include "engine/voice/PadDelays.h"
#include "engine/voice/RbVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace kstn
{
// Turns the input voice into the creature's voice. The processor prepares it for a sample rate and
// hands it every host block in place; it runs its chain in sub-blocks of at most 128 samples so all
// scratch memory is sized once, in prepare.
class KestrionEngine
{
public:
    static constexpr int subBlock = subBlockSize;

    // The engine raises its peak levels on `meters`; without one it keeps them to itself.
    KestrionEngine();
    explicit KestrionEngine (Meters& meters);

    // Not real-time safe: sizes everything for a rate (and measures the shifter on a new rate). Played
    // live with blocks shorter than the shifter's, the voice's shifter gets a worker thread of its own,
    // and the latency a margin for it.
    // `layoutChannels` is the host's channel count: for 1 the voice runs on one channel, which gives
    // the same samples as two equal channels at half the cost; stereo blocks then take their voice
    // from the left channel, so a host that changes its layout prepares again first.
    void prepare (double rate, int maximumBlockSize, const KestrionSettings& settings, int layoutChannels = 2);
    // Whether the host renders faster than real time. Called before prepare, it keeps the voice on
    // the audio thread; called while playing, it makes the voice wait for its worker however long
    // that takes (a host that starts an offline render without preparing again).
    void setOffline (bool isOffline) noexcept;
    // Puts every smoothed value at its target for these settings, without ramping.
    void startAt (const KestrionSettings& settings);
    // Audio thread: processes the first one or two channels of the buffer in place.
    void process (juce::AudioBuffer<float>& buffer, const KestrionSettings& settings,
                  const Transport& transport) noexcept;

    // The transport as the sub-block that starts `start` samples into the host block sees it.
    static Transport transportAt (const Transport& transport, int start, double rate) noexcept;

    // The shifter's extra delay at a shift, against no shift; the pad line tops it up to padMax.
    double shiftDelaySamples (double semitones) const noexcept;

    int getLatency() const noexcept { return latency; }

    struct VoiceWorker
    {
        bool running;
        int missedDeadlines;
    };
    VoiceWorker voiceWorker() const noexcept { return { voice.hasWorker(), voice.getMissedDeadlines() }; }

    // Where the two reverbs of SPACE stand.
    using SpaceState = SpaceStage::State;
    SpaceState spaceState() const noexcept { return space.state(); }

private:
    // What the settings of one block ask every smoothed value to move to.
    struct Targets
    {
        float inputGain, outputGain, trimGain, mix, engaged, padDelay;
        float vibratoDepth, warbleWet, carrierNote, babbleAmount, preDelay, spaceAmount;
    };
    Targets targetsFor (const KestrionSettings& settings) const noexcept;

    void runBlock (float* const* channels, int numChannels, int numSamples, const KestrionSettings& settings,
                   const Transport& transport) noexcept;
    void followLevel (int numSamples) noexcept;
    void conditionOutput (int numSamples) noexcept;
    void mixAndBypass (float* const* channels, int numChannels, int numSamples) noexcept;

    // The frame's own parts of the chain, each in place on workL / workR.
    void runVoice (int numSamples, const KestrionSettings& settings) noexcept;
    void runPad (int numSamples) noexcept;

    void resetAllButVoice();
    int workerMarginFor (int maximumBlockSize, int latencyWithoutWorker) const;

    Meters unpublished;
    Meters& meters;

    double sampleRate = 48000.0;
    int latency = 0;
    bool needsStart = true;
    bool offline = false;

    RbVoice voice;
    FixedDelay dryLine, bypassLine;
    PadDelays pads {};
    int padMax = 0;
    GlidingDelay padLine;
    Smoothed padDelay;

    juce::dsp::StateVariableTPTFilter<float> levelFilter;
    double longMs = 0.0, longWindow = 0.0, shortMs = 0.0, shortWindow = 0.0;
    Smoothed levelGain;

    Smoothed inputGain, outputGain, trimGain, mixAmount, engaged;
    juce::dsp::Compressor<float> limiter;
    juce::dsp::FirstOrderTPTFilter<float> dcBlocker;

    // The stages after the level is set, in the order they run.
    WarbleMetalStage warbleMetal;
    BabbleStage babble;
    SpaceStage space;

    std::vector<float> workL, workR, dryInL, dryInR, gainedL, gainedR, levelGains;
};
}
