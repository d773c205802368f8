/*
 * Counts allocations per thread: whichever entry points the build's mode reaches (the C functions,
 * a sanitizer hook, or operator new and delete) call noteAllocation, which bumps a thread-local
 * tally only while a ScopedAllocationCount has switched counting on. Frees are never counted, so
 * the tally is a number of requests, not of live blocks.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

// Three ways to see every allocation, chosen by the build (KESTRION_ALLOCATION_COUNT_MODE):
//  1 (plain builds): the C allocation functions are defined here and hand on to the C library's own
//    allocator, so a calloc or posix_memalign is counted as well as any operator new;
//  2 (AddressSanitizer, ThreadSanitizer): those sanitizers replace the allocator themselves and call a hook
//    for every allocation they make, operator new included;
//  3 (RealtimeSanitizer): it must keep its own view of malloc to report allocations on the audio thread,
//    so only operator new is counted here and the sanitizer covers the C functions.
#ifndef KESTRION_ALLOCATION_COUNT_MODE
#define KESTRION_ALLOCATION_COUNT_MODE 1
#endif

namespace
{
// Thread-local, so allocations made on other threads never reach a scope's tally.
thread_local bool counting = false;
thread_local long allocations = 0;

inline void noteAllocation()
{
    if (counting)
        ++allocations;
}
}

#if KESTRION_ALLOCATION_COUNT_MODE == 1
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    // Defined with C linkage in the program, these replace the C library's malloc family for every
    // caller and reach its memory through the __libc_ entry points declared above.
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (memory, size);
    }

    void* reallocarray (void* memory, std::size_t count, std::size_t size) noexcept
    {
        // Refuses products that overflow size_t: with size 16, any count above SIZE_MAX / 16 fails
        // with ENOMEM; otherwise realloc counts the single request.
        if (size != 0 && count > SIZE_MAX / size)
        {
            errno = ENOMEM;
            return nullptr;
        }
        return realloc (memory, count * size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        return memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // The alignment must be a power of two of at least a pointer's size: 24 fails because 24 &
        // 23 is 16; *result is written only on success.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* memory = memalign (alignment, size);
        if (memory == nullptr)
            return ENOMEM;
        *result = memory;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        return memalign (4096, size);
    }

    void free (void* memory) noexcept
    {
        __libc_free (memory);
    }
}
#elif KESTRION_ALLOCATION_COUNT_MODE == 2
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
namespace
{
// The hook is installed while this file's statics are initialised; the free hook does nothing, as
// frees are not counted.
[[maybe_unused]] const bool hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks ([] (const volatile void*, std::size_t) { noteAllocation(); },
                                               [] (const volatile void*) {})
    != 0;
}
#else
#include <cstdlib>

namespace
{
void* allocate (std::size_t size)
{
    noteAllocation();
    // Zero bytes become one, so operator new still returns a usable non-null pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at alignment 32 are
    // rounded up to 64.
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
}

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc from allocate into a null pointer.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void operator delete (void* p) noexcept
{
    // Every new form here gets its block from malloc or aligned_alloc, so every delete form hands
    // it to std::free.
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
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
#endif

namespace testkit
{
ScopedAllocationCount::ScopedAllocationCount()
{
    // The tally is cleared before counting starts; a thread has one tally, shared by every scope
    // alive on it.
    allocations = 0;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    counting = false;
}

long ScopedAllocationCount::count() const
{
    return allocations;
}
}

bool testkit::ScopedAllocationCount::seesCFunctions()
{
    return KESTRION_ALLOCATION_COUNT_MODE != 3;
}
