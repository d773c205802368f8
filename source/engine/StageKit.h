#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

// What the engine frame and its stages share: the sub-block size, smoothed values and the
// equal-power cross-fade.
namespace kstn
{
inline constexpr int subBlockSize = 128;

using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Leaves a target alone when the new one is the same number to within float precision, so a
// value that merely jitters in its last bit does not restart a ramp.
inline void setTarget (Smoothed& value, float target) noexcept
{
    const float present = value.getTargetValue();
    const float difference = std::abs (target - present);
    if (difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (target), std::abs (present)))
        return;
    value.setTargetValue (target);
}

// Puts a smoothed value at `target` with a ramp of `seconds` for later moves.
inline void startSmoothed (Smoothed& value, double rate, double seconds, float target) noexcept
{
    value.reset (static_cast<int> (std::floor (seconds * rate)));
    value.setCurrentAndTargetValue (target);
}

// The gains of an equal-power cross-fade at `amount` (held to 0 ... 1): the faded-in side rises
// as a sine, the other falls as a cosine, and both ends are exact.
struct EqualPower
{
    float in, out;
};

inline EqualPower equalPowerGains (float amount) noexcept
{
    const float a = juce::jlimit (0.0f, 1.0f, amount);
    if (a <= 0.0f)
        return { 0.0f, 1.0f };
    if (a < 1.0f)
        return { std::sin (a * juce::MathConstants<float>::halfPi), std::cos (a * juce::MathConstants<float>::halfPi) };
    return { 1.0f, 0.0f };
}
}
