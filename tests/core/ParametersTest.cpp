/*
 * Checks the static text helpers of KSTNParams: how parameter values turn into the text a host
 * shows, how typed text turns back into values, and the readouts for size, carrier and space,
 * which depend on more than one input. Each test is a table of inputs and exact expected strings,
 * with the input streamed into the failure message.
 */
#include "core/Parameters.h"

#include <gtest/gtest.h>

namespace
{
// One value with the exact text expected for it.
struct TextCase
{
    float value;
    const char* text;
};

TEST (ParameterTexts, HostTextsRoundAsTheyShould)
{
    // 0.125 reads as "12 %", not "13 %", so a half does not round up here.
    for (const auto& c :
         std::vector<TextCase> { { 0.6f, "60 %" }, { 0.0f, "0 %" }, { 0.125f, "12 %" }, { 1.0f, "100 %" } })
        EXPECT_EQ (KSTNParams::percentText (c.value), c.text) << c.value;

    // Positive values carry a plus sign; zero carries none.
    for (const auto& c : std::vector<TextCase> {
             { 0.7f, "+70 %" }, { 0.0f, "0 %" }, { -0.8f, "-80 %" }, { -1.0f, "-100 %" }, { 1.0f, "+100 %" } })
        EXPECT_EQ (KSTNParams::signedPercentText (c.value), c.text) << c.value;

    // One decimal with a unit; 0.04 and -0.04 both read "0.0 dB", with no sign, while 0.05 already
    // reads "+0.1 dB".
    for (const auto& c : std::vector<TextCase> { { 3.5f, "+3.5 dB" },
                                                 { 0.0f, "0.0 dB" },
                                                 { -24.0f, "-24.0 dB" },
                                                 { 0.04f, "0.0 dB" },
                                                 { 0.06f, "+0.1 dB" },
                                                 { -0.04f, "0.0 dB" },
                                                 { 0.05f, "+0.1 dB" } })
        EXPECT_EQ (KSTNParams::decibelText (c.value), c.text) << c.value;
}

TEST (ParameterTexts, TypedTextBecomesTheValue)
{
    // The percent parser accepts a bare number or one with " %", keeps the sign, and divides by
    // 100.
    EXPECT_FLOAT_EQ (KSTNParams::valueFromPercentText ("45"), 0.45f);
    EXPECT_FLOAT_EQ (KSTNParams::valueFromPercentText ("45 %"), 0.45f);
    EXPECT_FLOAT_EQ (KSTNParams::valueFromPercentText ("-30 %"), -0.3f);
    // The decibel parser takes the number as it stands, with or without a plus sign and unit.
    EXPECT_FLOAT_EQ (KSTNParams::valueFromDecibelText ("-6"), -6.0f);
    EXPECT_FLOAT_EQ (KSTNParams::valueFromDecibelText ("+3.5 dB"), 3.5f);
}

struct ReadoutCase
{
    float size;
    const char* text;
    const char* name;
};

TEST (ParameterReadouts, SizeReadsInSemitonesAndCreatureWords)
{
    // Semitones scale by 5 below zero and by 7 above, so -1 gives -5.0, 1 gives +7.0, and 0.7
    // gives 4.9. In each neighbouring pair the word changes where the one-decimal text does: 0.86
    // is +6.0 and TINY but 0.84 is +5.9 and SMALL, and 0.008 is +0.1 and SLIGHT but 0.007 is 0.0
    // and HUMAN SIZE.
    const std::vector<ReadoutCase> cases {
        { -1.0f, "-5.0 ST", "HUGE" },    { 1.0f, "+7.0 ST", "TINY" },        { 0.0f, "0.0 ST", "HUMAN SIZE" },
        { 0.86f, "+6.0 ST", "TINY" },    { 0.84f, "+5.9 ST", "SMALL" },      { 0.42f, "+2.9 ST", "SLIGHT" },
        { 0.008f, "+0.1 ST", "SLIGHT" }, { 0.007f, "0.0 ST", "HUMAN SIZE" }, { -0.58f, "-2.9 ST", "LARGE" },
        { -0.6f, "-3.0 ST", "HUGE" },    { 0.7f, "+4.9 ST", "SMALL" },       { -0.8f, "-4.0 ST", "HUGE" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (KSTNParams::sizeText (c.size), c.text) << c.size;
        EXPECT_EQ (KSTNParams::sizeName (c.size), c.name) << c.size;
    }
}

TEST (ParameterReadouts, CarrierFollowsTypeAndSize)
{
    struct Case
    {
        int type;
        float size;
        const char* text;
    };
    // Type 3 reads 65 Hz for both -1 and 2/7, while type 2 goes from 200 Hz at size 0 to 244 Hz at
    // size 1.
    const std::vector<Case> cases {
        { 0, 0.7f, "100 HZ RING" }, { 1, -0.8f, "80 HZ RING" },       { 2, 0.0f, "200 HZ RING" },
        { 3, -1.0f, "65 HZ RING" }, { 3, 2.0f / 7.0f, "65 HZ RING" }, { 2, 1.0f, "244 HZ RING" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KSTNParams::carrierText (c.type, c.size), c.text) << c.type << " " << c.size;
}

TEST (ParameterReadouts, SpaceReadsTailSeconds)
{
    struct Case
    {
        int type;
        float space;
        const char* text;
    };
    // In these rows type 3 gives exactly twice the tail of type 0 at each space value: 0.8 and
    // 1.6, 1.0 and 2.0, 1.2 and 2.4.
    const std::vector<Case> cases {
        { 0, 0.0f, "0.8 S" }, { 0, 0.35f, "1.0 S" }, { 0, 1.0f, "1.2 S" },
        { 3, 0.0f, "1.6 S" }, { 3, 0.35f, "2.0 S" }, { 3, 1.0f, "2.4 S" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KSTNParams::spaceText (c.type, c.space), c.text) << c.type << " " << c.space;
}
}
