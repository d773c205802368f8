/*
 * Exercises the processor as a host sees it: its name, MIDI flags and parameter order, and how raw
 * parameter values become settings. It also covers the bus layouts it accepts and program
 * selection. Further tests check the reported latency and tail, the transport read from a play
 * head, and how choosing a TYPE groups its parameter changes into gestures. The timing tests drive
 * the processor block by block with signals from the shared test kit and compare its output with
 * the input.
 */
#include "core/PluginProcessor.h"

#include "common/ProcessorKit.h"
#include "common/TestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{
using testkit::real;
using testkit::setReal;

TEST (Processor, IdentityAndParameterOrder)
{
    KSTNProcessor p;
    EXPECT_EQ (p.getName(), "Vantrel Kestrion Effect");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getBypassParameter(), p.getParameterTree().getParameter ("bypass"));

    // Parameter indices follow this order, so the test pins every id to its position; moving one
    // would shift the index of every parameter after it.
    const juce::StringArray expected { "size", "metal", "warble", "babble", "space",  "type",
                                       "sync", "mix",   "input",  "output", "bypass", "tape" };
    const auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[i])->getParameterID(), expected[i]);
}

TEST (Processor, ReadSettingsRoundsTypeAndThresholdsSwitches)
{
    KSTNProcessor p;
    auto& tree = p.getParameterTree();
    struct Case
    {
        float type;
        int expected;
    };
    // The cases fit rounding a half to its even neighbour (1.5 and 2.5 both give 2), then clamping
    // to 0..3 (3.5 gives 3, -1 gives 0).
    for (const auto& c : { Case { 2.5f, 2 }, Case { 3.5f, 3 }, Case { 1.5f, 2 }, Case { -1.0f, 0 } })
    {
        tree.getRawParameterValue ("type")->store (c.type);
        EXPECT_EQ (p.readSettings().type, c.expected) << c.type;
    }
    // A switch reads as on only above one half: 0.5 leaves sync off while 0.51 turns bypass on.
    tree.getRawParameterValue ("sync")->store (0.5f);
    tree.getRawParameterValue ("bypass")->store (0.51f);
    tree.getRawParameterValue ("tape")->store (1.0f);
    const auto s = p.readSettings();
    EXPECT_FALSE (s.sync);
    EXPECT_TRUE (s.bypass);
    EXPECT_TRUE (s.tape);
    // size and space were never touched, so these are their defaults.
    EXPECT_FLOAT_EQ (s.size, 0.7f);
    EXPECT_FLOAT_EQ (s.space, 0.35f);
}

TEST (Processor, OnlyMatchingMonoOrStereoLayouts)
{
    KSTNProcessor p;
    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::createLCR(), Set::createLCR())));
}

TEST (Processor, ProgramsOutsideTheTableChangeNothing)
{
    KSTNProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 12);
    // Program 11 is the last entry of the twelve; its space value of 0 shows the program was
    // applied.
    p.setCurrentProgram (11);
    EXPECT_EQ (p.getCurrentProgram(), 11);
    EXPECT_FLOAT_EQ (real (p, "space"), 0.0f);

    // size is moved off program 11's value first, so that any program being applied by the bad
    // indices below would show as a change.
    setReal (p, "size", -0.5f);
    for (int index : { -1, 12 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 11);
        EXPECT_FLOAT_EQ (real (p, "size"), -0.5f);
        EXPECT_EQ (p.getProgramName (index), "");
    }
    EXPECT_EQ (p.getProgramName (1), "Speed / Sped-Up Visitor");
}

namespace
{
    // Runs irregular noise bursts through a processor with only the shifted voice on, and returns how far
    // the output lags the input next to the latency the processor reports.
    std::pair<double, int> lagAndLatency (float size, std::uint32_t seed)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        // The burst pattern depends on the seed, so different seeds give different trains of
        // bursts over three seconds.
        const auto signal = testkit::irregularBursts (rate, 3.0, seed);

        KSTNProcessor p;
        // Every other stage is switched off so the output is the shifted voice alone.
        for (const char* stage : { "metal", "warble", "babble", "space" })
            setReal (p, stage, 0.0f);
        setReal (p, "size", size);
        setReal (p, "mix", 1.0f);
        p.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        std::vector<float> output;

        // Only whole blocks are processed; the trailing partial block is dropped, and
        // output.resize below pads the output with zeros back to the signal's length.
        for (std::size_t start = 0; start + block <= signal.size(); start += block)
        {
            // The same mono signal feeds both channels; only the left output is kept.
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, signal.data() + start, block);
            p.processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }

        const int latency = p.getLatencySamples();
        output.resize (signal.size());
        return { testkit::envelopeLag (signal, output, rate, 1.6, latency + 4096), latency };
    }

    // Below no shift the shifter's delay depends on the material: at the deepest shift the voice of one
    // train of bursts arrives up to 70 samples after that of another. So the lag is averaged over several
    // trains, and what is checked is where the voice arrives for such material in general.
    void expectArrivalAtLatency (float size)
    {
        double lagSum = 0.0;
        int count = 0, latency = 0;

        for (const std::uint32_t seed : { 0x2468aceu, 1u, 2u, 3u, 4u, 5u, 6u, 7u })
        {
            // Each seed runs a fresh processor at the same SIZE and rate.
            const auto [lag, reported] = lagAndLatency (size, seed);
            lagSum += lag;
            // The latency is taken from the last run, since all runs share rate and SIZE.
            latency = reported;
            ++count;
        }

        EXPECT_NEAR (lagSum / count, latency, testkit::alignmentTolerance) << "SIZE " << size;
    }
}

