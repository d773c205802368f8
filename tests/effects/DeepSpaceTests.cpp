/*
 * Checks the deep-space reverb against DeepModel, a double-precision model of its network. Input
 * is integrated at a rate set by B, and each internal step drives nine early delay lines, a
 * smoother and a 36-line tank per channel. Each frame then reads a curve through the last three
 * step outputs. renderEffect and renderModel switch to a second parameter set half-way through,
 * and the tests compare the two bit for bit, time an impulse's first wet frame, check the tail
 * without regen, and show that slot 0's sign handling matters.
 */
#include "ReferenceSteps.h"
#include "ReverbRun.h"

#include "effects/EffectHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

using namespace brindlewick::hostfx;
using reverb_run::Stereo;

namespace
{
// The same key is passed both to reverb_run::make and to the model's noise start.
const SeedKey key { "Kestrion", "space.deep" };

using Parameters = std::array<float, 6>;

Stereo impulse (std::size_t frames)
{
    Stereo in (frames);
    // A single full-scale sample on both channels at frame 0, so the first non-zero output frame
    // measures the delay path.
    in.left[0] = in.right[0] = 1.0;
    return in;
}

/** Float-representable, with a stretch of quiet input. */
Stereo voiceLike (std::size_t frames)
{
    Stereo in (frames);
    for (std::size_t n = 0; n < frames; ++n)
    {
        const double t = static_cast<double> (n);
        // Frames 500 to 539 are silent on the left and a tiny 1e-30 on the right, so the
        // quiet-input handling becomes part of the golden comparison.
        const bool quiet = n >= 500 && n < 540;
        // Casting to float keeps each value representable in single precision, so the float render
        // and the model see the same input.
        in.left[n] = quiet ? 0.0 : static_cast<float> (0.5 * std::sin (0.011 * t) * std::sin (0.23 * t) + 0.05);
        in.right[n] = quiet ? 1e-30 : static_cast<float> (0.3 * std::sin (0.037 * t + 2.0) - 0.2 * std::sin (0.41 * t));
    }
    return in;
}

/** The deep-space reverb written out from its description, one vector per delay line. */
class DeepModel
{
public:
    /** The variant that keeps slot 0's sign shows that the tests can tell the two apart. */
    DeepModel (double rateHz, Parameters p, bool signedSlotZero = false)
        : rate (static_cast<float> (rateHz)),
          params (p),
          keepSign (signedSlotZero)
    {
        // The right channel's lines are the left's transposed with the stages reversed:
        // tankLengths[1][s][k] equals tankLengths[0][k][5 − s]. For example, [1][0] is the left's
        // last column: 79, 2712, 600, 1173, 696, 2706. These 36 lengths are the same set as the
        // early table in process.
        const int tankLengths[2][6][6] = {
            { { 1498, 82, 631, 762, 1241, 79 },
              { 821, 1315, 2261, 2029, 108, 2712 },
              { 305, 671, 13, 913, 1999, 600 },
              { 826, 3376, 969, 2639, 915, 1173 },
              { 1345, 4370, 4367, 2549, 227, 696 },
              { 1332, 1503, 627, 322, 451, 2706 } },
            { { 79, 2712, 600, 1173, 696, 2706 },
              { 1241, 108, 1999, 915, 227, 451 },
              { 762, 2029, 913, 2639, 2549, 322 },
              { 631, 2261, 13, 969, 4367, 627 },
              { 82, 1315, 671, 3376, 4370, 1503 },
              { 1498, 821, 305, 826, 1345, 1332 } },
        };
        for (int c = 0; c < 2; ++c)
        {
            // Early lines change length with E on every process call, so each buffer is sized up
            // front for the longest table entry, 4370.
            for (auto& line : early[c])
                line.buffer.assign (4372 + 2, 0.0);
            for (int s = 0; s < 6; ++s)
                for (int k = 0; k < 6; ++k)
                {
                    tank[c][s][k].length = tankLengths[c][s][k];
                    // A line of length L reads back the value written L passes earlier, so it
                    // needs indices 0 through L.
                    tank[c][s][k].buffer.assign (static_cast<std::size_t> (tankLengths[c][s][k] + 2), 0.0);
                }
        }
    }

