/*
 * Supplies the Linux build's platform facts to the update checker: a platform key fixed at compile
 * time from the CPU architecture, the names used in messages, the C library's version to compare
 * against an installer's min_os, and the installer's file name. It also opens a downloaded
 * installer through the desktop opener and computes a file's SHA-256 with libsodium. Both the
 * download and the install paths use the hash to compare a file against the signed manifest.
 */
#include "update/Platform.h"

#include "desktop/DesktopOpener.h"

#include <array>
#include <gnu/libc-version.h>
#include <sodium.h>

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

// Any key that does not start with "linux" or "mac" is reported as Windows.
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
    // Parses the C library's version string into a Version; when the string does not parse, the
    // result is empty.
    return Version::parse (gnu_get_libc_version());
}

// Example: product "foo" at a version whose text is 1.2.0 gives "foo-1.2.0-linux-x86_64.deb" on
// linux-x86_64 and "foo-1.2.0.pkg" on a mac key.
juce::String installerFileName (const juce::String& productKey, const Version& version, const juce::String& platform)
{
    const auto stem = productKey + "-" + version.toString();

    if (platform.startsWith ("linux"))
        return stem + "-" + platform + ".deb";

    return stem + (platform.startsWith ("mac") ? ".pkg" : "-Setup.exe");
}

juce::String launchInstaller (const juce::File& file, const juce::File& opener)
{
    return desktop::launchDetached (opener, file.getFullPathName())
        ? juce::String()
        : juce::String ("Linux would not open the installer");
}

juce::String sha256Of (const juce::File& file, const std::function<bool()>& shouldStop)
{
    juce::FileInputStream in (file);

    // A failing libsodium initialisation gives an empty result, the same as a file that cannot be
    // read.
    if (! file.existsAsFile() || ! in.openedOk() || sodium_init() < 0)
        return {};

    // In pieces, so that a checker being closed need not wait for a large file to be read to its end.
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init (&state);
    // One reusable 1 MiB buffer. shouldStop is asked before each read, so stopping waits for at
    // most one piece to be hashed.
    juce::HeapBlock<unsigned char> piece (1 << 20);

    for (;;)
    {
        if (shouldStop && shouldStop())
            return {};

        const auto read = in.read (piece.get(), 1 << 20);

        if (read < 0)
            return {};

        if (read == 0)
            break;

        crypto_hash_sha256_update (&state, piece.get(), static_cast<unsigned long long> (read));
    }

    // A stream error that ended the loop early must not produce the digest of a partial file.
    if (in.getStatus().failed())
        return {};

    std::array<unsigned char, crypto_hash_sha256_BYTES> digest {};
    crypto_hash_sha256_final (&state, digest.data());
    return juce::String::toHexString (digest.data(), static_cast<int> (digest.size()), 0);
}

} // namespace brindlewick::update
