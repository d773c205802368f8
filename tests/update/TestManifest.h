#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>

namespace brindlewick::update::testing
{

/** A throw-away Ed25519 key pair. */
struct TestKeys
{
    static TestKeys random();
    static TestKeys fromSeed (uint8_t seedByte); // the same pair on every run

    std::array<uint8_t, 32> publicKey {};
    std::array<uint8_t, 64> secretKey {};
};

/** The valid payload every test starts from: one product "Kestrion" 1.1.0 with a "mac-universal"
    installer on dl.brindlewick.com, needing OS 10.13.
*/
juce::var validPayload();

/** Shortcuts into a payload made by validPayload(). */
juce::DynamicObject& productOf (const juce::var& payload);
juce::DynamicObject& installerOf (const juce::var& payload);

juce::MemoryBlock toBytes (const juce::var& payload);

/** The envelope around payload bytes, signed by keys. */
juce::String signedEnvelope (const juce::MemoryBlock& payload, const TestKeys& keys);

/** An envelope with the given fields, each left out when it is a void var. */
juce::String envelope (const juce::var& format, const juce::var& payload, const juce::var& signature);

juce::String base64 (const juce::MemoryBlock& bytes);

} // namespace brindlewick::update::testing
