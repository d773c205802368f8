/*
 * Finds the running operating system's version in the framework's OS name: the last
 * space-separated word that begins with a digit is parsed as a Version.
 */
#include "update/OsVersion.h"

namespace brindlewick::update
{

std::optional<Version> thisOsVersion()
{
    return core_detail::osVersionFromName (juce::SystemStats::getOperatingSystemName());
}

namespace core_detail
{
    std::optional<Version> osVersionFromName (const juce::String& osName)
    {
        const auto tokens = juce::StringArray::fromTokens (osName, " ", "");

        // The scan runs from the last word backwards. For "Name 10 x" it returns the parse of
        // "10". A digit-led word that fails to parse gives nullopt without looking at earlier
        // words.
        for (int i = tokens.size(); --i >= 0;)
        {
            const auto first = tokens[i][0];

            if (first >= '0' && first <= '9')
                return Version::parse (tokens[i]);
        }

        return std::nullopt;
    }
}

} // namespace brindlewick::update
