/*
 * Pins down, against independent restatements, how the host derives an effect's seed, lists and
 * creates registered effects, and draws random numbers. The seed is FNV-1a over product, a zero
 * byte, slot, a zero byte, then the effect name, so moving a byte across a separator changes it.
 * detail::Random folds a 64-bit seed to 32 bits, drives std::mt19937 and keeps the low 15 bits.
 * detail::rand draws from the generator of the innermost RandomScope on the calling thread, or
 * from that thread's own generator seeded with 0 when no scope is open.
 */
#include "effects/EffectHost.h"
#include "effects/Random.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace brindlewick::hostfx;

namespace
{
// Standard 64-bit FNV-1a, written here so the expected seeds do not come from the code under test:
// each byte is xored in, then the hash is multiplied by the prime.
std::uint64_t fnv1a (const std::vector<unsigned char>& bytes)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const auto b : bytes)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}
} // namespace

TEST (EffectHost, SeedIsFnv1aOfProductSlotAndName)
{
    // Anchors the reference hash: a lone zero byte.
    EXPECT_EQ (fnv1a ({ 0 }), 0xAF63BD4C8601B7DFull);

    // Empty product, slot and name still hash the two separators.
    EXPECT_EQ (seedFor ("", SeedKey {}), 0xAF63BD4C8601B7DFull * 0x100000001B3ull);

    // With product and slot empty, the bytes are the two separators followed by the name.
    EXPECT_EQ (seedFor ("Vibrato", SeedKey {}), fnv1a ({ 0, 0, 'V', 'i', 'b', 'r', 'a', 't', 'o' }));
    // Traced: product "ab", separator, slot "c", separator, then name "R", with no separator after
    // the name.
    EXPECT_EQ (seedFor ("R", SeedKey { "ab", "c" }), fnv1a ({ 'a', 'b', 0, 'c', 0, 'R' }));

    // Moving a byte across a separator changes the seed.
    EXPECT_NE (seedFor ("R", SeedKey { "ab", "c" }), seedFor ("R", SeedKey { "a", "bc" }));
}

// Byte order puts "RingModulator" before "RoomVerb" because 'i' (0x69) sorts below 'o' (0x6F).
TEST (EffectHost, AvailableListsEveryEffectInByteOrder)
{
    const std::vector<std::string> expected { "DeepSpace", "RingModulator", "RoomVerb", "Vibrato" };
    EXPECT_EQ (available(), expected);
}

TEST (EffectHost, UnknownNameGivesNothingAndLeavesRegistryAlone)
{
    const auto before = available();
    EXPECT_EQ (create ("NoSuchEffect", SeedKey { "Kestrion", "x" }), nullptr);
    // Lookup is case-sensitive: "vibrato" matches nothing although "Vibrato" is registered.
    EXPECT_EQ (create ("vibrato", SeedKey { "Kestrion", "x" }), nullptr);
    EXPECT_EQ (available(), before);
}

TEST (EffectHost, CreatedEffectCarriesNameAndSeed)
{
    const SeedKey key { "Kestrion", "warble.vibrato" };
    const auto effect = create ("Vibrato", key);
    ASSERT_NE (effect, nullptr);
    EXPECT_STREQ (effect->name(), "Vibrato");
    EXPECT_EQ (effect->seed(), seedFor ("Vibrato", key));
}

TEST (Random, FoldsSeedAndKeepsLow15BitsOfMt19937)
{
    // Seed 0x123456789ABCDEF0 folds to 0x12345678 ^ 0x9ABCDEF0 = 0x88888888, and
    // 0xFFFFFFFF00000000 folds to 0xFFFFFFFF, so both halves matter.
    for (const std::uint64_t seed : { 0ull, 1ull, 0x123456789ABCDEF0ull, 0xFFFFFFFF00000000ull })
    {
        detail::Random random (seed);
        std::mt19937 reference (static_cast<std::uint32_t> (seed ^ (seed >> 32)));
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (random.next(), static_cast<int> (reference() & 0x7FFF)) << seed << " at " << i;

        // Reseeding with the same value must restart the sequence exactly as a freshly seeded
        // twister does.
        random.reseed (seed);
        reference.seed (static_cast<std::uint32_t> (seed ^ (seed >> 32)));
        EXPECT_EQ (random.next(), static_cast<int> (reference() & 0x7FFF));
    }
}

TEST (Random, ScopesRouteAndNestOnThisThreadOnly)
{
    detail::Random outer (11);
    detail::Random inner (22);
    detail::Random expectOuter (11);
    detail::Random expectInner (22);

    // Outside any scope: the thread's own generator, seeded with 0; effect generators are untouched.
    detail::Random expectOutside (0);
    std::vector<int> outsideDraws;
    {
        // A fresh thread starts its own outside generator at the beginning of the sequence.
        std::thread (
            [&]
            {
                // The draws run on a new thread, so its outside generator starts at the beginning
                // of the sequence whatever this thread drew earlier.
                for (int i = 0; i < 5; ++i)
                    outsideDraws.push_back (detail::rand());
            })
            .join();
    }
    for (const int v : outsideDraws)
        EXPECT_EQ (v, expectOutside.next());

    {
        // Opening a scope routes rand to outer; the nested scope below takes over and, once
        // closed, hands back to outer at the position where it left off.
        const detail::RandomScope a (outer);
        EXPECT_EQ (detail::rand(), expectOuter.next());
        {
            const detail::RandomScope b (inner);
            EXPECT_EQ (detail::rand(), expectInner.next());
            EXPECT_EQ (detail::rand(), expectInner.next());
        }
        EXPECT_EQ (detail::rand(), expectOuter.next());
    }

    // The scopes are closed: neither effect generator advanced.
    detail::rand();
    // The draw after the scopes came from the thread's own generator, so outer and inner still sit
    // where the expected copies are.
    EXPECT_EQ (outer.next(), expectOuter.next());
    EXPECT_EQ (inner.next(), expectInner.next());
}
