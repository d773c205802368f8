#pragma once

#include <atomic>

namespace kstn
{
// The four peak levels the editor shows. The audio thread raises each as a running maximum; the
// editor's timer takes them, which swaps each with 0, so every peak between two takes is seen once.
class Meters
{
public:
    struct Levels
    {
        float inputL = 0.0f, inputR = 0.0f, outputL = 0.0f, outputR = 0.0f;
    };

    // Any thread: the highest levels since the last take.
    Levels take() noexcept
    {
        return { inputL.exchange (0.0f), inputR.exchange (0.0f), outputL.exchange (0.0f), outputR.exchange (0.0f) };
    }

    // Audio thread.
    void raiseInput (float left, float right) noexcept
    {
        raise (inputL, left);
        raise (inputR, right);
    }

    void raiseOutput (float left, float right) noexcept
    {
        raise (outputL, left);
        raise (outputR, right);
    }

    void clear() noexcept { take(); }

private:
    // A plain running maximum: a take that lands between the load and the store shows the peak one
    // take late at worst.
    static void raise (std::atomic<float>& peak, float value) noexcept
    {
        if (value > peak.load (std::memory_order_relaxed))
            peak.store (value, std::memory_order_relaxed);
    }

    std::atomic<float> inputL { 0.0f }, inputR { 0.0f }, outputL { 0.0f }, outputR { 0.0f };
};
}
