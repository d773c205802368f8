/*
 * Tests openManifest end to end: payloads built by the shared helpers are signed with a fresh key
 * pair, wrapped in an envelope and opened, and each test checks the refusal kind, its message and,
 * on success, the parsed fields. The cases pin down the order of checks: envelope shape first,
 * then signature presence and encoding, then verification, and only then the content rules. They
 * also mark the accepted limits for sizes, ports, hosts and digests. A closing test opens vectors
 * signed outside these helpers.
 */
#include "TestManifest.h"

#include "update/Manifest.h"
#include "update/ManifestSignature.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

using namespace brindlewick::update;
using namespace brindlewick::update::testing;

namespace
{
// Sixty-four lower-case hex digits, the same digest validPayload puts in its installer, so
// equality checks against it hold.
const juce::String validDigest = juce::String::repeatedString ("0123456789abcdef", 4);

class ManifestTest : public ::testing::Test
{
protected:
    // Signs the payload's JSON bytes with the fixture's own key and opens them against its public
    // key, so content checks are reached; allowLocal is passed straight through to openManifest.
    Opened openSigned (const juce::var& payload, bool allowLocal = false) const
    {
        return openManifest (signedEnvelope (toBytes (payload), keys), keys.publicKey, allowLocal);
    }

    // Pulls the signature field back out of a signed envelope so cases can pair a real signature
    // with a different payload or format.
    juce::String signatureFor (const juce::MemoryBlock& payload) const
    {
        return juce::JSON::parse (signedEnvelope (payload, keys))["signature"].toString();
    }

    // Each test gets a fresh fixture, so both pairs are new per test; otherKeys makes signatures
    // that are well formed but fail against keys.publicKey.
    const TestKeys keys = TestKeys::random();
    const TestKeys otherKeys = TestKeys::random();
};

// A refusal must leave the manifest with no products and no allowed hosts, so nothing partly
// parsed reaches a caller; the kinds are compared as ints so failures print as numbers.
void expectRefused (const Opened& opened, Refusal refusal, const juce::String& message, const char* what)
{
    EXPECT_EQ (static_cast<int> (opened.refusal), static_cast<int> (refusal)) << what;
    EXPECT_EQ (opened.message, message) << what;
    EXPECT_TRUE (opened.manifest.products.empty() && opened.manifest.allowedHosts.isEmpty()) << what;
}
}

TEST_F (ManifestTest, OpensAValidManifestWithEveryField)
{
    auto payload = validPayload();
    // Of the five host entries, the upper-case, empty and non-string ones are dropped, leaving
    // two.
    payload.getDynamicObject()->setProperty (
        "allowed_hosts",
        juce::Array<juce::var> { "dl.brindlewick.com", "CDN.brindlewick.com", "", 7, "mirror.brindlewick.com" });

    // A second product with only name, version and an empty platforms object; its version text
    // starts with a v.
    auto* bare = new juce::DynamicObject();
    bare->setProperty ("name", "Other");
    bare->setProperty ("version", "v2.0");
    bare->setProperty ("platforms", new juce::DynamicObject());
    payload["products"].getDynamicObject()->setProperty ("Other", bare);

    const auto opened = openSigned (payload);
    // ASSERT rather than EXPECT, since the field checks below mean nothing on a refused manifest.
    ASSERT_EQ (opened.refusal, Refusal::none) << opened.message;
    EXPECT_TRUE (opened.message.isEmpty());

    const auto& manifest = opened.manifest;
    EXPECT_EQ (manifest.issued, "2024-05-01T10:00:00Z");
    EXPECT_EQ (manifest.allowedHosts, juce::StringArray ({ "dl.brindlewick.com", "mirror.brindlewick.com" }))
        << "entries that are not lower-case non-empty strings are skipped";
    ASSERT_EQ (manifest.products.size(), 2u);

    const auto& release = manifest.products.at ("Kestrion");
    EXPECT_EQ (release.id, "Kestrion");
    EXPECT_EQ (release.name, "Vantrel Kestrion Effect");
    EXPECT_EQ (release.notes, "Smoother BABBLE.");
    EXPECT_EQ (release.page, "https://brindlewick.com/kestrion");
    EXPECT_EQ (release.version.toString(), "1.1.0");
    ASSERT_EQ (release.platforms.size(), 1u);

    const auto& installer = release.platforms.at ("mac-universal");
    EXPECT_EQ (installer.url, "https://dl.brindlewick.com/kestrion/Kestrion-1.1.0.pkg");
    EXPECT_EQ (installer.size, 48213377);
    EXPECT_EQ (installer.sha256, validDigest);
    EXPECT_EQ (installer.minOs, "10.13");

    const auto& other = manifest.products.at ("Other");
    // The leading v of v2.0 is dropped when the version is read.
    EXPECT_EQ (other.version.toString(), "2.0");
    EXPECT_TRUE (other.notes.isEmpty() && other.page.isEmpty() && other.platforms.empty());
}

