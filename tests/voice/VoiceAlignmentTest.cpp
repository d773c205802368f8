/*
 * Checks the pad-delay helpers on a hand-made table, then the real alignment. An RbVoice with the
 * pad chosen for its final shift must reach the output at its delay plus the largest pad, for
 * several SIZE settings, including one that changes after the first second.
 */
#include "VoiceTestSignals.h"
#include "common/TestSignals.h"

#include "engine/voice/PadDelays.h"
#include "engine/voice/RbVoice.h"
#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace kstn::testing;

TEST (PadDelays, InterpolateBetweenTheSevenShifts)
{
    // The entries stand at -5, -3, -1, +1, +3, +5 and +7 semitones, interpolated linearly and held
    // beyond the ends. For example, +2 is midway between -64 and -192, giving -128, and 0 is
    // midway between 64 and -64, giving 0.
    const kstn::PadDelays pads { 640, 320, 64, -64, -192, -320, -448 };

    struct Case
    {
        double semitones;
        double expected;
    };

    const Case cases[] = {
        { 0.0, 0.0 },   { -5.0, 640.0 }, { -4.0, 480.0 }, { -3.0, 320.0 }, { -0.5, 32.0 },
        { 0.5, -32.0 }, { 2.0, -128.0 }, { 7.0, -448.0 }, { 9.0, -448.0 }, { -8.0, 640.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (kstn::interpolatePadDelay (pads, c.semitones), c.expected) << "semitones " << c.semitones;

    // The largest pad never goes below 0. The longest pad delay is the largest entry minus the
    // smallest: 640 - (-448).
    EXPECT_EQ (kstn::largestPad (pads), 640);
    EXPECT_EQ (kstn::longestPadDelay (pads), 640 + 448);
    EXPECT_EQ (kstn::largestPad ({ -1, -2, -3, -4, -5, -6, -7 }), 0);
    EXPECT_EQ (kstn::longestPadDelay ({ 0, 0, 0, 0, 0, 0, 0 }), 0);
}

// The voice plus its pad delay reaches the output the voice's delay plus the largest pad
// after its input, whatever the shift: the dry path can be delayed by that one figure.
TEST (PadDelays, ShiftedVoicePlusPadArrivesAtTheReportedLatency)
{
    constexpr double rate = 48000.0;
    const auto pads = kstn::measurePadDelays (rate);
    const int padMax = kstn::largestPad (pads);

    struct Case
    {
        double size;
        double earlierSize; // where SIZE stood for the first second
    };

    const Case cases[] = { { -1.0, -1.0 }, { -0.5, -0.5 }, { 0.0, 0.0 }, { 0.3, 0.3 }, { 1.0, 1.0 }, { 1.0, -1.0 } };
    const auto signal = testkit::irregularBursts (rate, 3.0, 0x1234567u);

    for (const auto& c : cases)
    {
        kstn::RbVoice voice;
        voice.prepare (rate, 2, false);
        // The one latency the dry path would be delayed by.
        const int latency = voice.getDelay() + padMax;

        auto output =
            runStereo (voice, signal,
                       [&] (std::size_t start)
                       {
                           // The first second uses earlierSize and the rest uses size, so the last
                           // case checks a move from -1 to 1.
                           const double st = semitonesForSize ((double) start < rate ? c.earlierSize : c.size);
                           voice.setPitchRatio (kstn::quantisedRatio (st));
                           voice.setFormantScale (kstn::formantScaleFor (st, kstn::CreatureType::small, false));
                       });

        const double st = semitonesForSize (c.size);
        // Each shift is topped up to the largest pad. Prepending that many zeros and cutting back
        // to length stands in for the pad delay line.
        const int padDelay = (int) std::round ((double) padMax - kstn::interpolatePadDelay (pads, st));
        ASSERT_GE (padDelay, 0);
        output.insert (output.begin(), (std::size_t) padDelay, 0.0f);
        output.resize (signal.size());

        // The lag search reaches 4096 samples past the expected latency.
        const double measured = testkit::envelopeLag (signal, output, rate, 1.6, latency + 4096);
        EXPECT_NEAR (measured, latency, testkit::alignmentTolerance)
            << "SIZE " << c.size << " after " << c.earlierSize << ", pad " << padDelay;
    }
}

} // namespace