// Whatever SIZE is, the shifted voice leaves the processor at the latency it reports, so the dry
// path and bypass, delayed by that latency, line up with it and MIX does not smear.
TEST (Processor, ShiftedVoiceArrivesAtTheReportedLatency)
{
    for (const float size : { -0.8f, -0.5f, 0.0f, 0.3f, 1.0f })
        expectArrivalAtLatency (size);
}

TEST (Processor, DeepestShiftArrivesAtTheReportedLatency)
{
    expectArrivalAtLatency (-1.0f);
}

// A host that bounces by the reported tail must not cut the sound: after the input ends, the longest
// SPACE of each TYPE falls below -90 dBFS within the tail, after an impulse at full scale and after
// half a second of loud noise.
TEST (Processor, TailCoversTheLongestSpaceOfEveryType)
{
    constexpr int block = 512;
    for (const double rate : { 44100.0, 96000.0 })
        for (const bool impulse : { true, false })
            for (int type = 0; type < 4; ++type)
            {
                KSTNProcessor p;
                setReal (p, "type", (float) type);
                setReal (p, "space", 1.0f);
                setReal (p, "mix", 1.0f);
                p.prepareToPlay (rate, block);

                // An impulse is one sample at 1.0; the noise is half a second of values in
                // -0.5..0.5 from a fixed seed.
                const int inputLength = impulse ? 1 : (int) (0.5 * rate);
                juce::Random random (7);
                // The tail in samples, rounded up: a tail of 2.5 s at 44100 Hz gives 110250
                // samples.
                const int tail = (int) std::ceil (p.getTailLengthSeconds() * rate);
                juce::AudioBuffer<float> buffer (2, block);
                juce::MidiBuffer midi;
                int lastLoud = -1;
                // One extra second runs past input plus tail, so sound that outlasts the tail is
                // caught rather than cut off by the loop.
                for (int start = 0; start < inputLength + tail + (int) rate; start += block)
                {
                    for (int k = 0; k < block; ++k)
                    {
                        const float x = start + k >= inputLength ? 0.0f : impulse ? 1.0f : random.nextFloat() - 0.5f;
                        buffer.setSample (0, k, x);
                        buffer.setSample (1, k, x);
                    }
                    p.processBlock (buffer, midi);
                    for (int channel = 0; channel < 2; ++channel)
                        for (int k = 0; k < block; ++k)
                            if (std::abs (buffer.getSample (channel, k)) > juce::Decibels::decibelsToGain (-90.0f))
                                lastLoud = start + k;
                }
                // ringing counts samples from the end of the input up to the last loud one. If
                // nothing was ever loud, lastLoud stays -1 and ringing is negative, which passes.
                const int ringing = lastLoud + 1 - inputLength;
                EXPECT_LT (ringing, tail) << "TYPE " << type << " at " << rate << " Hz rings for " << ringing / rate
                                          << " s after " << (impulse ? "an impulse" : "noise");
            }
}

TEST (Processor, NoPlayHeadGivesAStoppedSongAt120)
{
    KSTNProcessor p;
    // With no play head set, the transport falls back to 120 BPM, stopped and without a position.
    const auto t = p.hostTransport();
    EXPECT_DOUBLE_EQ (t.bpm, 120.0);
    EXPECT_DOUBLE_EQ (t.ppqPosition, 0.0);
    EXPECT_FALSE (t.isPlaying);
    EXPECT_FALSE (t.hasPosition);
}

TEST (Processor, PlayHeadFillsTheTransport)
{
    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (90.0);
            info.setPpqPosition (12.5);
            info.setIsPlaying (true);
            return info;
        }
    } head;
    KSTNProcessor p;
    p.setPlayHead (&head);
    const auto t = p.hostTransport();
    EXPECT_DOUBLE_EQ (t.bpm, 90.0);
    EXPECT_DOUBLE_EQ (t.ppqPosition, 12.5);
    EXPECT_TRUE (t.isPlaying);
    EXPECT_TRUE (t.hasPosition);
    // The play head is a local, so it is detached before it goes out of scope.
    p.setPlayHead (nullptr);
}

TEST (Processor, SelectTypeAppliesTheRecipeAsOneGestureSet)
{
    struct GestureSpy : juce::AudioProcessorListener
    {
        juce::StringArray begun;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        // Records the id of each parameter whose gesture begins, in the order they begin.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int index) override
        {
            begun.add (dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[index])->getParameterID());
        }
    } spy;

    KSTNProcessor p;
    p.addListener (&spy);
    p.selectType (3, true);
    // Gestures begin on these three only. space keeps its default of 0.35, while size and metal
    // take the values checked below.
    EXPECT_EQ (spy.begun, (juce::StringArray { "type", "size", "metal" }));
    EXPECT_EQ (p.readSettings().type, 3);
    EXPECT_NEAR (real (p, "size"), 2.0f / 7.0f, 1e-6f);
    EXPECT_FLOAT_EQ (real (p, "metal"), 0.45f);
    EXPECT_FLOAT_EQ (real (p, "space"), 0.35f);

    spy.begun.clear();
    // Reselecting the TYPE already in place and the out-of-range indices 4 and -1 begin no gesture
    // at all.
    p.selectType (3, true);
    p.selectType (4, true);
    p.selectType (-1, true);
    EXPECT_TRUE (spy.begun.isEmpty());

    // With false the recipe is not applied: only type moves, and size keeps the 2/7 left by the
    // earlier recipe.
    p.selectType (1, false);
    EXPECT_EQ (spy.begun, (juce::StringArray { "type" }));
    EXPECT_NEAR (real (p, "size"), 2.0f / 7.0f, 1e-6f);
    p.removeListener (&spy);
}
}
