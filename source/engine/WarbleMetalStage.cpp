// WARBLE and METAL: a vibrato and a ring modulator, both hosted effects, on the voice path.

#include "engine/KestrionEngine.h"

#include <algorithm>
#include <cmath>

namespace kstn
{
void KestrionEngine::prepareWarbleMetal (const juce::dsp::ProcessSpec& spec)
{
    metalFilter.prepare (spec);
    metalFilter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    metalFilter.setResonance (0.70710677f);
    metalFilter.setCutoffFrequency (100.0f);

    metalMixer.prepare (spec);
    metalMixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    metalMixer.setWetLatency (0.0f);

    metalTail = static_cast<int> (std::ceil (0.1 * sampleRate));
}

void KestrionEngine::resetWarbleMetal()
{
    metalFilter.reset();
    metalMixer.reset();
    metalQuiet = 0;

    warbleFx.prepare (sampleRate);
    metalFx.prepare (sampleRate);

    // The vibrato's sweep advances (Speed + 0.1)^6 radians per frame; this makes it 8 Hz at any rate.
    const double speed = std::pow (16.0 * juce::MathConstants<double>::pi / std::max (sampleRate, 1.0), 1.0 / 6.0) - 0.1;
    warbleFx.set (0, static_cast<float> (juce::jlimit (0.0, 1.0, speed)));
    warbleFx.set (2, 0.0f); // no modulation of the sweep
    warbleFx.set (3, 0.0f);
    warbleFx.set (4, 1.0f); // fully wet; the stage mixes it in itself
    metalFx.set (2, 0.55f);
    metalFx.set (3, 1.0f);
}

void KestrionEngine::runWarble (int n) noexcept
{
    warbleFx.set (1, juce::jlimit (0.0f, 1.0f, vibratoDepth.skip (n)));

    std::copy_n (workL.begin(), n, fxL.begin());
    std::copy_n (workR.begin(), n, fxR.begin());
    // The vibrato runs whatever WARBLE is, so turning it up finds the sweep already moving.
    warbleFx.process (fxL.data(), fxR.data(), n);

    if (! warbleWet.isSmoothing() && warbleWet.getTargetValue() <= 0.0f)
        return;

    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float g = warbleWet.getNextValue();
        workL[i] += (fxL[i] - workL[i]) * g;
        workR[i] += (fxR[i] - workR[i]) * g;
    }
}

void KestrionEngine::setCarrier (float note) noexcept
{
    // The carrier glides in pitch; the ring modulator's frequency parameter maps p^5 × 44100 / rate
    // to radians per frame, so this gives the same carrier in hertz at every rate.
    const double hz = std::max (440.0 * std::pow (2.0, (note - 69.0) / 12.0), 1.0);
    const auto p = static_cast<float> (juce::jlimit (0.0, 1.0, std::pow (juce::MathConstants<double>::twoPi * hz / 44100.0, 0.2)));
    metalFx.set (0, p);
    metalFx.set (1, p);
}

void KestrionEngine::runMetal (int n, const KestrionSettings& settings) noexcept
{
    float* work[2] = { workL.data(), workR.data() };
    const juce::dsp::AudioBlock<float> block (work, 2, (size_t) n);
    metalMixer.pushDrySamples (block);

    // The ring modulator only sees the voice above 100 Hz; the mixer keeps the full dry voice.
    for (int k = 0; k < n; ++k)
    {
        workL[(size_t) k] = metalFilter.processSample (0, workL[(size_t) k]);
        workR[(size_t) k] = metalFilter.processSample (1, workR[(size_t) k]);
    }
    metalFilter.snapToZero();

    // The ring keeps running for 100 ms after METAL reaches 0 while the mixer fades it out, then rests.
    // It stops on the exact sample, so the carrier's phase when it restarts does not depend on how
    // the host cut its blocks.
    const int quietBefore = metalQuiet;
    metalQuiet = settings.metal > 0.0f ? 0 : std::min (metalQuiet + n, 1 << 30);
    const int ringing = settings.metal > 0.0f ? n : std::clamp (metalTail - quietBefore, 0, n);

    // The ring modulator glides its carrier across each call from the previous call's frequency, so
    // calls must not follow the host's blocks: while the carrier glides it turns sample by sample,
    // and a steady carrier takes its first sample alone, which leaves the remembered frequency equal
    // to the present one. Either way the carrier's phase is the same for every block size.
    if (carrierNote.isSmoothing())
    {
        for (int k = 0; k < n; ++k)
        {
            setCarrier (carrierNote.getNextValue());
            if (k < ringing)
                metalFx.process (workL.data() + k, workR.data() + k, 1);
        }
    }
    else
    {
        setCarrier (carrierNote.getTargetValue());
        metalFx.process (workL.data(), workR.data(), std::min (ringing, 1));
        metalFx.process (workL.data() + 1, workR.data() + 1, ringing - 1);
    }

    metalMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, settings.metal));
    metalMixer.mixWetSamples (block);
}
}
