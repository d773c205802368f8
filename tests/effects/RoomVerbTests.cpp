/*
 * Checks the room reverb's mix law, its delay paths, its behaviour at several sample rates and
 * under hot input, and bit-exact agreement with RoomModel. The model high-passes each channel and
 * feeds what the filter removes into five stages of five delay lines per channel. The network
 * steps once every cycleEnd frames, one to four depending on the rate. Each step writes into every
 * line, reads its oldest sample, remixes the outputs for the next stage, and crosses some feedback
 * over between channels. Between steps the output low-pass reads a ramp stored in interp, then the
 * result is mixed with the dry signal and dithered.
 */
#include "ReferenceSteps.h"
#include "ReverbRun.h"

#include "effects/EffectHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

using namespace brindlewick::hostfx;
using reverb_run::Stereo;

namespace
{
// The model's noise comes from this key, so the effects in these tests use it too.
const SeedKey key { "Kestrion", "space.room" };

/** Float-representable, never quiet. */
Stereo voiceLike (std::size_t frames)
{
    // Samples are rounded to float so both precision paths see the same values.
    Stereo in (frames);
    for (std::size_t n = 0; n < frames; ++n)
    {
        const double t = static_cast<double> (n);
        in.left[n] = static_cast<float> (0.4 * std::sin (0.013 * t) + 0.2 * std::sin (0.29 * t + 0.5) + 0.01);
        in.right[n] = static_cast<float> (0.3 * std::sin (0.021 * t + 1.0) - 0.25 * std::sin (0.17 * t) - 0.01);
    }
    return in;
}

/** Input whose input-high-passed version is `kick` at the given frames and, up to rounding, 0 elsewhere:
    after each frame the input holds the filter's own state. The network then sees clean impulses. */
Stereo kicksThroughHighpass (std::size_t frames, double highpass, std::vector<std::pair<std::size_t, double>> kicks)
{
    Stereo in (frames);
    double state = 0.0;
    for (std::size_t n = 0; n < frames; ++n)
    {
        // state tracks the filter's own state. With x = state + kick the new state becomes state +
        // highpass × kick, so the network input dry − hp is kick × (1 − highpass) and stays 0
        // while no kick arrives.
        double x = state;
        for (const auto& [frame, kick] : kicks)
            if (frame == n)
                x += kick;
        state = highpass * x + state * (1.0 - highpass);
        in.left[n] = in.right[n] = x;
    }
    return in;
}

// Same rate scaling as the model; tests use it to recompute filter coefficients.
double overallScale (double rate)
{
    return rate * 2.2675736961451248e-05;
}

/** The room reverb written out from its description, one vector per delay line. */
class RoomModel
{
public:
    RoomModel (double rateHz, std::array<float, 4> p)
        : rate (static_cast<float> (rateHz)),
          params (p)
    {
        // Base lengths per stage (row) and line (column); the lines actually used are these scaled
        // by the room size.
        const int base[5][5] = {
            { 5003, 4349, 3323, 2141, 677 }, { 4951, 4157, 2791, 1811, 643 }, { 4919, 3929, 2767, 1733, 439 },
            { 4799, 3529, 2389, 1171, 349 }, { 4751, 3329, 2347, 787, 281 },
        };
        for (int s = 0; s < 5; ++s)
            for (int k = 0; k < 5; ++k)
            {
                baseLen[s][k] = base[s][k];
                // Counters start at 1, not 0, and the effect must start the same way for the
                // bit-exact test.
                count[s][k] = 1;
                for (auto& channel : lines)
                    channel[s][k].assign (static_cast<std::size_t> (base[s][k] + 2), 0.0);
            }
    }

    void setParameters (std::array<float, 4> p) { params = p; }

