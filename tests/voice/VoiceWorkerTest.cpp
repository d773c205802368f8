// The voice with its shifter on a worker thread: the same samples as without one, later by the
// margin, at any host block size; a worker that falls behind costs a gap, never the timing.

#include "FakeShifter.h"

#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

using kstn::RbVoice;

std::vector<float> noise (int length, std::uint32_t seed)
{
    std::vector<float> samples ((std::size_t) length);
    for (auto& sample : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        sample = (float) ((double) (seed >> 8) / 16777216.0 - 0.5);
    }
    return samples;
}

// Plays `input` on both channels in pieces of `piece` samples; returns the left output. With
// `pace`, sleeps after each piece, so that a worker has about real time for each block.
std::vector<float> play (RbVoice& voice, const std::vector<float>& input, int piece,
                         std::chrono::microseconds pace = {})
{
    std::vector<float> left (input.size()), right (input.size());
    for (std::size_t start = 0; start < input.size(); start += (std::size_t) piece)
    {
        const int n = (int) std::min<std::size_t> ((std::size_t) piece, input.size() - start);
        const float* in[] = { input.data() + start, input.data() + start };
        float* out[] = { left.data() + start, right.data() + start };
        voice.process (in, out, n);
        if (pace.count() > 0)
            std::this_thread::sleep_for (pace);
    }
    return left;
}

TEST (VoiceWorker, SameSamplesAsWithoutOneLaterByTheMargin)
{
    constexpr double rate = 48000.0;
    constexpr int margin = 120;
    const auto input = noise ((int) (0.4 * rate), 91u);
    const double ratio = kstn::quantisedRatio (4.9);

    RbVoice reference;
    reference.prepare (rate, 2, false);
    reference.setPitchRatio (ratio);
    const auto expected = play (reference, input, 128);

    for (const int piece : { 1, 37, 64, 128, 300 })
    {
        SCOPED_TRACE ("pieces of " + std::to_string (piece));
        RbVoice voice;
        voice.prepare (rate, 2, false);
        voice.startWorker (margin);
        voice.setWaitsForWorker (true);
        voice.setPitchRatio (ratio);
        ASSERT_TRUE (voice.hasWorker());
        EXPECT_EQ (voice.getDelay(), reference.getDelay() + margin);

        const auto output = play (voice, input, piece);
        for (std::size_t k = 0; k < (std::size_t) margin; ++k)
            ASSERT_EQ (output[k], 0.0f) << "sample " << k;
        for (std::size_t k = 0; k + margin < output.size(); ++k)
            ASSERT_EQ (output[k + margin], expected[k]) << "sample " << k;
        EXPECT_EQ (voice.getMissedDeadlines(), 0);
    }
}

// A stall of 100 ms on one block: the audio goes on without waiting for it, silent where the worker
// had nothing yet (blocks it had no room for included), and then the output is exactly the input at
// the voice's delay again. The margin is generous so that a busy machine adds no other gap.
TEST (VoiceWorker, AStalledWorkerLeavesAGapAndKeepsTheTiming)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64, shifterDelay = 200, margin = 1000;
    auto log = std::make_shared<kstn::testing::FakeShifterLog>();
    auto voice = kstn::testing::makeFakeVoice (block, shifterDelay, log);
    voice.prepare (rate, 2, false);
    voice.startWorker (margin);
    log->restart();
    log->stalls[40] = 100;

    std::vector<float> input ((std::size_t) (0.6 * rate));
    for (std::size_t k = 0; k < input.size(); ++k)
        input[k] = (float) (k % 1000 + 1) / 1000.0f; // never 0, so silence stands out

    const auto output = play (voice, input, block, std::chrono::microseconds (1000));
    const auto delay = (std::size_t) voice.getDelay();
    EXPECT_GE (voice.getMissedDeadlines(), 1);

    std::size_t wrong = 0, silent = 0, lastWrong = 0;
    for (std::size_t k = delay; k < output.size(); ++k)
    {
        if (output[k] != input[k - delay])
        {
            ++wrong;
            lastWrong = k;
            silent += output[k] == 0.0f ? 1 : 0;
        }
    }
    EXPECT_EQ (silent, wrong) << "only silence may differ";
    EXPECT_GT (wrong, (std::size_t) (0.05 * rate)) << "the stall left no gap";
    EXPECT_LT (lastWrong, output.size() - (std::size_t) (0.1 * rate)) << "the output did not come back";
}

} // namespace
