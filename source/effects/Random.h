#pragma once

#include <cstdint>
#include <random>

namespace brindlewick::hostfx::detail
{

/** MT19937 seeded from a folded 64-bit seed, giving 15-bit values. */
class Random
{
public:
    explicit Random (std::uint64_t seed);

    /** Restarts the sequence exactly as a new Random(seed) would. */
    void reseed (std::uint64_t seed);

    /** 0 ... 32767. */
    int next();

private:
    std::mt19937 engine;
};

/** Routes this thread's rand() to one generator while it lives; scopes nest. */
class RandomScope
{
public:
    explicit RandomScope (Random& generator);
    ~RandomScope();

    RandomScope (const RandomScope&) = delete;
    RandomScope& operator= (const RandomScope&) = delete;

private:
    Random* saved;
};

/** 0 ... 32767 from the generator of the innermost open scope, or from this thread's own generator (seed 0). */
int rand();

} // namespace brindlewick::hostfx::detail
