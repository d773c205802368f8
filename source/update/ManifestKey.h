#pragma once

#include <array>
#include <cstdint>

namespace brindlewick::update
{

/** Public half of the key that signs the update manifest, set by the build (KESTRION_MANIFEST_PUBLIC_KEY).
    The secret half is kept by the publisher and is never part of the source, a build or a test;
    kestrion-manifest signs with it.
*/
const std::array<uint8_t, 32>& manifestPublicKey();

} // namespace brindlewick::update
