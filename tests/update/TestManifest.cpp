/*
 * Builds the signed test inputs the manifest tests open: throw-away libsodium key pairs, a valid
 * payload as a juce::var tree, and envelopes whose fields can be set, left out or signed.
 */
#include "TestManifest.h"

#include "update/ManifestSignature.h"

#include <sodium.h>

namespace brindlewick::update::testing
{

TestKeys TestKeys::random()
{
    // Called before each libsodium call in this file.
    core_detail::sodiumReady();
    TestKeys keys;
    crypto_sign_keypair (keys.publicKey.data(), keys.secretKey.data());
    return keys;
}

// Filling all 32 seed bytes with one value makes the pair depend only on seedByte.
TestKeys TestKeys::fromSeed (uint8_t seedByte)
{
    core_detail::sodiumReady();
    std::array<uint8_t, 32> seed {};
    seed.fill (seedByte);
    TestKeys keys;
    crypto_sign_seed_keypair (keys.publicKey.data(), keys.secretKey.data(), seed.data());
    return keys;
}

juce::var validPayload()
{
    // Each DynamicObject is handed to a juce::var, whose reference count owns it from then on.
    auto* installer = new juce::DynamicObject();
    installer->setProperty ("url", "https://dl.brindlewick.com/kestrion/Kestrion-1.1.0.pkg");
    installer->setProperty ("size", 48213377);
    installer->setProperty ("sha256", juce::String::repeatedString ("0123456789abcdef", 4));
    installer->setProperty ("min_os", "10.13");

    auto* platforms = new juce::DynamicObject();
    platforms->setProperty ("mac-universal", juce::var (installer));

    auto* product = new juce::DynamicObject();
    product->setProperty ("name", "Vantrel Kestrion Effect");
    product->setProperty ("version", "1.1.0");
    product->setProperty ("notes", "Smoother BABBLE.");
    product->setProperty ("page", "https://brindlewick.com/kestrion");
    product->setProperty ("platforms", juce::var (platforms));

    auto* products = new juce::DynamicObject();
    products->setProperty ("Kestrion", juce::var (product));

    auto* payload = new juce::DynamicObject();
    payload->setProperty ("schema", 1);
    payload->setProperty ("issued", "2024-05-01T10:00:00Z");
    payload->setProperty ("allowed_hosts", juce::Array<juce::var> { "dl.brindlewick.com" });
    payload->setProperty ("products", juce::var (products));
    return juce::var (payload);
}

// Both shortcuts dereference without checks, so the payload must still hold the product and
// installer objects at these keys.
juce::DynamicObject& productOf (const juce::var& payload)
{
    return *payload["products"]["Kestrion"].getDynamicObject();
}

juce::DynamicObject& installerOf (const juce::var& payload)
{
    return *payload["products"]["Kestrion"]["platforms"]["mac-universal"].getDynamicObject();
}

// The bytes are the UTF-8 JSON text without a terminator, and are what signedEnvelope frames and
// signs.
juce::MemoryBlock toBytes (const juce::var& payload)
{
    const auto text = juce::JSON::toString (payload);
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::String base64 (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

juce::String signedEnvelope (const juce::MemoryBlock& payload, const TestKeys& keys)
{
    // The signature covers core_detail::signedMessage of the payload, not the bare bytes, while
    // the envelope carries the bare bytes in base64; the vector test shows a signature over the
    // bare payload is refused.
    const auto message = core_detail::signedMessage (payload);
    juce::MemoryBlock signature (core_detail::signatureBytes, true);
    crypto_sign_detached (static_cast<unsigned char*> (signature.getData()), nullptr,
                          static_cast<const unsigned char*> (message.getData()), message.getSize(),
                          keys.secretKey.data());

    return envelope (core_detail::manifestFormat, base64 (payload), base64 (signature));
}

// Tests pass {} to drop a field and an empty string to keep it present but empty, which lets cases
// test a missing field and an empty one separately.
juce::String envelope (const juce::var& format, const juce::var& payload, const juce::var& signature)
{
    auto* object = new juce::DynamicObject();

    if (! format.isVoid())
        object->setProperty ("format", format);
    if (! payload.isVoid())
        object->setProperty ("payload", payload);
    if (! signature.isVoid())
        object->setProperty ("signature", signature);

    return juce::JSON::toString (juce::var (object));
}

} // namespace brindlewick::update::testing