    /** One process call over frames [from, to) of in, single-precision output. */
    void process (const Stereo& in, Stereo& out, std::size_t from, std::size_t to)
    {
        const double A = params[0], B = params[1], C = params[2], D = params[3];
        const double scale = static_cast<double> (rate) * 2.2675736961451248e-05;
        // Steps per network cycle: about 2.18 at 96 kHz gives 2, 144 kHz gives 3 and 192 kHz gives
        // 4; anything below 2 becomes 1 and anything above 4 is capped at 4.
        cycleEnd = static_cast<int> (std::floor (scale));
        cycleEnd = cycleEnd < 2 ? 1 : std::min (cycleEnd, 4);
        // Keeps a leftover cycle position inside the range if cycleEnd shrinks between calls.
        cycle = std::min (cycle, cycleEnd - 1);
        // Room size maps parameter 0 to 0.1 and 1 to 1.0 of the base lengths.
        const double size = A * A * 0.9 + 0.1;
        // Feedback gain is 0 at sustain 0 and 0.00032 at sustain 1.
        regen = (1.0 - std::pow (1.0 - B, 3.0)) * 0.00032;
        for (int s = 0; s < 5; ++s)
            for (int k = 0; k < 5; ++k)
                len[s][k] = static_cast<int> (baseLen[s][k] * size);

        chase = C * 0.4 + 0.07;
        // Both coefficients shrink with the square root of the scale; at 44.1 kHz with damping 0
        // the low-pass coefficient is 1, which makes it transparent.
        const double highpass = (0.022 * C + 0.007) / std::sqrt (scale);
        const double lowpass = (1.0 - 0.75 * C) / std::sqrt (scale);
        // Mix 0.25 gives wet 0.5, dry 1; 0.5 gives both 1; 0.75 gives wet 1, dry 0.5.
        const double wetGain = std::clamp (2 * D, 0.0, 1.0);
        const double dryGain = std::clamp (2 - 2 * D, 0.0, 1.0);

        for (std::size_t n = from; n < to; ++n)
        {
            const double dry[2] { reference::quiet (in.left[n], noise.left),
                                  reference::quiet (in.right[n], noise.right) };
            double h[2];
            for (int c = 0; c < 2; ++c)
            {
                // Filter states below this threshold are flushed to zero before they are used.
                if (std::fabs (hp[c]) < 1.18e-37)
                    hp[c] = 0;
                hp[c] = highpass * dry[c] + hp[c] * (1 - highpass);
                h[c] = dry[c] - hp[c];
            }

            // The step runs on the frame that completes a cycle; with cycleEnd 1 it runs every
            // frame and cycle stays 0.
            if (++cycle == cycleEnd)
            {
                step (h);
                cycle = 0;
            }

            double y[2];
            for (int c = 0; c < 2; ++c)
            {
                if (std::fabs (lp[c]) < 1.18e-37)
                    lp[c] = 0;
                // Between steps the low-pass reads the ramp point for the current position in the
                // cycle.
                lp[c] = lp[c] * (1 - lowpass) + interp[c][cycle] * lowpass;
                // A gain of exactly 1 adds its term unscaled.
                y[c] = (wetGain < 1 ? lp[c] * wetGain : lp[c]) + (dryGain < 1 ? dry[c] * dryGain : dry[c]);
            }
            out.left[n] = reference::dither (y[0], noise.left);
            out.right[n] = reference::dither (y[1], noise.right);
        }
    }

private:
    /** 3 o[k] - 2 (sum of the other four, in order). */
    static double mix (const double* o, int k)
    {
        double others = 0;
        int taken = 0;
        for (int j = 0; j < 5; ++j)
            if (j != k)
                others = taken++ == 0 ? o[j] : others + o[j];
        return 3 * o[k] - 2 * others;
    }