TEST_F (ManifestTest, EnvelopeAndSignatureRefusals)
{
    // The exact bytes that are signed; the cases below mix this payload and its signature with
    // altered envelopes.
    const auto payload = toBytes (validPayload());
    const auto signature = signatureFor (payload);

    auto changedByOneByte = payload;
    changedByOneByte[(size_t) payload.toString().indexOf ("\"1.1.0\"") + 5] = '1'; // "1.1.0" becomes "1.1.1"

    auto badContent = validPayload();
    // Content that would be refused on its own; signed by the other key it still gets a signature
    // refusal, so verification comes before content checks.
    installerOf (badContent).setProperty ("size", 0);

    // One byte short of a full signature and all zeros, so it decodes as base64 but has the wrong
    // length.
    const juce::MemoryBlock shortSignature (core_detail::signatureBytes - 1, true);

    const juce::String notManifest ("not a Brindlewick update manifest");
    const juce::String notBase64 ("the update list's payload is not base64");
    const juce::String malformed ("the update list's signature is malformed");
    const juce::String doesNotVerify ("the update list's signature does not verify");

    struct Case
    {
        const char* what;
        juce::String text;
        Refusal refusal;
        juce::String message;
    };

    // A missing signature is reported as notSigned only when the format and payload type are
    // right: a non-string payload is notManifest with or without a signature. An empty or
    // padding-only payload counts as not base64, and a signature that decodes to the wrong length
    // is malformed rather than unverified.
    const Case cases[] {
        { "not JSON", "brind-update-manifest/1", Refusal::notManifest, notManifest },
        { "an array", "[1, 2]", Refusal::notManifest, notManifest },
        { "text ending in a minus sign", "{\"format\": -", Refusal::notManifest, notManifest },
        { "other format", envelope ("brind-update-manifest/2", base64 (payload), signature), Refusal::notManifest,
          notManifest },
        { "no format", envelope ({}, base64 (payload), signature), Refusal::notManifest, notManifest },
        { "payload not a string", envelope (core_detail::manifestFormat, 5, signature), Refusal::notManifest,
          notManifest },
        { "payload not a string, unsigned", envelope (core_detail::manifestFormat, 5, {}), Refusal::notManifest,
          notManifest },
        { "no signature", envelope (core_detail::manifestFormat, base64 (payload), {}), Refusal::notSigned,
          "the update list is not signed" },
        { "empty signature", envelope (core_detail::manifestFormat, base64 (payload), ""), Refusal::notSigned,
          "the update list is not signed" },
        { "empty payload", envelope (core_detail::manifestFormat, "", signature), Refusal::notManifest, notBase64 },
        { "payload not base64", envelope (core_detail::manifestFormat, "eyJ*", signature), Refusal::notManifest,
          notBase64 },
        { "payload of padding only", envelope (core_detail::manifestFormat, "====", signature), Refusal::notManifest,
          notBase64 },
        { "signature not base64", envelope (core_detail::manifestFormat, base64 (payload), "%%%%"),
          Refusal::badSignature, malformed },
        { "signature of 63 bytes", envelope (core_detail::manifestFormat, base64 (payload), base64 (shortSignature)),
          Refusal::badSignature, malformed },
        { "signed by another key", signedEnvelope (payload, otherKeys), Refusal::badSignature, doesNotVerify },
        { "payload changed by one byte", envelope (core_detail::manifestFormat, base64 (changedByOneByte), signature),
          Refusal::badSignature, doesNotVerify },
        { "bad content signed by another key", signedEnvelope (toBytes (badContent), otherKeys), Refusal::badSignature,
          doesNotVerify },
    };

    // Each case is opened against the fixture's key with local http refused.
    for (const auto& c : cases)
        expectRefused (openManifest (c.text, keys.publicKey, false), c.refusal, c.message, c.what);
}

