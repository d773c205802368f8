/*
 * Tests how RbVoice schedules pitch requests against a fake shifter. A FakeShifterLog, shared with
 * the voice, records the pitch scale used at each shifter block and can inject short deliveries or
 * stalls. Each test builds a voice with makeFakeVoice, prepares it, drives process and compares
 * the log or the output with what was asked for. The reported delay is the block size plus 8 plus
 * the shifter's own delay, and the lag in blocks is derived from that shifter delay. A final test
 * checks which reports QuietLogger keeps.
 */
#include "FakeShifter.h"

#include "engine/voice/QuietLogger.h"
#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using kstn::quantisedRatio;
using kstn::testing::FakeShifterLog;
using kstn::testing::makeFakeVoice;

constexpr double rate = 16000.0;
constexpr int block = 64;

// Runs one shifter block per request (mono, silent input) and returns the pitch scale of each block.
std::vector<double> appliedScales (kstn::RbVoice& voice, FakeShifterLog& log, const std::vector<double>& requests)
{
    // The log is restarted first so the returned scales cover only these requests; the climb test
    // indexes its result from 0 and relies on this.
    log.restart();
    std::vector<float> in ((std::size_t) block, 0.0f), out ((std::size_t) block);
    const float* inputs[] = { in.data() };
    float* outputs[] = { out.data() };

    for (const double request : requests)
    {
        voice.setPitchRatio (request);
        // Each call is exactly one 64-sample block, so the n-th request lines up with the n-th
        // shifter block in the log.
        voice.process (inputs, outputs, block);
    }

    return log.scaleAtShift;
}

TEST (VoiceScheduling, LagComesFromTheMeasuredDelay)
{
    struct Case
    {
        int shifterDelay;
        int lag;
    };

    // The lag is the shifter delay in blocks, rounded with ties to even and capped at 31. A delay
    // of 160 samples is 2.5 blocks and gives 2, 224 is 3.5 blocks and gives 4, and 2560 is 40
    // blocks and is capped to 31.
    const Case cases[] = {
        { 0, 0 },
        { 2 * block, 2 },
        { 2 * block + block / 2, 2 }, // halfway rounds to even
        { 3 * block + block / 2, 4 },
        { 40 * block, 31 }, // at most 31 blocks of history
    };

    for (const auto& c : cases)
    {
        auto log = std::make_shared<FakeShifterLog>();
        auto voice = makeFakeVoice (block, c.shifterDelay, log);
        voice.prepare (rate, 1, false);

        // With a shifter delay of 128 samples, the expected delay is 64 + 8 + 128 = 200 samples.
        EXPECT_EQ (voice.getDelay(), block + 8 + c.shifterDelay) << "shifter delay " << c.shifterDelay;
        EXPECT_EQ (voice.getLag(), c.lag) << "shifter delay " << c.shifterDelay;
    }
}

TEST (VoiceScheduling, RequestsFollowTheAudioAndHoldAtOneWhenCrossingDown)
{
    auto log = std::make_shared<FakeShifterLog>();
    auto voice = makeFakeVoice (block, 2 * block, log);
    voice.prepare (rate, 1, false);
    ASSERT_EQ (voice.getLag(), 2);

    const double a = quantisedRatio (0.9), b = quantisedRatio (-0.4);
    const double c = quantisedRatio (-1.2), d = quantisedRatio (0.3);

    // With a lag of 2, the request at index 3 (b, below 1) is compared with the one at index 1 (a,
    // above 1), so 1 goes out. The same happens at index 4. Index 5 compares b with b from index
    // 3, and b goes out.
    const std::vector<double> requests = { a, a, a, b, b, b, b, a, a, c, c, d, d, d };
    const std::vector<double> expected = {
        a, a, a, // upward requests go out at once
        1, 1, b, b, // down across 1: held at 1 until the audio heard has crossed as well
        a, a, // up across 1: the request lies further from 1 than the lagged one
        1, 1, c, c, // up across 1 again, but the lagged request lies further out
        d,
    };

    EXPECT_EQ (appliedScales (voice, *log, requests), expected);
}

TEST (VoiceScheduling, WithoutLagARequestAppliesToTheNextBlock)
{
    auto log = std::make_shared<FakeShifterLog>();
    auto voice = makeFakeVoice (block, 0, log);
    voice.prepare (rate, 1, false);
    ASSERT_EQ (voice.getLag(), 0);

    const double a = quantisedRatio (0.9), b = quantisedRatio (-0.4);
    // With zero lag, the scales equal the requests one for one, even the downward crossing from a
    // to b that a lag of 2 holds at 1.
    EXPECT_EQ (appliedScales (voice, *log, { a, b, b, a }), (std::vector<double> { a, b, b, a }));
}

