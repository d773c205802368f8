#pragma once

#include "Effect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindlewick::hostfx
{

/** 64-bit FNV-1a of product, 0, slot, 0, name: the same name and key always give the same seed. */
std::uint64_t seedFor (std::string_view name, const SeedKey& key);

/** A new instance of the effect registered under name, or an empty owner when there is none. */
std::unique_ptr<Effect> create (const std::string& name, const SeedKey& key);

/** Every registered name, in ascending byte order. */
std::vector<std::string> available();

namespace detail
{
    using Factory = std::function<std::unique_ptr<Effect> (std::uint64_t seed)>;

    /** Stores (or replaces) the factory under name. Always returns true. */
    bool registerEffect (const char* name, Factory factory);

    /** Registers every built-in effect; run once, on first use of the registry. */
    void registerAll();
} // namespace detail

} // namespace brindlewick::hostfx
