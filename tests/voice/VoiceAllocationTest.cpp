/*
 * Checks that RbVoice::process makes no heap allocation while the pitch ratio and formant scale
 * change every 100 ms over irregular bursts of input. The allocation counter is scoped around the
 * processing loop alone, so prepare and the signal generation are not counted.
 */
#include "common/AllocationCounter.h"
#include "common/TestSignals.h"

#include "engine/voice/RbVoice.h"
#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

TEST (VoiceAllocation, ProcessAllocatesNothingWhileSizeMovesAround)
{
    constexpr double rate = 48000.0;
    kstn::RbVoice voice;
    voice.prepare (rate, 2, false);

    const auto signal = testkit::irregularBursts (rate, 3.0, 77);
    std::vector<float> left (128), right (128);
    std::uint32_t jumps = 3;
    double st = 0.0;

    const testkit::ScopedAllocationCount count;
    for (std::size_t start = 0; start + 128 <= signal.size(); start += 128)
    {
        // A new SIZE every 100 ms, with every creature type and TAPE setting.
        if (start % 4800 == 0)
        {
            jumps = jumps * 1664525u + 1013904223u;
            // The top 24 bits of the 32-bit state, divided by 2^24, give a fraction in [0, 1).
            // This puts st in [-5, 7) semitones, so every new SIZE lands inside the engine's
            // range.
            st = -5.0 + 12.0 * (double) (jumps >> 8) / 16777216.0;
        }

        voice.setPitchRatio (kstn::quantisedRatio (st));
        voice.setFormantScale (
            kstn::formantScaleFor (st, static_cast<kstn::CreatureType> ((start / 4800) % 4), (start / 9600) % 2 == 1));

        const float* in[] = { signal.data() + start, signal.data() + start };
        float* out[] = { left.data(), right.data() };
        voice.process (in, out, 128);
    }

    EXPECT_EQ (count.count(), 0);
}

} // namespace
