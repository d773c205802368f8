#include "VoiceTestSignals.h"

#include "engine/voice/RbVoice.h"
#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// Allocations are counted while `counting` is set: every C++ allocation through the replaced
// operator new, and, where the C library allows it, every C-level allocation too, which is how
// Rubber Band allocates. Sanitizer builds bring their own allocator, so they count C++ only.
namespace
{
std::atomic<bool> counting { false };
std::atomic<long> cppAllocations { 0 };
std::atomic<long> cAllocations { 0 };

void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        ++cppAllocations;

    if (void* block = std::malloc (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)                                  { return allocate (size); }
void* operator new[] (std::size_t size)                                { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* block) noexcept                            { std::free (block); }
void operator delete[] (void* block) noexcept                          { std::free (block); }
void operator delete (void* block, std::size_t) noexcept               { std::free (block); }
void operator delete[] (void* block, std::size_t) noexcept             { std::free (block); }

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define KESTRION_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KESTRION_SANITIZED 1
#endif

#if defined(__GLIBC__) && ! defined(KESTRION_SANITIZED)
 #define KESTRION_COUNTS_C_ALLOCATIONS 1

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

static void noteCAllocation()
{
    if (counting.load (std::memory_order_relaxed))
        ++cAllocations;
}

void* malloc (std::size_t size)                         { noteCAllocation(); return __libc_malloc (size); }
void* calloc (std::size_t count, std::size_t size)      { noteCAllocation(); return __libc_calloc (count, size); }
void* realloc (void* block, std::size_t size)           { noteCAllocation(); return __libc_realloc (block, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteCAllocation();
    return __libc_memalign (alignment, size);
}
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteCAllocation();
    void* block = __libc_memalign (alignment, size);

    if (block == nullptr)
        return ENOMEM;

    *result = block;
    return 0;
}
}
#endif

namespace
{

using namespace kstn::testing;

TEST (VoiceAllocation, ProcessAllocatesNothingWhileSizeMovesAround)
{
    constexpr double rate = 48000.0;
    kstn::RbVoice voice;
    voice.prepare (rate, 2, false);

    const auto signal = noiseBursts (rate, 3.0, 77);
    std::vector<float> left (128), right (128);
    std::uint32_t jumps = 3;
    double st = 0.0;

    counting = true;

    for (std::size_t start = 0; start + 128 <= signal.size(); start += 128)
    {
        // A new SIZE every 100 ms, with every creature type and TAPE setting.
        if (start % 4800 == 0)
        {
            jumps = jumps * 1664525u + 1013904223u;
            st = -5.0 + 12.0 * (double) (jumps >> 8) / 16777216.0;
        }

        voice.setPitchRatio (kstn::quantisedRatio (st));
        voice.setFormantScale (kstn::formantScaleFor (st, static_cast<kstn::CreatureType> ((start / 4800) % 4), (start / 9600) % 2 == 1));

        const float* in[] = { signal.data() + start, signal.data() + start };
        float* out[] = { left.data(), right.data() };
        voice.process (in, out, 128);
    }

    counting = false;

    EXPECT_EQ (cppAllocations.load(), 0);
#if KESTRION_COUNTS_C_ALLOCATIONS
    EXPECT_EQ (cAllocations.load(), 0);
#endif
}

} // namespace
