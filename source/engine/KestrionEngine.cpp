#include "engine/KestrionEngine.h"

#include "engine/Voicing.h"
#include "engine/voice/ShiftRatios.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kstn
{
namespace
{
    constexpr float minusOneDbfs = 0.8912509f;

    float decibelsToGain (float db) noexcept
    {
        return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
    }

    float clampFinite (float value, float limit) noexcept
    {
        return std::isnan (value) ? 0.0f : juce::jlimit (-limit, limit, value);
    }

    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }
}

KestrionEngine::KestrionEngine()
    : KestrionEngine (unpublished)
{
}

KestrionEngine::KestrionEngine (Meters& m)
    : meters (m)
{
    for (auto* v : { &workL, &workR, &dryInL, &dryInR, &gainedL, &gainedR, &levelGains })
        v->assign (subBlock, 0.0f);
}

KestrionEngine::Targets KestrionEngine::targetsFor (const KestrionSettings& s) const noexcept
{
    const auto carrier = static_cast<float> (voicing::carrierHz (s.creature(), s.size));
    return { decibelsToGain (s.inputDb),
             decibelsToGain (s.outputDb),
             decibelsToGain (voicing::trimDecibels (s.creature(), s.metal, s.space)),
             juce::jlimit (0.0f, 1.0f, s.mix),
             s.bypass ? 0.0f : 1.0f,
             static_cast<float> (std::round (padMax - shiftDelaySamples (semitonesOf (s.size)))),
             static_cast<float> (voicing::vibratoDepthFor (s.warble, sampleRate)),
             voicing::warbleWetFor (s.warble),
             12.0f * std::log2 (carrier / 440.0f) + 69.0f,
             juce::jlimit (0.0f, 1.0f, s.babble),
             voicing::preDelaySamples (s.creature(), s.space, sampleRate),
             s.space < 0.0f ? 0.0f : std::min (s.space, 1.0f) };
}

double KestrionEngine::shiftDelaySamples (double semitones) const noexcept
{
    return interpolatePadDelay (pads, semitones);
}

// The chain runs in sub-blocks of a fixed size; the host's block size only decides whether the
// voice's shifter gets a thread of its own.
void KestrionEngine::prepare (double rate, int maximumBlockSize, const KestrionSettings& settings, int layoutChannels)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;

    voice.prepare (sampleRate, layoutChannels == 1 ? 1 : 2, false);
    pads = measurePadDelays (sampleRate);
    padMax = largestPad (pads);

    if (const int margin = workerMarginFor (maximumBlockSize, padMax + voice.getDelay()); margin > 0)
        voice.startWorker (margin);

    latency = padMax + voice.getDelay();

    const juce::dsp::ProcessSpec stereo { sampleRate, static_cast<juce::uint32> (subBlock), 2 };
    const juce::dsp::ProcessSpec mono { sampleRate, static_cast<juce::uint32> (subBlock), 1 };

    for (auto* line : { &dryLine, &bypassLine })
        line->prepare (latency, subBlock);

    // Upward shifts arrive early, so their pad can exceed padMax.
    padLine.prepare (longestPadDelay (pads) + 8);

    levelFilter.prepare (mono);
    levelFilter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    levelFilter.setResonance (0.70710677f);
    levelFilter.setCutoffFrequency (100.0f);

    limiter.prepare (stereo);
    limiter.setThreshold (-1.5f);
    limiter.setRatio (1000.0f);
    limiter.setAttack (0.001f);
    limiter.setRelease (60.0f);

    dcBlocker.prepare (stereo);
    dcBlocker.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    dcBlocker.setCutoffFrequency (5.0f);

    warbleMetal.prepare (stereo);
    babble.prepare (sampleRate, latency);
    space.prepare (stereo);

    for (auto* v : { &workL, &workR, &dryInL, &dryInR, &gainedL, &gainedR, &levelGains })
        v->assign (subBlock, 0.0f);

    // The voice was reset at the end of its prepare; resetting it again would only build and warm
    // another stretcher into the same state, the largest part of a prepare at a known rate.
    resetAllButVoice();
    startAt (settings);
    needsStart = true;
}

/*  The shifter runs one analysis hop at a time, and a hop's work cannot be split: where the host's
    blocks are shorter than the shifter's, one call in a few carries a whole hop, at 64-sample
    blocks more than half the period now and then. A worker thread takes that work off the audio
    thread, at the cost of a margin of delay that gives it time to finish its slowest blocks.
    The stretcher's frames, and with them the work of one of its blocks, grow with the rate while
    the block lasts as long (128 samples up to 50 kHz, 256 above): at 96 kHz a block costs about
    twice what it costs at 48 kHz, and 4 ms, enough at 48 kHz, left the worker behind about once
    in 4 s. So the margin is 4 ms up to 48 kHz and grows with the rate above (8 ms at 96 kHz);
    it never takes the latency past 75 ms (what live monitoring tolerates), which leaves less
    where the shifter's own delay is longest in time (about 1.4 ms at 44.1 kHz, 3.8 ms at 88.2),
    and it is at least a host block, so that the call that posts a block never needs that block's
    own output. Not for offline rendering, where the audio thread would only wait, nor without a
    second core. */
