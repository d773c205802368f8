/*
 * Checks real-time safety by replacing the C library's allocation, locking, sleeping and I/O
 * functions for the whole process. Each replacement first calls record, which does nothing unless
 * the calling thread is inside a Section. Inside a Section, record files the call and its stack in
 * one fixed table shared by all threads. The replacement then hands the call to the real function.
 * Allocation goes straight to the __libc_ entry points. Everything else goes through a pointer
 * found with dlsym and cached per function. Call prepareGuard before the first Section, and call
 * resetViolations only while no thread is inside one.
 */
#include "AudioThreadGuard.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// The C library's own entry points, which the allocation functions below hand over to: looking them
// up by name could itself allocate.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
}

namespace audio
{
namespace
{
    // Counts the Sections currently open on this thread, so nested Sections work; any value above
    // zero marks the thread as an audio thread.
    thread_local int sectionDepth = 0;
    // Re-entry flag for this thread. backtrace and dlsym may call malloc, which comes back into
    // record. Without this flag those inner calls would be counted, and the thread would spin
    // forever on the storing flag it already holds.
    thread_local bool recording = false;

    // One entry per distinct call stack: a call repeated every block is stored once, with its count.
    constexpr int maxStored = 64;
    // Fixed storage, so recording never allocates. Only entries below numStored are filled.
    Violation stored[maxStored];
    // total counts every call made inside a section, whether merged or dropped. unstored counts
    // the calls whose stack was new but found all 64 entries taken.
    std::atomic<int> numStored { 0 }, total { 0 }, unstored { 0 };
    // A spin flag rather than a mutex, because pthread_mutex_lock is itself replaced below and
    // would call record again.
    std::atomic_flag storing = ATOMIC_FLAG_INIT;

    void record (const char* function) noexcept
    {
        // Calls outside any section, and calls made by the guard's own work, are neither counted
        // nor stored.
        if (sectionDepth == 0 || recording)
            return;

        recording = true;
        // Counted before the duplicate search, so a call merged into an existing entry still adds
        // to the total.
        total.fetch_add (1);

        void* frames[Violation::maxFrames];
        // At most 32 frames are kept, so two stacks that differ only deeper than that are stored
        // as one entry.
        const int numFrames = backtrace (frames, Violation::maxFrames);

        while (storing.test_and_set (std::memory_order_acquire))
        {
        }
        bool known = false;
        // A call matches an entry only if the name pointer, the frame count and every frame agree.
        // Each replacement passes its own literal, so the names are compared by address.
        for (int i = 0; i < numStored.load() && ! known; ++i)
        {
            auto& v = stored[i];
            if (v.function == function && v.numFrames == numFrames && std::equal (frames, frames + numFrames, v.frames))
            {
                ++v.count;
                known = true;
            }
        }
        // The entry is filled before numStored is raised, so a reader that sees the new count also
        // sees the whole entry.
        if (! known && numStored.load() < maxStored)
        {
            auto& v = stored[numStored.load()];
            v.function = function;
            v.numFrames = numFrames;
            std::copy (frames, frames + numFrames, v.frames);
            v.count = 1;
            numStored.fetch_add (1);
        }
        else if (! known)
        {
            unstored.fetch_add (1);
        }
        storing.clear (std::memory_order_release);

        // Cleared only after the spin flag is released, so nothing called while the flag is held
        // can re-enter.
        recording = false;
    }