    void setParameters (Parameters p) { params = p; }

    /** One process call over frames [from, to) of in, single-precision output. */
    void process (const Stereo& in, Stereo& out, std::size_t from, std::size_t to)
    {
        // As the tests use them: A sets regen, B the rate of internal steps, C the smoother's
        // rate, D the early level, E the early-line window and F the wet mix.
        const double A = params[0], B = params[1], C = params[2], D = params[3], E = params[4], F = params[5];
        // scale is the rate relative to 44.1 kHz: 1.0 at 44100, 2.0 at 88200 and about 4.35 at
        // 192000.
        const double scale = static_cast<double> (rate) * 2.2675736961451248e-05;
        // Regen rises as 1 − (1 − A)³ times a fixed factor: A = 0 gives none, A = 0.5 gives 0.875
        // of the factor and A = 1 gives all of it.
        regen = (1 - std::pow (1 - A, 3)) * 0.001302083203125;

        double b = 2 * B;
        resampleWhole = b <= 1;
        // B folds so that both halves of its range map into 0..1. B = 0.7 gives 1.4, which folds
        // to 0.6 and is then divided by scale. The whole-number branch is taken for B up to 0.5.
        b = std::clamp ((b > 1 ? 2 - b : b) / scale, 0.0005, 1.0);
        if (resampleWhole)
        {
            // The whole-number branch gives one step every n + 1 frames. At 44.1 kHz with B = 0.5,
            // b = 1, so n = 1 and the step is 1: the position reaches 2 on frame 0, resets, and
            // passes 1 again on frame 2. At 88.2 kHz, b = 0.5, so n = 2 and a step comes every
            // third frame.
            const int n = static_cast<int> (1 / b);
            resampleStep = 1.0 / n;
            resampleKeep = (static_cast<double> (n) / (n + 1)) * (1.0 / n);
        }
        else
        {
            resampleStep = b / (2 / std::pow (scale, 0.5 - 0.0375 * (scale - 1)));
            resampleKeep = std::pow (0.5 * resampleStep, 1 / (0.5 * resampleStep));
        }

        double c = 2 * C;
        filterWhole = c <= 1;
        // C folds the same way as B but without the rate scaling, so it counts internal steps, not
        // frames: C = 0.5 gives a step of 1, which means a smoother step on every second internal
        // step.
        c = std::clamp (c > 1 ? 2 - c : c, 0.0005, 1.0);
        if (filterWhole)
        {
            const int m = static_cast<int> (1 / c);
            filterStep = 1.0 / m;
            filterKeep = (static_cast<double> (m) / (m + 1)) * (1.0 / m);
        }
        else
        {
            filterStep = c;
            filterKeep = std::pow (0.5 * c, 1 / (0.5 * c));
        }

        const int table[36] = { 13,   79,   82,   108,  227,  305,  322,  451,  600,  627,  631,  671,
                                696,  762,  821,  826,  913,  915,  969,  1173, 1241, 1315, 1332, 1345,
                                1498, 1503, 1999, 2029, 2261, 2549, 2639, 2706, 2712, 3376, 4367, 4370 };
        // E picks a window of nine consecutive table entries. start runs from 0 at E = 0 to 27 at
        // E = 1, where start + 8 reaches index 35, the last entry.
        const int start = static_cast<int> (std::floor (E * 27));
        // pick orders the window into stages. For the left channel at E = 0 the stages get
        // 108/451/600, then 82/227/322, then 13/79/305, so the shortest path is 108 + 82 + 13 =
        // 203 steps.
        const int pick[2][9] = { { 3, 7, 8, 2, 4, 6, 0, 1, 5 }, { 8, 6, 5, 7, 4, 1, 3, 2, 0 } };
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 9; ++i)
                early[ch][i].length = table[start + pick[ch][i]];

