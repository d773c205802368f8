/*
 * Tests the "Vibrato" effect against a model written from its formulas. A per-channel
 * high-frequency lift feeds a growing history, and a sine sweep, whose rate is itself
 * frequency-modulated, picks a fractional delay into that history. A signed wet amount then blends
 * the result with the dry input or inverts it. compareGolden runs the effect and the model side by
 * side in uneven blocks, with one parameter change, and demands identical samples in float and
 * double. The model starts its noise from the same name and key as the effect, so its noise state
 * must advance in step with the effect in both precisions.
 */
#include "ReferenceSteps.h"

#include "effects/EffectHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace brindlewick::hostfx;

namespace
{
const SeedKey key { "Kestrion", "warble.vibrato" };

// Two sines, with frames 50–59 exactly zero and frames 60–64 at 1e-30, so that both an exact zero
// and a near-zero stretch reach reference::quiet.
std::vector<double> testSignal (int frames, double phaseOffset, bool withQuietStretch = true)
{
    std::vector<double> x (static_cast<std::size_t> (frames));
    for (int n = 0; n < frames; ++n)
    {
        double v = 0.3 * std::sin (0.05 * n + phaseOffset) + 0.2 * std::sin (0.31 * n + 1.0);
        if (withQuietStretch && n >= 50 && n < 60)
            v = 0.0; // quiet input gets substituted
        if (withQuietStretch && n >= 60 && n < 65)
            v = 1e-30;
        // Rounding through float makes the copies into float buffers in compareGolden lossless, so
        // both precisions see the same input.
        x[static_cast<std::size_t> (n)] = static_cast<double> (static_cast<float> (v));
    }
    return x;
}

/** The high-frequency lift of one channel. */
struct Lift
{
    double prev = 0.0, even = 0.0, odd = 0.0;

    // The first difference prev - x goes into one accumulator and out of the other, with the roles
    // swapping on flip. Both accumulators then leak toward each other by 1/256 and decay by
    // 1/1.0001. The output is the input plus the accumulator that just gained f.
    double operator() (double x, bool flip)
    {
        double f = prev - x;
        if (flip)
        {
            even += f;
            odd -= f;
            f = even;
        }
        else
        {
            odd += f;
            even -= f;
            f = odd;
        }
        odd = (odd - (odd - even) / 256) / 1.0001;
        // This reads the odd value updated on the line above, so swapping these two lines changes
        // the output bits.
        even = (even - (even - odd) / 256) / 1.0001;
        prev = x;
        return x + f;
    }
};

/** The vibrato written from its formulas, reading past frames from a plain history. */
struct VibratoModel
{
    // Values are in parameter-index order. Index 4 maps to wet as 2p - 1, so the default 1.0 is
    // fully wet.
    double p[5] { 0.3, 0.0, 0.4, 0.0, 1.0 };
    reference::Noise noise = reference::startNoise ("Vibrato", key);
    std::vector<double> historyL, historyR;
    Lift liftL, liftR;
    double phase = std::numbers::pi / 2, fmPhase = std::numbers::pi / 2;
    bool flip = false;

    // Counts back from the newest entry, with 0 being the frame just pushed. Frames before the
    // start read as 0.
    static double past (const std::vector<double>& h, int framesAgo)
    {
        const int i = static_cast<int> (h.size()) - 1 - framesAgo;
        return i >= 0 ? h[static_cast<std::size_t> (i)] : 0.0;
    }

    static double read (const std::vector<double>& h, int m, double t)
    {
        const double p0 = past (h, m), p1 = past (h, m + 1), p2 = past (h, m + 2);
        // At t = 0 this reduces to 0.5(p0 + p1) - (p0 - 2p1 + p2)/100, the half-frame delay that
        // the zero-depth test expects.
        return (p0 * (1 - t) + p1 + p2 * t - ((p0 - p1) - (p1 - p2)) / 50) * 0.5;
    }

