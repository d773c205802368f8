#pragma once

#include <juce_core/juce_core.h>

namespace brindlewick::update
{

/** Decides whether a download address may be fetched: https on one of hosts (port 443 or none),
    or, only with allowLocal, http on this machine. Anything that could make the host ambiguous
    (user info, escapes, backslashes, white space) is refused outright.
*/
bool urlAllowed (const juce::String& url, const juce::StringArray& hosts, bool allowLocal);

} // namespace brindlewick::update