        for (std::size_t n = from; n < to; ++n)
        {
            // Each channel's sample passes through reference::quiet with that channel's own noise
            // state before it feeds both the wet and the dry paths.
            const double dry[2] { reference::quiet (in.left[n], noise.left),
                                  reference::quiet (in.right[n], noise.right) };
            resamplePosition += resampleStep;
            for (int ch = 0; ch < 2; ++ch)
            {
                // A trapezoid sum of the input over the frames since the last internal step.
                // internalStep averages it with the previous sum and then clears it.
                inputAccum[ch] += (inputPrev[ch] + dry[ch]) * resampleStep;
                inputPrev[ch] = dry[ch];
            }
            if (resamplePosition > 1)
            {
                // A whole-number rate restarts from 0, so the steps stay exactly evenly spaced. A
                // fractional rate keeps the overshoot, so its steps fall at uneven frames.
                resamplePosition = resampleWhole ? 0 : resamplePosition - 1;
                internalStep (D);
            }

            // t runs along the curve between internal steps, scaled by 1 − resampleKeep.
            const double t = resamplePosition * (1 - resampleKeep);
            double y[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                const double v = curve (outPoints[ch], t) * (-0.0625);
                // The wet part is this frame's curve value plus the previous one, a two-tap sum
                // that F mixes against the dry input. F = 1 leaves only the wet sum.
                y[ch] = dry[ch] * (1 - F) + (outPrev[ch] + v) * F;
                outPrev[ch] = v;
            }
            // reference::dither rounds each channel to the float output using that channel's
            // noise.
            out.left[n] = reference::dither (y[0], noise.left);
            out.right[n] = reference::dither (y[1], noise.right);
        }
    }

private:
    struct Line
    {
        std::vector<double> buffer;
        int length = 0;
        int count = 1;

        // Writes at count, moves on, and reads the next slot, wrapping after index length. With
        // length 1, the call that writes x2 returns x1, a delay of length passes.
        double pass (double x)
        {
            buffer[static_cast<std::size_t> (count)] = x;
            if (++count < 0 || count > length)
                count = 0;
            return buffer[static_cast<std::size_t> (count)];
        }
    };

    // A quadratic through three points: t = 0 gives p[1] + p[2] and t = 1 gives p[0] + p[1], so
    // newer points weigh more as t grows.
    static double curve (const double* p, double t)
    {
        const double u = 1 - t;
        return (p[0] * t + p[1] * u) * t + (p[1] * t + p[2] * u) * u + p[1];
    }

    /** 2 q[k] - (sum of the other five, in order). */
    static double mix (const double* q, int k)
    {
        double others = 0;
        int taken = 0;
        // The sum starts from the first other value instead of zero and keeps index order, so
        // rounding follows the same sequence on every call.
        for (int j = 0; j < 6; ++j)
            if (j != k)
                others = taken++ == 0 ? q[j] : others + q[j];
        return 2 * q[k] - others;
    }

