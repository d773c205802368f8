/*
 * Tests LiveShifter on deterministic noise fed one block at a time. Its unity-pitch delay is found
 * by cross-correlating input and output, and must come back exactly after reset, whatever ratios
 * it ran at before. It must deliver whole blocks while pitch steps the way the voice moves it.
 * When driven far outside that range, it must report a short block to the logger with the wanted
 * and delivered counts, and zero the undelivered samples.
 */
#include "engine/voice/LiveShifter.h"
#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using kstn::LiveShifter;

// The two option sets differ only in window; the first test expects 128-sample blocks for medium
// and 64 for short at 48 kHz.
constexpr LiveShifter::Options mediumWindow =
    LiveShifter::OptionFormantPreserved | LiveShifter::OptionChannelsTogether | LiveShifter::OptionWindowMedium;
constexpr LiveShifter::Options shortWindow =
    LiveShifter::OptionFormantPreserved | LiveShifter::OptionChannelsTogether | LiveShifter::OptionWindowShort;

// Records only the three-argument form, which the shifter uses to report a short block; other
// messages are dropped.
struct RecordingLogger final : public kstn::ShifterLogger
{
    void log (const char*) override {}
    void log (const char*, double) override {}

    void log (const char* message, double wanted, double got) override { reports.push_back ({ message, wanted, got }); }

    struct Report
    {
        std::string message;
        double wanted, got;
    };

    std::vector<Report> reports;
};

// A linear congruential step per sample. The top 24 bits of the state are scaled to [0, 1),
// centred and halved, giving samples in [-0.25, 0.25). The same seed always gives the same signal.
std::vector<float> noise (int length, std::uint32_t seed)
{
    std::vector<float> signal ((std::size_t) length);

    for (auto& sample : signal)
    {
        seed = seed * 1664525u + 1013904223u;
        sample = (float) (((double) (seed >> 8) / 16777216.0 - 0.5) * 0.5);
    }

    return signal;
}

// Processes whole blocks only; a trailing partial block is left as zeros in the output.
std::vector<float> shiftAll (LiveShifter& shifter, const std::vector<float>& signal)
{
    const int block = shifter.getBlockSize();
    std::vector<float> out (signal.size(), 0.0f);

    for (std::size_t start = 0; start + (std::size_t) block <= signal.size(); start += (std::size_t) block)
    {
        const float* in[] = { signal.data() + start };
        float* outputs[] = { out.data() + start };
        shifter.shift (in, outputs);
    }

    return out;
}

// Picks the lag in 0 to 5999 whose dot product of output with delayed input is largest, over every
// second sample from 12000 to 36000. Since k - lag stays at 6001 or more, no index goes negative,
// and the start-up stretch is skipped.
int delayAtUnity (LiveShifter& shifter)
{
    const auto x = noise (48000, 99);
    const auto y = shiftAll (shifter, x);

    int best = 0;
    double bestSum = -1.0;

    for (int lag = 0; lag < 6000; ++lag)
    {
        double sum = 0.0;

        for (int k = 12000; k < 36000; k += 2)
            sum += (double) x[(std::size_t) (k - lag)] * y[(std::size_t) k];

        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }

    return best;
}

TEST (LiveShifter, KeepsItsDelayAcrossResetsWhateverRatiosItMet)
{
    struct Case
    {
        LiveShifter::Options options;
        int blockSize;
    };

    // Runs each window with its expected block size; the failure message names the block size.
    for (const auto& c : { Case { mediumWindow, 128 }, Case { shortWindow, 64 } })
    {
        LiveShifter shifter (48000, 1, nullptr, c.options);
        ASSERT_EQ (shifter.getBlockSize(), c.blockSize);

        const int fresh = delayAtUnity (shifter);
        EXPECT_GT (fresh, 0);

        // Twenty blocks at each ratio from 1/8 to 8, shifted and discarded, so the shifter has met
        // extreme ratios before the reset.
        for (const double ratio : { 0.5, 2.0, 0.125, 8.0 })
        {
            shifter.setPitchScale (ratio);
            shiftAll (shifter, noise (20 * c.blockSize, 7));
        }

        // Pitch is back at unity before the reset, so the second measurement runs under the same
        // conditions as the fresh one.
        shifter.setPitchScale (1.0);
        shifter.reset();
        EXPECT_EQ (delayAtUnity (shifter), fresh) << "block size " << c.blockSize;
    }
}

