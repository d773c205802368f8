/*
 * Turns the creature settings into the numbers the effect stages run on: a loudness trim blended
 * from a grid, the ring carrier in hertz, and the vibrato's depth and wet amount. SPACE's values
 * go through tables measured per sample rate. roomTablesFor picks the nearest table,
 * roomControlFor turns a decay time from spaceSeconds into a reverb control, and preDelaySamples
 * takes the chosen reverb's onset latency off the pre-delay.
 */
#include "engine/Voicing.h"

#include "engine/KestrionSettings.h"

#include <algorithm>
#include <cmath>

namespace kstn::voicing
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
}

// Measured so that every creature kind comes out equally loud whatever METAL and SPACE add.
const float trimGrid[4][5][5] = {
    { { -0.66f, -0.62f, -3.67f, -6.88f, -9.39f },
      { 1.08f, 1.03f, -2.2f, -5.42f, -7.94f },
      { 1.07f, 1.12f, -2.2f, -5.37f, -7.89f },
      { -0.7f, -0.48f, -3.71f, -6.79f, -9.32f },
      { -2.9f, -2.58f, -5.6f, -8.65f, -11.12f } },
    { { 0.66f, 0.87f, -2.26f, -5.51f, -8.02f },
      { 2.51f, 2.55f, -0.76f, -4.07f, -6.57f },
      { 2.65f, 2.54f, -0.8f, -4.11f, -6.63f },
      { 0.94f, 0.89f, -2.36f, -5.57f, -8.13f },
      { -1.28f, -1.22f, -4.27f, -7.43f, -9.92f } },
    { { 0.14f, 0.21f, -2.95f, -6.06f, -8.56f },
      { 1.99f, 1.95f, -1.42f, -4.58f, -7.13f },
      { 2.19f, 2.06f, -1.36f, -4.56f, -7.11f },
      { 0.52f, 0.48f, -2.88f, -6.03f, -8.57f },
      { -1.64f, -1.58f, -4.76f, -7.92f, -10.42f } },
    { { -0.63f, 1.89f, 5.33f, 8.55f, 8.47f },
      { 1.14f, 3.69f, 7.08f, 10.25f, 10.11f },
      { 1.19f, 3.7f, 7.04f, 10.11f, 9.88f },
      { -0.56f, 1.93f, 5.31f, 8.32f, 8.0f },
      { -2.76f, -0.27f, 3.1f, 6.12f, 5.78f } },
};

// Bilinear blend over the 5 × 5 grid. At METAL 0.6, m = 2.4, so i = 2 and mf = 0.4. At SPACE 1, s
// = 4, j is held to 3 and the blend lands wholly on column 4.
float trimDecibels (CreatureType type, float metal, float space)
{
    // The TYPE's integer value must be 0 ... 3 to index the grid.
    const auto& g = trimGrid[static_cast<int> (type)];
    const float m = std::clamp (metal, 0.0f, 1.0f) * 4.0f;
    // Holding i to 3 keeps i + 1 within the grid. At METAL 1, mf becomes 1 and the result is row 4
    // exactly.
    const int i = std::clamp (static_cast<int> (m), 0, 3);
    const float s = std::clamp (space, 0.0f, 1.0f) * 4.0f;
    const int j = std::clamp (static_cast<int> (s), 0, 3);
    const float mf = m - static_cast<float> (i);
    const float a = g[i][j] + mf * (g[i + 1][j] - g[i][j]);
    const float b = g[i][j + 1] + mf * (g[i + 1][j + 1] - g[i][j + 1]);
    return a + (s - static_cast<float> (j)) * (b - a);
}

