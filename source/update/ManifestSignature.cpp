/*
 * Verifies update-list signatures with libsodium's detached Ed25519 check. The message checked is
 * built from the format string, one line feed and the payload bytes.
 */
#include "update/ManifestSignature.h"

#include <sodium.h>

namespace brindlewick::update::core_detail
{

// The build fails if the local sizes ever differ from libsodium's key and signature sizes.
static_assert (crypto_sign_PUBLICKEYBYTES == publicKeyBytes && crypto_sign_BYTES == signatureBytes);

bool sodiumReady()
{
    // The function-local static is initialised once, even when threads race. sodium_init() returns
    // 1 when already initialised, so any result of 0 or more counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload)
{
    // strlen leaves out the terminating zero, so the line feed follows the format text directly.
    juce::MemoryBlock message (manifestFormat, std::strlen (manifestFormat));
    message.append ("\n", 1);
    message.append (payload.getData(), payload.getSize());
    return message;
}

bool signatureVerifies (const juce::MemoryBlock& signature, const std::array<uint8_t, publicKeyBytes>& publicKey,
                        const juce::MemoryBlock& payload)
{
    if (signature.getSize() != signatureBytes || ! sodiumReady())
        return false;

    const auto message = signedMessage (payload);

    return crypto_sign_verify_detached (static_cast<const unsigned char*> (signature.getData()),
                                        static_cast<const unsigned char*> (message.getData()), message.getSize(),
                                        publicKey.data())
        == 0;
}

} // namespace brindlewick::update::core_detail
