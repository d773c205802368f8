#include "update/Platform.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gnu/libc-version.h>

namespace brindlewick::update
{

juce::String platformKey()
{
#if defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__x86_64__)
    return "linux-x86_64";
#else
#error "Name this architecture's platform key for update manifests"
#endif
}

const juce::StringArray& knownPlatformKeys()
{
    static const juce::StringArray keys { "linux-x86_64", "linux-aarch64", "mac-universal" };
    return keys;
}

juce::String systemName (const juce::String& platform)
{
    if (platform.startsWith ("linux"))
        return "Linux";

    return platform.startsWith ("mac") ? "macOS" : "Windows";
}

juce::String minOsName (const juce::String& platform)
{
    return platform.startsWith ("linux") ? "glibc" : systemName (platform);
}

std::optional<Version> installerOsVersion()
{
    return Version::parse (gnu_get_libc_version());
}

juce::String installerFileName (const juce::String& productKey, const Version& version, const juce::String& platform)
{
    const auto stem = productKey + "-" + version.toString();

    if (platform.startsWith ("linux"))
        return stem + "-" + platform + ".deb";

    return stem + (platform.startsWith ("mac") ? ".pkg" : "-Setup.exe");
}

bool openWithDesktop (const juce::String& target, int waitMs)
{
    // ChildProcess runs the list through execvp: the opener is found on PATH and target stays one
    // argument whatever characters it holds. No output is captured.
    juce::ChildProcess opener;

    if (! opener.start (juce::StringArray { "xdg-open", target }, 0))
        return false;

    // xdg-open hands over to the desktop's handler and exits; an exec that failed (no opener on PATH)
    // or a handler it could not find shows as a non-zero exit. One still running is taken as opened.
    if (opener.waitForProcessToFinish (waitMs))
        return opener.getExitCode() == 0;

    return true;
}

juce::String launchInstaller (const juce::File& file)
{
    return openWithDesktop (file.getFullPathName(), 5000) ? juce::String()
                                                          : juce::String ("Linux would not open the installer");
}

juce::String sha256Of (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! file.existsAsFile() || ! in.openedOk())
        return {};

    return juce::SHA256 (in).toHexString().toLowerCase();
}

} // namespace brindlewick::update
