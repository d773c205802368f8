#pragma once

// Fixed tables that voice the engine's output for each creature kind.
namespace kstn::voicing
{
// Loudness trim in decibels per TYPE, over METAL (rows) and SPACE (columns) at 0, 0.25, 0.5, 0.75 and 1.
extern const float trimGrid[4][5][5];

// The trim for a setting, blended bilinearly between the grid points.
float trimDecibels (int type, float metal, float space);
}
