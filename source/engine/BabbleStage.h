#pragma once

#include "engine/KestrionSettings.h"
#include "engine/Reverser.h"
#include "engine/StageKit.h"

namespace kstn
{
// BABBLE: the voice cut into pieces that play backwards, a sixteenth note (SYNC) or 125 ms long.
class BabbleStage
{
public:
    // Not real-time safe: sizes the recorder for the rate. `latency` is the engine's, by which the
    // audio heard now trails the host's song position.
    void prepare (double rate, int latency);
    void reset() noexcept;
    // Puts BABBLE's amount at `amount` without ramping, or sets where it ramps to.
    void startAt (float amount);
    void setTarget (float amount) noexcept;

    // Audio thread: in place on the voice.
    void runBabble (float* workL, float* workR, int numSamples, const KestrionSettings& settings,
                    const Transport& transport) noexcept;

private:
    void lockToSongGrid (double hostBpm, const Transport& transport) noexcept;

    double sampleRate = 48000.0;
    int latency = 0;

    // The recorder of reversed pieces and the countdown to the next piece.
    Reverser reverser;
    juce::AudioBuffer<float> babbleIn, babbleOut;
    int pieceLength = 0, fadeLength = 1, countdown = 1, sinceStart = 1 << 30;
    bool locked = false;
    Smoothed babbleAmount;
};
}
