#pragma once

#include "update/Manifest.h"

#include <optional>

namespace brindlewick::update
{

/** How a verified manifest relates to the running build. */
struct Verdict
{
    static constexpr int upToDate = 0; // the listed version is not newer
    static constexpr int updateAvailable = 1;
    static constexpr int notListed = 2; // the product is not in the manifest
    static constexpr int noInstaller = 3; // newer, but nothing for this platform
    static constexpr int needsNewerOs = 4; // newer, but its installer needs a newer operating system

    int kind = notListed;
    Version current; // the running build's version
    Release release; // filled when the product is listed
    Installer installer; // filled when the platform is listed
};

/** Compares the manifest's release of product with the running build on platform. An unknown os
    (nullopt) never holds an update back.
*/
Verdict evaluate (const Manifest& manifest, const juce::String& product, const Version& current,
                  const juce::String& platform, const std::optional<Version>& os);

} // namespace brindlewick::update
