#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace brindlewick::update
{

/** A dotted version number of one to four non-negative parts, such as 1.0.3. */
class Version
{
public:
    /** The version 0. */
    Version() = default;

    /** Reads "1.2.3" or "v1.2.3"; gives nothing at all for anything that is not a clean version. */
    static std::optional<Version> parse (const juce::String& text);

    /** -1, 0 or 1; missing trailing parts count as 0, so 1.2 equals 1.2.0. */
    int compare (const Version& other) const;

    /** The parts joined by ".", without a leading "v". */
    juce::String toString() const;

private:
    explicit Version (std::vector<int> partsToUse)
        : parts (std::move (partsToUse))
    {
    }

    std::vector<int> parts { 0 };
};

} // namespace brindlewick::update
