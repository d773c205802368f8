#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brindlewick::update::core_detail
{

constexpr int hexDigitValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** Exactly 2 * N hexadecimal digits as N bytes; nothing for any other text. Usable at compile time,
    so a mistyped key compiled into the product fails the build.
*/
template <size_t N>
constexpr std::optional<std::array<uint8_t, N>> bytesFromHex (std::string_view hex)
{
    if (hex.size() != 2 * N)
        return std::nullopt;

    std::array<uint8_t, N> bytes {};

    for (size_t i = 0; i < N; ++i)
    {
        const auto high = hexDigitValue (hex[2 * i]);
        const auto low = hexDigitValue (hex[2 * i + 1]);

        if (high < 0 || low < 0)
            return std::nullopt;

        bytes[i] = static_cast<uint8_t> (high * 16 + low);
    }

    return bytes;
}

} // namespace brindlewick::update::core_detail