double carrierHz (CreatureType type, float size)
{
    const double st = std::clamp (semitonesOf (size), -5.0, 7.0);
    // 2 Hz per semitone from 80 Hz at -5 up to 100 Hz at +5, then 5 Hz per semitone up to 110 Hz
    // at +7. At 0 semitones this gives 90 Hz, which synthetic turns into 200 Hz.
    double hz = st <= 5.0 ? 80.0 + 2.0 * (st + 5.0) : 100.0 + 5.0 * (st - 5.0);
    switch (type)
    {
        case CreatureType::giant: hz *= 80.0 / 82.0; break;
        case CreatureType::synthetic: hz *= 200.0 / 90.0; break;
        case CreatureType::deepSpace: hz *= 65.0 / 94.0; break;
        case CreatureType::small: break;
    }
    // The floor matters for deep space at the low end: 80 × 65 / 94 ≈ 55.3 Hz is raised to 65 Hz.
    return std::max (hz, 65.0);
}

double vibratoDepthFor (float warble, double rate)
{
    // The vibrato sweeps a delay of depth × (1 + sin) frames at 16π / rate radians per frame; its
    // peak pitch ratio is 1 + depth × increment, which this sets to 2^(w / 12).
    const double w = std::clamp (static_cast<double> (warble), 0.0, 1.0);
    const double increment = 16.0 * pi / std::max (rate, 1.0);
    // At WARBLE 1 and 48 kHz the numerator is 2^(1/12) - 1 ≈ 0.0595 and the denominator is 4 ×
    // √0.001047 ≈ 0.129. The cube root of ≈ 0.460 gives a depth of ≈ 0.772. WARBLE 0 gives depth
    // 0.
    return std::clamp (std::cbrt ((std::pow (2.0, w / 12.0) - 1.0) / (4.0 * std::sqrt (increment))), 0.0, 1.0);
}

float warbleWetFor (float warble)
{
    // WARBLE 0.025 gives a wet of 0.5, and anything from 0.05 up gives 1.
    return std::clamp (std::clamp (warble, 0.0f, 1.0f) / 0.05f, 0.0f, 1.0f);
}

const float preDelayMs[4] = { 35.0f, 50.0f, 15.0f, 80.0f };

// Row 0 is the room reverb and row 1 is deep space. Both rise with the decay times beside them in
// roomTables, so a longer decay always maps to a larger control.
const float roomControls[2][9] = {
    { 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f },
    { 0.04f, 0.07f, 0.1f, 0.13f, 0.16f, 0.19f, 0.22f, 0.26f, 0.3f },
};

namespace
{
    // Decay seconds of each reverb at its control points, and its onset latency, per rate.
    const RoomTable roomTables[] = {
        { 44100.0,
          { 0.492f, 0.631f, 0.788f, 1.025f, 1.365f, 1.815f, 2.497f, 3.563f, 5.251f },
          { 0.894f, 1.305f, 1.582f, 1.995f, 2.417f, 2.784f, 3.24f, 3.951f, 4.714f },
          7.32f,
          9.32f },
        { 48000.0,
          { 0.457f, 0.583f, 0.727f, 0.948f, 1.266f, 1.671f, 2.309f, 3.302f, 4.84f },
          { 0.822f, 1.199f, 1.454f, 1.833f, 2.221f, 2.558f, 2.977f, 3.63f, 4.331f },
          6.73f,
          8.56f },
        { 88200.0,
          { 0.593f, 0.73f, 0.936f, 1.217f, 1.595f, 2.221f, 3.008f, 4.385f, 6.552f },
          { 0.671f, 0.979f, 1.187f, 1.496f, 1.813f, 2.088f, 2.43f, 2.964f, 3.538f },
          7.35f,
          7.0f },
        { 96000.0,
          { 0.546f, 0.671f, 0.862f, 1.118f, 1.464f, 2.041f, 2.764f, 4.032f, 6.028f },
          { 0.616f, 0.899f, 1.09f, 1.375f, 1.666f, 1.918f, 2.233f, 2.723f, 3.25f },
          6.75f,
          6.43f },
        { 176400.0,
          { 0.578f, 0.737f, 0.931f, 1.213f, 1.597f, 2.22f, 3.007f, 4.384f, 6.542f },
          { 0.559f, 0.816f, 0.989f, 1.247f, 1.511f, 1.741f, 2.026f, 2.472f, 2.949f },
          7.35f,
          5.82f },
        { 192000.0,
          { 0.533f, 0.676f, 0.855f, 1.115f, 1.467f, 2.041f, 2.763f, 4.03f, 6.015f },
          { 0.514f, 0.75f, 0.909f, 1.146f, 1.388f, 1.6f, 1.861f, 2.271f, 2.71f },
          6.75f,
          5.35f },
    };
}

