#pragma once

#include "effects/Effect.h"

#include <array>
#include <memory>
#include <string>

namespace kstn
{
// One hosted-effect slot of the engine: the effect, created by name with the slot's fixed seed key,
// and the last value given to each of its parameters, so a re-created effect gets them all back.
// A name the registry does not hold leaves the slot empty; values are still recorded, and the
// stage using it passes its audio through.
class AwEffect
{
public:
    static constexpr int maxParameters = 12;

    AwEffect (std::string algorithmName, std::string slotName);

    // Not real-time safe: replaces the effect with a fresh one at this rate.
    void prepare (double sampleRate);

    // Records the value and hands it to the effect only when it changed (a NaN always counts as changed).
    void set (int index, float value) noexcept;

    // Processes two channels in place; returns false, leaving them untouched, when the slot is empty.
    bool process (float* left, float* right, int numSamples) noexcept;

    bool hasEffect() const noexcept { return effect != nullptr; }
    float parameter (int index) const noexcept { return params[(size_t) index]; }

    const std::string algorithm;
    const std::string slot;

private:
    std::unique_ptr<brindlewick::hostfx::Effect> effect;
    std::array<float, maxParameters> params;
};
}
