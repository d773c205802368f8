#pragma once

#include <algorithm>
#include <vector>

namespace kstn
{
// A stereo delay line of a whole number of samples that never changes while it runs: what goes in
// comes out `delay` pushes later. Up to `headroom` samples may be pushed before they are popped.
class FixedDelay
{
public:
    // Not real-time safe: sizes and clears the line.
    void prepare (int delaySamples, int headroom)
    {
        delay = std::max (delaySamples, 0);
        const auto size = (std::size_t) (delay + std::max (headroom, 1) + 1);
        left.assign (size, 0.0f);
        right.assign (size, 0.0f);
        reset();
    }

    void reset() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        readIndex = 0;
        writeIndex = delay;
    }

    void push (float l, float r) noexcept
    {
        left[writeIndex] = l;
        right[writeIndex] = r;
        writeIndex = writeIndex + 1 == left.size() ? 0 : writeIndex + 1;
    }

    void pop (float& l, float& r) noexcept
    {
        l = left[readIndex];
        r = right[readIndex];
        readIndex = readIndex + 1 == left.size() ? 0 : readIndex + 1;
    }

private:
    std::vector<float> left { 0.0f }, right { 0.0f };
    std::size_t readIndex = 0, writeIndex = 0;
    int delay = 0;
};
}