int KestrionEngine::workerMarginFor (int maximumBlockSize, int latencyWithoutWorker) const
{
    if (offline || std::thread::hardware_concurrency() < 2 || maximumBlockSize >= voice.getBlockSize())
        return 0;

    const int wanted = (int) std::ceil (0.004 * std::max (sampleRate / 48000.0, 1.0) * sampleRate);
    const int room = (int) std::floor (0.075 * sampleRate) - latencyWithoutWorker;
    const int margin = std::min (wanted, room);
    return margin + 8 >= std::max (maximumBlockSize, 1) ? margin : 0;
}

void KestrionEngine::setOffline (bool isOffline) noexcept
{
    offline = isOffline;
    voice.setWaitsForWorker (isOffline);
}

void KestrionEngine::resetAllButVoice()
{
    padLine.reset();
    dryLine.reset();
    bypassLine.reset();
    levelFilter.reset();
    limiter.reset();
    dcBlocker.reset();

    warbleMetal.reset();
    babble.reset();
    space.reset();

    longMs = longWindow = shortMs = shortWindow = 0.0;

    meters.clear();

    needsStart = true;
}

void KestrionEngine::startAt (const KestrionSettings& settings)
{
    const auto t = targetsFor (settings);
    startSmoothed (inputGain, sampleRate, 0.020, t.inputGain);
    startSmoothed (outputGain, sampleRate, 0.020, t.outputGain);
    startSmoothed (trimGain, sampleRate, 0.050, t.trimGain);
    startSmoothed (mixAmount, sampleRate, 0.030, t.mix);
    startSmoothed (engaged, sampleRate, 0.020, t.engaged);
    startSmoothed (padDelay, sampleRate, 0.300, t.padDelay);
    startSmoothed (levelGain, sampleRate, 0.250, 1.0f);
    warbleMetal.startAt ({ t.vibratoDepth, t.warbleWet, t.carrierNote }, settings.metal);
    babble.startAt (t.babbleAmount);
    space.startAt (t.preDelay, t.spaceAmount, settings.creature() == CreatureType::deepSpace);

    voice.setPitchRatio (quantisedRatio (semitonesOf (settings.size)));
}

void KestrionEngine::process (juce::AudioBuffer<float>& buffer, const KestrionSettings& settings,
                              const Transport& transport) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (needsStart)
    {
        startAt (settings);
        needsStart = false;
    }

    const auto t = targetsFor (settings);
    setTarget (inputGain, t.inputGain);
    setTarget (outputGain, t.outputGain);
    setTarget (trimGain, t.trimGain);
    setTarget (mixAmount, t.mix);
    setTarget (engaged, t.engaged);
    setTarget (padDelay, t.padDelay);
    warbleMetal.setTargets ({ t.vibratoDepth, t.warbleWet, t.carrierNote });
    babble.setTarget (t.babbleAmount);
    space.setTargets (t.preDelay, t.spaceAmount);

    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int start = 0; start < numSamples; start += subBlock)
    {
        const int n = std::min (subBlock, numSamples - start);
        float* pointers[2] = { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };
        runBlock (pointers, numChannels, n, settings, transportAt (transport, start, sampleRate));
    }
}

Transport KestrionEngine::transportAt (const Transport& transport, int start, double rate) noexcept
{
    Transport here = transport;
    here.ppqPosition = transport.ppqPosition + (start / rate) * transport.bpm / 60.0;
    return here;
}

void KestrionEngine::runBlock (float* const* channels, int numChannels, int n, const KestrionSettings& settings,
                               const Transport& transport) noexcept
{
    const float* left = channels[0];
    const float* right = numChannels > 1 ? channels[1] : channels[0];

    float peakL = 0.0f, peakR = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        dryInL[(size_t) k] = finiteOrZero (left[k]);
        dryInR[(size_t) k] = finiteOrZero (right[k]);
        peakL = std::max (peakL, std::abs (dryInL[(size_t) k]));
        peakR = std::max (peakR, std::abs (dryInR[(size_t) k]));
    }
    meters.raiseInput (peakL, peakR);

    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float g = inputGain.getNextValue();
        gainedL[i] = workL[i] = dryInL[i] * g;
        gainedR[i] = workR[i] = dryInR[i] * g;
        dryLine.push (gainedL[i], gainedR[i]);
        bypassLine.push (dryInL[i], dryInR[i]);
    }

    runVoice (n, settings);
    runPad (n);

    followLevel (n);
    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float g = levelGain.getNextValue();
        levelGains[i] = g;
        workL[i] *= g;
        workR[i] *= g;
    }

    warbleMetal.runWarble (workL.data(), workR.data(), n);
    warbleMetal.runMetal (workL.data(), workR.data(), n, settings.metal);
    babble.runBabble (workL.data(), workR.data(), n, settings, transport);
    space.runSpace (workL.data(), workR.data(), n, settings);

    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        workL[i] *= 1.0f / levelGains[i];
        workR[i] *= 1.0f / levelGains[i];
    }

    conditionOutput (n);
    mixAndBypass (channels, numChannels, n);
}

