#pragma once

#include "update/Version.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace brindlewick::update
{

/** This build's key in a release's "platforms": "linux-x86_64" or "linux-aarch64". */
juce::String platformKey();

/** Every platform key that some build of the plug-in asks for; the publisher's tool signs no other. */
const juce::StringArray& knownPlatformKeys();

/** The system's name in the checker's texts for a platform key: "Linux", "macOS" or "Windows". */
juce::String systemName (const juce::String& platform);

/** What an installer's min_os is measured in on that platform: on Linux the C library ("glibc"),
    because that is what a build's compatibility depends on; elsewhere the system itself.
*/
juce::String minOsName (const juce::String& platform);

/** The version that an installer's min_os is compared with on this machine: the C library's on Linux. */
std::optional<Version> installerOsVersion();

/** The installer's file name: productKey-version-platform.deb on Linux, productKey-version.pkg on
    macOS, productKey-version-Setup.exe on Windows.
*/
juce::String installerFileName (const juce::String& productKey, const Version& version, const juce::String& platform);

/** Opens a downloaded installer with the system's software installer, by handing its path to opener
    (the desktop's opener) as its only argument, detached. Gives an empty string, or the reason it could not.
*/
juce::String launchInstaller (const juce::File& file, const juce::File& opener);

/** SHA-256 of the whole file as 64 lower-case hexadecimal digits; empty when it cannot be read or when
    shouldStop, asked between pieces of the file, says so.
*/
juce::String sha256Of (const juce::File& file, const std::function<bool()>& shouldStop = {});

} // namespace brindlewick::update
