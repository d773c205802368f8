// Checks every registered effect must pass, whatever its algorithm.
#include "common/AllocationCounter.h"

#include "effects/EffectHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace brindlewick::hostfx;

namespace
{
const SeedKey key { "Kestrion", "suite" };

// Test stereo buffer whose defaulted equality demands identical float samples in both channels.
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (std::size_t frames, std::uint32_t seed = 1)
        : left (frames),
          right (frames)
    {
        std::uint32_t state = seed;
        const auto next = [&state]
        {
            // 32-bit linear congruential step, wrapping modulo 2^32.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits scaled by 2^-24 fall in [0, 1); after subtracting 0.5 and halving,
            // every sample lies in [-0.25, 0.25).
            return static_cast<float> (static_cast<double> (state >> 8) / 16777216.0 - 0.5) * 0.5f;
        };
        for (std::size_t i = 0; i < frames; ++i)
        {
            left[i] = next();
            right[i] = next();
        }
    }

    bool operator== (const Stereo& other) const = default;
};

/** Runs the effect over in, in blocks of up to 128 frames, writing to a separate buffer unless inPlace. */
Stereo run (Effect& effect, const Stereo& in, bool inPlace = false)
{
    // out starts as a copy of the input, so in place mode processes out's own samples.
    Stereo out = in;
    // A separate copy keeps the input pointers apart from out in separate-buffer mode; the
    // const_cast only satisfies the float** signature.
    const Stereo source = in;
    const std::size_t frames = in.left.size();
    for (std::size_t start = 0; start < frames; start += 128)
    {
        // The last block may be short: 30000 frames give 234 full blocks and one of 48 frames,
        // 20000 give 156 and one of 32.
        const int n = static_cast<int> (std::min<std::size_t> (128, frames - start));
        float* inputs[2] { const_cast<float*> (source.left.data()) + start,
                           const_cast<float*> (source.right.data()) + start };
        float* outputs[2] { out.left.data() + start, out.right.data() + start };
        // In place, the same pointer pair is passed as both inputs and outputs.
        effect.process (inPlace ? outputs : inputs, outputs, n);
    }
    return out;
}

/** Non-default parameter values inside 0...1, different per index. */
void setMidValues (Effect& effect)
{
    // Cycles through 0.35, 0.45, 0.55, 0.65 and 0.75, so neighbouring parameters get different
    // values.
    for (int i = 0; i < effect.numParameters(); ++i)
        effect.setParameter (i, 0.35f + 0.1f * static_cast<float> (i % 5));
}

// Each suite test runs once per registered effect name, given by GetParam.
class EffectSuite : public ::testing::TestWithParam<std::string>
{
protected:
    // Creates the named effect with the given key and rate and moves every parameter off its
    // default.
    std::unique_ptr<Effect> make (const SeedKey& seedKey = key, double rate = 48000.0) const
    {
        auto effect = create (GetParam(), seedKey);
        EXPECT_NE (effect, nullptr);
        effect->setSampleRate (rate);
        setMidValues (*effect);
        return effect;
    }
};
} // namespace

TEST_P (EffectSuite, SameNameAndKeyGiveIdenticalOutputAndAnotherKeyDoesNot)
{
    const Stereo in (48000);
    auto first = make();
    auto second = make();
    EXPECT_STREQ (first->name(), GetParam().c_str());
    // Two instances with the same name and key must produce the same samples, which the host's
    // seeding is meant to guarantee.
    EXPECT_TRUE (run (*first, in) == run (*second, in));

    // A different slot gives a different seed, and the test expects that to show in the output.
    auto other = make (SeedKey { "Kestrion", "suite2" });
    auto fresh = make();
    EXPECT_FALSE (run (*other, in) == run (*fresh, in));
}

