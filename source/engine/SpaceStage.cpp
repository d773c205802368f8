// SPACE: the voice pre-delayed into a short room or, for DEEP SPACE, a long deep-space reverb.

#include "engine/KestrionEngine.h"

#include "engine/Voicing.h"

#include <algorithm>
#include <cmath>

namespace kstn
{
void KestrionEngine::prepareSpace (const juce::dsp::ProcessSpec& spec)
{
    preDelayLine.setMaximumDelayInSamples (static_cast<int> (std::ceil (0.2 * sampleRate)) + 8);
    preDelayLine.prepare (spec);

    weightStep = static_cast<float> (1.0 / (0.05 * sampleRate));
    tailLength = static_cast<int> (std::ceil (6.0 * sampleRate));
}

void KestrionEngine::resetSpace()
{
    preDelayLine.reset();

    roomFx.prepare (sampleRate);
    deepFx.prepare (sampleRate);
    // Both reverbs run fully wet; the stage does its own dry/wet. Their decay is set per block.
    roomFx.set (0, 0.2f);  // RoomSize
    roomFx.set (2, 0.25f); // Damping
    roomFx.set (3, 1.0f);  // Mix
    deepFx.set (1, 0.5f);  // Resample
    deepFx.set (2, 0.25f); // Filter
    deepFx.set (3, 0.5f);  // Early
    deepFx.set (4, 0.0f);  // Position
    deepFx.set (5, 1.0f);  // Dry/Wet

    roomWeight = deepWeight = 0.0f;
    roomTail = deepTail = 0;
}

void KestrionEngine::feedSilence (AwEffect& reverb, int n) noexcept
{
    std::fill_n (revL.begin(), n, 0.0f);
    std::fill_n (revR.begin(), n, 0.0f);
    reverb.process (revL.data(), revR.data(), n);
}

void KestrionEngine::runSpace (int n, const KestrionSettings& settings) noexcept
{
    if (! spaceAmount.isSmoothing() && spaceAmount.getTargetValue() <= 0.0f)
    {
        // SPACE is off: the voice passes unchanged and both reverbs drain what is left of their tails.
        // The pre-delay line still takes the voice, so that turning SPACE back on sends the reverb
        // the voice of now rather than what was left in the line when it was turned off.
        preDelay.skip (n);
        for (int k = 0; k < n; ++k)
        {
            preDelayLine.pushSample (0, workL[(size_t) k]);
            preDelayLine.pushSample (1, workR[(size_t) k]);
            preDelayLine.popSample (0, 0.0f);
            preDelayLine.popSample (1, 0.0f);
        }

        roomWeight = 0.0f;
        if (roomTail > 0)
        {
            feedSilence (roomFx, n);
            roomTail -= n;
        }
        deepWeight = 0.0f;
        if (deepTail > 0)
        {
            feedSilence (deepFx, n);
            deepTail -= n;
        }
        return;
    }

    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float d = preDelay.getNextValue();
        preDelayLine.pushSample (0, workL[i]);
        preDelayLine.pushSample (1, workR[i]);
        fxL[i] = preDelayLine.popSample (0, d);
        fxR[i] = preDelayLine.popSample (1, d);
    }

    std::fill_n (sumL.begin(), n, 0.0f);
    std::fill_n (sumR.begin(), n, 0.0f);
    runRoom (0, n, settings);
    runRoom (1, n, settings);

    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float a = spaceAmount.getNextValue();
        workL[i] = sumL[i] * a + workL[i] * (1.0f - a);
        workR[i] = sumR[i] * a + workR[i] * (1.0f - a);
    }
}

void KestrionEngine::runRoom (int reverb, int n, const KestrionSettings& settings) noexcept
{
    auto& fx = reverb == 0 ? roomFx : deepFx;
    auto& weight = reverb == 0 ? roomWeight : deepWeight;
    auto& tail = reverb == 0 ? roomTail : deepTail;
    const int type = std::clamp (settings.type, 0, 3);
    const bool inUse = (reverb == 1) == (type == deepSpace);

    if (! inUse && weight <= 0.0f)
    {
        // Faded out: six seconds of silence empty it, so it never replays old audio when it is used again.
        if (tail > 0)
        {
            feedSilence (fx, n);
            tail -= n;
        }
        return;
    }

    const double control = voicing::roomControlFor (reverb, voicing::spaceSeconds (type, settings.space), sampleRate);
    fx.set (reverb == 0 ? 1 : 0, static_cast<float> (std::clamp (control, 0.0, 1.0)));

    // A missing reverb leaves the pre-delayed voice here, mixed in as if it were the reverb.
    std::copy_n (fxL.begin(), n, revL.begin());
    std::copy_n (fxR.begin(), n, revR.begin());
    fx.process (revL.data(), revR.data(), n);

    const float step = inUse ? weightStep : -weightStep;
    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        weight = std::clamp (weight + step, 0.0f, 1.0f);
        sumL[i] += weight * revL[i];
        sumR[i] += weight * revR[i];
    }
    tail = tailLength;
}
}