    void internalStep (double earlyLevel)
    {
        double w[2], q[2][6];
        // The smoother keeps its own position, advanced once per internal step, with the same wrap
        // rule as the resampler.
        filterPosition += filterStep;
        const bool smootherSteps = filterPosition > 1;
        if (smootherSteps)
            filterPosition = filterWhole ? 0 : filterPosition - 1;

        for (int ch = 0; ch < 2; ++ch)
        {
            // Averages the two latest input sums before they enter the early lines.
            const double in = (inputAccumPrev[ch] + inputAccum[ch]) * 0.5;
            inputAccumPrev[ch] = inputAccum[ch];

            Line* e = early[ch];
            double a = e[0].pass (in), b = e[1].pass (in), c = e[2].pass (in);
            // Each later stage feeds each line its own previous output minus twice the other two,
            // so every path through the network takes one line per stage.
            for (int stage = 1; stage < 3; ++stage)
            {
                const double na = e[3 * stage].pass (a - 2 * (b + c));
                const double nb = e[3 * stage + 1].pass (b - 2 * (a + c));
                const double nc = e[3 * stage + 2].pass (c - 2 * (a + b));
                a = na, b = nb, c = nc;
            }
            // The early output is scaled by 1/32 before it reaches the smoother.
            const double earlySum = (a + b + c) * 0.03125;

            earlyAccum[ch] += (earlySum + earlyPrev[ch]) * filterStep;
            earlyPrev[ch] = earlySum;
            double* p = earlyPoints[ch];
            if (smootherSteps)
            {
                p[2] = p[1];
                p[1] = p[0];
                // A new smoother point is taken only on a smoother step. The curve below
                // interpolates between the points on every internal step.
                p[0] = (earlyAccumPrev[ch] + earlyAccum[ch]) * 0.5;
                earlyAccumPrev[ch] = earlyAccum[ch];
                earlyAccum[ch] = 0;
            }
            const double v = curve (p, filterPosition * (1 - filterKeep)) * 0.0625;
            w[ch] = earlyOutPrev[ch] + v;
            earlyOutPrev[ch] = v;

            // The first tank stage takes feedback from the next slot over, with slot 5 taking slot
            // 0, times regen. With regen 0 the tank sees the early signal only once, which the
            // no-regen test relies on.
            for (int k = 0; k < 6; ++k)
                q[ch][k] = tank[ch][0][k].pass (feedback[ch][k < 5 ? k + 1 : 0] * regen + w[ch]);
            for (int s = 1; s < 6; ++s)
            {
                double o[6];
                std::copy_n (q[ch], 6, o);
                // Each later stage feeds every line a mix of the previous stage's outputs. They
                // are copied first, so all six lines use the same inputs.
                for (int k = 0; k < 6; ++k)
                    q[ch][k] = tank[ch][s][k].pass (mix (o, k));
            }
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            // Each channel's feedback is built from the other channel's last tank stage, so the
            // signal crosses between channels on every round.
            const double* other = q[1 - ch];
            for (int k = 1; k < 6; ++k)
                feedback[ch][k] = mix (other, k);
            const double previous = keepSign ? feedback[ch][0] : std::fabs (feedback[ch][0]);
            // Slot 0 keeps a quarter of its previous value, by magnitude unless keepSign is set,
            // plus three quarters of the new mix.
            feedback[ch][0] = (previous + 3 * mix (other, 0)) * 0.25;

            const double* own = q[ch];
            // The output point is the early signal at level D plus the six tank outputs scaled by
            // 1/512.
            const double r = w[ch] * earlyLevel + (own[0] + own[1] + own[2] + own[3] + own[4] + own[5]) * 0.001953125;
            outPoints[ch][2] = outPoints[ch][1];
            outPoints[ch][1] = outPoints[ch][0];
            outPoints[ch][0] = r;
            // Clearing the input sum starts the collection for the next internal step. The average
            // above has already stored the old sum in inputAccumPrev.
            inputAccum[ch] = 0;
        }
    }

    float rate;
    Parameters params;
    bool keepSign;
    reference::Noise noise = reference::startNoise ("DeepSpace", key);
    Line early[2][9], tank[2][6][6];
    double regen = 0, resampleStep = 0, resampleKeep = 0, filterStep = 0, filterKeep = 0;
    bool resampleWhole = true, filterWhole = true;
    // Both positions start at 1, so the first increment passes 1 at once: the first internal step
    // falls on frame 0, and the first smoother step on internal step 0.
    double resamplePosition = 1.0, filterPosition = 1.0;
    double inputPrev[2] {}, inputAccum[2] {}, inputAccumPrev[2] {};
    double earlyPrev[2] {}, earlyAccum[2] {}, earlyAccumPrev[2] {}, earlyPoints[2][3] {}, earlyOutPrev[2] {};
    double feedback[2][6] {}, outPoints[2][3] {}, outPrev[2] {};
};

struct GoldenCase
{
    double rate;
    Parameters first, second; // second takes over at the middle frame
    std::size_t frames;
};

