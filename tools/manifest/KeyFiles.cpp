/*
 * Creates, reads and parses the Ed25519 keys that sign the update manifest, using libsodium and
 * hex text files. writeNewKeyPair generates a pair and writes each file with O_EXCL, so an
 * existing key is never replaced. readSecretKey reverses this and checks the stored public half
 * against the seed. SecretKey wipes its 64 bytes when destroyed, and the temporary hex buffers are
 * wiped with sodium_memzero as soon as they have been used.
 */
#include "KeyFiles.h"

#include "update/KeyHex.h"
#include "update/ManifestSignature.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace brindlewick::manifesttool
{

namespace
{
    constexpr char hexDigits[] = "0123456789abcdef";

    /** Creates path for writing only if it does not exist yet, with exactly the given permissions. */
    bool writeNewFile (const juce::File& file, const char* data, size_t size, mode_t mode)
    {
        // O_EXCL makes open fail when the file already exists. This also covers a file created
        // after the caller's exists() check.
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, mode);

        if (fd < 0)
            return false;

        // The umask may only narrow the mode; fchmod makes the owner-only rule explicit either way.
        auto ok = ::fchmod (fd, mode) == 0;

        // write may store fewer bytes than asked, so the loop continues from the offset. An error
        // or a zero return ends it with ok false.
        for (size_t written = 0; ok && written < size;)
        {
            const auto n = ::write (fd, data + written, size - written);
            ok = n > 0;
            written += ok ? static_cast<size_t> (n) : 0;
        }

        // Putting the call before "&& ok" means fsync and close run even after a failed write.
        ok = ::fsync (fd) == 0 && ok;
        ok = ::close (fd) == 0 && ok;

        // A partly written file is removed, so that a later attempt is not blocked by O_EXCL.
        if (! ok)
            file.deleteFile();

        return ok;
    }
}

SecretKey::SecretKey()
{
    update::core_detail::sodiumReady();
}

SecretKey::~SecretKey()
{
    sodium_memzero (bytes.data(), bytes.size());
}

std::array<uint8_t, 32> SecretKey::publicKey() const
{
    std::array<uint8_t, 32> key {};
    // The public half is read from the 64-byte secret key, which stores it after the seed.
    crypto_sign_ed25519_sk_to_pk (key.data(), bytes.data());
    return key;
}

juce::String toHex (const uint8_t* bytes, size_t size)
{
    return juce::String::toHexString (bytes, static_cast<int> (size), 0);
}

juce::String writeNewKeyPair (const juce::File& folder, juce::String& publicKeyHex)
{
    if (! update::core_detail::sodiumReady())
        return "The crypto library could not be initialised.";

    if (! folder.isDirectory() && ! folder.createDirectory())
        return "Cannot create the folder " + folder.getFullPathName() + ".";

    const auto secretFile = folder.getChildFile (secretKeyFileName);
    const auto publicFile = folder.getChildFile (publicKeyFileName);

    // Both files are checked before any key is generated, so no key material is created when
    // either one is already present.
    for (const auto& file : { secretFile, publicFile })
        if (file.exists())
            return file.getFullPathName() + " already exists; keygen never overwrites a key.";

    std::array<uint8_t, 32> publicKey {};
    SecretKey secret;
    crypto_sign_keypair (publicKey.data(), secret.bytes.data());

    // Hex text of the secret in a buffer we can wipe, not in a String.
    std::array<char, 2 * 64 + 1> secretText {};

    // Each of the 64 bytes becomes two digits, high nibble first. The result is 128 digits, and
    // the final slot holds a newline, 129 characters in all.
    for (size_t i = 0; i < secret.bytes.size(); ++i)
    {
        secretText[2 * i] = hexDigits[secret.bytes[i] >> 4];
        secretText[2 * i + 1] = hexDigits[secret.bytes[i] & 0x0f];
    }

    secretText.back() = '\n';
    const auto secretWritten = writeNewFile (secretFile, secretText.data(), secretText.size(), S_IRUSR | S_IWUSR);
    // The hex text is wiped whether the write succeeded or not.
    sodium_memzero (secretText.data(), secretText.size());

    if (! secretWritten)
        return "Cannot write " + secretFile.getFullPathName() + ".";

    publicKeyHex = toHex (publicKey.data(), publicKey.size());
    const auto publicText = (publicKeyHex + "\n").toStdString();

    // The public file is owner read-write and readable by everyone; the secret file above is owner
    // read-write only.
    if (! writeNewFile (publicFile, publicText.data(), publicText.size(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH))
        return "Cannot write " + publicFile.getFullPathName() + ".";

    return {};
}

juce::String readSecretKey (const juce::File& file, SecretKey& key)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);

    if (! file.existsAsFile() || ! in)
        return "Cannot read the secret key file " + file.getFullPathName() + ".";

    std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // Trailing newlines, carriage returns and spaces are dropped, so a file saved by an editor
    // still parses.
    while (! text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();

    auto bytes = update::core_detail::bytesFromHex<64> (text);
    sodium_memzero (text.data(), text.size());

    if (! bytes)
        return file.getFullPathName() + " is not a manifest secret key (128 hexadecimal digits, as keygen writes).";

    key.bytes = *bytes;
    sodium_memzero (bytes->data(), bytes->size());

    // The stored key carries its public half; a seed that does not produce it means a damaged file.
    std::array<uint8_t, 32> derivedPublic {};
    SecretKey derived;
    // The first 32 bytes are used as the seed to rebuild the full 64-byte key. The result equals
    // the stored key only when its public half matches the seed.
    crypto_sign_seed_keypair (derivedPublic.data(), derived.bytes.data(), key.bytes.data());

    if (derived.bytes != key.bytes)
        return file.getFullPathName() + " is damaged: its secret and public halves do not match.";

    return {};
}

std::optional<std::array<uint8_t, 32>> parsePublicKey (const juce::String& hex)
{
    // Surrounding whitespace is trimmed before the digits are parsed.
    return update::core_detail::bytesFromHex<32> (hex.trim().toStdString());
}

} // namespace brindlewick::manifesttool
