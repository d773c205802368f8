#pragma once

#include <juce_core/juce_core.h>

namespace brindlewick::update
{

/** Checks for, downloads and opens updates from the editor. */
class UpdateChecker
{
public:
    /** Whether the manifest may be fetched from url: https (or, with allowLocal, http on this machine),
        well-formed, and on port 443 or none. The host is taken from the address itself, so this judges
        the form of the address, not which server it names.
    */
    static bool urlAllowedForManifest (const juce::String& url, bool allowLocal);
};

} // namespace brindlewick::update
