#pragma once

// The parameter indices of the hosted effects the engine drives, in each effect's own order.
namespace kstn::hosted
{
namespace vibrato
{
    enum : int
    {
        speed,
        depth,
        fmSpeed,
        fmDepth,
        invWet
    };
}

namespace ring
{
    enum : int
    {
        freqLeft,
        freqRight,
        soar,
        dryWet
    };
}

namespace room
{
    enum : int
    {
        roomSize,
        sustain,
        damping,
        mix
    };
}

namespace deep
{
    enum : int
    {
        regen,
        resample,
        filter,
        early,
        position,
        dryWet
    };
}
}
