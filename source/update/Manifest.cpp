/*
 * Turns the text of a signed update list into a Manifest, or into a refusal with a message.
 * openManifest() checks the envelope's format, payload and signature fields, Base64-decodes the
 * payload and signature, and verifies the Ed25519 signature over the decoded payload. Only then
 * does it parse the payload as JSON and check the schema, allowed hosts, products, releases and
 * installers. Each reader fills its struct and returns either an empty string or a reason. The
 * first reason becomes a badContent refusal through refuse(), whose Opened holds an empty
 * manifest, so nothing read before the refusal survives.
 */
#include "update/Manifest.h"

#include "update/ManifestSignature.h"
#include "update/UrlPolicy.h"

namespace brindlewick::update
{

namespace
{
    // This is 4294967296 bytes, so an installer of exactly 4 GiB is still accepted.
    constexpr juce::int64 largestInstaller = juce::int64 (1) << 32;

    const juce::String notAManifest ("not a Brindlewick update manifest");

    /** The framework's JSON parser reads past the terminating zero when the text ends right after a
        '-', and what it finds there (uninitialised memory) can decide the parse. The envelope comes
        from the network, so the parser gets a copy with spare zeros behind the text, which stops it
        at the first of them.
    */
    juce::var parseJson (const juce::String& text)
    {
        constexpr size_t spareTerminators = 8;
        const auto length = text.getNumBytesAsUTF8();

        // The true argument zero-fills the block. For a 10-byte text the block is 18 bytes, and
        // bytes 10 to 17 are all zero.
        juce::MemoryBlock buffer (length + spareTerminators, true);
        buffer.copyFrom (text.toRawUTF8(), 0, length);

        return juce::JSON::fromString (juce::CharPointer_UTF8 (static_cast<const char*> (buffer.getData())));
    }

    /** Base64 (standard alphabet) into bytes; false when the text is not Base64. */
    bool decodeBase64 (const juce::String& base64, juce::MemoryBlock& bytes)
    {
        juce::MemoryOutputStream out;

        if (! juce::Base64::convertFromBase64 (out, base64))
            return false;

        bytes = out.getMemoryBlock();
        return true;
    }

    juce::String text (const juce::var& object, const char* key)
    {
        return object.getProperty (key, {}).toString();
    }

    /** A JSON integer, or 0 for anything else (strings and fractions included). */
    juce::int64 integer (const juce::var& object, const char* key)
    {
        const auto& value = object.getProperty (key, {});
        // A JSON size of 1.5 or "100" reads as 0, which readInstaller() then refuses as "no size".
        return value.isInt() || value.isInt64() ? static_cast<juce::int64> (value) : 0;
    }

    bool isObject (const juce::var& value)
    {
        return value.getDynamicObject() != nullptr;
    }

    juce::StringArray readAllowedHosts (const juce::var& payload)
    {
        juce::StringArray hosts;

        // Entries that are not strings, empty names and names containing any upper-case letter are
        // skipped silently. Only an empty list as a whole is refused, by openManifest().
        if (const auto* entries = payload.getProperty ("allowed_hosts", {}).getArray())
            for (const auto& entry : *entries)
                if (entry.isString())
                    if (const auto host = entry.toString(); host.isNotEmpty() && host == host.toLowerCase())
                        hosts.add (host);

        return hosts;
    }

    /** Reads one installer entry; gives the reason it is unusable, or an empty string. */
    juce::String readInstaller (const juce::var& entry, const juce::StringArray& hosts, bool allowLocal,
                                Installer& installer)
    {
        installer.url = text (entry, "url");
        installer.size = integer (entry, "size");
        installer.sha256 = text (entry, "sha256");
        installer.minOs = text (entry, "min_os");

        // The checks run in a fixed order, so an entry with several problems reports the first:
        // url, then size, then sha256, then min_os.
        if (! urlAllowed (installer.url, hosts, allowLocal))
            return ": the installer is not https on an allowed host";

        if (installer.size < 1 || installer.size > largestInstaller)
            return ": no size";

        if (! core_detail::isHex64 (installer.sha256))
            return ": no sha256";

        if (installer.minOs.isNotEmpty() && ! Version::parse (installer.minOs))
            return ": min_os is not a version";

        return {};
    }

