/*
 * Tests of the engine's outer frame. One test steps the transport's song position to a sub-block.
 * Others cover bypass and the dry path at MIX 0, both delayed by the engine's reported latency.
 * Further tests cover the silence floor at -100 dB input, the -1 dBFS ceiling on the wet output,
 * the targets reached at once on the first block, mono handling with meters, and the loudness
 * trim. Most tests render a buffer through the engine in fixed host blocks and compare each output
 * sample k with input sample k - latency.
 */
#include "common/EngineRig.h"
#include "engine/KestrionEngine.h"
#include "engine/Voicing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kstn::CreatureType;
using kstn::KestrionEngine;
using kstn::KestrionSettings;
using kstn::Meters;
using kstn::Transport;

constexpr double rate = 48000.0;

// Channel c is shifted by c radians, so the two sides differ and a swapped or copied channel would
// show.
juce::AudioBuffer<float> sine (int channels, int length, float amplitude, double hz = 220.0)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < length; ++k)
            buffer.setSample (c, k,
                              amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * k / rate + c));
    return buffer;
}

// Runs a whole buffer through a freshly prepared engine in host blocks of `block` samples.
juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const KestrionSettings& settings,
                                 int block = 512, KestrionEngine* engineToUse = nullptr)
{
    // A local engine is used only when the caller passes none; passing one lets the test read its
    // latency after rendering.
    KestrionEngine local;
    auto& engine = engineToUse != nullptr ? *engineToUse : local;
    engine.prepare (rate, block, settings);
    return rig::run (engine, input, block, settings);
}

TEST (EngineFrame, SubBlocksSeeTheirOwnSongPosition)
{
    Transport t;
    t.bpm = 90.0;
    t.ppqPosition = 4.0;
    t.isPlaying = true;
    // 256 samples at 90 BPM is 256 / 48000 × 1.5 = 0.008 beats, so the sub-block's ppq should be
    // 4.008 while tempo and play state stay the same.
    const auto third = KestrionEngine::transportAt (t, 256, rate);
    EXPECT_DOUBLE_EQ (third.ppqPosition, 4.0 + 256.0 / rate * 90.0 / 60.0);
    EXPECT_TRUE (third.isPlaying);
    EXPECT_DOUBLE_EQ (third.bpm, 90.0);
}

TEST (EngineFrame, BypassGivesTheRawInputDelayedByTheLatency)
{
    KestrionSettings settings;
    settings.bypass = true;
    settings.inputDb = 12.0f;
    auto input = sine (2, 12000, 0.5f);
    // One NaN and one infinity: in bypass these must come out as 0, and every finite sample must
    // come out unchanged, with the +12 dB input gain left unapplied.
    input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 200, std::numeric_limits<float>::infinity());

    KestrionEngine engine;
    const auto output = render (input, settings, 300, &engine);
    const int latency = engine.getLatency();
    for (int c = 0; c < 2; ++c)
        for (int k = latency; k < input.getNumSamples(); ++k)
        {
            const float x = input.getSample (c, k - latency);
            EXPECT_EQ (output.getSample (c, k), std::isfinite (x) ? x : 0.0f) << c << " " << k;
        }
}

TEST (EngineFrame, MixZeroIsTheGainedDryInput)
{
    KestrionSettings settings;
    settings.mix = 0.0f;
    settings.inputDb = 6.0f;
    settings.outputDb = -3.0f;
    const auto input = sine (2, 12000, 0.6f);

    KestrionEngine engine;
    const auto output = render (input, settings, 512, &engine);
    // 10^(6 × 0.05) ≈ 1.995 and 10^(-3 × 0.05) ≈ 0.708, so 0.6 × 1.413 ≈ 0.85 stays inside the ±1
    // clamp.
    const float gIn = std::pow (10.0f, 6.0f * 0.05f);
    const float gOut = std::pow (10.0f, -3.0f * 0.05f);
    const int latency = engine.getLatency();
    for (int c = 0; c < 2; ++c)
        for (int k = latency; k < input.getNumSamples(); ++k)
            ASSERT_EQ (output.getSample (c, k),
                       juce::jlimit (-1.0f, 1.0f, input.getSample (c, k - latency) * gIn * gOut))
                << k;
}