TEST_F (ManifestTest, ContentRefusals)
{
    using Change = std::function<void (juce::var&)>;

    // set and remove return edits that reach their object through an accessor such as top,
    // productOf or installerOf, so one table can change any level of the payload.
    const auto set = [] (auto objectOf, const char* key, juce::var value) -> Change
    { return [=] (juce::var& payload) { objectOf (payload).setProperty (key, value); }; };
    const auto remove = [] (auto objectOf, const char* key) -> Change
    { return [=] (juce::var& payload) { objectOf (payload).removeProperty (key); }; };
    const auto top = [] (const juce::var& payload) -> juce::DynamicObject& { return *payload.getDynamicObject(); };

    const juce::String installer ("Kestrion mac-universal");
    // Every url case shares this one message: another host, a zero-padded or other port, user
    // info, a percent sign, or plain http to a local host.
    const juce::String notAllowed = installer + ": the installer is not https on an allowed host";

    struct Case
    {
        const char* what;
        Change change;
        juce::String message;
    };

    // Sizes outside 1 to 2^32, or not a whole JSON number, are refused; digests must be exactly
    // sixty-four lower-case hex digits; allowed hosts need a lower-case string, and a product
    // needs a non-empty name and a readable version.
    const Case cases[] {
        { "payload is an array", [] (juce::var& p) { p = juce::Array<juce::var> { 1 }; },
          "unknown update list schema" },
        { "schema 2", set (top, "schema", 2), "unknown update list schema" },
        { "no schema", remove (top, "schema"), "unknown update list schema" },
        { "hosts all upper-case",
          set (top, "allowed_hosts", juce::Array<juce::var> { "DL.BRINDLEWICK.COM", "Dl.brindlewick.com" }),
          "the update list names no download hosts" },
        { "hosts not strings", set (top, "allowed_hosts", juce::Array<juce::var> { 1, "" }),
          "the update list names no download hosts" },
        { "no hosts", remove (top, "allowed_hosts"), "the update list names no download hosts" },
        { "products an array", set (top, "products", juce::Array<juce::var> {}), "the update list has no products" },
        { "no products", remove (top, "products"), "the update list has no products" },
        { "empty name", set (productOf, "name", ""), "Kestrion: no name or version" },
        { "bad version", set (productOf, "version", "1.x"), "Kestrion: no name or version" },
        { "no version", remove (productOf, "version"), "Kestrion: no name or version" },
        { "http page", set (productOf, "page", "http://brindlewick.com/kestrion"), "Kestrion: the page is not https" },
        { "no platforms", remove (productOf, "platforms"), "Kestrion: no platforms" },
        { "platforms a string", set (productOf, "platforms", "mac-universal"), "Kestrion: no platforms" },
        { "host not allowed", set (installerOf, "url", "https://mirror.example/k.pkg"), notAllowed },
        { "port 0443", set (installerOf, "url", "https://dl.brindlewick.com:0443/k.pkg"), notAllowed },
        { "port 8443", set (installerOf, "url", "https://dl.brindlewick.com:8443/k.pkg"), notAllowed },
        { "user info", set (installerOf, "url", "https://me@dl.brindlewick.com/k.pkg"), notAllowed },
        { "percent sign", set (installerOf, "url", "https://dl.brindlewick.com%2e/k.pkg"), notAllowed },
        { "local http", set (installerOf, "url", "http://localhost:8080/k.pkg"), notAllowed },
        { "size 0", set (installerOf, "size", 0), installer + ": no size" },
        { "size 2^32 + 1", set (installerOf, "size", juce::int64 (4294967297)), installer + ": no size" },
        { "size as a string", set (installerOf, "size", "123"), installer + ": no size" },
        { "size a fraction", set (installerOf, "size", 12.5), installer + ": no size" },
        { "negative size", set (installerOf, "size", -5), installer + ": no size" },
        { "upper-case digest", set (installerOf, "sha256", validDigest.toUpperCase()), installer + ": no sha256" },
        { "short digest", set (installerOf, "sha256", validDigest.dropLastCharacters (1)), installer + ": no sha256" },
        { "no digest", remove (installerOf, "sha256"), installer + ": no sha256" },
        { "min_os not a version", set (installerOf, "min_os", "ten"), installer + ": min_os is not a version" },
    };

    // Each case starts from a fresh valid payload, so one change is tested at a time, and the
    // signature is always good, so the refusal must come from content.
    for (const auto& c : cases)
    {
        auto payload = validPayload();
        c.change (payload);
        expectRefused (openSigned (payload), Refusal::badContent, c.message, c.what);
    }
}