    // The real function, looked up on first use. A plain atomic rather than a function-local static:
    // the guard of a static's initialisation may itself wait in a futex call, which comes back here.
    template <typename Function>
    Function next (std::atomic<void*>& cached, const char* name) noexcept
    {
        // If two threads race here, both look the function up and store the same pointer, so
        // relaxed ordering is enough.
        void* function = cached.load (std::memory_order_relaxed);
        if (function == nullptr)
        {
            // The look-up may allocate; that is the guard's own work, not the audio thread's.
            const bool wasRecording = recording;
            // The previous value is restored rather than false, so a look-up made while the flag
            // is already set leaves it set.
            recording = true;
            // RTLD_NEXT skips this executable's own definition and returns the next one in load
            // order, normally the C library's.
            function = dlsym (RTLD_NEXT, name);
            recording = wasRecording;
            cached.store (function, std::memory_order_relaxed);
        }
        return reinterpret_cast<Function> (function);
    }
}

Section::Section() noexcept
{
    ++sectionDepth;
}
Section::~Section()
{
    --sectionDepth;
}

// Includes the calls that were merged into an existing entry or dropped because the table was
// full.
int violationCount() noexcept
{
    return total.load();
}
int storedViolations() noexcept
{
    return numStored.load();
}
int unstoredViolations() noexcept
{
    return unstored.load();
}
// The index is not checked; it must lie in [0, storedViolations()).
const Violation& violation (int index) noexcept
{
    return stored[index];
}

// Does not take the storing flag. It must not run while another thread may be inside record.
void resetViolations() noexcept
{
    for (auto& v : stored)
        v = Violation();
    numStored.store (0);
    total.store (0);
    unstored.store (0);
}

// The first backtrace loads the stack walker, which may allocate or open files. Doing it here
// keeps that work out of the first section.
void prepareGuard()
{
    void* frames[4];
    backtrace (frames, 4);
}
}

