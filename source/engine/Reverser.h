#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kstn
{
// Records audio into a ring and plays pieces of it backwards: each piece starts at a recorded
// position and runs back in time, one recorded sample per output sample. Two playback voices let
// a new piece fade in while the previous one fades out over the same length.
class Reverser
{
public:
    // Not real-time safe. The ring holds room for two histories and a block, so a voice never
    // reads a sample that has been overwritten.
    void prepare (int numChannels, int historyLength, int renderBlock, int extra);

    // Back to silence: recording empty, no voice playing.
    void clear() noexcept;

    // Records samples; channel j takes the source's channel min(j, channels - 1). A source marked
    // clear records silence.
    void write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept;

    // Adds the playing voices into the destination (copies when the destination is marked clear).
    void render (juce::AudioBuffer<float>& destination, int startSample, int numSamples) noexcept;

    // Starts a piece of `length` samples that plays backwards from the recorded `position`, fading
    // in over `fade` samples while the piece before fades out; a piece still fading out is cut off.
    void begin (juce::int64 position, int length, int fade) noexcept;

    juce::int64 getWritePosition() const noexcept { return writePos; }

private:
    struct Voice
    {
        bool active = false;
        bool releasing = false;
        juce::int64 start = 0;
        int played = 0;
        int length = 0;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    };

    void renderVoice (Voice& voice, juce::AudioBuffer<float>& destination, int startSample, int numSamples) noexcept;
    static void silence (Voice& voice) noexcept;

    juce::AudioBuffer<float> recording, scratch;
    int channels = 1, capacity = 0, blockSize = 1;
    juce::int64 writePos = 0;
    Voice voiceA, voiceB;
};
}
