#pragma once

#include "engine/CreatureType.h"

// Fixed tables and rules that voice the engine's effect stages for each creature kind.
namespace kstn::voicing
{
// Loudness trim in decibels per TYPE, over METAL (rows) and SPACE (columns) at 0, 0.25, 0.5, 0.75 and 1.
extern const float trimGrid[4][5][5];

// The trim for a setting, blended bilinearly between the grid points.
float trimDecibels (CreatureType type, float metal, float space);

// METAL's ring carrier in hertz: follows SIZE, scaled per TYPE, never below 65 Hz.
double carrierHz (CreatureType type, float size);

// WARBLE's vibrato: the depth parameter that wobbles the pitch by up to WARBLE semitones at an
// 8 Hz sweep, and the wet amount, which fades the vibrato in over the first 5 % of the knob.
double vibratoDepthFor (float warble, double rate);
float warbleWetFor (float warble);

// SPACE's pre-delay in milliseconds by TYPE, at SPACE 0.35.
extern const float preDelayMs[4];

// Decay times of the two reverbs measured against their decay controls at one sample rate, and
// each reverb's own onset latency, so that SPACE means the same tail at every rate.
struct RoomTable
{
    double rate;
    float roomSeconds[9];
    float deepSeconds[9];
    float roomLatencyMs;
    float deepLatencyMs;
};

// The decay control values the tables were measured at: room (0) and deep-space (1) reverb.
extern const float roomControls[2][9];

// The table measured nearest in ratio to `rate`; a tie keeps the lower rate.
const RoomTable& roomTablesFor (double rate);

// The control value that gives a decay of `seconds` for reverb 0 (room) or 1 (deep space).
double roomControlFor (int reverb, double seconds, double rate);

// SPACE's decay time in seconds: 0.8 ... 1.0 ... 1.2 s, twice that for DEEP SPACE.
double spaceSeconds (CreatureType type, float space);

// SPACE's pre-delay in samples, with the reverb's own onset latency taken off.
float preDelaySamples (CreatureType type, float space, double rate);
}