TEST (VoiceScheduling, AJumpFromMinus5ToPlus7ClimbsOverEightBlocks)
{
    auto log = std::make_shared<FakeShifterLog>();
    auto voice = makeFakeVoice (block, 2 * block, log);
    voice.prepare (rate, 1, false);

    const double low = quantisedRatio (-5.0), high = quantisedRatio (7.0);
    // Eight blocks give the voice time to reach the low ratio after the lagged hold. The assertion
    // checks that it got there, so the climb starts from a known scale.
    const auto settle = appliedScales (voice, *log, std::vector<double> (8, low));
    ASSERT_EQ (settle.back(), low);

    const auto climb = appliedScales (voice, *log, std::vector<double> (10, high));
    double previous = low;

    // Seven whole 1.5-semitone steps (each on the 1/8192 grid), then the rest of the way.
    for (std::size_t i = 0; i < 7; ++i)
    {
        // Each expected step is the previous applied scale times 2^(1.5/12), snapped with
        // quantiseRatio. Rounding therefore compounds exactly as it does in the voice, and
        // equality can be exact.
        EXPECT_EQ (climb[i], kstn::quantiseRatio (previous * std::pow (2.0, 1.5 / 12.0))) << "block " << i;
        previous = climb[i];
    }

    EXPECT_EQ (climb[7], high);
    // After seven steps of 1.5 semitones (10.5 of the 12), the last step must be positive and no
    // larger than the per-block limit.
    EXPECT_GT (12.0 * std::log2 (high / climb[6]), 0.0);
    EXPECT_LE (12.0 * std::log2 (high / climb[6]), 1.5);
    EXPECT_EQ (climb[8], high);
    EXPECT_EQ (climb[9], high);
}

TEST (VoiceScheduling, OutputStartsWithBlockSizePlus8SilentSamples)
{
    auto log = std::make_shared<FakeShifterLog>();
    auto voice = makeFakeVoice (block, 0, log);
    voice.prepare (rate, 2, false);

    // Run some audio, then reset: the silence must come back.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<float> left (3 * block, 0.5f), right (3 * block, -0.5f);
        const float* in[] = { left.data(), right.data() };
        std::vector<float> outLeft (left.size()), outRight (right.size());
        float* out[] = { outLeft.data(), outRight.data() };

        for (std::size_t start = 0; start < left.size(); start += 24)
        {
            const float* inChunk[] = { in[0] + start, in[1] + start };
            float* outChunk[] = { out[0] + start, out[1] + start };
            // 24 does not divide 64, so shifter blocks are assembled across several process calls.
            // The 72 silent samples must still come out unchanged.
            voice.process (inChunk, outChunk, 24);
        }

        for (int i = 0; i < block + 8; ++i)
        {
            ASSERT_EQ (outLeft[(std::size_t) i], 0.0f) << "pass " << pass << " sample " << i;
            ASSERT_EQ (outRight[(std::size_t) i], 0.0f) << "pass " << pass << " sample " << i;
        }

        // At the first sample past the latency, the output equals the input exactly, so the fake
        // shifter at unity scale passes it through unchanged.
        EXPECT_EQ (outLeft[block + 8], 0.5f);
        EXPECT_EQ (outRight[block + 8], -0.5f);

        // After the reset, the second pass must show the same 72 silent samples again.
        voice.reset();
    }
}

TEST (VoiceScheduling, ShortBlocksOfUpTo8AreBridgedOneBlockLater)
{
    struct Case
    {
        int delivered;
        bool bridged;
    };

    // Delivering block-1 to block-8 samples leaves a gap of 1 to 8 samples, which is bridged. A
    // gap of 9 samples, or a block that delivers nothing, stays silent.
    const Case cases[] = {
        { block - 5, true }, { block - 8, true }, { block - 1, true }, { block - 9, false }, { 0, false }
    };

    for (const auto& c : cases)
    {
        auto log = std::make_shared<FakeShifterLog>();
        auto voice = makeFakeVoice (block, 0, log);
        voice.prepare (rate, 1, false);
        log->restart();

        constexpr int shortBlock = 3;
        // Shifter block 3 delivers only c.delivered of its 64 samples.
        log->shortBlocks[shortBlock] = c.delivered;

        // On a ramp, the straight line between the last delivered sample and the next block's
        // first sample is the ramp itself.
        const int length = 8 * block;
        std::vector<float> ramp ((std::size_t) length), out ((std::size_t) length);

        for (int i = 0; i < length; ++i)
            ramp[(std::size_t) i] = 0.25f + (float) i / (float) length;

        for (int start = 0; start < length; start += 128)
        {
            const float* in[] = { ramp.data() + start };
            float* outputs[] = { out.data() + start };
            voice.process (in, outputs, 128);
        }

        const int latency = block + 8;
        // For 59 delivered, the gap starts at 72 + 3 * 64 + 59 = 323 and runs up to 72 + 4 * 64 =
        // 328, which is 5 samples.
        const int gapStart = latency + shortBlock * block + c.delivered;

        for (int i = latency; i < length; ++i)
        {
            const bool inGap = i >= gapStart && i < latency + (shortBlock + 1) * block;
            // A bridge is a straight line, so on a ramp it must reproduce the ramp to within 1e-5.
            // An unbridged gap must be exactly 0.
            const float expected = inGap && ! c.bridged ? 0.0f : ramp[(std::size_t) (i - latency)];
            ASSERT_NEAR (out[(std::size_t) i], expected, 1.0e-5f) << "delivered " << c.delivered << " sample " << i;
        }
    }
}

TEST (QuietLogger, RemembersOnlyTheShortBlockReport)
{
    kstn::QuietLogger logger;

    // The short-block report carries the text and two numbers; lastGot takes the second one, the
    // count of samples delivered.
    logger.log ("stretcher: insufficient data at output", 512.0, 507.0);
    EXPECT_EQ (logger.lastGot, 507);

    // lastGot is set to -1 so any later write would show. Other text, or the right text with fewer
    // than two numbers, must leave it unchanged.
    logger.lastGot = -1;
    logger.log ("some other report", 512.0, 100.0);
    logger.log ("insufficient data at output");
    logger.log ("insufficient data at output", 3.0);
    EXPECT_EQ (logger.lastGot, -1);
}

} // namespace
