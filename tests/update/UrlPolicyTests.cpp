#include "update/UpdateChecker.h"
#include "update/UrlPolicy.h"

#include <gtest/gtest.h>

using namespace brindlewick::update;

TEST (UrlPolicy, InstallerAddresses)
{
    struct Case
    {
        const char* url;
        bool allowLocal;
        bool expected;
    };

    // Each rule is exact: port 0443 is refused even though its number is 443, and a bare colon
    // with no port is refused. A host followed directly by a query is still accepted.
    const Case cases[] {
        { "https://dl.brindlewick.com/k/Kestrion.pkg", false, true },
        { "https://dl.brindlewick.com:443/k/Kestrion.pkg", false, true },
        { "https://DL.Brindlewick.COM/k.pkg", false, true },
        { "https://dl.brindlewick.com?file=k.pkg", false, true },
        { "https://dl.brindlewick.com:0443/k.pkg", false, false },
        { "https://dl.brindlewick.com:8443/k.pkg", false, false },
        { "https://dl.brindlewick.com:/k.pkg", false, false },
        { "https://dl.brindlewick.com:44x/k.pkg", false, false },
        { "https://user@dl.brindlewick.com/k.pkg", false, false },
        { "https://evil.example@dl.brindlewick.com/k.pkg", false, false },
        { "https://dl.brindlewick.com%2eevil.example/k.pkg", false, false },
        { "https://dl%2ebrindlewick.com/k.pkg", false, false },
        { "https://evil.example\\dl.brindlewick.com/k.pkg", false, false },
        { "https://dl.brindlewick.com.evil.example/k.pkg", false, false },
        { "https://evil.example/dl.brindlewick.com", false, false },
        { "https://dl.brindlewick.com/k 1.pkg", false, false },
        { "https://dl.brindlewick.com/k.pkg\r\nX: y", false, false },
        { "https://dl.brindlewick.com/k\t.pkg", false, false },
        { "https:///k.pkg", false, false },
        { "HTTPS://dl.brindlewick.com/k.pkg", false, false },
        { "ftp://dl.brindlewick.com/k.pkg", false, false },
        { "http://dl.brindlewick.com/k.pkg", true, false },
        { "http://localhost:8080/k.pkg", true, true },
        { "http://localhost:8080/k.pkg", false, false },
        { "http://127.0.0.1/k.pkg", true, true },
        { "http://example.com:8080/k.pkg", true, false },
        { "https://localhost/k.pkg", true, false },
    };

    // A single allowed host. A longer name that merely starts with it must not match.
    const juce::StringArray hosts { "dl.brindlewick.com" };

    // The streamed URL and flag label a failing row, since rows have no names.
    for (const auto& c : cases)
        EXPECT_EQ (urlAllowed (c.url, hosts, c.allowLocal), c.expected)
            << c.url << (c.allowLocal ? " (local allowed)" : "");
}

TEST (UrlPolicy, ManifestAddressMustBeHttpsOnTheStandardPort)
{
    struct Case
    {
        const char* url;
        bool allowLocal;
        bool expected;
    };

    const Case cases[] {
        { "https://updates.brindlewick.com/updates/manifest.json", false, true },
        { "https://Updates.Brindlewick.com:443/updates/manifest.json", false, true },
        { "https://updates.brindlewick.com:8443/updates/manifest.json", false, false },
        { "https://me@updates.brindlewick.com/updates/manifest.json", false, false },
        { "https://updates.brindlewick.com%40evil/updates/manifest.json", false, false },
        { "http://updates.brindlewick.com/updates/manifest.json", true, false },
        { "http://localhost:8080/updates/manifest.json", true, true },
        { "http://localhost:8080/updates/manifest.json", false, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::urlAllowedForManifest (c.url, c.allowLocal), c.expected) << c.url;
}