/** The effect's single-precision output for the case, in 128-frame calls. */
Stereo renderEffect (const GoldenCase& c, const Stereo& in)
{
    // Both renders switch parameters at the same frame, frames / 2, so the comparison also covers
    // a change mid-stream.
    const std::size_t change = c.frames / 2;
    auto effect = reverb_run::make ("DeepSpace", key, c.rate, {});
    Stereo out (in.size());
    for (const auto& [from, to, p] :
         { std::tuple { std::size_t { 0 }, change, c.first }, std::tuple { change, in.size(), c.second } })
    {
        for (int i = 0; i < 6; ++i)
            effect->setParameter (i, p[static_cast<std::size_t> (i)]);
        Stereo part (to - from);
        std::copy (in.left.begin() + static_cast<long> (from), in.left.begin() + static_cast<long> (to),
                   part.left.begin());
        std::copy (in.right.begin() + static_cast<long> (from), in.right.begin() + static_cast<long> (to),
                   part.right.begin());
        // Each half is rendered on the same effect object, so its state carries over the parameter
        // change.
        const Stereo rendered = reverb_run::render<float> (*effect, part);
        std::copy (rendered.left.begin(), rendered.left.end(), out.left.begin() + static_cast<long> (from));
        std::copy (rendered.right.begin(), rendered.right.end(), out.right.begin() + static_cast<long> (from));
    }
    return out;
}

Stereo renderModel (const GoldenCase& c, const Stereo& in, bool signedSlotZero = false)
{
    const std::size_t change = c.frames / 2;
    DeepModel model (c.rate, c.first, signedSlotZero);
    Stereo out (in.size());
    model.process (in, out, 0, change);
    model.setParameters (c.second);
    // The model keeps its state across both calls, like the effect's continuous run.
    model.process (in, out, change, in.size());
    return out;
}

/** First frame whose wet output stands clear of the quiet-input noise floor. */
std::size_t firstWetFrame (const std::vector<double>& out)
{
    for (std::size_t n = 0; n < out.size(); ++n)
        if (std::fabs (out[n]) > 1e-8)
            return n;
    return out.size();
}
} // namespace

TEST (DeepSpace, ImpulseArrivesAfterTheShortestEarlyPathAtTheInternalRate)
{
    // Resample 0.5 steps the reverb every 2nd frame at 44.1 kHz and every 3rd at 88.2 kHz, from frame 0.
    // The early network's shortest path (left 108 + 82 + 13, right 305 + 79 + 13 at Position 0; left
    // 2639 + 2549 + 2029, right 2712 + 2261 + 2029 at Position 1) is followed by the smoother, which steps on
    // every even internal step and reads its new point one step later, and by the output curve, which reads a
    // new point from the frame after the internal step.
    struct Case
    {
        double rate;
        float position;
        bool right;
        std::size_t internalStep; // of the first non-zero reverb output point
    };
    for (const Case c :
         { Case { 44100.0, 0.0f, false, 205 }, Case { 88200.0, 0.0f, false, 205 }, Case { 44100.0, 0.0f, true, 399 },
           Case { 44100.0, 1.0f, false, 7219 }, Case { 44100.0, 1.0f, true, 7003 } })
    {
        // By the resampler trace, B = 0.5 gives 2 frames per step at 44.1 kHz and 3 at 88.2 kHz.
        const std::size_t framesPerStep = c.rate == 44100.0 ? 2 : 3;
        // For the left channel at 44.1 kHz and Position 0: 205 × 2 + 1 = frame 411.
        const std::size_t expected = c.internalStep * framesPerStep + 1;
        // A = 0 removes regen, D = 1 passes the early signal at full level and F = 1 makes the
        // output all wet.
        auto effect = reverb_run::make ("DeepSpace", key, c.rate, { 0.0f, 0.5f, 0.5f, 1.0f, c.position, 1.0f });
        const Stereo out = reverb_run::render<double> (*effect, impulse (expected + 100));
        EXPECT_EQ (firstWetFrame (c.right ? out.right : out.left), expected)
            << c.rate << " Hz, position " << c.position << (c.right ? " right" : " left");
    }
}

