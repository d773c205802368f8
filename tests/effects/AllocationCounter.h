#pragma once

#include <cstddef>

/** Counts every global operator new in the test binary, so a test can check that a call allocates nothing. */
namespace allocation_counter
{
std::size_t count();
} // namespace allocation_counter