void KestrionEngine::followLevel (int n) noexcept
{
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const float y = levelFilter.processSample (0, (workL[(size_t) k] + workR[(size_t) k]) * 0.5f);
        sum += static_cast<double> (y) * y;
    }
    levelFilter.snapToZero();
    const double ms = sum / std::max (n, 1);

    if (ms > 1e-6 && (longWindow <= 0.0 || ms > 0.01 * longMs))
    {
        shortWindow = std::min (0.4 * sampleRate, shortWindow + n);
        shortMs += (n / shortWindow) * (ms - shortMs);

        if (shortWindow >= 0.1 * sampleRate && shortMs > 1e-6 && (longWindow <= 0.0 || shortMs > 0.1 * longMs))
        {
            longWindow = std::min (3.0 * sampleRate, longWindow + n);
            longMs += (n / longWindow) * (shortMs - longMs);
        }
    }

    double gainDb = 0.0;
    if (longWindow > 0.0)
    {
        const double levelDb = 10.0 * std::log10 (std::max (longMs, 1e-12));
        gainDb = juce::jlimit (-15.0, 15.0, -19.32 - levelDb);
    }
    setTarget (levelGain, static_cast<float> (std::pow (10.0, gainDb / 20.0)));
}

void KestrionEngine::conditionOutput (int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const float t = trimGain.getNextValue();
        float l = dcBlocker.processSample (0, workL[i] * t);
        float r = dcBlocker.processSample (1, workR[i] * t);
        l = limiter.processSample (0, l);
        r = limiter.processSample (1, r);
        workL[i] = clampFinite (l, minusOneDbfs);
        workR[i] = clampFinite (r, minusOneDbfs);
    }
    dcBlocker.snapToZero();
}

void KestrionEngine::mixAndBypass (float* const* channels, int numChannels, int n) noexcept
{
    float peakL = 0.0f, peakR = 0.0f;

    for (int k = 0; k < n; ++k)
    {
        const auto i = (size_t) k;
        const auto mix = equalPowerGains (mixAmount.getNextValue());
        const float wet = mix.in, dry = mix.out;

        const float s = outputGain.getNextValue();
        const float u = engaged.getNextValue();

        float bL = 0.0f, bR = 0.0f, dL = 0.0f, dR = 0.0f;
        bypassLine.pop (bL, bR);
        dryLine.pop (dL, dR);

        const float mL = clampFinite ((dL * dry + workL[i] * wet) * s, 1.0f);
        const float mR = clampFinite ((workR[i] * wet + dR * dry) * s, 1.0f);

        float outL = mL, outR = mR;
        if (u <= 0.0f)
        {
            outL = bL;
            outR = bR;
        }
        else if (u < 1.0f)
        {
            outL = bL * (1.0f - u) + mL * u;
            outR = bR * (1.0f - u) + mR * u;
        }
        outL = finiteOrZero (outL);
        outR = finiteOrZero (outR);

        channels[0][k] = outL;
        if (numChannels > 1)
            channels[1][k] = outR;
        else
            outR = outL;

        peakL = std::max (peakL, std::abs (outL));
        peakR = std::max (peakR, std::abs (outR));
    }

    meters.raiseOutput (peakL, peakR);
}

void KestrionEngine::runVoice (int n, const KestrionSettings& settings) noexcept
{
    const double semitones = semitonesOf (settings.size);
    voice.setPitchRatio (quantisedRatio (semitones));
    voice.setFormantScale (formantScaleFor (semitones, settings.creature(), settings.tape));

    if (voice.getChannels() == 1)
    {
        // A mono layout sends equal pairs; a stereo voice would give both of their channels,
        // sample for sample, what this mono voice gives the left one, at twice the cost.
        float* work[1] = { workL.data() };
        voice.process (work, work, n);
        std::copy_n (workL.begin(), n, workR.begin());
        return;
    }

    float* work[2] = { workL.data(), workR.data() };
    voice.process (work, work, n);
}

void KestrionEngine::runPad (int n) noexcept
{
    padLine.process (padDelay, workL.data(), workR.data(), workL.data(), workR.data(), n);
}
}
