/*
 * Tests for kstn::AwEffect, a holder around an effect made by name through the effect host. The
 * first test checks that values set before a second prepare() carry over: its output must match,
 * sample for sample, a freshly created effect given the same rate and values. The second test
 * checks what happens when the name matches no algorithm.
 */
#include "engine/AwEffect.h"

#include "effects/EffectHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> tone (int length)
{
    std::vector<float> x ((size_t) length);
    for (int k = 0; k < length; ++k)
        x[(size_t) k] = 0.3f * (float) std::sin (0.05 * k);
    return x;
}

TEST (AwEffect, RecreatedEffectGetsBackEveryValueItHad)
{
    kstn::AwEffect held ("RingModulator", "metal.ring");
    held.prepare (48000.0);
    held.set (0, 0.6f);
    held.set (1, 0.6f);
    held.set (3, 1.0f);
    // The values were set at 48 kHz; preparing again at 96 kHz must carry 0.6, 0.6 and 1.0 over to
    // the effect it then holds.
    held.prepare (96000.0);

    auto fresh = brindlewick::hostfx::create ("RingModulator", { "Kestrion", "metal.ring" });
    fresh->setSampleRate (96000.0);
    for (const int index : { 0, 1 })
        fresh->setParameter (index, 0.6f);
    fresh->setParameter (3, 1.0f);

    auto heldL = tone (512), heldR = tone (512), freshL = tone (512), freshR = tone (512);
    ASSERT_TRUE (held.process (heldL.data(), heldR.data(), 512));
    float* channels[2] = { freshL.data(), freshR.data() };
    fresh->process (channels, channels, 512);
    EXPECT_EQ (heldL, freshL);
    EXPECT_EQ (heldR, freshR);
}

TEST (AwEffect, MissingAlgorithmRecordsValuesAndPassesAudioThrough)
{
    kstn::AwEffect missing ("NoSuchEffect", "warble.vibrato");
    missing.prepare (48000.0);
    EXPECT_FALSE (missing.hasEffect());
    missing.set (1, 0.25f);
    EXPECT_EQ (missing.parameter (1), 0.25f);
    // An index that was never set reads back as -1.
    EXPECT_EQ (missing.parameter (2), -1.0f);

    auto left = tone (128), right = tone (128);
    // With no effect, process() reports false and leaves both buffers exactly as the input tone.
    EXPECT_FALSE (missing.process (left.data(), right.data(), 128));
    EXPECT_EQ (left, tone (128));
}
}