TEST (DeepSpace, WithoutRegenTheTankResponseEndsAfterOnePassOfEachStage)
{
    // Longest early path plus longest tank path per channel: left 1227 + 16661, right 1159 + 17585 internal
    // steps, a few more for the smoothers, two frames per step.
    const std::size_t quietFrom = 2 * (1159 + 17585 + 20);
    for (const float regen : { 0.0f, 0.5f })
    {
        auto effect = reverb_run::make ("DeepSpace", key, 44100.0, { regen, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f });
        const Stereo out = reverb_run::render<double> (*effect, impulse (quietFrom + 4000));
        double late = 0.0;
        // The peak over the last 4000 frames must stay below 1e-6 without regen and exceed 1e-4
        // with A = 0.5.
        for (std::size_t n = quietFrom; n < out.size(); ++n)
            late = std::max ({ late, std::fabs (out.left[n]), std::fabs (out.right[n]) });
        // Silent input is replaced by noise below 5.1e-8, which passes at about unity gain.
        if (regen == 0.0f)
            EXPECT_LT (late, 1e-6);
        else
            EXPECT_GT (late, 1e-4);
    }
}

TEST (DeepSpace, MatchesTheModelBitForBit)
{
    const GoldenCase cases[] = {
        // Whole-number rates for both resamplers; Position moves to a later window half-way.
        { 44100.0, { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.8f }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.8f }, 12000 },
        // Fractional rates for both; Position moves to an earlier window, so counters wrap.
        { 96000.0, { 0.3f, 0.7f, 0.8f, 0.4f, 0.9f, 0.6f }, { 0.6f, 0.9f, 0.55f, 0.2f, 0.1f, 0.3f }, 16000 },
        // Slower whole-number rates at 48 kHz, the last window, full regen.
        { 48000.0, { 1.0f, 0.3f, 0.2f, 0.7f, 1.0f, 1.0f }, { 1.0f, 0.3f, 0.2f, 0.7f, 1.0f, 1.0f }, 30000 },
        // A step every 9th frame at 192 kHz, then a fractional rate.
        { 192000.0, { 0.9f, 0.25f, 0.6f, 0.3f, 0.1f, 0.5f }, { 0.9f, 0.75f, 0.45f, 0.3f, 0.1f, 0.5f }, 16000 },
    };
    for (const GoldenCase& c : cases)
    {
        const Stereo in = voiceLike (c.frames);
        const Stereo out = renderEffect (c, in);
        const Stereo expected = renderModel (c, in);
        double wetPeak = 0.0;
        for (std::size_t n = 0; n < in.size(); ++n)
        {
            ASSERT_EQ (out.left[n], expected.left[n]) << c.rate << " Hz, frame " << n;
            ASSERT_EQ (out.right[n], expected.right[n]) << c.rate << " Hz, frame " << n;
            // Removes the dry share, (1 − F) of the input, so a run that produced no reverb could
            // not pass on matching alone.
            wetPeak = std::max (wetPeak, std::fabs (out.left[n] - in.left[n] * (1.0 - c.first[5])));
        }
        EXPECT_GT (wetPeak, 1e-3) << c.rate;
    }
}

TEST (DeepSpace, FeedbackSlotZeroKeepsAQuarterOfItsMagnitudeNotItsSign)
{
    // Full regen at 44.1 kHz: the tank's feedback has gone round many times by the end.
    const GoldenCase c {
        44100.0, { 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f }, { 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f }, 24000
    };
    const Stereo in = voiceLike (c.frames);
    const Stereo out = renderEffect (c, in);
    const Stereo magnitude = renderModel (c, in);
    // The same case with slot 0's sign kept. The effect must equal the magnitude variant exactly
    // and differ from this one by more than 1e-4.
    const Stereo withSign = renderModel (c, in, true);

    EXPECT_TRUE (out.left == magnitude.left && out.right == magnitude.right);
    double difference = 0.0;
    for (std::size_t n = 0; n < in.size(); ++n)
        difference = std::max (difference, std::fabs (out.left[n] - withSign.left[n]));
    EXPECT_GT (difference, 1e-4);
}
