#pragma once

#include "Renderer.h"

#include <optional>

namespace render
{
// Scales a render so its integrated loudness (EBU R128, measured with libebur128) is `targetLufs`, then
// lowers it further if its true peak would pass `ceilingDbtp`. Either may be absent. Returns the gain
// applied in dB, or a one-sentence reason (silence has no loudness to match).
std::variant<double, juce::String> matchLoudness (Audio& audio, std::optional<double> targetLufs,
                                                  std::optional<double> ceilingDbtp);
}
