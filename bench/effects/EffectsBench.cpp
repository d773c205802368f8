// Prints, for every registered hosted effect, the CPU time it needs per second of stereo audio at the
// engine's block size, and the bytes one instance allocates when it is created.
#include "effects/EffectHost.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

namespace
{
// These totals only grow, since no delete subtracts; two readings differ by all memory requested
// in between, including any freed again.
std::atomic<std::size_t> allocatedBytes { 0 };
std::atomic<std::size_t> allocationCount { 0 };

void* allocate (std::size_t size)
{
    allocatedBytes.fetch_add (size, std::memory_order_relaxed);
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    // malloc(0) may return null, so a zero-byte request asks for one byte; a null from malloc
    // becomes std::bad_alloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

constexpr int blockFrames = 128;
constexpr double secondsOfAudio = 20.0;
} // namespace

// Replacing the global operators routes every new in the program through the counters; the deletes
// below use free because allocate() takes memory from malloc.
void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

int main()
{
    using namespace brindlewick::hostfx;

    // A fixed pseudo-random input at about -12 dBFS, one block reused: the algorithms do not care.
    std::vector<float> sourceL (blockFrames), sourceR (blockFrames);
    // The top 24 bits over 2^24 give 0 … 1; minus 0.5 and times 0.5 keeps each sample within
    // ±0.25.
    std::uint32_t state = 12345u;
    for (int i = 0; i < blockFrames; ++i)
    {
        state = state * 1664525u + 1013904223u;
        sourceL[static_cast<std::size_t> (i)] =
            static_cast<float> (static_cast<double> (state >> 8) / 16777216.0 - 0.5) * 0.5f;
        state = state * 1664525u + 1013904223u;
        sourceR[static_cast<std::size_t> (i)] =
            static_cast<float> (static_cast<double> (state >> 8) / 16777216.0 - 0.5) * 0.5f;
    }
    std::vector<float> left (blockFrames), right (blockFrames);
    // Input and output are the same buffers, so effects process in place; the loop below refills
    // them from the source before every call.
    float* io[2] { left.data(), right.data() };

    std::printf ("Hosted effects, stereo, %d-frame calls, default parameters, %.0f s of audio per figure\n",
                 blockFrames, secondsOfAudio);
    std::printf ("%-14s %10s %14s %14s %14s\n", "effect", "bytes", "cpu s/s 44.1k", "cpu s/s 48k", "cpu s/s 96k");

    for (const auto& name : available())
    {
        const std::size_t bytesBefore = allocatedBytes.load();
        const std::size_t countBefore = allocationCount.load();
        // This instance is made only to count what its creation allocates and is destroyed before
        // timing; each rate gets a fresh one.
        auto sizing = create (name, SeedKey { "Kestrion", "bench" });
        const std::size_t instanceBytes = allocatedBytes.load() - bytesBefore;
        const std::size_t instanceAllocations = allocationCount.load() - countBefore;
        sizing.reset();

        double perSecond[3] {};
        const double rates[3] { 44100.0, 48000.0, 96000.0 };
        for (int r = 0; r < 3; ++r)
        {
            auto effect = create (name, SeedKey { "Kestrion", "bench" });
            effect->setSampleRate (rates[r]);
            // Whole blocks only: at 44.1 kHz, 20 × 44100 / 128 = 6890.6, so 6890 blocks, and the
            // figure divides by the 19.998 s processed.
            const long blocks = static_cast<long> (secondsOfAudio * rates[r] / blockFrames);

            const double start = cpuSeconds();
            for (long b = 0; b < blocks; ++b)
            {
                std::copy (sourceL.begin(), sourceL.end(), left.begin());
                std::copy (sourceR.begin(), sourceR.end(), right.begin());
                effect->process (io, io, blockFrames);
            }
            const double elapsed = cpuSeconds() - start;
            // CPU seconds per second of audio, so 0.01 is one percent of a core; process CPU time
            // counts every thread of the process.
            perSecond[r] = elapsed / (static_cast<double> (blocks) * blockFrames / rates[r]);
        }

        std::printf ("%-14s %10zu %14.5f %14.5f %14.5f   (%zu allocation%s)\n", name.c_str(), instanceBytes,
                     perSecond[0], perSecond[1], perSecond[2], instanceAllocations,
                     instanceAllocations == 1 ? "" : "s");
    }
    return 0;
}
