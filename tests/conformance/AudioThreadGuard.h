#pragma once

#include <atomic>
#include <cstddef>

// Real-time safety check by interposition: the test executable defines the C library's allocation,
// locking, sleeping and I/O functions itself, so every call to them from this process (the plug-in
// binaries it loads included) passes through here before reaching the real one. While a thread is
// inside an audio::Section, each such call is recorded as a violation with its call stack.
//
// Covered: malloc, calloc, realloc, reallocarray, free, aligned_alloc, posix_memalign, memalign, valloc
// (and so operator new and delete); pthread mutex lock, trylock and unlock, condition variable waits and
// signals, read-write locks, semaphore waits; nanosleep, clock_nanosleep, usleep, sleep, sched_yield; open,
// openat, creat, read, write, pread, pwrite, readv, writev, close, fopen, fclose, fread, fwrite, fflush,
// fputs, puts, printf, fprintf, vfprintf, poll, ppoll, select, epoll_wait, ioctl, mmap, munmap, and the
// generic syscall() through which futex waits are made.
// Not covered: posting a semaphore (it never blocks: that is how an audio thread wakes a worker), calls the C library makes to itself (they do not go through the dynamic linker), inline
// system calls, and spinning on atomics.
namespace audio
{
struct Violation
{
    const char* function = nullptr;
    static constexpr int maxFrames = 32;
    void* frames[maxFrames] {};
    int numFrames = 0;
    int count = 0; // how often this call was made from this stack
};

// Marks the current thread as an audio thread for its lifetime.
class Section
{
public:
    Section() noexcept;
    ~Section();
    Section (const Section&) = delete;
    Section& operator= (const Section&) = delete;
};

// The violations recorded since the last reset: all of them, the distinct stacks stored, and those
// that found the store full (a test that sees any of those cannot vouch for the run).
int violationCount() noexcept;
int storedViolations() noexcept;
int unstoredViolations() noexcept;
const Violation& violation (int index) noexcept;
void resetViolations() noexcept;

// Loads what the guard needs once, outside any section (the stack walker loads a library on first use).
void prepareGuard();
}
