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

// What a render measures: integrated loudness (LUFS) and true peak (dBTP); either is absent when the
// render is silent or the meter could not run.
struct Measured
{
    std::optional<double> integratedLufs, truePeakDbtp;
};
Measured measureLoudness (const Audio& audio);
}
