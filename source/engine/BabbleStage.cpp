#include "engine/BabbleStage.h"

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

void BabbleStage::prepare (double rate, int engineLatency)
{
    sampleRate = rate;
    latency = engineLatency;

    // Room for two of the longest pieces (half a second) with their fades.
    const int history = static_cast<int> (std::ceil (0.5 * sampleRate) + std::ceil (0.008 * sampleRate)) + 1;
    reverser.prepare (2, history, subBlockSize, 0);
    babbleIn.setSize (2, subBlockSize);
    babbleOut.setSize (2, subBlockSize);
}

void BabbleStage::reset() noexcept
{
    reverser.clear();
    babbleIn.clear();
    babbleOut.clear();
    // The first piece starts after the first sample and reads back into silence.
    countdown = 1;
    sinceStart = quietLimit;
    locked = false;
}

void BabbleStage::startAt (float amount)
{
    startSmoothed (babbleAmount, sampleRate, 0.030, amount);
}

void BabbleStage::setTarget (float amount) noexcept
{
    kstn::setTarget (babbleAmount, amount);
}

void BabbleStage::lockToSongGrid (double hostBpm, const Transport& transport) noexcept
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

void BabbleStage::runBabble (float* workL, float* workR, int n, const KestrionSettings& settings,
                             const Transport& transport) noexcept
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

    babbleIn.copyFrom (0, 0, workL, n);
    babbleIn.copyFrom (1, 0, workR, n);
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

    const float* reversedL = babbleOut.getReadPointer (0);
    const float* reversedR = babbleOut.getReadPointer (1);
    for (int k = 0; k < n; ++k)
    {
        const auto gains = equalPowerGains (babbleAmount.getNextValue());
        workL[k] = reversedL[k] * gains.in + workL[k] * gains.out;
        workR[k] = reversedR[k] * gains.in + workR[k] * gains.out;
    }
}
}