    template <typename Out>
    void run (const double* inL, const double* inR, Out* outL, Out* outR, int frames)
    {
        // Speed is in radians per frame. Depth is divided by sqrt(speed), so slower sweeps reach
        // further back: p0 = 0.2 and p1 = 0.9 give 0.729 / 0.027 × 4 = 108.
        const double speed = std::pow (p[0] + 0.1, 6);
        const double depth = std::pow (p[1], 3) / std::sqrt (speed) * 4;
        const double fmSpeed = std::pow (p[2] + 0.1, 6);
        const double fmDepth = std::pow (p[3], 3) / std::sqrt (fmSpeed);
        const double wet = 2 * p[4] - 1;
        for (int k = 0; k < frames; ++k)
        {
            const double dryL = reference::quiet (inL[k], noise.left);
            const double dryR = reference::quiet (inR[k], noise.right);
            historyL.push_back (liftL (dryL, flip));
            historyR.push_back (liftR (dryR, flip));

            // The offset runs from 0 to 2·depth frames ago (0 to 216 in the first golden setting).
            // It splits into a whole frame count m and a fraction.
            const double offset = depth + depth * std::sin (phase);
            const int m = static_cast<int> (std::floor (offset));
            double yL = read (historyL, m, offset - m);
            double yR = read (historyR, m, offset - m);

            // The FM term can make the step negative, which is through-zero, so phase needs a wrap
            // at both ends. fmPhase only ever grows, so it only needs the upper wrap.
            phase += speed + fmSpeed * std::sin (fmPhase) * fmDepth;
            fmPhase += fmSpeed;
            if (phase > 2 * std::numbers::pi)
                phase -= 2 * std::numbers::pi;
            if (phase < 0)
                phase += 2 * std::numbers::pi;
            if (fmPhase > 2 * std::numbers::pi)
                fmPhase -= 2 * std::numbers::pi;

            // Wet 0 (p = 0.5) leaves only dry, and wet -1 (p = 0) leaves -y. For example, p = 0.3
            // gives 0.6·dry - 0.4·y.
            if (wet != 1)
            {
                yL = dryL * (1 - std::fabs (wet)) + wet * yL;
                yR = dryR * (1 - std::fabs (wet)) + wet * yR;
            }
            // The double path steps both generators without using them, keeping the per-frame
            // noise state identical to the float path.
            if constexpr (std::is_same_v<Out, float>)
            {
                outL[k] = reference::dither (yL, noise.left);
                outR[k] = reference::dither (yR, noise.right);
            }
            else
            {
                noise.left = reference::xorshift (noise.left);
                noise.right = reference::xorshift (noise.right);
                outL[k] = yL;
                outR[k] = yR;
            }
            // flip is a member, so the alternation carries across block boundaries regardless of
            // block size.
            flip = ! flip;
        }
    }
};

// Each value is rounded through float, so the model uses exactly the value the effect receives.
void setAll (Effect& effect, VibratoModel& model, const std::vector<double>& values)
{
    for (int i = 0; i < 5; ++i)
    {
        effect.setParameter (i, static_cast<float> (values[static_cast<std::size_t> (i)]));
        model.p[i] = static_cast<double> (static_cast<float> (values[static_cast<std::size_t> (i)]));
    }
}

/** Runs effect and model over the same input in the given blocks, changing parameters once, and compares
    every sample bit for bit. */
template <typename Sample>
void compareGolden()
{
    const int total = 700;
    const auto inL = testSignal (total, 0.0);
    const auto inR = testSignal (total, 2.0);
    std::vector<Sample> bufL (inL.begin(), inL.end()), bufR (inR.begin(), inR.end());
    std::vector<Sample> refL (total), refR (total);

    auto effect = create ("Vibrato", key);
    ASSERT_NE (effect, nullptr);
    VibratoModel model;

    // Through-zero FM that swings the sweep phase below 0, a 108-frame depth and inverted partial wet.
    setAll (*effect, model, { 0.2, 0.9, 0.6, 0.9, 0.3 });

    int start = 0;
    // The sizes sum to 700, and the first five (1 + 37 + 128 + 0 + 134) reach 300, so the
    // parameter change falls on a block boundary. The block of 0 frames checks that an empty call
    // changes nothing.
    for (const int block : { 1, 37, 128, 0, 134, 128, 100, 172 })
    {
        if (start == 300)
            setAll (*effect, model, { 0.6, 0.5, 0.2, 0.3, 1.0 });
        // Processing happens in place: the effect overwrites bufL and bufR, which start as copies
        // of the input.
        Sample* io[2] { bufL.data() + start, bufR.data() + start };
        effect->process (io, io, block);
        model.run (inL.data() + start, inR.data() + start, refL.data() + start, refR.data() + start, block);
        start += block;
    }
    ASSERT_EQ (start, total);

    for (int n = 0; n < total; ++n)
    {
        ASSERT_EQ (bufL[static_cast<std::size_t> (n)], refL[static_cast<std::size_t> (n)]) << "left frame " << n;
        ASSERT_EQ (bufR[static_cast<std::size_t> (n)], refR[static_cast<std::size_t> (n)]) << "right frame " << n;
    }
}

/** Double-precision run of one fresh Vibrato with the given parameters over in (both channels). */
std::vector<double> runDouble (const std::vector<double>& parameters, std::vector<double> in)
{
    auto effect = create ("Vibrato", key);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        effect->setParameter (static_cast<int> (i), static_cast<float> (parameters[i]));
    std::vector<double> right = in;
    // The left channel is `in` itself and the right is a copy. Only the processed left channel is
    // returned.
    double* io[2] { in.data(), right.data() };
    effect->process (io, io, static_cast<int> (in.size()));
    return in;
}
} // namespace