    void step (const double* h)
    {
        const std::uint32_t states[2] { noise.left, noise.right };
        double in[2][5], o[2][5];
        for (int c = 0; c < 2; ++c)
        {
            // The noise state, taken as a fraction of 2^32 − 1, sets the smoothing factor between
            // chase and twice chase.
            const double u = (states[c] / 4294967295.0) * chase + chase;
            for (int k = 0; k < 5; ++k)
            {
                // Smooths the feedback from the last cross-over toward the value smoothed on the
                // previous step.
                fb[c][k] = fbPrev[c][k] * u + fb[c][k] * (1 - u);
                fbPrev[c][k] = fb[c][k];
                const double v = std::clamp (regen * fb[c][k], -2.0, 2.0); // the fold's argument stops at +-2
                // The fold (1 − |v|)v shapes the feedback added to every first-stage line.
                in[c][k] = h[c] + (1 - std::fabs (v)) * v;
            }
        }

        for (int s = 0; s < 5; ++s)
        {
            // From stage 1 on, each line takes a remix of the previous stage's outputs.
            if (s > 0)
                for (int c = 0; c < 2; ++c)
                    for (int k = 0; k < 5; ++k)
                        in[c][k] = mix (o[c], k);

            for (int k = 0; k < 5; ++k)
            {
                int& at = count[s][k];
                for (int c = 0; c < 2; ++c)
                    lines[c][s][k][static_cast<std::size_t> (at)] = in[c][k];
                // A counter beyond a line that has just been shortened wraps at once.
                if (++at < 0 || at > len[s][k])
                    at = 0;
                for (int c = 0; c < 2; ++c)
                    o[c][k] = lines[c][s][k][static_cast<std::size_t> (at)];
            }
        }

        // A, C and E cross over.
        for (int k = 0; k < 5; ++k)
        {
            // Even k (lines A, C, E) take the other channel's outputs; odd k stay in their
            // channel.
            fb[0][k] = mix (o[k % 2 == 0 ? 1 : 0], k);
            fb[1][k] = mix (o[k % 2 == 0 ? 0 : 1], k);
        }

        for (int c = 0; c < 2; ++c)
        {
            // 0.0016 is 1/625, the scale in the test's 3^4/625 per path.
            const double s = (o[c][0] + o[c][1] + o[c][2] + o[c][3] + o[c][4]) * 0.0016;
            double* p = interp[c];
            if (cycleEnd == 4)
            {
                // From previous endpoint 0 to s 1 the frames read 0, 0.25, 0.5 and 0.75; s itself
                // becomes the next cycle's p[0].
                p[0] = p[4];
                p[2] = (p[0] + s) * 0.5;
                p[1] = (p[0] + p[2]) * 0.5;
                p[3] = (p[2] + s) * 0.5;
                p[4] = s;
            }
            else if (cycleEnd == 3)
            {
                p[0] = p[3];
                p[1] = (s + (p[0] + s)) / 3;
                p[2] = (s + (p[0] + p[0])) / 3;
                p[3] = s;
            }
            else if (cycleEnd == 2)
            {
                p[0] = p[2];
                p[1] = (p[0] + s) * 0.5;
                p[2] = s;
            }
            else
            {
                // With one step per frame the output reads s on the same frame.
                p[0] = s;
            }
        }
    }

    float rate;
    std::array<float, 4> params;
    // Starting noise for this name and key, which must match the effect's.
    reference::Noise noise = reference::startNoise ("RoomVerb", key);
    // Delay-line storage indexed by channel, stage and line.
    std::vector<double> lines[2][5][5];
    int baseLen[5][5] {}, count[5][5] {}, len[5][5] {};
    double fb[2][5] {}, fbPrev[2][5] {}, hp[2] {}, lp[2] {}, interp[2][5] {};
    int cycle = 0, cycleEnd = 1;
    double regen = 0, chase = 0;
};
} // namespace

TEST (RoomVerb, MixKeepsBothSignalsAtFullLevelInTheMiddle)
{
    const Stereo in = voiceLike (6000);
    // Mix 1 gives wet gain 1 and dry gain 0, which is the pure wet signal used as reference for
    // every case.
    auto wetOnly = reverb_run::make ("RoomVerb", key, 48000.0, { 0.3f, 0.6f, 0.4f, 1.0f });
    const Stereo wet = reverb_run::render<double> (*wetOnly, in);

    struct Case
    {
        float mix;
        double wetGain, dryGain;
    };
    for (const Case c : { Case { 0.0f, 0, 1 }, Case { 0.25f, 0.5, 1 }, Case { 0.5f, 1, 1 }, Case { 0.75f, 1, 0.5 } })
    {
        auto effect = reverb_run::make ("RoomVerb", key, 48000.0, { 0.3f, 0.6f, 0.4f, c.mix });
        const Stereo out = reverb_run::render<double> (*effect, in);
        for (std::size_t n = 0; n < in.size(); ++n)
        {
            // Exact equality holds only because the mix parameter affects nothing but the two
            // gains.
            ASSERT_EQ (out.left[n], wet.left[n] * c.wetGain + in.left[n] * c.dryGain) << c.mix << " frame " << n;
            ASSERT_EQ (out.right[n], wet.right[n] * c.wetGain + in.right[n] * c.dryGain) << c.mix << " frame " << n;
        }
    }

    // Fully dry through the single-precision path: only the dither moves the input, by at most a unit in the last place.
    auto dryOnly = reverb_run::make ("RoomVerb", key, 48000.0, { 0.3f, 0.6f, 0.4f, 0.0f });
    // At mix 0 only the dry path reaches the single-precision output, plus the dither.
    const Stereo out = reverb_run::render<float> (*dryOnly, in);
    for (std::size_t n = 0; n < in.size(); ++n)
    {
        const float x = static_cast<float> (in.left[n]);
        ASSERT_LE (std::fabs (static_cast<float> (out.left[n]) - x),
                   std::nextafter (std::fabs (x), 1.0f) - std::fabs (x))
            << n;
    }
}

