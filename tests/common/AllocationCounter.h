#pragma once

// Counts heap allocations made by the current thread while a ScopedAllocationCount is alive: every member
// of the C allocation family (malloc, calloc, realloc, the aligned forms) and so every form of operator
// new, which allocates through them. A binary that links the counter has its allocator replaced.
namespace testkit
{
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    long count() const;

    // False in the RealtimeSanitizer build, which keeps the C functions to itself (it reports them on the
    // audio thread); there only operator new is counted.
    static bool seesCFunctions();
};
}