    /** Reads one product entry; gives the refusal message, or an empty string. */
    juce::String readRelease (const juce::String& key, const juce::var& entry, const juce::StringArray& hosts,
                              bool allowLocal, Release& release)
    {
        release.id = key;
        release.name = text (entry, "name");
        release.notes = text (entry, "notes");
        release.page = text (entry, "page");
        const auto version = Version::parse (text (entry, "version"));

        // A version that does not parse and an empty name share one message.
        if (! version || release.name.isEmpty())
            return key + ": no name or version";

        release.version = *version;

        // The page is checked only for its https prefix; an empty page passes.
        if (release.page.isNotEmpty() && ! release.page.startsWith ("https://"))
            return key + ": the page is not https";

        auto* platforms = entry.getProperty ("platforms", {}).getDynamicObject();

        if (platforms == nullptr)
            return key + ": no platforms";

        // Any unusable installer refuses the whole release, and so the whole manifest. An empty
        // platforms object passes with an empty map, which evaluate() reports as noInstaller.
        for (const auto& [platform, installerEntry] : platforms->getProperties())
        {
            Installer installer;
            const auto problem = readInstaller (installerEntry, hosts, allowLocal, installer);

            if (problem.isNotEmpty())
                return key + " " + platform.toString() + problem;

            release.platforms[platform.toString()] = installer;
        }

        return {};
    }
}

Opened openManifest (const juce::String& text, const std::array<uint8_t, 32>& publicKey, bool allowLocal)
{
    using core_detail::refuse;

    const auto envelope = parseJson (text);

    // These structural checks come before any signature work, so text that is not an envelope at
    // all is refused as notManifest.
    if (! isObject (envelope) || envelope.getProperty ("format", {}).toString() != core_detail::manifestFormat
        || ! envelope.getProperty ("payload", {}).isString())
        return refuse (Refusal::notManifest, notAManifest);

    // A missing or empty signature is notSigned. A signature that is present but bad is refused
    // further down as badSignature.
    if (! envelope.hasProperty ("signature") || envelope.getProperty ("signature", {}).toString().isEmpty())
        return refuse (Refusal::notSigned, "the update list is not signed");

    const auto payloadText = envelope.getProperty ("payload", {}).toString();
    juce::MemoryBlock payloadBytes;

    // An empty payload string, text that is not Base64 and a payload that decodes to no bytes are
    // all refused as notManifest.
    if (payloadText.isEmpty() || ! decodeBase64 (payloadText, payloadBytes) || payloadBytes.isEmpty())
        return refuse (Refusal::notManifest, "the update list's payload is not base64");

    juce::MemoryBlock signature;

    if (! decodeBase64 (envelope.getProperty ("signature", {}).toString(), signature)
        || signature.getSize() != core_detail::signatureBytes)
        return refuse (Refusal::badSignature, "the update list's signature is malformed");

    // Verification covers the decoded payload bytes, not the Base64 text, so the bytes parsed next
    // are the bytes that were signed.
    if (! core_detail::signatureVerifies (signature, publicKey, payloadBytes))
        return refuse (Refusal::badSignature, "the update list's signature does not verify");

    // Only signed content is read from here on.
    const auto payload = parseJson (juce::String::fromUTF8 (static_cast<const char*> (payloadBytes.getData()),
                                                            static_cast<int> (payloadBytes.getSize())));

    // The schema value is cast to an int, so a missing schema reads as 0 and is refused, like any
    // value other than 1.
    if (! isObject (payload) || static_cast<int> (payload.getProperty ("schema", {})) != 1)
        return refuse (Refusal::badContent, "unknown update list schema");

    Opened opened;
    auto& manifest = opened.manifest;
    manifest.issued = payload.getProperty ("issued", {}).toString();
    manifest.allowedHosts = readAllowedHosts (payload);

    if (manifest.allowedHosts.isEmpty())
        return refuse (Refusal::badContent, "the update list names no download hosts");

    auto* products = payload.getProperty ("products", {}).getDynamicObject();

    if (products == nullptr)
        return refuse (Refusal::badContent, "the update list has no products");

    // The first product that fails refuses the whole list. An empty products object is accepted
    // with no products.
    for (const auto& [key, entry] : products->getProperties())
    {
        Release release;
        const auto problem = readRelease (key.toString(), entry, manifest.allowedHosts, allowLocal, release);

        if (problem.isNotEmpty())
            return refuse (Refusal::badContent, problem);

        manifest.products[key.toString()] = std::move (release);
    }

    return opened;
}

namespace core_detail
{
    Opened refuse (Refusal refusal, const juce::String& message)
    {
        Opened opened;
        opened.refusal = refusal;
        opened.message = message;
        return opened;
    }

    bool isHex64 (const juce::String& text)
    {
        // Upper-case digits fail the character test, so a hash written in upper case is refused
        // rather than normalised.
        return text.length() == 64 && text.containsOnly ("0123456789abcdef");
    }
}

} // namespace brindlewick::update