TEST (RoomVerb, WithoutSustainAnImpulseOnlyTakesTheFiveStagePaths)
{
    // Damping 0 makes the output low-pass transparent at 44.1 kHz, so the output is the network output itself.
    // Each path through the five stages carries 3^4 / 625 of the impulse.
    struct Case
    {
        float roomSize;
        std::size_t shortest, longest;
    };
    // RoomSize 0 truncates every line to a tenth of its base length (Y: 28).
    for (const Case c : { Case { 1.0f, 677 + 643 + 439 + 349 + 281, 5003 + 4951 + 4919 + 4799 + 4751 },
                          Case { 0.0f, 67 + 64 + 43 + 34 + 28, 500 + 495 + 491 + 479 + 475 } })
    {
        // Damping 0 leaves only 0.007 in the high-pass coefficient, and the scale is 1 at 44.1
        // kHz.
        const double highpass = 0.007 / std::sqrt (overallScale (44100.0));
        const Stereo in = kicksThroughHighpass (c.longest + 2000, highpass, { { 0, 1.0 } });
        // Sustain 0 makes regen 0, so nothing is fed back and only forward paths reach the output.
        auto effect = reverb_run::make ("RoomVerb", key, 44100.0, { c.roomSize, 0.0f, 0.0f, 1.0f });
        const Stereo out = reverb_run::render<double> (*effect, in);

        // The (1 − highpass) factor comes from how kicksThroughHighpass builds its input.
        const double arrival = 81.0 * 0.0016 * (1.0 - highpass);
        EXPECT_NEAR (out.left[c.shortest], arrival, 1e-12) << c.roomSize;
        EXPECT_NEAR (out.left[c.longest], arrival, 1e-12) << c.roomSize;
        for (std::size_t n = 0; n < out.size(); ++n)
        {
            // Any sample outside the window between the shortest and longest path must stay below
            // 1e-12.
            const bool between = n >= c.shortest && n <= c.longest;
            ASSERT_TRUE (between || std::fabs (out.left[n]) < 1e-12)
                << c.roomSize << " frame " << n << ": " << out.left[n];
        }
    }
}

TEST (RoomVerb, At96kHzTheNetworkStepsEverySecondFrameAndTheOutputRampsBetween)
{
    const double rate = 96000.0;
    const double highpass = 0.007 / std::sqrt (overallScale (rate));
    // With damping 0 the low-pass coefficient is 1/sqrt(scale), so the low-pass is undone below.
    const double lowpass = 1.0 / std::sqrt (overallScale (rate));

    // Frame 0 ends no cycle; the kick at frame 1 is the network's first input.
    const Stereo in = kicksThroughHighpass (560, highpass, { { 0, 1.0 }, { 1, 1.0 } });
    // Room size 0 gives a shortest path of 67 + 64 + 43 + 34 + 28 = 236 steps.
    auto effect = reverb_run::make ("RoomVerb", key, rate, { 0.0f, 0.0f, 0.0f, 1.0f });
    const Stereo out = reverb_run::render<double> (*effect, in);

    // The shortest path is 236 network steps: its output lands on step 236, frame 473, and is read half a step
    // later, fully a step later and half again as the ramp passes.
    const double s = 81.0 * 0.0016 * (1.0 - highpass);
    double previous = 0.0;
    for (std::size_t n = 0; n < out.size(); ++n)
    {
        // Inverts the low-pass recurrence to recover the ramp value each frame read.
        const double v = (out.left[n] - previous * (1.0 - lowpass)) / lowpass; // undo the output low-pass
        previous = out.left[n];
        // The step lands at frame 473; the ramp reads half of it at 474, all of it at 475, and
        // half again at 476.
        const double expected = n == 475 ? s : (n == 474 || n == 476) ? s / 2 : 0.0;
        ASSERT_NEAR (v, expected, 1e-12) << "frame " << n;
    }
}