TEST (LiveShifter, DeliversWholeBlocksWhilePitchMovesOverTheVoicesRange)
{
    auto logger = std::make_shared<RecordingLogger>();
    LiveShifter shifter (48000, 2, logger, mediumWindow);

    const int block = shifter.getBlockSize();
    const auto signal = noise (block, 5);
    std::vector<float> left ((std::size_t) block), right ((std::size_t) block);
    const float* in[] = { signal.data(), signal.data() };
    float* out[] = { left.data(), right.data() };

    std::uint32_t walk = 11;
    double applied = 1.0, target = 1.0;

    // SIZE jumps to a new place every few blocks, at the voice's 1.5 semitones per block.
    for (int i = 0; i < 1200; ++i)
    {
        // Every six blocks a new target is drawn, -5 + 12u semitones, so it lies between -5 and
        // +7, on the quantised grid.
        if (i % 6 == 0)
        {
            walk = walk * 1664525u + 1013904223u;
            target = kstn::quantisedRatio (-5.0 + 12.0 * (double) (walk >> 8) / 16777216.0);
        }

        // A step of at most 1.5 semitones lands on the target; a larger one moves 1.5 semitones
        // towards it and is quantised. For example, from 1.0 towards +7, the next ratio is
        // quantiseRatio(2^(1.5/12)) ≈ 1.0905, and the target is reached after five blocks.
        const double step = 12.0 * std::log2 (target / applied);
        applied = std::abs (step) <= 1.5
            ? target
            : kstn::quantiseRatio (applied * std::pow (2.0, std::copysign (1.5, step) / 12.0));
        shifter.setPitchScale (applied);
        shifter.setFormantScale (kstn::formantScaleFor (12.0 * std::log2 (applied), kstn::CreatureType::small, false));
        shifter.shift (in, out);
    }

    // The streamed message, including front(), is evaluated only when the expectation fails, and
    // then the list is not empty.
    EXPECT_TRUE (logger->reports.empty())
        << logger->reports.size() << " short blocks, the first delivering " << logger->reports.front().got;
}

TEST (LiveShifter, ReportsAShortBlockWithWantedAndDeliveredCounts)
{
    auto logger = std::make_shared<RecordingLogger>();
    LiveShifter shifter (48000, 1, logger, mediumWindow);

    // Leaping between three octaves up and down, far outside the voice's range and its 1.5
    // semitones per block, makes the stretcher hold back more than the prefill allows for.
    const int block = shifter.getBlockSize();
    const auto signal = noise (block * 200, 3);
    std::vector<float> out ((std::size_t) block);
    bool sawShortBlock = false;

    // Every fourth block flips the ratio between 8 and 1/8. The loop stops at the first report.
    for (int start = 0; start < 200 * block && ! sawShortBlock; start += block)
    {
        if (const int index = start / block; index % 4 == 0)
            shifter.setPitchScale ((index / 4) % 2 == 0 ? 8.0 : 0.125);

        const float* in[] = { signal.data() + start };
        float* outputs[] = { out.data() };
        shifter.shift (in, outputs);

        if (! logger->reports.empty())
        {
            sawShortBlock = true;
            const auto& report = logger->reports.front();
            EXPECT_EQ (report.message, "insufficient data at output");
            EXPECT_EQ (report.wanted, (double) block);
            // ASSERT ends the test before an out-of-range count is used as the start of the zero
            // check.
            ASSERT_GE (report.got, 0.0);
            ASSERT_LT (report.got, (double) block);

            for (int i = (int) report.got; i < block; ++i)
                EXPECT_EQ (out[(std::size_t) i], 0.0f) << "sample " << i;
        }
    }

    EXPECT_TRUE (sawShortBlock);
}

} // namespace
