/*
 * Turns a semitone shift into the shifter's quantised pitch ratio and a formant scale, which is
 * the wanted throat ratio divided by that pitch ratio, so the two multiply back to the throat
 * shift.
 */
#include "ShiftRatios.h"

#include <algorithm>
#include <cmath>

namespace kstn
{

double quantiseRatio (double ratio)
{
    return std::round (std::clamp (ratio, 0.125, 8.0) * 8192.0) / 8192.0;
}

double quantisedRatio (double semitones)
{
    const double ratio = std::abs (semitones) < 1.0e-6 ? 8191.0 / 8192.0 : std::pow (2.0, semitones / 12.0);
    return quantiseRatio (ratio);
}

double formantScaleFor (double semitones, CreatureType type, bool tape)
{
    double throat = 0.4 * semitones;

    if (tape)
        throat = semitones;
    else if (type == CreatureType::synthetic)
        throat = 0.0;
    else if (type == CreatureType::deepSpace)
        throat = 0.4 * semitones - 1.8;

    // At 12 semitones, TAPE off, ordinary type: 2^(4.8/12) ≈ 1.32 over 2.0 gives ≈ 0.66.
    const double scale = std::pow (2.0, throat / 12.0) / std::max (quantisedRatio (semitones), 0.01);
    return std::clamp (scale, 0.25, 4.0);
}

} // namespace kstn
