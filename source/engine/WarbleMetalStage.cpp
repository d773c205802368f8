#include "engine/WarbleMetalStage.h"

#include "engine/HostedParameters.h"

#include <algorithm>
#include <cmath>

namespace kstn
{
WarbleMetalStage::WarbleMetalStage()
{
    fxL.assign (subBlockSize, 0.0f);
    fxR.assign (subBlockSize, 0.0f);
}

void WarbleMetalStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    metalFilter.prepare (spec);
    metalFilter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    metalFilter.setResonance (0.70710677f);
    metalFilter.setCutoffFrequency (100.0f);

    metalMixer.prepare (spec);
    metalMixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    metalMixer.setWetLatency (0.0f);

    metalTail = static_cast<int> (std::ceil (0.1 * sampleRate));

    fxL.assign (subBlockSize, 0.0f);
    fxR.assign (subBlockSize, 0.0f);
}

void WarbleMetalStage::reset()
{
    metalFilter.reset();
    metalMixer.reset();
    metalQuiet = 0;

    warbleFx.prepare (sampleRate);
    metalFx.prepare (sampleRate);

    // The vibrato's sweep advances (Speed + 0.1)^6 radians per frame; this makes it 8 Hz at any rate.
    const double speed =
        std::pow (16.0 * juce::MathConstants<double>::pi / std::max (sampleRate, 1.0), 1.0 / 6.0) - 0.1;
    warbleFx.set (hosted::vibrato::speed, static_cast<float> (juce::jlimit (0.0, 1.0, speed)));
    warbleFx.set (hosted::vibrato::fmSpeed, 0.0f); // no modulation of the sweep
    warbleFx.set (hosted::vibrato::fmDepth, 0.0f);
    warbleFx.set (hosted::vibrato::invWet, 1.0f); // fully wet; the stage mixes it in itself
    metalFx.set (hosted::ring::soar, 0.55f);
    metalFx.set (hosted::ring::dryWet, 1.0f);
}

void WarbleMetalStage::startAt (const Targets& t, float metal)
{
    startSmoothed (vibratoDepth, sampleRate, 0.050, t.vibratoDepth);
    startSmoothed (warbleWet, sampleRate, 0.030, t.warbleWet);
    startSmoothed (carrierNote, sampleRate, 0.050, t.carrierNote);

    // The ring starts at METAL without a fade.
    metalMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, metal));
    metalMixer.reset();
}

void WarbleMetalStage::setTargets (const Targets& t) noexcept
{
    setTarget (vibratoDepth, t.vibratoDepth);
    setTarget (warbleWet, t.warbleWet);
    setTarget (carrierNote, t.carrierNote);
}

void WarbleMetalStage::runWarble (float* workL, float* workR, int n) noexcept
{
    warbleFx.set (hosted::vibrato::depth, juce::jlimit (0.0f, 1.0f, vibratoDepth.skip (n)));

    std::copy_n (workL, n, fxL.begin());
    std::copy_n (workR, n, fxR.begin());
    // The vibrato runs whatever WARBLE is, so turning it up finds the sweep already moving.
    warbleFx.process (fxL.data(), fxR.data(), n);

    if (! warbleWet.isSmoothing() && warbleWet.getTargetValue() <= 0.0f)
        return;

    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float g = warbleWet.getNextValue();
        workL[k] += (fxL[i] - workL[k]) * g;
        workR[k] += (fxR[i] - workR[k]) * g;
    }
}

void WarbleMetalStage::setCarrier (float note) noexcept
{
    // The ring modulator's frequency parameter maps p^5 × 44100 / rate to radians per frame, so
    // this gives the same carrier in hertz at every rate.
    const double hz = std::max (440.0 * std::pow (2.0, (note - 69.0) / 12.0), 1.0);
    const auto p =
        static_cast<float> (juce::jlimit (0.0, 1.0, std::pow (juce::MathConstants<double>::twoPi * hz / 44100.0, 0.2)));
    metalFx.set (hosted::ring::freqLeft, p);
    metalFx.set (hosted::ring::freqRight, p);
}

void WarbleMetalStage::runMetal (float* workL, float* workR, int n, float metal) noexcept
{
    float* work[2] = { workL, workR };
    const juce::dsp::AudioBlock<float> block (work, 2, (size_t) n);
    metalMixer.pushDrySamples (block);

    // The ring modulator only sees the voice above 100 Hz; the mixer keeps the full dry voice.
    for (int k = 0; k < n; ++k)
    {
        workL[k] = metalFilter.processSample (0, workL[k]);
        workR[k] = metalFilter.processSample (1, workR[k]);
    }
    metalFilter.snapToZero();

    // The ring keeps running for 100 ms after METAL reaches 0 while the mixer fades it out, then rests.
    // It stops on the exact sample, so the carrier's phase when it restarts does not depend on how
    // the host cut its blocks.
    const int quietBefore = metalQuiet;
    metalQuiet = metal > 0.0f ? 0 : std::min (metalQuiet + n, 1 << 30);
    const int ringing = metal > 0.0f ? n : std::clamp (metalTail - quietBefore, 0, n);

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
                metalFx.process (workL + k, workR + k, 1);
        }
    }
    else
    {
        setCarrier (carrierNote.getTargetValue());
        if (ringing > 0)
        {
            metalFx.process (workL, workR, 1);
            metalFx.process (workL + 1, workR + 1, ringing - 1);
        }
    }

    metalMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, metal));
    metalMixer.mixWetSamples (block);
}
}
