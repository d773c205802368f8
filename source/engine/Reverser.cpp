/*
 * Records a multichannel stream into a ring and plays pieces of it back reversed on two voices, so
 * a new piece fades in while the last one fades out. write appends at an ever-growing absolute
 * position. begin starts a piece that reads backwards from a given position and sends any playing
 * piece into its release. render adds both voices into the destination. prepare must come first,
 * and it may allocate.
 */
#include "engine/Reverser.h"

namespace kstn
{
void Reverser::prepare (int numChannels, int historyLength, int renderBlock, int extra)
{
    channels = std::max (numChannels, 1);
    blockSize = std::max (renderBlock, 1);
    // The ring holds only the last capacity samples written, so every position a piece reads back
    // to must still lie within that span.
    capacity = std::max (extra, 0) + 2 * std::max (historyLength, 1) + blockSize + 16;

    if (recording.getNumChannels() != channels || recording.getNumSamples() != capacity)
        recording.setSize (channels, capacity);
    if (scratch.getNumChannels() != channels || scratch.getNumSamples() != blockSize)
        scratch.setSize (channels, blockSize);
    clear();
}

void Reverser::clear() noexcept
{
    recording.clear();
    scratch.clear();
    writePos = 0;
    silence (voiceA);
    silence (voiceB);
}

void Reverser::silence (Voice& voice) noexcept
{
    voice.active = false;
    voice.releasing = false;
    voice.start = 0;
    voice.played = 0;
    voice.length = 0;
    voice.gain.reset (0);
    voice.gain.setCurrentAndTargetValue (0.0f);
}

void Reverser::write (const juce::AudioBuffer<float>& source, int startSample, int n) noexcept
{
    if (n <= 0 || capacity <= 0)
        return;

    // Example: capacity 100, writePos 95, n 10: five samples go to 95 to 99 and five wrap to 0 to
    // 4. n must not exceed capacity.
    const int at = static_cast<int> (writePos % capacity);
    const int first = std::min (n, capacity - at);
    for (int c = 0; c < channels; ++c)
    {
        // A source with fewer channels repeats its last one into the extra channels. A source with
        // no channels, or one marked cleared, records silence.
        const int from = std::min (c, source.getNumChannels() - 1);
        if (source.hasBeenCleared() || from < 0)
        {
            recording.clear (c, at, first);
            recording.clear (c, 0, n - first);
        }
        else
        {
            recording.copyFrom (c, at, source, from, startSample, first);
            recording.copyFrom (c, 0, source, from, startSample + first, n - first);
        }
    }
    writePos += n;
}

void Reverser::begin (juce::int64 position, int length, int fade) noexcept
{
    fade = std::max (fade, 1);

    // A piece already fading out is cut off at once, and the playing one starts its fade-out, so
    // at most two pieces sound together.
    for (auto* voice : { &voiceA, &voiceB })
    {
        if (! voice->active)
            continue;
        if (voice->releasing)
        {
            voice->active = false;
            continue;
        }
        voice->releasing = true;
        voice->gain.reset (fade);
        voice->gain.setTargetValue (0.0f);
    }

    // If both voices are still active here, the new piece is dropped.
    Voice* chosen = ! voiceA.active ? &voiceA : (! voiceB.active ? &voiceB : nullptr);
    if (chosen == nullptr)
        return;

    chosen->active = true;
    chosen->releasing = false;
    chosen->start = position;
    chosen->played = 0;
    // The fade-in is added to the length: length 6000 with fade 240 plays 6240 samples, with the
    // gain ramping up over the first 240.
    chosen->length = std::max (length, 1) + fade;
    chosen->gain.reset (fade);
    chosen->gain.setCurrentAndTargetValue (0.0f);
    chosen->gain.setTargetValue (1.0f);
}

void Reverser::render (juce::AudioBuffer<float>& destination, int startSample, int n) noexcept
{
    renderVoice (voiceA, destination, startSample, n);
    renderVoice (voiceB, destination, startSample, n);
}

void Reverser::renderVoice (Voice& voice, juce::AudioBuffer<float>& destination, int startSample, int n) noexcept
{
    int done = 0;
    while (voice.active && done < n)
    {
        // Chunks are no longer than scratch, the piece's remainder or the request. A chunk of zero
        // means the piece has played its full length.
        const int c = std::min ({ voice.length - voice.played, n - done, blockSize });
        if (c <= 0)
        {
            voice.active = false;
            break;
        }

        // Read the recording backwards from start - played; nothing was recorded before position 0.
        const juce::int64 first = voice.start - voice.played;
        // Example: start 100, played 90, chunk 32: first is 10, so 11 recorded samples are read,
        // from 10 down to 0, and the other 21 stay zero.
        const int recorded = static_cast<int> (juce::jlimit<juce::int64> (0, c, first + 1));
        const int firstIndex = first >= 0 ? static_cast<int> (first % capacity) : 0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* ring = recording.getReadPointer (ch);
            float* out = scratch.getWritePointer (ch);
            int index = firstIndex;
            for (int k = 0; k < recorded; ++k)
            {
                out[k] = ring[index];
                index = index > 0 ? index - 1 : capacity - 1;
            }
            std::fill (out + recorded, out + c, 0.0f);
        }

        if (voice.gain.isSmoothing())
        {
            for (int k = 0; k < c; ++k)
            {
                const float g = voice.gain.getNextValue();
                for (int ch = 0; ch < channels; ++ch)
                    scratch.getWritePointer (ch)[k] *= g;
            }
        }
        else if (voice.gain.getCurrentValue() != 1.0f)
        {
            scratch.applyGain (0, c, voice.gain.getCurrentValue());
        }

        // Added, not copied, so both voices sum onto what the destination already holds. Channels
        // beyond the destination's count are not written.
        for (int ch = 0; ch < std::min (channels, destination.getNumChannels()); ++ch)
            destination.addFrom (ch, startSample + done, scratch, ch, 0, c);

        voice.played += c;
        done += c;
        // A released piece stops as soon as its fade-out ends, even if its length has not run out.
        if (voice.releasing && ! voice.gain.isSmoothing())
            voice.active = false;
    }
}
}
