#pragma once

#include <array>

namespace kstn
{

/** Extra delay of the voice, in samples, at -5, -3, -1, +1, +3, +5 and +7 semitones,
    against its delay at no shift. Negative where the voice is quicker than at no shift. */
using PadDelays = std::array<int, 7>;

/**
    The voice's extra delay at the seven shifts for a sample rate: measured with noise bursts
    through short-lived mono voices on the first call for a rate (this takes a moment, spread
    over the machine's cores with threads that end before the call returns), then
    taken from a process-wide cache. Safe to call from several threads at once; two threads
    meeting a new rate together may both measure, and the first result stored is kept.
    Not for the audio thread.
*/
PadDelays measurePadDelays (double sampleRate);

/** The extra delay at any shift: piecewise linear through the seven pads and 0 at no shift,
    with the shift clamped to -5 ... +7 semitones. */
double interpolatePadDelay (const PadDelays& pads, double semitones);

/** The largest pad, or 0 when none is positive: the delay the pad stage adds at no shift,
    and what the engine adds to the voice's delay to get its latency. */
int largestPad (const PadDelays& pads);

/** The longest delay the pad stage is asked for at any shift (largestPad minus the most
    negative pad): the length its delay line needs. */
int longestPadDelay (const PadDelays& pads);

/** How many pad measurements have run in this process. */
int padDelayMeasurements();

} // namespace kstn
