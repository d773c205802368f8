#pragma once

#include "engine/CreatureType.h"

namespace kstn
{

/** A pitch ratio clamped to [1/8, 8] and rounded to a multiple of 1/8192, halves away from zero. */
double quantiseRatio (double ratio);

/** The ratio the shifter is asked for at a shift of `semitones`. No shift asks for 8191/8192
    rather than exactly 1, so the shifter never meets 1 from a request. */
double quantisedRatio (double semitones);

/** The formant scale handed to the shifter at a shift of `semitones` for a creature type
    with TAPE on or off. The shifter applies it on
    top of the pitch ratio, so the throat moves by 40 % of the pitch shift (all of it with TAPE,
    none for SYNTHETIC, and 1.8 semitones lower still for DEEP SPACE). */
double formantScaleFor (double semitones, CreatureType type, bool tape);

} // namespace kstn