// Each function records a violation when called inside a section, then does what the real one does.
#define KESTRION_FORWARD(returnType, name, parameters, arguments)                                                      \
    returnType name parameters                                                                                         \
    {                                                                                                                  \
        audio::record (#name);                                                                                         \
        static std::atomic<void*> real { nullptr };                                                                    \
        return audio::next<returnType (*) parameters> (real, #name) arguments;                                         \
    }

// Same as KESTRION_FORWARD, with a non-throwing specification for functions declared that way. In
// both macros the cached pointer is constant-initialised, so its function-local static needs no
// initialisation guard.
#define KESTRION_FORWARD_NOEXCEPT(returnType, name, parameters, arguments)                                             \
    returnType name parameters noexcept                                                                                \
    {                                                                                                                  \
        audio::record (#name);                                                                                         \
        static std::atomic<void*> real { nullptr };                                                                    \
        return audio::next<returnType (*) parameters> (real, #name) arguments;                                         \
    }

// C linkage gives these definitions the C library's unmangled names, so the dynamic linker binds
// every caller in the process to them first.
extern "C"
{
    // Allocation
    void* malloc (size_t size) noexcept
    {
        audio::record ("malloc");
        // Going straight to the libc entry point avoids dlsym, which may itself call malloc before
        // any pointer is cached.
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        audio::record ("calloc");
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        audio::record ("realloc");
        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, size_t count, size_t size) noexcept
    {
        audio::record ("reallocarray");
        size_t bytes = 0;
        // For example, count 2^63 with size 2 wraps a 64-bit size_t. The call then fails with
        // ENOMEM and leaves p untouched.
        if (__builtin_mul_overflow (count, size, &bytes))
        {
            errno = ENOMEM;
            return nullptr;
        }
        return __libc_realloc (p, bytes);
    }

    void free (void* p) noexcept
    {
        // Freeing null does nothing, so it is not counted.
        if (p != nullptr)
            audio::record ("free");
        __libc_free (p);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        audio::record ("aligned_alloc");
        // aligned_alloc is served by the same memalign entry point.
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        audio::record ("memalign");
        return __libc_memalign (alignment, size);
    }

    void* valloc (size_t size) noexcept
    {
        audio::record ("valloc");
        return __libc_valloc (size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        audio::record ("posix_memalign");
        // The alignment must be a power of two no smaller than a pointer. On 64-bit, 16 passes,
        // while 24 (24 & 23 is 16) and 4 both return EINVAL. On any failure *result is left
        // unchanged.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    // Locks and waits
    KESTRION_FORWARD_NOEXCEPT (int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
    KESTRION_FORWARD_NOEXCEPT (int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
    KESTRION_FORWARD_NOEXCEPT (int, pthread_mutex_unlock, (pthread_mutex_t * m), (m))
    KESTRION_FORWARD (int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
    KESTRION_FORWARD (int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t),
                      (c, m, t))
    KESTRION_FORWARD_NOEXCEPT (int, pthread_cond_signal, (pthread_cond_t * c), (c))
    KESTRION_FORWARD_NOEXCEPT (int, pthread_cond_broadcast, (pthread_cond_t * c), (c))
    KESTRION_FORWARD_NOEXCEPT (int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
    KESTRION_FORWARD_NOEXCEPT (int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
    KESTRION_FORWARD_NOEXCEPT (int, pthread_rwlock_unlock, (pthread_rwlock_t * l), (l))
    KESTRION_FORWARD (int, sem_wait, (sem_t * s), (s))
    KESTRION_FORWARD (int, sem_timedwait, (sem_t * s, const timespec* t), (s, t))
    // sem_post is left out on purpose: it never blocks or allocates (POSIX makes it safe even in a
    // signal handler), and it is how the audio thread wakes the voice's worker thread.

    // Sleeping
    KESTRION_FORWARD (int, nanosleep, (const timespec* t, timespec* rest), (t, rest))
    KESTRION_FORWARD (int, clock_nanosleep, (clockid_t c, int flags, const timespec* t, timespec* rest),
                      (c, flags, t, rest))
    KESTRION_FORWARD (int, usleep, (useconds_t us), (us))
    KESTRION_FORWARD (unsigned, sleep, (unsigned s), (s))
    KESTRION_FORWARD_NOEXCEPT (int, sched_yield, (), ())

// Files, streams and other system calls

// The open family's mode argument is passed only when the flags create a file.
#define KESTRION_OPEN_MODE(flags, mode)                                                                                \
    mode_t mode = 0;                                                                                                   \
    if (((flags) &O_CREAT) != 0 || ((flags) &O_TMPFILE) == O_TMPFILE)                                                  \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start (args, flags);                                                                                        \
        mode = (mode_t) va_arg (args, int);                                                                            \
        va_end (args);                                                                                                 \
    }

    int open (const char* path, int flags, ...)
    {
        audio::record ("open");
        // The mode is read only when the flags create a file. O_TMPFILE spans several bits, so the
        // full mask must be present. Otherwise mode stays 0.
        KESTRION_OPEN_MODE (flags, mode);
        static std::atomic<void*> cached { nullptr };
        const auto real = audio::next<int (*) (const char*, int, ...)> (cached, "open");
        // The real open is variadic, so passing the mode every time is allowed; it uses the mode
        // only when the flags create a file.
        return real (path, flags, mode);
    }

    int open64 (const char* path, int flags, ...)
    {
        audio::record ("open64");
        KESTRION_OPEN_MODE (flags, mode);
        static std::atomic<void*> cached { nullptr };
        const auto real = audio::next<int (*) (const char*, int, ...)> (cached, "open64");
        return real (path, flags, mode);
    }

    int openat (int directory, const char* path, int flags, ...)
    {
        audio::record ("openat");
        KESTRION_OPEN_MODE (flags, mode);
        static std::atomic<void*> cached { nullptr };
        const auto real = audio::next<int (*) (int, const char*, int, ...)> (cached, "openat");
        return real (directory, path, flags, mode);
    }

    KESTRION_FORWARD (int, creat, (const char* path, mode_t mode), (path, mode))
    KESTRION_FORWARD (ssize_t, read, (int fd, void* data, size_t size), (fd, data, size))
    KESTRION_FORWARD (ssize_t, write, (int fd, const void* data, size_t size), (fd, data, size))
    KESTRION_FORWARD (ssize_t, pread, (int fd, void* data, size_t size, off_t at), (fd, data, size, at))
    KESTRION_FORWARD (ssize_t, pwrite, (int fd, const void* data, size_t size, off_t at), (fd, data, size, at))
    KESTRION_FORWARD (ssize_t, pread64, (int fd, void* data, size_t size, off64_t at), (fd, data, size, at))
    KESTRION_FORWARD (ssize_t, pwrite64, (int fd, const void* data, size_t size, off64_t at), (fd, data, size, at))
    KESTRION_FORWARD (ssize_t, readv, (int fd, const iovec* v, int count), (fd, v, count))
    KESTRION_FORWARD (ssize_t, writev, (int fd, const iovec* v, int count), (fd, v, count))
    KESTRION_FORWARD (int, close, (int fd), (fd))
    KESTRION_FORWARD (FILE*, fopen, (const char* path, const char* mode), (path, mode))
    KESTRION_FORWARD (FILE*, fopen64, (const char* path, const char* mode), (path, mode))
    KESTRION_FORWARD (int, fclose, (FILE * f), (f))
    KESTRION_FORWARD (size_t, fread, (void* data, size_t size, size_t count, FILE* f), (data, size, count, f))
    KESTRION_FORWARD (size_t, fwrite, (const void* data, size_t size, size_t count, FILE* f), (data, size, count, f))
    KESTRION_FORWARD (int, fflush, (FILE * f), (f))
    KESTRION_FORWARD (int, fputs, (const char* text, FILE* f), (text, f))
    KESTRION_FORWARD (int, puts, (const char* text), (text))
    KESTRION_FORWARD (int, vfprintf, (FILE * f, const char* format, va_list args), (f, format, args))
    KESTRION_FORWARD (int, poll, (pollfd * fds, nfds_t count, int timeout), (fds, count, timeout))
    KESTRION_FORWARD (int, ppoll, (pollfd * fds, nfds_t count, const timespec* t, const sigset_t* s),
                      (fds, count, t, s))
    KESTRION_FORWARD (int, select, (int n, fd_set* r, fd_set* w, fd_set* e, timeval* t), (n, r, w, e, t))
    KESTRION_FORWARD (int, epoll_wait, (int fd, epoll_event* events, int count, int timeout),
                      (fd, events, count, timeout))
    KESTRION_FORWARD_NOEXCEPT (void*, mmap, (void* at, size_t size, int protection, int flags, int fd, off_t offset),
                               (at, size, protection, flags, fd, offset))
    KESTRION_FORWARD_NOEXCEPT (int, munmap, (void* at, size_t size), (at, size))

    int printf (const char* format, ...)
    {
        audio::record ("printf");
        va_list args;
        va_start (args, format);
        static std::atomic<void*> cached { nullptr };
        // Calls the real vfprintf directly, not the replacement above, so one printf records only
        // "printf". This pointer is cached apart from vfprintf's.
        const auto real = audio::next<int (*) (FILE*, const char*, va_list)> (cached, "vfprintf");
        const int result = real (stdout, format, args);
        va_end (args);
        return result;
    }

    int fprintf (FILE* f, const char* format, ...)
    {
        audio::record ("fprintf");
        va_list args;
        va_start (args, format);
        static std::atomic<void*> cached { nullptr };
        const auto real = audio::next<int (*) (FILE*, const char*, va_list)> (cached, "vfprintf");
        const int result = real (f, format, args);
        va_end (args);
        return result;
    }

    int ioctl (int fd, unsigned long request, ...) noexcept
    {
        audio::record ("ioctl");
        va_list args;
        va_start (args, request);
        // Exactly one pointer-sized argument is taken and forwarded with the request.
        void* argument = va_arg (args, void*);
        va_end (args);
        static std::atomic<void*> cached { nullptr };
        const auto real = audio::next<int (*) (int, unsigned long, ...)> (cached, "ioctl");
        return real (fd, request, argument);
    }

    // Futex waits (std::atomic::wait, condition variables built on them) arrive here.
    long syscall (long number, ...) noexcept
    {
        // Every call through syscall() is recorded, whatever its number, not only futex waits.
        audio::record ("syscall");
        va_list args;
        va_start (args, number);
        // The argument count depends on the system call number, which is not inspected here. Six
        // longs, the most a Linux system call takes, are read and passed on.
        long a[6];
        for (auto& value : a)
            value = va_arg (args, long);
        va_end (args);
        static std::atomic<void*> cached { nullptr };
        const auto real = audio::next<long (*) (long, ...)> (cached, "syscall");
        return real (number, a[0], a[1], a[2], a[3], a[4], a[5]);
    }
}
