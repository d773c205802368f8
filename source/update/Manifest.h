#pragma once

#include "update/Version.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>

namespace brindlewick::update
{

/** One downloadable installer of a release. */
struct Installer
{
    juce::String url;
    juce::int64 size = 0; // exact size in bytes
    juce::String sha256; // 64 lower-case hexadecimal digits
    juce::String minOs; // lowest operating-system version it runs on; may be empty
};

/** One product's current release. */
struct Release
{
    juce::String id; // the product's key in the manifest
    juce::String name;
    juce::String notes; // may be empty
    juce::String page; // https address of the release page; may be empty
    Version version;
    std::map<juce::String, Installer> platforms; // keyed by platform, such as "mac-universal"
};

/** A manifest whose signature and content have both been checked. */
struct Manifest
{
    juce::String issued; // kept as written, never interpreted
    juce::StringArray allowedHosts; // lower-case host names that may serve installers
    std::map<juce::String, Release> products;
};

/** Why a manifest was refused. */
enum class Refusal
{
    none = 0,
    notManifest = 1, // wrong envelope, or a payload that does not decode
    notSigned = 2,
    badSignature = 3,
    badContent = 4
};

/** The outcome of openManifest(): a refusal with its reason, or the verified manifest. */
struct Opened
{
    Refusal refusal = Refusal::none;
    juce::String message; // empty when nothing was refused
    Manifest manifest; // filled only when nothing was refused
};

/** Checks the envelope, the Ed25519 signature with publicKey, and every content rule, in that order.
    The first rule broken decides the refusal and its message; nothing of a refused document is kept.
    allowLocal lets installers come from http on this machine (for testing against a local server).
*/
Opened openManifest (const juce::String& text, const std::array<uint8_t, 32>& publicKey, bool allowLocal);

namespace core_detail
{
    /** A refused Opened with an empty manifest. */
    Opened refuse (Refusal refusal, const juce::String& message);

    /** True for exactly 64 characters from "0123456789abcdef"; upper-case digits are refused. */
    bool isHex64 (const juce::String& text);
}

} // namespace brindlewick::update
