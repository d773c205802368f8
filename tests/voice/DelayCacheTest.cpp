#include "engine/voice/LiveShifter.h"
#include "engine/voice/PadDelays.h"
#include "engine/voice/RbVoice.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

// Other tests in this binary measure at 48 kHz, so exact counts are taken at rates that only
// the test at hand uses: 44.1 kHz for voices, 32 kHz for pads, 24 kHz for the concurrent case.
namespace
{

using kstn::RbVoice;

TEST (DelayCaches, VoicesMeasureOncePerRateChannelsAndWindow)
{
    const int before = RbVoice::delayMeasurements();
    RbVoice first, second;
    first.prepare (48000.0, 2, false);
    second.prepare (48000.0, 2, false);
    EXPECT_LE (RbVoice::delayMeasurements() - before, 1);
    EXPECT_EQ (first.getDelay(), second.getDelay());

    const int beforeNewRate = RbVoice::delayMeasurements();
    RbVoice third, fourth;
    third.prepare (44100.0, 2, false);
    EXPECT_EQ (RbVoice::delayMeasurements(), beforeNewRate + 1);
    fourth.prepare (44100.0, 2, false);
    EXPECT_EQ (RbVoice::delayMeasurements(), beforeNewRate + 1);
    EXPECT_EQ (third.getDelay(), fourth.getDelay());

    RbVoice mono, quick;
    mono.prepare (44100.0, 1, false);
    quick.prepare (44100.0, 2, true);
    EXPECT_EQ (RbVoice::delayMeasurements(), beforeNewRate + 3);
    EXPECT_LT (quick.getDelay(), third.getDelay());
}

TEST (DelayCaches, PadsMeasureOncePerRate)
{
    const int before = kstn::padDelayMeasurements();
    const auto at48k = kstn::measurePadDelays (48000.0);
    EXPECT_EQ (kstn::measurePadDelays (48000.0), at48k);
    EXPECT_LE (kstn::padDelayMeasurements() - before, 1);

    const int beforeNewRate = kstn::padDelayMeasurements();
    const auto at32k = kstn::measurePadDelays (32000.0);
    EXPECT_EQ (kstn::padDelayMeasurements(), beforeNewRate + 1);
    EXPECT_EQ (kstn::measurePadDelays (32000.4), at32k);
    EXPECT_EQ (kstn::padDelayMeasurements(), beforeNewRate + 1);
}

TEST (DelayCaches, ConcurrentPreparesAtANewRateAgree)
{
    constexpr double rate = 24000.0;
    const int voicesBefore = RbVoice::delayMeasurements();
    const int padsBefore = kstn::padDelayMeasurements();

    std::array<int, 4> delays {};
    std::array<kstn::PadDelays, 2> pads {};
    std::vector<std::thread> threads;

    for (std::size_t i = 0; i < delays.size(); ++i)
        threads.emplace_back (
            [&delays, i]
            {
                RbVoice voice;
                voice.prepare (rate, 2, false);
                delays[i] = voice.getDelay();
            });

    for (std::size_t i = 0; i < pads.size(); ++i)
        threads.emplace_back ([&pads, i] { pads[i] = kstn::measurePadDelays (rate); });

    for (auto& thread : threads)
        thread.join();

    for (const int delay : delays)
        EXPECT_EQ (delay, delays[0]);

    EXPECT_EQ (pads[0], pads[1]);

    // One measurement for the stereo voices and one for the pads' mono voices, however many
    // prepared at once; the pads themselves may be measured by both callers.
    EXPECT_EQ (RbVoice::delayMeasurements() - voicesBefore, 2);
    EXPECT_GE (kstn::padDelayMeasurements() - padsBefore, 1);
    EXPECT_LE (kstn::padDelayMeasurements() - padsBefore, 2);
}

} // namespace
