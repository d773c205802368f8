/*
 * Checks that evaluate turns a one-product manifest, the running version, a platform name and an
 * optional OS version into the right verdict kind. It also checks that the release is filled for
 * every kind but notListed and the installer only for updateAvailable and needsNewerOs.
 */
#include "update/Evaluate.h"

#include <gtest/gtest.h>

using namespace brindlewick::update;

namespace
{
// Dereferences the parse result unchecked, so every text passed here must be a readable version.
Version v (const char* text)
{
    return *Version::parse (text);
}

// Builds a manifest with one product and one installer of size 1000 under the mac-universal key;
// that size is how the test tells whether the verdict copied the installer.
Manifest manifestListing (const char* version, const char* minOs)
{
    Installer installer;
    installer.url = "https://dl.brindlewick.com/k.pkg";
    installer.size = 1000;
    installer.minOs = minOs;

    Release release;
    release.id = "Kestrion";
    release.version = v (version);
    release.platforms["mac-universal"] = installer;

    Manifest manifest;
    manifest.products["Kestrion"] = release;
    return manifest;
}
}

TEST (Evaluate, VerdictKinds)
{
    struct Case
    {
        const char* what;
        const char* listed;
        const char* minOs;
        const char* product;
        const char* platform;
        std::optional<Version> os;
        int kind;
    };

    const auto running = "1.0.0";

    // Listed 1.0 against running 1.0.0 is up to date, so a missing patch part counts as zero; an
    // unknown OS or unreadable min_os never blocks an update, and an older release is up to date
    // even without an installer.
    const Case cases[] {
        { "same version", "1.0", "", "Kestrion", "mac-universal", {}, Verdict::upToDate },
        { "older version", "0.9.5", "", "Kestrion", "mac-universal", {}, Verdict::upToDate },
        { "older version, other platform", "0.9", "", "Kestrion", "win-x64", {}, Verdict::upToDate },
        { "newer", "1.0.1", "10.13", "Kestrion", "mac-universal", v ("14.2"), Verdict::updateAvailable },
        { "newer, os unknown", "1.1", "99", "Kestrion", "mac-universal", std::nullopt, Verdict::updateAvailable },
        { "newer, os equal to min_os", "1.1", "11.0", "Kestrion", "mac-universal", v ("11"), Verdict::updateAvailable },
        { "newer, min_os unreadable", "1.1", "eleven", "Kestrion", "mac-universal", v ("10.9"),
          Verdict::updateAvailable },
        { "not listed", "1.1", "", "Other", "mac-universal", {}, Verdict::notListed },
        { "newer, no installer here", "1.1", "", "Kestrion", "win-x64", {}, Verdict::noInstaller },
        { "newer, os too old", "1.1", "11.0", "Kestrion", "mac-universal", v ("10.15.7"), Verdict::needsNewerOs },
    };

    for (const auto& c : cases)
    {
        const auto verdict = evaluate (manifestListing (c.listed, c.minOs), c.product, v (running), c.platform, c.os);

        EXPECT_EQ (verdict.kind, c.kind) << c.what;
        EXPECT_EQ (verdict.current.toString(), running) << c.what;
        EXPECT_EQ (verdict.release.id, c.kind == Verdict::notListed ? "" : "Kestrion") << c.what;

        const auto installerFilled = c.kind == Verdict::updateAvailable || c.kind == Verdict::needsNewerOs;
        EXPECT_EQ (verdict.installer.size, installerFilled ? 1000 : 0) << c.what;
    }
}
