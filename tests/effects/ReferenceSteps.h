#pragma once

// Straightforward restatements of the steps every hosted effect shares, written independently of the
// library so the golden tests compare two separate derivations of the same arithmetic.

#include "effects/EffectHost.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace reference
{

struct Noise
{
    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

/** The two noise states a fresh instance of name under key starts with. */
inline Noise startNoise (const std::string& name, const brindlewick::hostfx::SeedKey& key)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    const auto mix = [&h] (const std::string& s, bool zeroAfter)
    {
        for (const unsigned char c : s)
            h = (h ^ c) * 0x100000001B3ull;
        if (zeroAfter)
            h = (h ^ 0u) * 0x100000001B3ull;
    };
    mix (key.product, true);
    mix (key.slot, true);
    mix (name, false);

    std::mt19937 twister (static_cast<std::uint32_t> ((h >> 32) ^ (h & 0xFFFFFFFFull)));
    const auto draw = [&twister]
    {
        for (;;)
        {
            const std::uint64_t r = twister() % 32768u;
            if (r != 0)
                return static_cast<std::uint32_t> (4294967296ull - r);
        }
    };
    Noise noise;
    noise.left = draw();
    noise.right = draw();
    return noise;
}

inline double quiet (double x, std::uint32_t noise)
{
    return std::fabs (x) < 1.18e-23 ? static_cast<double> (noise) * 1.18e-17 : x;
}

inline std::uint32_t xorshift (std::uint32_t n)
{
    n ^= n << 13;
    n ^= n >> 17;
    n ^= n << 5;
    return n;
}

inline float dither (double y, std::uint32_t& noise)
{
    int e = 0;
    frexpf (static_cast<float> (y), &e);
    noise = xorshift (noise);
    const long double add = static_cast<long double> (static_cast<double> (noise) - 2147483647.0) * 5.5e-36L
        * static_cast<long double> (std::pow (2.0, static_cast<double> (e + 62)));
    return static_cast<float> (static_cast<double> (static_cast<long double> (y) + add));
}

} // namespace reference
