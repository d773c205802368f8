#pragma once

#include "engine/AwEffect.h"
#include "engine/GlidingDelay.h"
#include "engine/KestrionSettings.h"
#include "engine/StageKit.h"

#include <vector>

namespace kstn
{
// SPACE: the voice pre-delayed into a short room or, for DEEP SPACE, a long deep-space reverb.
class SpaceStage
{
public:
    // Where the two reverbs stand: their weights in the mix and the samples of silence each still
    // has to be fed before it rests.
    struct State
    {
        float roomWeight, deepWeight;
        int roomTail, deepTail;
    };

    SpaceStage();

    // Not real-time safe: sizes the pre-delay for the rate.
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Not real-time safe: clears the pre-delay and re-creates both reverbs.
    void reset();
    // Puts the pre-delay and SPACE at their targets without ramping; the reverb of the current
    // TYPE starts fully in and the other out.
    void startAt (float preDelaySamples, float amount, bool deep);
    void setTargets (float preDelaySamples, float amount) noexcept;

    // Audio thread: in place on the voice.
    void runSpace (float* workL, float* workR, int numSamples, const KestrionSettings& settings) noexcept;

    State state() const noexcept { return { roomWeight, deepWeight, roomTail, deepTail }; }

private:
    void runRoom (int reverb, int numSamples, const KestrionSettings& settings) noexcept;
    void feedSilence (AwEffect& reverb, int numSamples) noexcept;

    double sampleRate = 48000.0;

    GlidingDelay preDelayLine;
    AwEffect roomFx { "RoomVerb", "space.room" };
    AwEffect deepFx { "DeepSpace", "space.deep" };
    Smoothed preDelay, spaceAmount;
    float roomWeight = 0.0f, deepWeight = 0.0f, weightStep = 0.0f;
    int roomTail = 0, deepTail = 0, tailLength = 0;

    std::vector<float> fxL, fxR, sumL, sumR, revL, revR;
};
}
