/*
 * Hands out 0...32767 per thread: rand() uses the generator of the innermost live RandomScope,
 * otherwise a thread-local generator seeded with 0. Each scope saves and restores a thread-local
 * pointer, so scopes must close in reverse order of opening.
 */
#include "Random.h"

namespace brindlewick::hostfx::detail
{

namespace
{
    thread_local Random* current = nullptr;

    std::uint32_t fold (std::uint64_t seed)
    {
        // XORs the two halves, so the high 32 bits still change the 32-bit engine seed.
        return static_cast<std::uint32_t> (seed ^ (seed >> 32));
    }
} // namespace

Random::Random (std::uint64_t seed)
    : engine (fold (seed))
{
}

void Random::reseed (std::uint64_t seed)
{
    engine.seed (fold (seed));
}

int Random::next()
{
    return static_cast<int> (engine() & 0x7FFFu);
}

RandomScope::RandomScope (Random& generator)
    : saved (current)
{
    current = &generator;
}

RandomScope::~RandomScope()
{
    current = saved;
}

int rand()
{
    if (current != nullptr)
        return current->next();

    thread_local Random outside (0);
    return outside.next();
}

} // namespace brindlewick::hostfx::detail
