/*
 * Keeps a name-to-factory registry that registerAll fills on the first call to create or
 * available. create copies the factory out under the mutex, then builds the effect outside it,
 * passing a seed hashed from the key and the name. available lists the names in map order.
 */
#include "EffectHost.h"

#include <map>
#include <mutex>

namespace brindlewick::hostfx
{

namespace
{
    // Function-local statics so that registration works whatever the order of static initialisation.
    std::map<std::string, detail::Factory, std::less<>>& registry()
    {
        static std::map<std::string, detail::Factory, std::less<>> map;
        return map;
    }

    std::mutex& registryLock()
    {
        static std::mutex lock;
        return lock;
    }

    void ensureRegistered()
    {
        static std::once_flag once;
        // call_once runs registerAll exactly once, even when several threads arrive first. Since
        // registerAll takes registryLock through registerEffect, this must run before the lock is
        // held, because std::mutex is not recursive.
        std::call_once (once, [] { detail::registerAll(); });
    }
} // namespace

std::uint64_t seedFor (std::string_view name, const SeedKey& key)
{
    // The FNV-1a 64-bit offset basis; the multiplier below is the FNV prime.
    std::uint64_t hash = 0xCBF29CE484222325ull;

    const auto mix = [&hash] (std::string_view bytes)
    {
        for (const char c : bytes)
        {
            hash ^= static_cast<unsigned char> (c);
            hash *= 0x100000001B3ull;
        }
    };

    // The zero separators keep ("ab", "c") and ("a", "bc") apart.
    static constexpr char zero[1] = { 0 };
    mix (key.product);
    mix (std::string_view (zero, 1));
    mix (key.slot);
    mix (std::string_view (zero, 1));
    mix (name);
    return hash;
}

std::unique_ptr<Effect> create (const std::string& name, const SeedKey& key)
{
    ensureRegistered();

    // Copied so that it can be called after the lock is released.
    detail::Factory factory;
    {
        const std::lock_guard<std::mutex> guard (registryLock());
        const auto found = registry().find (name);
        // An unknown name gives an empty pointer.
        if (found == registry().end())
            return {};
        factory = found->second;
    }

    // Outside the lock: construction zeroes large delay lines.
    return factory (seedFor (name, key));
}

std::vector<std::string> available()
{
    ensureRegistered();

    const std::lock_guard<std::mutex> guard (registryLock());
    std::vector<std::string> names;
    names.reserve (registry().size());
    // The map's ordering makes the names ascending.
    for (const auto& entry : registry())
        names.push_back (entry.first);
    return names;
}

namespace detail
{
    bool registerEffect (const char* name, Factory factory)
    {
        const std::lock_guard<std::mutex> guard (registryLock());
        // operator[] replaces an existing factory of the same name.
        registry()[name] = std::move (factory);
        return true;
    }
} // namespace detail

} // namespace brindlewick::hostfx