TEST_F (ManifestTest, AcceptsTheLimits)
{
    using Change = std::function<void (juce::var&)>;

    struct Case
    {
        const char* what;
        Change change;
        bool allowLocal;
    };

    // The accepted side of ContentRefusals: 2^32 is the largest size and 1 the smallest, port 443
    // may be written out, and local http passes only when allowed. min_os, page, notes, installers
    // and even all products may be missing or empty.
    const Case cases[] {
        { "size 2^32", [] (juce::var& p) { installerOf (p).setProperty ("size", juce::int64 (4294967296)); }, false },
        { "size 1", [] (juce::var& p) { installerOf (p).setProperty ("size", 1); }, false },
        { "port 443 written out",
          [] (juce::var& p) { installerOf (p).setProperty ("url", "https://dl.brindlewick.com:443/k.pkg"); }, false },
        { "local http when allowed",
          [] (juce::var& p) { installerOf (p).setProperty ("url", "http://localhost:8080/k.pkg"); }, true },
        { "no min_os", [] (juce::var& p) { installerOf (p).removeProperty ("min_os"); }, false },
        { "no page or notes",
          [] (juce::var& p)
          {
              productOf (p).removeProperty ("page");
              productOf (p).removeProperty ("notes");
          },
          false },
        { "no installers", [] (juce::var& p) { productOf (p).setProperty ("platforms", new juce::DynamicObject()); },
          false },
        { "no products",
          [] (juce::var& p) { p.getDynamicObject()->setProperty ("products", new juce::DynamicObject()); }, false },
    };

    for (const auto& c : cases)
    {
        auto payload = validPayload();
        c.change (payload);
        const auto opened = openSigned (payload, c.allowLocal);
        EXPECT_EQ (opened.refusal, Refusal::none) << c.what << ": " << opened.message;
    }
}

// Case, length and a non-hex letter each make a digest fail.
TEST (ManifestDigest, OnlySixtyFourLowerCaseHexDigits)
{
    EXPECT_TRUE (core_detail::isHex64 (validDigest));
    EXPECT_FALSE (core_detail::isHex64 (validDigest.toUpperCase()));
    EXPECT_FALSE (core_detail::isHex64 (validDigest + "0"));
    EXPECT_FALSE (core_detail::isHex64 (validDigest.replaceCharacter ('a', 'g')));
}

// Vectors made once outside this code base (vectors/make_vectors.c, on libsodium) from the documented
// framing, so a change to what is signed cannot pass by changing the tests' signer along with the checker.
TEST (ManifestVectors, IndependentlySignedManifestsVerifyOnlyWithTheFraming)
{
    // The folder is set at build time.
    const juce::File folder (KESTRION_UPDATE_VECTORS);
    juce::MemoryBlock keyBytes;
    keyBytes.loadFromHexString (folder.getChildFile ("public-key.hex").loadFileAsString().trim());
    // Guards the memcpy below, which always copies 32 bytes.
    ASSERT_EQ (keyBytes.getSize(), 32u);
    std::array<uint8_t, 32> publicKey {};
    std::memcpy (publicKey.data(), keyBytes.getData(), publicKey.size());

    // Signed over the framed message that signedEnvelope also signs, so it must open and carry the
    // vector's release data.
    const auto framed =
        openManifest (folder.getChildFile ("framed-signature.json").loadFileAsString(), publicKey, false);
    ASSERT_EQ (framed.refusal, Refusal::none) << framed.message;
    const auto& release = framed.manifest.products.at ("Kestrion");
    EXPECT_EQ (release.version.toString(), "2.3.1");
    EXPECT_EQ (release.platforms.at ("linux-x86_64").size, 31415926);

    // The same key over the payload alone: without the format line the signature belongs to no manifest.
    expectRefused (
        openManifest (folder.getChildFile ("bare-payload-signature.json").loadFileAsString(), publicKey, false),
        Refusal::badSignature, "the update list's signature does not verify", "bare payload");
}
