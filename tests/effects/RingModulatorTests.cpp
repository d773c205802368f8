/*
 * Checks the ring modulator against RingModel, a restatement from its formulas, sample for sample
 * in both precisions, and checks two special cases directly. RingModel keeps, per channel, a
 * carrier phase, the per-frame increment and the increment of the previous call, so a frequency
 * change glides across exactly one process call. Each frame, quiet input is replaced by
 * noise-derived values, the input is combined with the carrier sine by law, and the result is
 * mixed with the dry signal. The float path dithers with the per-channel noise; the double path
 * only advances that noise, so both stay in step. Parameters must go to the effect and to the
 * model together, through setAll.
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
// The model's noise is derived from this key, so the effect must be created with the same one.
const SeedKey key { "Kestrion", "metal.ring" };
constexpr double twoPi = 2 * std::numbers::pi;

// Two-sine test signal rounded to float, so both precision paths start from identical values.
std::vector<double> testSignal (int frames, double phaseOffset, bool withQuietStretch = true)
{
    std::vector<double> x (static_cast<std::size_t> (frames));
    for (int n = 0; n < frames; ++n)
    {
        double v = 0.4 * std::sin (0.021 * n + phaseOffset) - 0.25 * std::sin (0.17 * n);
        // Frames 100 to 109 are exact zeros so the quiet substitution is exercised.
        if (withQuietStretch && n >= 100 && n < 110)
            v = 0.0;
        x[static_cast<std::size_t> (n)] = static_cast<double> (static_cast<float> (v));
    }
    return x;
}

double sign (double v)
{
    return static_cast<double> ((v > 0) - (v < 0));
}

/** The ring modulator written from its formulas. */
struct RingModel
{
    // Parameter defaults as the model assumes them: both frequencies 0.5, soar parameter 0, wet 0.
    double p[4] { 0.5, 0.5, 0.0, 0.0 };
    double rate = 44100.0;
    reference::Noise noise = reference::startNoise ("RingModulator", key);
    // Per-channel carrier phase in radians, current increment and the increment of the previous
    // call.
    double phase[2] {}, increment[2] {}, previous[2] {};

    // Combines input x and carrier s. The larger of |x| and soar^2 + |s| becomes level; with soar
    // 0 this reduces to sign(x)sign(s)sqrt(|x||s|): x 0.25, s 1 gives level 0.25, q 1, sqrt(4) *
    // 0.25 = 0.5. Positive results are floored at 0 and negative ones capped at 0, so the soar
    // offset never flips the sign. If either input is zero the result is 0, and the division only
    // happens when both are non-zero, so level is never 0 there.
    static double law (double x, double s, double soar)
    {
        const double soar2 = soar * soar;
        const bool carrierLouder = soar2 + std::fabs (s) > std::fabs (x);
        const double level = soar2 + (carrierLouder ? std::fabs (x) : std::fabs (s));
        const double q = carrierLouder ? std::fabs (s) : std::fabs (x);
        const double direction = sign (x) * sign (s);
        if (direction > 0)
            return std::max (std::sqrt (q / level) * level - soar, 0.0);
        if (direction < 0)
            return std::min (soar - std::sqrt (q / level) * level, 0.0);
        return 0.0;
    }

    template <typename Out>
    void run (const double* inL, const double* inR, Out* outL, Out* outR, int frames)
    {
        for (int c = 0; c < 2; ++c)
        {
            previous[c] = increment[c];
            // The increment is set fresh on every call, even one of zero frames, so an empty call
            // uses up a pending glide.
            increment[c] = std::pow (p[c], 5) / (rate * 2.2675736961451248e-05);
        }
        // Soar runs from 0.3 at parameter 0 down to 0 at parameter 1.
        const double soar = 0.3 - 0.3 * p[2];
        const double wet = p[3] * p[3];
        for (int j = 0; j < frames; ++j)
        {
            const double dry[2] { reference::quiet (inL[j], noise.left), reference::quiet (inR[j], noise.right) };
            double y[2];
            // Glide weight: for a 4-frame call w is 3/4, 2/4, 1/4 and 0, so the last frame uses
            // the new increment alone.
            const double w = double (frames - 1 - j) / frames;
            for (int c = 0; c < 2; ++c)
            {
                phase[c] += (1 - w) * increment[c] + w * previous[c];
                // One subtraction of 2π is enough as long as the increment stays below 2π.
                if (phase[c] > twoPi)
                    phase[c] -= twoPi;
                const double out = law (dry[c], std::sin (phase[c]), soar);
                // At wet exactly 1 the law output is used unmixed.
                y[c] = wet == 1 ? out : dry[c] * (1 - wet) + wet * out;
            }
            if constexpr (std::is_same_v<Out, float>)
            {
                outL[j] = reference::dither (y[0], noise.left);
                outR[j] = reference::dither (y[1], noise.right);
            }
            else
            {
                // The double path has no dither but still advances the noise, so the two paths
                // stay in step for the quiet substitution.
                noise.left = reference::xorshift (noise.left);
                noise.right = reference::xorshift (noise.right);
                outL[j] = y[0];
                outR[j] = y[1];
            }
        }
    }
};

// The model gets each value rounded through float, as the effect receives it.
void setAll (Effect& effect, RingModel& model, const std::vector<double>& values)
{
    for (int i = 0; i < 4; ++i)
    {
        effect.setParameter (i, static_cast<float> (values[static_cast<std::size_t> (i)]));
        model.p[i] = static_cast<double> (static_cast<float> (values[static_cast<std::size_t> (i)]));
    }
}

