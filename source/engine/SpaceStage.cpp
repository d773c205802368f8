#include "engine/SpaceStage.h"

#include "engine/HostedParameters.h"
#include "engine/Voicing.h"

#include <algorithm>
#include <cmath>

namespace kstn
{
SpaceStage::SpaceStage()
{
    for (auto* v : { &fxL, &fxR, &sumL, &sumR, &revL, &revR })
        v->assign (subBlockSize, 0.0f);
}

void SpaceStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    preDelayLine.prepare (static_cast<int> (std::ceil (0.2 * sampleRate)) + 8);

    weightStep = static_cast<float> (1.0 / (0.05 * sampleRate));
    tailLength = static_cast<int> (std::ceil (6.0 * sampleRate));

    for (auto* v : { &fxL, &fxR, &sumL, &sumR, &revL, &revR })
        v->assign (subBlockSize, 0.0f);
}

void SpaceStage::reset()
{
    preDelayLine.reset();

    roomFx.prepare (sampleRate);
    deepFx.prepare (sampleRate);
    // Both reverbs run fully wet; the stage does its own dry/wet. Their decay is set per block.
    roomFx.set (hosted::room::roomSize, 0.2f);
    roomFx.set (hosted::room::damping, 0.25f);
    roomFx.set (hosted::room::mix, 1.0f);
    deepFx.set (hosted::deep::resample, 0.5f);
    deepFx.set (hosted::deep::filter, 0.25f);
    deepFx.set (hosted::deep::early, 0.5f);
    deepFx.set (hosted::deep::position, 0.0f);
    deepFx.set (hosted::deep::dryWet, 1.0f);

    roomWeight = deepWeight = 0.0f;
    roomTail = deepTail = 0;
}

void SpaceStage::startAt (float preDelaySamples, float amount, bool deep)
{
    startSmoothed (preDelay, sampleRate, 0.200, preDelaySamples);
    startSmoothed (spaceAmount, sampleRate, 0.050, amount);

    roomWeight = deep ? 0.0f : 1.0f;
    deepWeight = deep ? 1.0f : 0.0f;
    roomTail = deepTail = 0;
}

void SpaceStage::setTargets (float preDelaySamples, float amount) noexcept
{
    setTarget (preDelay, preDelaySamples);
    setTarget (spaceAmount, amount);
}

void SpaceStage::feedSilence (AwEffect& reverb, int n) noexcept
{
    std::fill_n (revL.begin(), n, 0.0f);
    std::fill_n (revR.begin(), n, 0.0f);
    reverb.process (revL.data(), revR.data(), n);
}

void SpaceStage::runSpace (float* workL, float* workR, int n, const KestrionSettings& settings) noexcept
{
    if (! spaceAmount.isSmoothing() && spaceAmount.getTargetValue() <= 0.0f)
    {
        // SPACE is off: the voice passes unchanged and both reverbs drain what is left of their tails.
        // The pre-delay line still takes the voice, so that turning SPACE back on sends the reverb
        // the voice of now rather than what was left in the line when it was turned off.
        preDelay.skip (n);
        preDelayLine.feed (workL, workR, n);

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

    preDelayLine.process (preDelay, workL, workR, fxL.data(), fxR.data(), n);

    std::fill_n (sumL.begin(), n, 0.0f);
    std::fill_n (sumR.begin(), n, 0.0f);
    runRoom (0, n, settings);
    runRoom (1, n, settings);

    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float a = spaceAmount.getNextValue();
        workL[k] = sumL[i] * a + workL[k] * (1.0f - a);
        workR[k] = sumR[i] * a + workR[k] * (1.0f - a);
    }
}

void SpaceStage::runRoom (int reverb, int n, const KestrionSettings& settings) noexcept
{
    auto& fx = reverb == 0 ? roomFx : deepFx;
    auto& weight = reverb == 0 ? roomWeight : deepWeight;
    auto& tail = reverb == 0 ? roomTail : deepTail;
    const bool inUse = (reverb == 1) == (settings.creature() == CreatureType::deepSpace);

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

    const double control =
        voicing::roomControlFor (reverb, voicing::spaceSeconds (settings.creature(), settings.space), sampleRate);
    fx.set (reverb == 0 ? int (hosted::room::sustain) : int (hosted::deep::regen),
            static_cast<float> (std::clamp (control, 0.0, 1.0)));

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