TEST_P (EffectSuite, ResetThenSameInputMatchesAFreshInstance)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto used = make (key, rate);
        // Dirties the state with a different input (seed 7) so reset has something to clear.
        run (*used, Stereo (30000, 7));
        used->reset();

        auto fresh = make (key, rate);
        const Stereo in (30000, 9);
        // After reset the used instance must behave exactly like a new one at the same rate.
        EXPECT_TRUE (run (*used, in) == run (*fresh, in)) << rate;
    }
}

TEST_P (EffectSuite, InPlaceProcessingMatchesSeparateBuffers)
{
    const Stereo in (20000, 3);
    auto separate = make();
    auto inPlace = make();
    EXPECT_TRUE (run (*separate, in) == run (*inPlace, in, true));
}

TEST_P (EffectSuite, SilenceInStaysNearSilentAtDefaultsAndMidValues)
{
    for (const bool defaults : { true, false })
    {
        auto effect = create (GetParam(), key);
        effect->setSampleRate (44100.0);
        if (! defaults)
            setMidValues (*effect);
        // The constructor fills noise, so both channels are zeroed explicitly below.
        Stereo zeros (3 * 44100);
        std::fill (zeros.left.begin(), zeros.left.end(), 0.0f);
        std::fill (zeros.right.begin(), zeros.right.end(), 0.0f);

        const Stereo out = run (*effect, zeros);
        float peak = 0.0f;
        for (std::size_t i = 0; i < out.left.size(); ++i)
        {
            // Any NaN or infinity stops the check at the first frame that has one.
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
            peak = std::max ({ peak, std::fabs (out.left[i]), std::fabs (out.right[i]) });
        }
        // Tolerates low-level noise such as the dither but no audible output from silence.
        EXPECT_LT (peak, 1e-4f) << (defaults ? "defaults" : "mid values");
    }
}

TEST_P (EffectSuite, ProcessingAndParameterChangesNeverAllocate)
{
    auto effect = make();
    Stereo in (512, 5);
    // The buffers are allocated before the counter starts, so only allocations made by the effect
    // are counted.
    std::vector<double> left (128, 0.25), right (128, -0.25);
    float* io[2] { in.left.data(), in.right.data() };
    double* ioDouble[2] { left.data(), right.data() };

    // Counts the allocations made while this object is alive.
    const testkit::ScopedAllocationCount count;
    for (int i = 0; i < effect->numParameters(); ++i)
        effect->setParameter (i, 0.8f);
    effect->setSampleRate (96000.0);
    effect->process (io, io, 128);
    // A zero-frame call must be accepted without allocating.
    effect->process (io, io, 0);
    // Exercises the double-precision path as well as the float one.
    effect->process (ioDouble, ioDouble, 128);
    EXPECT_EQ (count.count(), 0);
}

TEST_P (EffectSuite, ParameterIndicesOutsideTheRangeAreHarmless)
{
    auto effect = create (GetParam(), key);
    const int count = effect->numParameters();
    ASSERT_GT (count, 0);
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back (effect->getParameter (i));

    // Covers a negative index, the first index past the end and one far beyond it.
    for (const int index : { -1, count, count + 100 })
    {
        effect->setParameter (index, 0.77f);
        EXPECT_EQ (effect->getParameter (index), 0.0f);
        EXPECT_EQ (effect->parameterName (index), "");
        EXPECT_EQ (effect->parameterDisplay (index), "");
    }
    for (int i = 0; i < count; ++i)
    {
        // The out-of-range writes must not have changed any real parameter.
        EXPECT_EQ (effect->getParameter (i), values[static_cast<std::size_t> (i)]);
        EXPECT_FALSE (effect->parameterName (i).empty());
    }
}

// One suite instance per name from available(), with the effect name as the test-name suffix.
INSTANTIATE_TEST_SUITE_P (AllEffects, EffectSuite, ::testing::ValuesIn (available()),
                          [] (const ::testing::TestParamInfo<std::string>& paramInfo) { return paramInfo.param; });
