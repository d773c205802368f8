/*
 * Tests of the voicing functions that turn TYPE, SPACE and SIZE, together with the sample rate,
 * into reverb table choice, reverb control value, decay seconds, pre-delay and ring carrier
 * frequency. Each test feeds a list of cases through one function and compares against the
 * expected values written out as numbers or short formulas.
 */
#include "engine/Voicing.h"

#include <gtest/gtest.h>

namespace
{
using namespace kstn;

TEST (Voicing, ReverbTableIsTheNearestRateInRatio)
{
    struct Case
    {
        double rate, table;
    };
    // Nearest in ratio, not in hertz: 64000 is 1.333× above 48000 but 88200 is 1.378× above it, so
    // 48000 wins; for 66000 the ratios are 1.375 and 1.336, so 88200 wins. Rates outside the range
    // take the lowest or highest table.
    for (const auto c : { Case { 50000.0, 48000.0 }, Case { 64000.0, 48000.0 }, Case { 66000.0, 88200.0 },
                          Case { 44100.0, 44100.0 }, Case { 22050.0, 44100.0 }, Case { 400000.0, 192000.0 } })
        EXPECT_EQ (voicing::roomTablesFor (c.rate).rate, c.table) << c.rate;
}

TEST (Voicing, DecayControlInterpolatesInLogSeconds)
{
    struct Case
    {
        int reverb;
        double seconds, rate, control, tolerance;
    };
    // Log interpolation for the first case: ln(1 / 0.948) / ln(1.266 / 0.948) ≈ 0.185 of the way
    // from 0.4 to 0.45, which gives 0.4092.
    for (const auto c : { Case { 0, 1.0, 48000.0, 0.4092, 2e-4 }, // between 0.948 s at 0.4 and 1.266 s at 0.45
                          Case { 1, 2.0, 48000.0, 0.1436, 2e-4 }, Case { 0, 0.948, 48000.0, 0.4, 1e-6 }, // on a point
                          Case { 0, 0.1, 44100.0, 0.25, 1e-6 }, // below the first point
                          Case { 1, 30.0, 96000.0, 0.3, 1e-6 } }) // beyond the last
        EXPECT_NEAR (voicing::roomControlFor (c.reverb, c.seconds, c.rate), c.control, c.tolerance)
            << c.reverb << " " << c.seconds << " " << c.rate;

    // Every decay SPACE can ask for lies inside every table, so no rate ever clamps it.
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const int type : { 0, 3 })
            for (const float space : { 0.0f, 1.0f })
            {
                // Both ends of the SPACE range are checked, for types 0 and 3, at every listed
                // rate. The result must lie strictly between the first and the ninth control
                // points of the reverb's table.
                const double control = voicing::roomControlFor (
                    type == 3 ? 1 : 0, voicing::spaceSeconds (static_cast<CreatureType> (type), space), rate);
                EXPECT_GT (control, voicing::roomControls[type == 3 ? 1 : 0][0]);
                EXPECT_LT (control, voicing::roomControls[type == 3 ? 1 : 0][8]);
            }
}

TEST (Voicing, PreDelayTakesTheReverbsOwnLatencyOff)
{
    struct Case
    {
        int type;
        float space;
        double rate, samples;
    };
    // Each expected value is the pre-delay in milliseconds less the reverb's latency, times
    // samples per millisecond. For example, (35 − 6.73) × 48 ≈ 1356.96 samples.
    for (const auto c : { Case { 0, 0.35f, 48000.0, (35.0 - 6.73) * 48.0 },
                          Case { 0, 0.5f, 48000.0, (35.0 * (35.0 + 25.0 * 0.15 / 0.65) / 35.0 - 6.73) * 48.0 },
                          Case { 3, 0.35f, 48000.0, (80.0 - 8.56) * 48.0 },
                          Case { 2, 0.0f, 44100.0, (15.0 * 30.0 / 35.0 - 7.32) * 44.1 },
                          Case { 1, 1.0f, 96000.0, (50.0 * 60.0 / 35.0 - 6.75) * 96.0 } })
        EXPECT_NEAR (voicing::preDelaySamples (static_cast<CreatureType> (c.type), c.space, c.rate), c.samples, 0.02)
            << c.type << " " << c.space;
}

TEST (Voicing, SpaceDecayAndCarrierFollowTheirKnobs)
{
    EXPECT_DOUBLE_EQ (voicing::spaceSeconds (static_cast<CreatureType> (0), 0.0f), 0.8);
    EXPECT_NEAR (voicing::spaceSeconds (static_cast<CreatureType> (1), 0.35f), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ (voicing::spaceSeconds (static_cast<CreatureType> (2), 1.0f), 1.2);
    EXPECT_NEAR (voicing::spaceSeconds (static_cast<CreatureType> (3), 0.35f), 2.0, 1e-6);

    // The last case expects 110 × 65 / 94 Hz at full SIZE for type 3, while the one before it
    // expects 65 Hz at SIZE -1.
    EXPECT_NEAR (voicing::carrierHz (static_cast<CreatureType> (0), 5.0f / 7.0f), 100.0, 1e-4);
    EXPECT_NEAR (voicing::carrierHz (static_cast<CreatureType> (0), 1.0f), 110.0, 1e-9);
    EXPECT_NEAR (voicing::carrierHz (static_cast<CreatureType> (2), 1.0f), 244.444, 1e-3);
    EXPECT_NEAR (voicing::carrierHz (static_cast<CreatureType> (1), -0.8f), 80.0, 1e-4);
    EXPECT_DOUBLE_EQ (voicing::carrierHz (static_cast<CreatureType> (3), -1.0f), 65.0);
    EXPECT_NEAR (voicing::carrierHz (static_cast<CreatureType> (3), 1.0f), 110.0 * 65.0 / 94.0, 1e-9);
}
}
