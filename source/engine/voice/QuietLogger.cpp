/*
 * Discards every message except the shifter's short-block report, from which it keeps the
 * delivered sample count.
 */
#include "QuietLogger.h"

#include <cmath>
#include <cstring>

namespace kstn
{

void QuietLogger::log (const char*) {}

void QuietLogger::log (const char*, double) {}

void QuietLogger::log (const char* message, double, double got)
{
    // A non-finite count is ignored, leaving lastGot as it was; a fractional count is truncated
    // towards zero.
    if (message != nullptr && std::strstr (message, "insufficient data at output") != nullptr && std::isfinite (got))
        lastGot = (int) got;
}

} // namespace kstn
