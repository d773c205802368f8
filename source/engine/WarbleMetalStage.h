#pragma once

#include "engine/AwEffect.h"
#include "engine/StageKit.h"

namespace kstn
{
// WARBLE and METAL: a vibrato mixed into the voice, then a ring modulator on the voice above 100 Hz.
class WarbleMetalStage
{
public:
    // What one block's settings ask the stage's smoothed values to move to.
    struct Targets
    {
        float vibratoDepth, warbleWet, carrierNote;
    };

    WarbleMetalStage();

    // Not real-time safe: sizes the stage for the rate.
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Not real-time safe: clears the filter and mixer and re-creates both effects.
    void reset();
    // Puts every smoothed value at its target and the ring's mix at METAL, without ramping.
    void startAt (const Targets& targets, float metal);
    void setTargets (const Targets& targets) noexcept;

    // Audio thread: both in place on the voice.
    void runWarble (float* workL, float* workR, int numSamples) noexcept;
    void runMetal (float* workL, float* workR, int numSamples, float metal) noexcept;

private:
    void setCarrier (float note) noexcept;
    double sampleRate = 48000.0;

    AwEffect warbleFx { "Vibrato", "warble.vibrato" };
    Smoothed vibratoDepth, warbleWet;

    // How long METAL has been at 0: the ring rests once that exceeds metalTail.
    juce::dsp::StateVariableTPTFilter<float> metalFilter;
    AwEffect metalFx { "RingModulator", "metal.ring" };
    juce::dsp::DryWetMixer<float> metalMixer { 8192 };
    // The carrier in MIDI notes, so that it glides in pitch.
    Smoothed carrierNote;
    int metalQuiet = 0, metalTail = 0;

    std::vector<float> fxL, fxR;
};
}
