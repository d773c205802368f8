#include "update/ManifestKey.h"

#include "update/KeyHex.h"

#ifndef KESTRION_MANIFEST_PUBLIC_KEY_HEX
#error "The build sets KESTRION_MANIFEST_PUBLIC_KEY_HEX from the CMake setting KESTRION_MANIFEST_PUBLIC_KEY"
#endif

namespace brindlewick::update
{

namespace
{
    // A mistyped key fails the build here rather than refusing every manifest at run time.
    constexpr auto compiledKey = core_detail::bytesFromHex<32> (KESTRION_MANIFEST_PUBLIC_KEY_HEX);
    static_assert (compiledKey.has_value(), "KESTRION_MANIFEST_PUBLIC_KEY must be 64 hexadecimal digits");
}

const std::array<uint8_t, 32>& manifestPublicKey()
{
    static constexpr auto key = *compiledKey;
    return key;
}

} // namespace brindlewick::update
