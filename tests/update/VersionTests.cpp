/*
 * Pins how version strings and the operating-system version are parsed and compared, by feeding
 * table rows through Version::parse, Version::compare and osVersionFromName.
 */
#include "update/OsVersion.h"
#include "update/Version.h"

#include <gtest/gtest.h>

using brindlewick::update::Version;

namespace
{
// Printed for a refused parse, so a failing expectation shows readable text on both sides.
const juce::String refused ("(refused)");

juce::String textOf (const std::optional<Version>& version)
{
    return version ? version->toString() : refused;
}
}

TEST (Version, ParsesCleanVersionsAndRefusesEverythingElse)
{
    struct Case
    {
        const char* text;
        const char* expected;
    }; // nullptr: refused

    // Surrounding whitespace and one leading v or V are dropped. One to four numbers of up to six
    // digits are accepted: 999999 passes and 1234567 is refused. Leading zeros vanish, so 007.010
    // prints 7.10. Empty parts, signs and letters are refused.
    const Case cases[] {
        { "v2", "2" },          { "  1.0.3 \n", "1.0.3" },  { "V1.2.3.4", "1.2.3.4" },
        { "007.010", "7.10" },  { "999999.0", "999999.0" }, { "1..2", nullptr },
        { ".5", nullptr },      { "5.", nullptr },          { "1.2.3.4.5", nullptr },
        { "1234567", nullptr }, { "1.2b", nullptr },        { "", nullptr },
        { "v", nullptr },       { "vv1", nullptr },         { "v 1", nullptr },
        { "-1", nullptr },      { "1.2-beta", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textOf (Version::parse (c.text)), c.expected != nullptr ? c.expected : refused)
            << '"' << c.text << '"';
}

TEST (Version, ComparesPartByPartWithMissingPartsAsZero)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    const Case cases[] {
        { "1.0", "1.0.0.0", 0 },  { "1.10", "1.9", 1 },     { "2", "1.99.99", 1 },
        { "1.2", "1.2.0.1", -1 }, { "v1.0.3", "1.0.3", 0 }, { "0.9.9", "1", -1 },
    };

    for (const auto& c : cases)
    {
        const auto a = *Version::parse (c.a);
        const auto b = *Version::parse (c.b);
        EXPECT_EQ (a.compare (b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (b.compare (a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST (Version, OsVersionComesFromTheLastTokenStartingWithADigit)
{
    using brindlewick::update::core_detail::osVersionFromName;

    EXPECT_EQ (textOf (osVersionFromName ("Mac OSX 14.2.1")), "14.2.1");
    EXPECT_EQ (textOf (osVersionFromName ("iOS 17.0 beta")), "17.0");
    EXPECT_EQ (textOf (osVersionFromName ("Windows 10")), "10");
    EXPECT_EQ (textOf (osVersionFromName ("Linux")), refused);
    // The final token 14x starts with a digit but does not parse, and the result is refused rather
    // than falling back to 10.15.
    EXPECT_EQ (textOf (osVersionFromName ("Mac OSX 10.15 14x")), refused) << "only the last such token counts";
}
