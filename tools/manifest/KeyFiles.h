#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

namespace brindlewick::manifesttool
{

inline constexpr const char* secretKeyFileName = "manifest-secret.key";
inline constexpr const char* publicKeyFileName = "manifest-public.key";

/** A libsodium Ed25519 secret key (seed followed by the public key), wiped when it goes away. */
struct SecretKey
{
    SecretKey();
    ~SecretKey();
    SecretKey (const SecretKey&) = delete;
    SecretKey& operator= (const SecretKey&) = delete;

    std::array<uint8_t, 32> publicKey() const;

    std::array<uint8_t, 64> bytes {};
};

/** Makes a new key pair in folder: the secret file readable only by its owner, never overwriting a
    key that is already there. Gives an error sentence, or an empty string and the public key's hex.
*/
juce::String writeNewKeyPair (const juce::File& folder, juce::String& publicKeyHex);

/** Reads a secret key file written by writeNewKeyPair(). Gives an error sentence or an empty string. */
juce::String readSecretKey (const juce::File& file, SecretKey& key);

/** 64 hexadecimal digits as a public key. */
std::optional<std::array<uint8_t, 32>> parsePublicKey (const juce::String& hex);

juce::String toHex (const uint8_t* bytes, size_t size);

} // namespace brindlewick::manifesttool