TEST (RoomVerb, HotInputStaysFiniteAndTheRoomRecovers)
{
    // A sawtooth peaking at 4 for one second, four seconds of silence, then an ordinary signal.
    const double rate = 48000.0;
    const std::size_t second = 48000;
    Stereo in (6 * second);
    for (std::size_t n = 0; n < in.size(); ++n)
    {
        // Sawtooth from −1 to 1 with a period of about 154 frames.
        const double saw = std::fmod (static_cast<double> (n) * 0.013, 2.0) - 1.0;
        // Hot for the first second, silent until second five, then an ordinary level.
        in.left[n] = n < second ? 4.0 * saw : (n >= 5 * second ? 0.3 * saw : 0.0);
        in.right[n] = -in.left[n];
    }

    for (const float sustain : { 0.65f, 1.0f })
    {
        auto effect = reverb_run::make ("RoomVerb", key, rate, { 0.2f, sustain, 0.25f, 1.0f });
        const Stereo out = reverb_run::render<float> (*effect, in);
        double peak = 0.0, endOfSilence = 0.0, afterwards = 0.0;
        for (std::size_t n = 0; n < out.size(); ++n)
        {
            ASSERT_TRUE (std::isfinite (out.left[n]) && std::isfinite (out.right[n])) << sustain << " frame " << n;
            const double level = std::max (std::fabs (out.left[n]), std::fabs (out.right[n]));
            peak = std::max (peak, level);
            // The last tenth of a second before the signal returns.
            if (n >= 5 * second - second / 10 && n < 5 * second)
                endOfSilence = std::max (endOfSilence, level);
            if (n >= 5 * second)
                afterwards = std::max (afterwards, level);
        }
        // The room must stay bounded under input four times full scale.
        EXPECT_LT (peak, 40.0) << sustain;
        // The tail decays as after an ordinary signal; full sustain keeps the loop gain at 1 and rings longer.
        EXPECT_LT (endOfSilence, sustain < 1.0f ? 0.01 : 0.1) << sustain;
        // After the hot input, an ordinary signal must still come through the wet path.
        EXPECT_GT (afterwards, 0.05) << sustain;
    }
}

TEST (RoomVerb, MatchesTheModelBitForBitAtEveryNetworkCycle)
{
    // 44.1, 96, 144 and 192 kHz run the network on every frame, every 2nd, 3rd and 4th.
    for (const double rate : { 44100.0, 96000.0, 144000.0, 192000.0 })
    {
        Stereo in = voiceLike (8000);
        for (std::size_t n = 300; n < 340; ++n)
        {
            // Exact zeros and a 1e-30 stretch both fall below the quiet threshold, so the noise
            // substitution runs.
            in.left[n] = n < 320 ? 0.0 : 1e-30; // quiet input gets substituted
            in.right[n] = 0.0;
        }

        const std::array<float, 4> first { 0.1f, 0.9f, 0.3f, 0.7f };
        // Room size 0.05 shortens every line below the counters reached in the first half, so they
        // wrap.
        const std::array<float, 4> second { 0.05f, 0.6f, 0.8f, 0.4f }; // shorter lines: counters wrap
        const std::size_t change = 4000;

        // The effect renders each half in a separate sequence of calls, with the parameter change
        // between them.
        auto effect = reverb_run::make ("RoomVerb", key, rate, { first[0], first[1], first[2], first[3] });
        Stereo head (change), tail (in.size() - change);
        std::copy_n (in.left.begin(), change, head.left.begin());
        std::copy_n (in.right.begin(), change, head.right.begin());
        std::copy (in.left.begin() + change, in.left.end(), tail.left.begin());
        std::copy (in.right.begin() + change, in.right.end(), tail.right.begin());
        const Stereo outHead = reverb_run::render<float> (*effect, head);
        for (int i = 0; i < 4; ++i)
            effect->setParameter (i, second[static_cast<std::size_t> (i)]);
        const Stereo outTail = reverb_run::render<float> (*effect, tail);

        RoomModel model (rate, first);
        Stereo expected (in.size());
        model.process (in, expected, 0, change);
        model.setParameters (second);
        // The model processes the same two ranges, changing parameters at the same frame.
        model.process (in, expected, change, in.size());

        double peak = 0.0;
        for (std::size_t n = 0; n < in.size(); ++n)
        {
            const bool early = n < change;
            const double left = early ? outHead.left[n] : outTail.left[n - change];
            const double right = early ? outHead.right[n] : outTail.right[n - change];
            ASSERT_EQ (left, expected.left[n]) << rate << " frame " << n;
            ASSERT_EQ (right, expected.right[n]) << rate << " frame " << n;
            if (early)
                peak = std::max (peak, std::fabs (left - in.left[n] * 0.6)); // the wet part of the first half
        }
        // Guards against the match being trivial with a silent wet path.
        EXPECT_GT (peak, 0.01) << rate;
    }
}
