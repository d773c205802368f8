#pragma once

#include "update/KeyHex.h"

namespace brindlewick::update
{

/** Public half of the key that signs the update manifest. The secret half is kept by the publisher
    and is never part of the source, a build or a test; kestrion-manifest signs with it.
*/
inline constexpr std::string_view manifestPublicKeyHex = "9ecae2f3b3a6bb2126aa66cee4795eeeb200cacd66e218a5bf60d270e4399bfe";

inline constexpr std::array<uint8_t, 32> manifestPublicKey = core_detail::bytesFromHex<32> (manifestPublicKeyHex).value();

} // namespace brindlewick::update
