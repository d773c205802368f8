#include "VoiceTestSignals.h"

#include "engine/voice/RbVoice.h"
#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using namespace kstn::testing;

// SIZE automation over its whole range in one second must not click: on a steady sine, no
// sample-to-sample step may exceed twice the largest step of a clean sine at the output's
// level and the highest pitch reached.
TEST (VoiceClicks, SweepingTheShiftOverOneSecondStaysSmooth)
{
    constexpr double rate = 48000.0;
    constexpr double frequency = 220.0;
    constexpr double pi = 3.14159265358979323846;

    struct Case
    {
        double from, to;
    };

    for (const auto& c : { Case { -5.0, 7.0 }, Case { 7.0, -5.0 } })
    {
        kstn::RbVoice voice;
        voice.prepare (rate, 2, false);

        // Half a second at the start, one second of sweep, half a second at the end.
        std::vector<float> sine ((std::size_t) (2.0 * rate));

        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = (float) (0.5 * std::sin (2.0 * pi * frequency * (double) i / rate));

        const auto output =
            runStereo (voice, sine,
                       [&] (std::size_t start)
                       {
                           const double t = std::clamp (((double) start / rate - 0.5), 0.0, 1.0);
                           const double st = c.from + (c.to - c.from) * t;
                           voice.setPitchRatio (kstn::quantisedRatio (st));
                           voice.setFormantScale (kstn::formantScaleFor (st, kstn::CreatureType::small, false));
                       });

        // From once the start-up has passed through the voice until the end of the sweep's output.
        const auto first = (std::size_t) (voice.getDelay() + (int) (0.25 * rate));
        const auto last = std::min (output.size(), (std::size_t) (voice.getDelay() + (int) (1.5 * rate)));

        float peak = 0.0f, largestStep = 0.0f;

        for (std::size_t i = first; i < last; ++i)
        {
            peak = std::max (peak, std::abs (output[i]));
            largestStep = std::max (largestStep, std::abs (output[i] - output[i - 1]));
        }

        const double highest = frequency * std::pow (2.0, std::max (c.from, c.to) / 12.0);
        const double cleanStep = peak * 2.0 * std::sin (pi * highest / rate);

        EXPECT_GT (peak, 0.2f);
        EXPECT_LE (largestStep, 2.0 * cleanStep) << "sweep " << c.from << " to " << c.to << ", peak " << peak;
    }
}

} // namespace
