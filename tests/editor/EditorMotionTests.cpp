// The motion tick: timing, the idle test, the lights' levels, and the meters it feeds.

#include "EditorFixture.h"

using namespace editortest;

namespace
{
// Gives a level set with all four fields at the same peak, so a test drives both meters and the
// lights with one number.
kstn::Meters::Levels output (float peak)
{
    return { peak, peak, peak, peak };
}
}

struct Motion : EditorFixture
{
};

TEST_F (Motion, TimerRateRule)
{
    // The interval follows the scale: 33 ms up to and including 1.5, 66 ms above it; with the
    // second flag set it is 250 ms, and with the first cleared it is 0.
    EXPECT_EQ (ZoderEditor::timerIntervalFor (true, false, 1.0f), 33);
    EXPECT_EQ (ZoderEditor::timerIntervalFor (true, false, 1.5f), 33); // only above 1.5 slows down
    EXPECT_EQ (ZoderEditor::timerIntervalFor (true, false, 1.51f), 66);
    EXPECT_EQ (ZoderEditor::timerIntervalFor (true, false, 2.0f), 66);
    EXPECT_EQ (ZoderEditor::timerIntervalFor (true, true, 2.0f), 250);
    EXPECT_EQ (ZoderEditor::timerIntervalFor (false, false, 1.0f), 0);
}

TEST_F (Motion, FirstTickCountsAsOneFrameAndLaterGapsAreClamped)
{
    setReal ("metal", 1.0f);
    setReal ("warble", 1.0f);
    open();
    // Maps the phase's sine onto 0.3 to 1: sine −1 gives 1, sine +1 gives 0.3.
    const auto ringAt = [] (double phase)
    { return 1.0f - 0.7f * (0.5f + 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * phase)); };
    // The ring's phase turns 8 times a second (0.25 s below makes 2 turns), so the first tick,
    // counted as one 1/30 s frame, leaves it at 8/30.
    editor->tick (5000.0, output (1.0f));
    EXPECT_FLOAT_EQ (editor->getMotion().level, 1.0f);
    EXPECT_NEAR (editor->getMotion().ring, ringAt (8.0 / 30.0), 1e-4f);

    // A ten-second gap counts as 0.25 s: the phase moves by 2 whole turns.
    editor->tick (15000.0, output (1.0f));
    // Two whole turns leave the sine where it was, so the value matches the first tick's.
    EXPECT_NEAR (editor->getMotion().ring, ringAt (8.0 / 30.0), 1e-4f);
}

TEST_F (Motion, RingLightsFlickerBetweenFullAndThirtyPercentAtFullWarble)
{
    setReal ("metal", 1.0f);
    setReal ("warble", 1.0f);
    open();
    float lowest = 1.0f, highest = 0.0f;
    // 500 ticks 1 ms apart cover four turns in steps of 0.008 turn, close enough to reach both
    // ends within 0.01.
    for (int i = 0; i < 500; ++i)
    {
        editor->tick (1000.0 + i, output (1.0f));
        lowest = std::min (lowest, editor->getMotion().ring);
        highest = std::max (highest, editor->getMotion().ring);
    }
    EXPECT_NEAR (highest, 1.0f, 0.01f);
    EXPECT_NEAR (lowest, 0.3f, 0.01f);

    setReal ("metal", 0.0f);
    editor->tick (2000.0, output (1.0f));
    // Metal at 0 turns the ring lights off on the very next tick.
    EXPECT_EQ (editor->getMotion().ringFrame, 0);
}

TEST_F (Motion, BypassDarkensEverythingWithinOneTick)
{
    setReal ("metal", 1.0f);
    open();
    editor->tick (1000.0, output (1.0f));
    EXPECT_EQ (editor->getMotion().glowFrame, 12);
    EXPECT_EQ (editor->getMotion().logoStep, 8);
    // The light views show what the tick computed.
    EXPECT_EQ (editor->getGlowView().getFrame(), 12);
    EXPECT_EQ (editor->getRingView().getFrame(), editor->getMotion().ringFrame);
    EXPECT_EQ (editor->getLogo().getStep(), 8);
    setReal ("bypass", 1.0f);
    // One tick 33 ms later is enough for the bypass to zero the motion and every light view.
    editor->tick (1033.0, output (1.0f));
    EXPECT_EQ (editor->getMotion().glowFrame, 0);
    EXPECT_EQ (editor->getMotion().ringFrame, 0);
    EXPECT_EQ (editor->getMotion().logoStep, 0);
    EXPECT_EQ (editor->getGlowView().getFrame(), 0);
    EXPECT_EQ (editor->getRingView().getFrame(), 0);
    EXPECT_EQ (editor->getLogo().getStep(), 0);
}

TEST_F (Motion, QuietThresholdIsInclusive)
{
    struct Case
    {
        float peak;
        bool idleAfter;
    };
    // 1.2 s at the level, then one silent tick: only a level at or below -70 dBFS has counted as quiet.
    for (const auto& c : { Case { 0.000316f, true }, Case { 0.000317f, false } })
    {
        editor.reset();
        open();
        double t = 1000.0;
        for (int i = 0; i < 12; ++i)
            editor->tick (t += 100.0, output (c.peak));
        editor->tick (t += 100.0, output (0.0f));
        EXPECT_EQ (editor->isIdle(), c.idleAfter) << c.peak;
    }
}

TEST_F (Motion, MetersKeepPeaksBetweenTicksAndFallAtTwentySixDbPerSecond)
{
    open();
    auto& meter = editor->getMeter (true);
    // Meter true reads the last two fields: 1.0 shows 0 dB, 0.5 shows 20·log10(0.5) ≈ −6.02 dB.
    editor->tick (1000.0, { 0.0f, 0.0f, 1.0f, 0.5f });
    EXPECT_FLOAT_EQ (meter.rowLevel (0), 0.0f);
    EXPECT_NEAR (meter.rowLevel (1), -6.0206f, 1e-3f);
    EXPECT_EQ (zoder::LedMeter::litLeds (meter.rowLevel (0)), 16);
    EXPECT_EQ (meter.readoutFor (meter.displayedDb()), "0.0 DB");

    editor->tick (1100.0, output (0.0f));
    // 100 ms at 26 dB per second is a 2.6 dB fall.
    EXPECT_NEAR (meter.rowLevel (0), -2.6f, 1e-3f);

    double t = 1100.0;
    while (meter.displayedDb() > -48.5f && t < 10000.0)
        editor->tick (t += 33.0, output (0.0f));
    // Falling from 0 to −48.5 dB at 26 dB per second takes 48.5 / 26 ≈ 1.87 s.
    EXPECT_NEAR ((t - 1000.0) / 1000.0, 1.9, 0.05);
    EXPECT_EQ (meter.readoutFor (meter.displayedDb()), "-INF DB");
}

TEST (LedMeter, LitLedsAndReadout)
{
    // Down to −1.5 dB all 16 LEDs stay lit; the readout turns to −INF between −48.4 and −48.5.
    EXPECT_EQ (zoder::LedMeter::litLeds (0.0f), 16);
    EXPECT_EQ (zoder::LedMeter::litLeds (-1.5f), 16);
    EXPECT_EQ (zoder::LedMeter::litLeds (-3.0f), 15);
    EXPECT_EQ (zoder::LedMeter::litLeds (-48.0f), 0);
    EXPECT_EQ (zoder::LedMeter::readoutFor (-48.4f), "-48.4 DB");
    EXPECT_EQ (zoder::LedMeter::readoutFor (-48.5f), "-INF DB");
}