template <typename Sample>
void compareGolden()
{
    // 64 + 0 + 128 + 1 + 200 + 0 + 128 + 179 = 700.
    const int total = 700;
    const auto inL = testSignal (total, 0.0);
    const auto inR = testSignal (total, 1.3);
    std::vector<Sample> bufL (inL.begin(), inL.end()), bufR (inR.begin(), inR.end());
    std::vector<Sample> refL (total), refR (total);

    auto effect = create ("RingModulator", key);
    ASSERT_NE (effect, nullptr);
    RingModel model;
    effect->setSampleRate (48000.0);
    // 48000 is exact in float, so the rounding leaves the value unchanged.
    model.rate = static_cast<double> (48000.0f);
    setAll (*effect, model, { 0.55, 0.7, 0.4, 0.8 });

    // Frequency changes glide over the next call, empty calls included; the last stretch runs fully wet.
    int start = 0;
    int call = 0;
    // Call 2 changes parameters before a 128-frame block, so the glide runs over it; call 5
    // changes them before an empty call, which takes up the glide.
    for (const int block : { 64, 0, 128, 1, 200, 0, 128, 179 })
    {
        if (call == 2)
            setAll (*effect, model, { 0.3, 0.9, 0.1, 0.5 });
        if (call == 5)
            setAll (*effect, model, { 0.8, 0.2, 1.0, 1.0 });
        Sample* io[2] { bufL.data() + start, bufR.data() + start };
        effect->process (io, io, block);
        model.run (inL.data() + start, inR.data() + start, refL.data() + start, refR.data() + start, block);
        start += block;
        ++call;
    }
    ASSERT_EQ (start, total);

    for (int n = 0; n < total; ++n)
    {
        // Exact equality: every frame must match bit for bit.
        ASSERT_EQ (bufL[static_cast<std::size_t> (n)], refL[static_cast<std::size_t> (n)]) << "left frame " << n;
        ASSERT_EQ (bufR[static_cast<std::size_t> (n)], refR[static_cast<std::size_t> (n)]) << "right frame " << n;
    }
}
} // namespace

TEST (RingModulator, MatchesReferenceBitForBitInSinglePrecision)
{
    compareGolden<float>();
}

TEST (RingModulator, MatchesReferenceBitForBitInDoublePrecision)
{
    compareGolden<double>();
}

// Soar parameter 1 gives soar 0 and wet 1 gives the unmixed law output, so each sample is the
// signed geometric mean of input and carrier.
TEST (RingModulator, NoSoarFullyWetIsSignedSquareRootOfProduct)
{
    const int frames = 300;
    auto inL = testSignal (frames, 0.5, false);
    auto inR = testSignal (frames, 0.9, false);
    const auto original = inL;

    auto effect = create ("RingModulator", key);
    effect->setParameter (0, 0.6f);
    effect->setParameter (2, 1.0f);
    effect->setParameter (3, 1.0f);
    double* io[2] { inL.data(), inR.data() };
    effect->process (io, io, frames);

    // The first call glides the carrier up from standstill.
    const double target = std::pow (static_cast<double> (0.6f), 5);
    double phase = 0.0;
    for (int j = 0; j < frames; ++j)
    {
        // The previous increment is 0 on the first call, so the phase advances by (1 − w) times
        // the target.
        phase = std::fmod (phase + (1.0 - double (frames - 1 - j) / frames) * target, twoPi);
        const double s = std::sin (phase);
        const double x = original[static_cast<std::size_t> (j)];
        const double expected = sign (x) * sign (s) * std::sqrt (std::fabs (x) * std::fabs (s));
        ASSERT_NEAR (inL[static_cast<std::size_t> (j)], expected, 1e-15 + 1e-13 * std::fabs (expected)) << j;
    }
}

// The wet parameter stays at its default, so whatever the carrier settings the output is the
// input.
TEST (RingModulator, DryOnlyPassesInputWhateverTheCarrier)
{
    const std::vector<std::vector<float>> cases { { 0.5f, 0.5f, 0.0f }, { 1.0f, 0.1f, 1.0f }, { 0.0f, 0.9f, 0.55f } };
    const auto in = testSignal (400, 0.4, false);
    for (const auto& parameters : cases)
    {
        auto effect = create ("RingModulator", key);
        for (int i = 0; i < 3; ++i)
            effect->setParameter (i, parameters[static_cast<std::size_t> (i)]);

        std::vector<double> left = in, right = in;
        std::vector<float> leftF (in.begin(), in.end()), rightF (in.begin(), in.end());
        double* io[2] { left.data(), right.data() };
        float* ioF[2] { leftF.data(), rightF.data() };
        // Both calls run on the same instance; the double path must return the input unchanged.
        effect->process (io, io, 400);
        effect->process (ioF, ioF, 400);
        for (std::size_t n = 0; n < in.size(); ++n)
        {
            ASSERT_EQ (left[n], in[n]) << n;
            // Single precision differs from the input by the dither only: at most one step of the float.
            const float x = static_cast<float> (in[n]);
            // The bound is the float spacing just above |x|, one unit in the last place.
            ASSERT_LE (std::fabs (leftF[n] - x), std::nextafter (std::fabs (x), 1.0f) - std::fabs (x)) << n;
        }
    }
}
