#include "update/UpdateChecker.h"

#include "update/UrlPolicy.h"

namespace brindlewick::update
{

bool UpdateChecker::urlAllowedForManifest (const juce::String& url, bool allowLocal)
{
    const auto host = juce::URL (url).getDomain().toLowerCase();
    return urlAllowed (url, juce::StringArray (host), allowLocal);
}

} // namespace brindlewick::update