TEST (EngineFrame, InputAtMinus100DbSilencesEverything)
{
    KestrionSettings settings;
    settings.inputDb = -100.0f;
    settings.mix = 0.0f;
    // On the dry path, -100 dB must come out as exact zero.
    EXPECT_EQ (render (sine (2, 8192, 0.9f), settings).getMagnitude (0, 8192), 0.0f);

    // The wet path keeps only the hosted effects' own dither, far below anything audible.
    settings.mix = 1.0f;
    EXPECT_LT (render (sine (2, 8192, 0.9f), settings).getMagnitude (0, 8192), 1.0e-6f);
}

TEST (EngineFrame, WetSignalStaysUnderMinusOneDbfs)
{
    KestrionSettings settings;
    settings.inputDb = 24.0f;
    auto input = sine (2, 24000, 0.95f, 180.0);
    const auto output = render (input, settings);
    // 0.8912509 is 10^(-1/20), the -1 dBFS ceiling; the next check makes sure the output is still
    // well above silence.
    EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), 0.8912509f);
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.5f);
}

TEST (EngineFrame, FirstBlockStartsAtTheTargetsWithoutRamps)
{
    // The engine is prepared with default settings but played with MIX 0 and +6 dB. Every sample
    // after the latency must already carry the full gain exactly, so any ramp from the prepared
    // values would fail the check.
    KestrionSettings prepared;
    KestrionSettings played;
    played.mix = 0.0f;
    played.inputDb = 6.0f;
    KestrionEngine engine;
    engine.prepare (rate, 64, prepared);
    const int latency = engine.getLatency();
    const auto input = sine (1, latency + 512, 0.25f);
    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < output.getNumSamples(); start += 64)
    {
        // A view over the same memory, so each 64-sample slice is processed in place.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 1, start,
                                       std::min (64, output.getNumSamples() - start));
        engine.process (view, played, Transport {});
    }
    const float gain = std::pow (10.0f, 6.0f * 0.05f);
    for (int k = latency; k < output.getNumSamples(); ++k)
        ASSERT_EQ (output.getSample (0, k), input.getSample (0, k - latency) * gain) << k;
}

TEST (EngineFrame, MonoBlockUsesTheOneChannelForBothSides)
{
    Meters meters;
    KestrionEngine engine { meters };
    const auto output = render (sine (1, 12000, 0.5f), KestrionSettings {}, 512, &engine);
    EXPECT_EQ (output.getNumChannels(), 1);
    // The levels taken must show the one channel on both sides. A second take() right after reads
    // 0, so taking clears the meters.
    const auto levels = meters.take();
    EXPECT_NEAR (levels.inputL, 0.5f, 0.01f);
    EXPECT_EQ (levels.inputL, levels.inputR);
    EXPECT_GT (levels.outputL, 0.0f);
    EXPECT_EQ (levels.outputL, levels.outputR);
    EXPECT_EQ (meters.take().outputL, 0.0f);
}

TEST (EngineFrame, LoudnessTrimBlendsTheGrid)
{
    // The cases include METAL and SPACE beyond 0 to 1 (-1 and 2), which the function must still
    // handle.
    EXPECT_NEAR (kstn::voicing::trimDecibels (CreatureType::small, 0.6f, 0.35f), -0.83f, 0.01f);
    struct Case
    {
        int type;
        float metal, space, db;
    };
    for (const auto& c :
         { Case { 0, 0.0f, 0.0f, -0.66f }, Case { 3, 1.0f, 1.0f, 5.78f }, Case { 1, 0.25f, 0.75f, -4.07f },
           Case { 2, -1.0f, -1.0f, 0.14f }, Case { 2, 2.0f, 2.0f, -10.42f } })
        EXPECT_FLOAT_EQ (kstn::voicing::trimDecibels (static_cast<CreatureType> (c.type), c.metal, c.space), c.db)
            << c.type;
}
}