const RoomTable& roomTablesFor (double rate)
{
    // Starting from the first table and replacing it only on a strictly closer ratio keeps the
    // lower rate on a tie. At 64 kHz, |ln(64/48)| ≈ 0.288 beats |ln(64/88.2)| ≈ 0.321, so the 48
    // kHz table is used.
    const RoomTable* chosen = &roomTables[0];
    for (const auto& table : roomTables)
        if (std::abs (std::log (rate / table.rate)) < std::abs (std::log (rate / chosen->rate)))
            chosen = &table;
    return *chosen;
}

double roomControlFor (int reverb, double seconds, double rate)
{
    const auto& table = roomTablesFor (rate);
    const float* s = reverb == 1 ? table.deepSeconds : table.roomSeconds;
    const float* c = roomControls[reverb == 1 ? 1 : 0];

    // Decays outside the measured span clamp to the end controls rather than extrapolating.
    if (seconds <= s[0])
        return c[0];
    if (seconds >= s[8])
        return c[8];

    // Finds the first point at or above `seconds`. The checks above keep i within 1 ... 8.
    int i = 1;
    while (i < 8 && seconds > s[i])
        ++i;
    // Decay grows roughly exponentially with the control, so interpolate in log-seconds.
    const double lower = std::log (static_cast<double> (s[i - 1]));
    // The floor on span keeps two equal neighbouring entries from dividing by zero.
    const double span = std::max (std::log (static_cast<double> (s[i])) - lower, 1e-9);
    // Room at 48 kHz asking for 1.0 s falls between 0.948 and 1.266, giving i = 4. The fraction is
    // (0 + 0.0534) / 0.2893 ≈ 0.185, so the control is 0.4 + 0.05 × 0.185 ≈ 0.409.
    return static_cast<float> (c[i - 1] + (c[i] - c[i - 1]) * (std::log (seconds) - lower) / span);
}

double spaceSeconds (CreatureType type, float space)
{
    const double s = std::clamp (static_cast<double> (space), 0.0, 1.0);
    // SPACE 0 gives 0.8 s, 0.35 gives 1.0 s and 1 gives 1.2 s. DEEP SPACE doubles these, up to 2.4
    // s.
    const double seconds = s <= 0.35 ? 0.8 + 0.2 * (s / 0.35) : 1.0 + 0.2 * ((s - 0.35) / 0.65);
    return type == CreatureType::deepSpace ? 2.0 * seconds : seconds;
}

float preDelaySamples (CreatureType type, float space, double rate)
{
    const double s = std::clamp (static_cast<double> (space), 0.0, 1.0);
    // Shape runs 30 → 35 → 60 over SPACE 0 → 0.35 → 1, so shape / 35 is exactly 1 at 0.35.
    const double shape = s <= 0.35 ? 30.0 + 5.0 * (s / 0.35) : 35.0 + 25.0 * ((s - 0.35) / 0.65);
    const auto& table = roomTablesFor (rate);
    const double reverbLatency = type == CreatureType::deepSpace ? table.deepLatencyMs : table.roomLatencyMs;
    // The reverb's own onset is part of the pre-delay the listener hears, so it is taken off here.
    const double ms = std::max (preDelayMs[static_cast<int> (type)] * shape / 35.0 - reverbLatency, 0.0);
    // A 35 ms entry at SPACE 1 becomes 60 ms. Taking off the room reverb's 6.73 ms at 48 kHz
    // leaves 53.27 ms, which is ≈ 2557 samples.
    return static_cast<float> (ms * 0.001 * rate);
}
}
