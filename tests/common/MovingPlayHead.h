#pragma once

// A playing song at a fixed tempo whose position the test moves on after each block, so that everything
// that follows the song (the babble's grid lock) runs as in a host.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace testkit
{
struct MovingPlayHead : juce::AudioPlayHead
{
    explicit MovingPlayHead (double tempo, double rate = 48000.0)
        : bpm (tempo),
          sampleRate (rate)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (position.load());
        info.setPpqPosition ((double) position.load() / sampleRate * bpm / 60.0);
        info.setIsPlaying (true);
        return info;
    }

    std::atomic<juce::int64> position { 0 };
    const double bpm, sampleRate;
};
}
