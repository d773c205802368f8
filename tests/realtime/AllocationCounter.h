#pragma once

#include <atomic>

// Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
namespace allocation
{
struct ScopedCount
{
    ScopedCount();
    ~ScopedCount();
    long count() const;
};
}