TEST (Vibrato, MatchesReferenceBitForBitInSinglePrecision)
{
    compareGolden<float>();
}

TEST (Vibrato, MatchesReferenceBitForBitInDoublePrecision)
{
    compareGolden<double>();
}

TEST (Vibrato, ZeroDepthIsHalfAFrameOfDelayOfTheLiftedInput)
{
    // Speed and FM must not matter when Depth is 0.
    const std::vector<std::vector<double>> cases { { 0.3, 0.0, 0.4, 0.0, 1.0 },
                                                   { 1.0, 0.0, 0.9, 1.0, 1.0 },
                                                   { 0.0, 0.0, 0.0, 0.5, 1.0 } };
    const auto in = testSignal (400, 0.7, false);
    for (const auto& parameters : cases)
    {
        const auto out = runDouble (parameters, in);

        Lift lift;
        std::vector<double> x;
        for (std::size_t n = 0; n < in.size(); ++n)
        {
            // Odd frames flip, matching the model, where flip starts false and toggles every
            // frame.
            x.push_back (lift (in[n], n % 2 == 1));
            const double x0 = x[n], x1 = n >= 1 ? x[n - 1] : 0.0, x2 = n >= 2 ? x[n - 2] : 0.0;
            const double expected = 0.5 * (x0 + x1) - (x0 - 2 * x1 + x2) / 100;
            ASSERT_NEAR (out[n], expected, 1e-15) << "frame " << n << " speed " << parameters[0];
        }
    }
}

TEST (Vibrato, WetZeroIsDryAndWetMinusOneInvertsTheVibrato)
{
    const auto in = testSignal (500, 0.2, false);
    const std::vector<double> moving { 0.4, 0.8, 0.3, 0.2, 1.0 };

    auto dryOnly = moving;
    // A value of 0.5 maps to wet 0, so the output must equal the input bit for bit.
    dryOnly[4] = 0.5;
    const auto dry = runDouble (dryOnly, in);
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_EQ (dry[n], in[n]) << n;

    auto inverted = moving;
    // A value of 0 maps to wet -1, which must negate the fully wet output exactly.
    inverted[4] = 0.0;
    const auto wet = runDouble (moving, in);
    const auto negative = runDouble (inverted, in);
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_EQ (negative[n], -wet[n]) << n;
}

TEST (Vibrato, DisplaysWetAsSignedAmount)
{
    auto effect = create ("Vibrato", key);
    EXPECT_EQ (effect->parameterName (4), "Inv/Wet");
    EXPECT_EQ (effect->parameterDisplay (4), "1.00");
    effect->setParameter (4, 0.25f);
    // 0.25 is shown as 2 × 0.25 - 1 = -0.50.
    EXPECT_EQ (effect->parameterDisplay (4), "-0.50");
    EXPECT_EQ (effect->parameterDisplay (0), "0.30");
}
