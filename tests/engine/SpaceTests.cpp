#include "common/EngineRig.h"

#include "engine/Voicing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

TEST (Space, TypeChangeCrossFadesTheReverbsAndEmptiesTheOldOne)
{
    constexpr int block = 400; // 50 ms is six blocks
    auto room = rig::plainVoice();
    room.space = 0.5f;
    auto deep = room;
    deep.type = static_cast<int> (kstn::CreatureType::deepSpace);

    auto engine = rig::prepared (rate, room, block);
    const int switchAt = 120 * block;
    const int tail = (int) std::ceil (6.0 * rate);
    const int backAt = switchAt + 6 * block + tail + 2 * block;
    auto signal = rig::noise (rate, (backAt + 0.2 * rate) / rate, 0.1f);
    signal.clear (switchAt, signal.getNumSamples() - switchAt); // the voice stops with the switch

    std::vector<std::pair<int, kstn::KestrionEngine::SpaceState>> states;
    for (int start = 0; start < signal.getNumSamples(); start += block)
    {
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, block);
        engine->process (view, start < switchAt || start >= backAt ? room : deep, {});
        states.emplace_back (start + block, engine->spaceState());
    }
    const auto at = [&] (int end) { return states[(size_t) (end / block - 1)].second; };

    // For 50 ms both reverbs sound, by ramps in opposite directions.
    EXPECT_NEAR (at (switchAt + 3 * block).roomWeight, 0.5f, 1e-3f);
    EXPECT_NEAR (at (switchAt + 3 * block).deepWeight, 0.5f, 1e-3f);
    const auto faded = at (switchAt + 7 * block);
    EXPECT_EQ (faded.roomWeight, 0.0f);
    EXPECT_EQ (faded.deepWeight, 1.0f);
    // Then the room gets six seconds of silence, and rests.
    EXPECT_GE (faded.roomTail, tail - 2 * block);
    EXPECT_GT (at (switchAt + 6 * block + tail - block).roomTail, 0);
    EXPECT_LE (at (switchAt + 7 * block + tail).roomTail, 0);

    // Back on the room, nothing of the voice it held before the switch comes out again.
    float loudest = 0.0f;
    for (int k = backAt; k < backAt + (int) (0.1 * rate); ++k)
        loudest = std::max (loudest, std::abs (signal.getSample (0, k)));
    EXPECT_LT (loudest, 1e-4f);
}

TEST (Space, TurnedBackOnItReverberatesNothingFromBeforeItWasOff)
{
    auto on = rig::plainVoice();
    on.space = 0.5f;
    auto off = on;
    off.space = 0.0f;
    auto engine = rig::prepared (rate, on);

    // SPACE goes off while the voice still sounds, and comes back after the reverbs have emptied.
    auto signal = rig::noise (rate, 5.5, 0.1f);
    signal.clear ((int) rate, signal.getNumSamples() - (int) rate);
    const int offFrom = (int) (0.9 * rate), backAt = 5 * (int) rate;
    const auto out =
        rig::run (*engine, signal, 512, [&] (int start) { return start >= offFrom && start < backAt ? off : on; });

    float loudest = 0.0f;
    for (int k = backAt; k < out.getNumSamples(); ++k)
        loudest = std::max (loudest, std::abs (out.getSample (0, k)));
    EXPECT_LT (loudest, 1e-4f);
}

// Reverberation time from the output's energy decay curve: the time from -5 dB to -25 dB, times 3.
double decaySeconds (const float* y, int from, int to, double sampleRate)
{
    std::vector<double> curve ((size_t) (to - from));
    double energy = 0.0;
    for (int k = to - 1; k >= from; --k)
    {
        energy += (double) y[k] * y[k];
        curve[(size_t) (k - from)] = energy;
    }
    const auto firstBelow = [&] (double db)
    {
        for (size_t i = 0; i < curve.size(); ++i)
            if (10.0 * std::log10 (curve[i] / curve[0]) <= db)
                return (double) i;
        return (double) curve.size();
    };
    return 3.0 * (firstBelow (-25.0) - firstBelow (-5.0)) / sampleRate;
}

TEST (Space, TailDecaysInTheTimeSpaceSets)
{
    struct Case
    {
        double rate;
        int type;
        float space;
        double seconds;
    };
    for (const auto c :
         { Case { 48000.0, 0, 0.05f, 0.8 + 0.2 * 0.05 / 0.35 }, Case { 48000.0, 0, 0.35f, 1.0 },
           Case { 48000.0, 2, 1.0f, 1.2 }, Case { 48000.0, 3, 0.35f, 2.0 }, Case { 48000.0, 3, 1.0f, 2.4 },
           Case { 44100.0, 1, 0.35f, 1.0 }, Case { 96000.0, 0, 0.35f, 1.0 }, Case { 96000.0, 3, 0.35f, 2.0 } })
    {
        auto settings = rig::plainVoice();
        settings.type = c.type;
        settings.space = c.space;
        auto engine = rig::prepared (c.rate, settings);
        auto input = rig::noise (c.rate, 1.5 + 2.0 * c.seconds, 0.1f);
        input.clear ((int) c.rate, input.getNumSamples() - (int) c.rate);
        const auto out = rig::run (*engine, input, 512, settings);

        // From 150 ms after the voice has passed through, only the reverb's tail is left.
        const int from = (int) c.rate + engine->getLatency() + (int) (0.15 * c.rate);
        const double measured = decaySeconds (out.getReadPointer (0), from, out.getNumSamples(), c.rate);
        EXPECT_NEAR (measured / c.seconds, 1.0, 0.25)
            << c.rate << " " << c.type << " " << c.space << ": " << measured << " s";
    }
}
}
