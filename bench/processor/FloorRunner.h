#pragma once

// The floor: a bare Rubber Band stretcher with our voice's options at the same shift, fed the
// host blocks directly. Both benchmark programs run it, so it is the yardstick that the two
// processes' figures are compared through.

#include "BenchSignals.h"

#include <memory>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace kstn::bench
{
class FloorRunner
{
public:
    FloorRunner (double rate, int channels, int block, double semitones);
    ~FloorRunner();

    /** Processes the host blocks that start in [from, to); timed unless `timed` is false. */
    void run (const Channels& signal, std::size_t from, std::size_t to, bool timed = true);

    Cost cost;

private:
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    int block;
    Channels out;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
};
}
