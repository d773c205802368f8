/*
 * Parses, compares and prints dotted version numbers held as a vector of ints; parse refuses
 * malformed text outright rather than reading a prefix of it, and compare pads the shorter version
 * with zeros.
 */
#include "update/Version.h"

#include <algorithm>

namespace brindlewick::update
{

namespace
{
    constexpr int maxParts = 4;
    constexpr int maxDigitsPerPart = 6;
}

std::optional<Version> Version::parse (const juce::String& text)
{
    auto rest = text.trim();

    if (rest.startsWithChar ('v') || rest.startsWithChar ('V'))
        rest = rest.substring (1);

    // Only digits and single inner dots get past this, so "1..2", ".1", "1." and "1.2b" all give
    // nothing.
    if (rest.isEmpty() || ! rest.containsOnly ("0123456789.") || rest.startsWithChar ('.') || rest.endsWithChar ('.')
        || rest.contains (".."))
        return std::nullopt;

    const auto tokens = juce::StringArray::fromTokens (rest, ".", "");

    if (tokens.size() < 1 || tokens.size() > maxParts)
        return std::nullopt;

    std::vector<int> parts;

    for (const auto& token : tokens)
    {
        // Six digits at most keeps each part below 1,000,000, so getIntValue cannot overflow an
        // int.
        if (token.length() > maxDigitsPerPart)
            return std::nullopt;

        parts.push_back (token.getIntValue());
    }

    return Version (std::move (parts));
}

int Version::compare (const Version& other) const
{
    const auto length = std::max (parts.size(), other.parts.size());

    // Comparing 1.2 with 1.2.1, the third step reads 0 against 1 and returns -1.
    for (size_t i = 0; i < length; ++i)
    {
        const auto mine = i < parts.size() ? parts[i] : 0;
        const auto theirs = i < other.parts.size() ? other.parts[i] : 0;

        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }

    return 0;
}

juce::String Version::toString() const
{
    juce::StringArray texts;

    for (auto part : parts)
        texts.add (juce::String (part));

    return texts.joinIntoString (".");
}

} // namespace brindlewick::update
