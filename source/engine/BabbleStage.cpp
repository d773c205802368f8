// BABBLE: the voice cut into pieces that play backwards, a sixteenth note (SYNC) or 125 ms long.

#include "engine/KestrionEngine.h"

#include <cmath>

namespace kstn
{
namespace
{
    constexpr int quietLimit = 1 << 30;

    int roundedSamples (double samples) noexcept
    {
        return static_cast<int> (std::round (samples)); // halves away from zero
    }
}

void KestrionEngine::prepareBabble()
{
    // Room for two of the longest pieces (half a second) with their fades.
    const int history = static_cast<int> (std::ceil (0.5 * sampleRate) + std::ceil (0.008 * sampleRate)) + 1;
    reverser.prepare (2, history, subBlock, 0);
    babbleIn.setSize (2, subBlock);
    babbleOut.setSize (2, subBlock);
}

void KestrionEngine::resetBabble() noexcept
{
    reverser.clear();
    babbleIn.clear();
    babbleOut.clear();
    // The first piece starts after the first sample and reads back into silence.
    countdown = 1;
    sinceStart = quietLimit;
    locked = false;
}

void KestrionEngine::lockToSongGrid (double hostBpm, const Transport& transport) noexcept
{
    // The song position of the audio being heard now, which left the host `latency` samples ago.
    // Song time runs at the host's own tempo, even where the piece length clamps it.
    const double beat = transport.ppqPosition - (latency / sampleRate) * hostBpm / 60.0;
    double m = std::fmod (beat, 0.25);
    if (m < 0.0)
        m += 0.25;
    const double toNext = 0.25 - m;
    const double beats = toNext >= 1e-9 ? toNext : 0.25;
    const int samples = std::max (roundedSamples (60.0 * beats / std::max (hostBpm, 1.0) * sampleRate), 1);

    // Small drifts between the countdown and the grid are left alone; a relocation re-locks at once.
    if (! locked || std::abs (countdown - samples) > 2)
        countdown = samples;
    locked = true;
}

void KestrionEngine::runBabble (int n, const KestrionSettings& settings, const Transport& transport) noexcept
{
    const double hostBpm = transport.bpm > 0.0 ? transport.bpm : 120.0;
    const double bpm = juce::jlimit (30.0, 300.0, hostBpm);
    const double seconds = settings.sync ? 15.0 / bpm : 0.125;
    pieceLength = juce::jlimit (64, std::max (64, static_cast<int> (std::floor (0.5 * sampleRate))),
                                roundedSamples (seconds * sampleRate));
    fadeLength = std::max (std::min (roundedSamples (0.008 * sampleRate), pieceLength / 4), 1);

    if (settings.sync && transport.isPlaying && transport.hasPosition)
        lockToSongGrid (hostBpm, transport);
    else
        locked = false;

    countdown = juce::jlimit (1, pieceLength, countdown);

    babbleIn.copyFrom (0, 0, workL.data(), n);
    babbleIn.copyFrom (1, 0, workR.data(), n);
    babbleOut.clear();

    // The recorder and the voices run whatever BABBLE is, so turning it up finds pieces playing.
    for (int done = 0; done < n;)
    {
        const int segment = std::min (countdown, n - done);
        reverser.write (babbleIn, done, segment);
        reverser.render (babbleOut, done, segment);
        countdown -= segment;
        sinceStart = std::min (sinceStart + segment, quietLimit);
        done += segment;

        if (countdown == 0)
        {
            if (sinceStart > fadeLength)
            {
                reverser.begin (reverser.getWritePosition() - 1, pieceLength, fadeLength);
                sinceStart = 0;
            }
            countdown = pieceLength;
        }
    }

    if (! babbleAmount.isSmoothing() && babbleAmount.getTargetValue() <= 0.0f)
        return;

    constexpr float halfPi = juce::MathConstants<float>::halfPi;
    const float* reversedL = babbleOut.getReadPointer (0);
    const float* reversedR = babbleOut.getReadPointer (1);
    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float v = juce::jlimit (0.0f, 1.0f, babbleAmount.getNextValue());
        float reversedGain = 1.0f, forwardGain = 0.0f;
        if (v <= 0.0f)
        {
            reversedGain = 0.0f;
            forwardGain = 1.0f;
        }
        else if (v < 1.0f)
        {
            reversedGain = std::sin (v * halfPi);
            forwardGain = std::cos (v * halfPi);
        }
        workL[i] = reversedL[k] * reversedGain + workL[i] * forwardGain;
        workR[i] = reversedR[k] * reversedGain + workR[i] * forwardGain;
    }
}
}
