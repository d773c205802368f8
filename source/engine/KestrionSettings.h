#pragma once

#include "engine/CreatureType.h"

namespace kstn
{
// One block's snapshot of every parameter, in the parameters' own units.
struct KestrionSettings
{
    float size = 0.7f;
    float metal = 0.6f;
    float warble = 0.0f;
    float babble = 0.0f;
    float space = 0.35f;
    int type = 0;
    bool sync = true;
    bool tape = false;
    float mix = 1.0f;
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    bool bypass = false;

    // TYPE as a creature kind; readSettings keeps `type` within 0 ... 3.
    CreatureType creature() const noexcept { return static_cast<CreatureType> (type); }
};

// The host transport for one block.
struct Transport
{
    double bpm = 120.0;
    double ppqPosition = 0.0;
    bool isPlaying = false;
    bool hasPosition = false;
};

// Semitones a SIZE value stands for: the positive half spans 0 ... +7, the negative half 0 ... -5.
inline double semitonesOf (double size) noexcept
{
    const double s = size < -1.0 ? -1.0 : (size > 1.0 ? 1.0 : size);
    return s >= 0.0 ? s * 7.0 : s * 5.0;
}
}
