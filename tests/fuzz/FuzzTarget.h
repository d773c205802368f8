#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using FuzzInput = std::vector<uint8_t>;

// The libFuzzer entry points; the bounded driver calls the same functions. Initialize starts the framework
// (parameters, timers and the XML reader expect it, as inside a host) before any input runs.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Valid inputs the driver mutates (and writes out as a starting corpus for libFuzzer).
std::vector<FuzzInput> fuzzSeeds();

// Lets a target repair what a byte-level mutation breaks too early to be interesting.
void fuzzAfterMutation (FuzzInput& input, juce::Random& random);

namespace fuzz
{
// A broken invariant must stop the run loudly, in the driver as under libFuzzer.
inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz invariant broken: %s\n", what);
        std::abort();
    }
}
}
