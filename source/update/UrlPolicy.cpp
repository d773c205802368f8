/*
 * Judges an address by its text alone: it takes the authority between "://" and the first "/", "?"
 * or "#", splits a port off at the last colon, then admits http only for the two local host names
 * and https only for a listed host on port 443 or none.
 */
#include "update/UrlPolicy.h"

namespace brindlewick::update
{

bool urlAllowed (const juce::String& url, const juce::StringArray& hosts, bool allowLocal)
{
    const auto https = url.startsWith ("https://");
    const auto http = url.startsWith ("http://");

    if (! (https || (http && allowLocal)))
        return false;

    const auto authority = url.fromFirstOccurrenceOf ("://", false, false)
                               .upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);

    if (authority.isEmpty() || authority.containsAnyOf ("@\\ %") || url.containsAnyOf ("\r\n\t "))
        return false;

    auto host = authority.toLowerCase();
    juce::String port;
    const auto hasPort = host.containsChar (':');

    if (hasPort)
    {
        port = host.fromLastOccurrenceOf (":", false, false);
        host = host.upToLastOccurrenceOf (":", false, false);

        if (port.isEmpty() || ! port.containsOnly ("0123456789"))
            return false;
    }

    if (http)
        return host == "127.0.0.1" || host == "localhost";

    return (! hasPort || port == "443") && host.isNotEmpty() && hosts.contains (host, false);
}

} // namespace brindlewick::update
