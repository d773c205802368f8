#include "common/EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int fade = 384; // 8 ms at 48 kHz

int floorMod (int value, int modulus)
{
    return ((value % modulus) + modulus) % modulus;
}

// The voice path alone (BABBLE 0) for a noise input; with BABBLE 1 the output must be this,
// played backwards piece by piece.
struct Forward
{
    juce::AudioBuffer<float> input, output;
};

const Forward& forward()
{
    static const Forward f = []
    {
        Forward made;
        // Differenced noise has next to nothing at low frequencies, where the output's DC blocker
        // would tell a reversed piece from the voice reversed.
        made.input = rig::noise (rate, 4.5, 0.1f);
        for (int c = 0; c < 2; ++c)
            for (int k = made.input.getNumSamples() - 1; k > 0; --k)
                made.input.setSample (c, k, made.input.getSample (c, k) - made.input.getSample (c, k - 1));
        const auto settings = rig::plainVoice();
        auto engine = rig::prepared (rate, settings);
        made.output = rig::run (*engine, made.input, 512, settings);
        return made;
    }();
    return f;
}

// Squared distance between the output from b + from to b + to and the model, relative to the model.
template <typename Model>
double distance (const float* out, int b, int from, int to, Model model)
{
    double error = 0.0, energy = 0.0;
    for (int j = from; j < to; ++j)
    {
        const double expected = model (j);
        error += (out[b + j] - expected) * (out[b + j] - expected);
        energy += expected * expected;
    }
    return error / std::max (energy, 1e-30);
}

// A piece starting at output sample b plays the voice from b - 1 backwards, fading in over the fade
// while the piece before it, started `piece` samples earlier, fades out. The fade and the rest of the
// piece are measured apart, so that a wrong fade length shows.
double pieceError (const float* out, int b, int piece)
{
    const float* v = forward().output.getReadPointer (0);
    const auto model = [&] (int j)
    {
        const double in = std::min (1.0, (j + 1.0) / fade);
        return in * v[b - 1 - j] + (1.0 - in) * v[b - 2 * piece - 1 - j];
    };
    return std::max (distance (out, b, 0, 2 * fade, model), distance (out, b, 2 * fade, piece, model));
}

// The same after the fade, where only the new piece plays.
double reversedFrom (const float* out, int b, int piece)
{
    const float* v = forward().output.getReadPointer (0);
    return distance (out, b, fade, piece, [&] (int j) { return (double) v[b - 1 - j]; });
}

TEST (Babble, PiecesPlayBackwardsFromTheirNewestSample)
{
    struct Case
    {
        bool sync;
        double bpm;
        int piece;
    };
    for (const auto c : { Case { false, 120.0, 6000 }, // 125 ms
                          Case { true, 120.0, 6000 }, // a sixteenth note
                          Case { true, 30.0, 24000 }, Case { true, 400.0, 2400 } }) // counts as 300 BPM
    {
        auto settings = rig::plainVoice();
        settings.babble = 1.0f;
        settings.sync = c.sync;
        rig::Transport transport;
        transport.bpm = c.bpm;
        auto engine = rig::prepared (rate, settings);
        const auto out = rig::run (
            *engine, forward().input, 512, [&] (int) { return settings; }, [&] (int) { return transport; });

        // The first piece starts after the first sample. The level follower has settled after 1.5 s,
        // and the pieces compared must have been recorded after that.
        int checked = 0;
        for (int b = 1; b + c.piece <= out.getNumSamples(); b += c.piece)
            if (b - 2 * c.piece >= (int) (1.5 * rate))
            {
                EXPECT_LT (pieceError (out.getReadPointer (0), b, c.piece), 1e-4)
                    << c.sync << " " << c.bpm << " at " << b;
                ++checked;
            }
        EXPECT_GE (checked, 3) << c.bpm;
    }
}

TEST (Babble, SyncedPiecesFollowTheSongGridAndRelockAtOnce)
{
    constexpr int block = 480, sixteenth = 6000, jumpBlock = 200;
    constexpr double bpm = 120.0, startPpq = 3.1; // 74400 samples into the song
    auto settings = rig::plainVoice();
    settings.babble = 1.0f;
    auto engine = rig::prepared (rate, settings, block);
    const int latency = engine->getLatency();
    const int jumpAt = jumpBlock * block;

    // A piece starts where the heard song position, the block's ppq less the latency, is on a sixteenth.
    const auto firstOnGrid = [&] (int songOffset, int after)
    {
        const int phase = floorMod (latency - songOffset, sixteenth);
        return after + 1 + floorMod (phase - after - 1, sixteenth);
    };
    // Relocate so that the new grid's first sixteenth falls inside the first block after the jump,
    // more than a fade after the last piece of the old grid.
    constexpr int intoBlock = 420;
    const int beforeJump = (int) std::lround (startPpq * 24000.0);
    const int jumpSamples = 5 * 24000 + floorMod (latency - beforeJump - jumpAt - intoBlock, sixteenth);
    const double jumpBeats = jumpSamples / 24000.0;
    ASSERT_EQ (firstOnGrid (beforeJump + jumpSamples, jumpAt), jumpAt + intoBlock);

    const auto out = rig::run (
        *engine, forward().input, block, [&] (int) { return settings; },
        [&] (int start)
        {
            rig::Transport t;
            t.bpm = bpm;
            t.isPlaying = t.hasPosition = true;
            t.ppqPosition = startPpq + start / rate * bpm / 60.0 + (start >= jumpAt ? jumpBeats : 0.0);
            return t;
        });
    const float* y = out.getReadPointer (0);

    int checked = 0;
    for (int b = firstOnGrid (beforeJump, (int) (1.5 * rate)); b + sixteenth <= jumpAt; b += sixteenth, ++checked)
        EXPECT_LT (reversedFrom (y, b, sixteenth), 1e-4) << "before the jump, at " << b;
    for (int b = jumpAt + intoBlock; b + sixteenth <= out.getNumSamples(); b += sixteenth, ++checked)
        EXPECT_LT (reversedFrom (y, b, sixteenth), 1e-4) << "after the jump, at " << b;
    EXPECT_GE (checked, 8);
}
}
