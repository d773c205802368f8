/*
 * Checks the ratio helpers against worked values. quantisedRatio maps semitones to a ratio on a
 * 1/8192 grid, clamped to 1/8 to 8. quantiseRatio snaps any ratio onto the same grid.
 * formantScaleFor gives the formant scale that leaves the throat moved by a set amount for each
 * creature type and TAPE, clamped to 1/4 to 4.
 */
#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct RatioCase
{
    double semitones;
    double expected;
};

TEST (ShiftRatios, QuantisedRatioIsAMultipleOf1Over8192)
{
    // Example: 7 semitones is 2^(7/12) ≈ 1.49831, and times 8192 that is ≈ 12274.1, which gives
    // 12274/8192.
    const RatioCase cases[] = {
        { 0.0, 8191.0 / 8192.0 }, // no shift never asks for exactly 1
        { 5.0e-7, 8191.0 / 8192.0 },
        { 7.0, 12274.0 / 8192.0 },
        { -5.0, 6137.0 / 8192.0 },
        { 12.0, 2.0 },
        { -12.0, 0.5 },
        { 1.0, 8679.0 / 8192.0 },
        { 60.0, 8.0 }, // clamped to three octaves either way
        { -60.0, 0.125 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (kstn::quantisedRatio (c.semitones), c.expected) << "semitones " << c.semitones;
}

TEST (ShiftRatios, QuantiseRoundsHalvesAwayFromZero)
{
    // Exactly half a step above 1 goes up to 8193; 0.49 of a step goes back down. Ratios outside
    // 1/8 to 8 are clamped.
    EXPECT_DOUBLE_EQ (kstn::quantiseRatio (1.0 + 0.5 / 8192.0), 8193.0 / 8192.0);
    EXPECT_DOUBLE_EQ (kstn::quantiseRatio (1.0 + 0.49 / 8192.0), 1.0);
    EXPECT_DOUBLE_EQ (kstn::quantiseRatio (9.0), 8.0);
    EXPECT_DOUBLE_EQ (kstn::quantiseRatio (0.01), 0.125);
}

struct FormantCase
{
    double semitones;
    kstn::CreatureType type;
    bool tape;
    double throatSemitones; // how far the formants end up moved
};

TEST (ShiftRatios, FormantScaleMovesTheThroatByTheIntendedAmount)
{
    using enum kstn::CreatureType;

    const FormantCase cases[] = {
        { 7.0, small, false, 2.8 },       { 7.0, giant, false, 2.8 },      { -5.0, giant, false, -2.0 },
        { 7.0, synthetic, false, 0.0 },   { -5.0, synthetic, false, 0.0 }, { 7.0, deepSpace, false, 1.0 },
        { -5.0, deepSpace, false, -3.8 }, { 0.0, deepSpace, false, -1.8 }, { 7.0, synthetic, true, 7.0 },
        { -5.0, deepSpace, true, -5.0 },  { 3.5, small, true, 3.5 },
    };

    for (const auto& c : cases)
    {
        // The expected scale is the throat ratio divided by the quantised pitch ratio, so pitch
        // times formant scale moves the throat by throatSemitones. With a throat of 0, as for
        // synthetic, it is the plain inverse of the pitch ratio.
        const double expected = std::pow (2.0, c.throatSemitones / 12.0) / kstn::quantisedRatio (c.semitones);
        EXPECT_NEAR (kstn::formantScaleFor (c.semitones, c.type, c.tape), expected, 1.0e-12)
            << "semitones " << c.semitones << " type " << static_cast<int> (c.type) << " tape " << c.tape;
    }

    // TAPE at +7 keeps the throat with the pitch: almost exactly no formant correction.
    EXPECT_NEAR (kstn::formantScaleFor (7.0, small, true), 1.0, 1.0e-4);
    EXPECT_DOUBLE_EQ (kstn::formantScaleFor (7.0, synthetic, false), 8192.0 / 12274.0);
}

TEST (ShiftRatios, FormantScaleIsClampedToTwoOctaves)
{
    // At -60 semitones the pitch ratio is 1/8, whose inverse 8 is clamped to 4; at +60 the inverse
    // 1/8 is clamped to 1/4.
    EXPECT_DOUBLE_EQ (kstn::formantScaleFor (-60.0, kstn::CreatureType::synthetic, false), 4.0);
    EXPECT_DOUBLE_EQ (kstn::formantScaleFor (60.0, kstn::CreatureType::synthetic, false), 0.25);
}

} // namespace
