#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace brindlewick::update::core_detail
{

/** The envelope's "format" value; it is also the start of every signed message. */
inline constexpr const char* manifestFormat = "brind-update-manifest/1";

inline constexpr size_t publicKeyBytes = 32;
inline constexpr size_t signatureBytes = 64;

/** Initialises libsodium once per process, from whichever thread asks first. */
bool sodiumReady();

/** The bytes that are signed: the format string, one line feed, then the payload bytes.
    Binding the format into the message keeps a signature from being reused for another format.
*/
juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload);

/** True when signature is a valid Ed25519 signature of signedMessage (payload) under publicKey. */
bool signatureVerifies (const juce::MemoryBlock& signature, const std::array<uint8_t, publicKeyBytes>& publicKey,
                        const juce::MemoryBlock& payload);

} // namespace brindlewick::update::core_detail
