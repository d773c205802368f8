#include "ConformanceRig.h"

#include <iostream>
#include <map>
#include <utility>
#include <vector>

namespace kstn::conformance
{
namespace
{
    const double sampleRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int blockSizes[] = { 1, 16, 64, 480, 512, 1024, 4096 };

    // A host learns the latency after the plug-in ran (VST3 reports it asynchronously, LV2 from a port).
    int reportedLatency (juce::AudioPluginInstance& instance)
    {
        host::runSilence (instance, 2);
        return instance.getLatencySamples();
    }
}

class HostedLifecycle : public host::HostedPluginTest
{
};

// Opening and closing the plug-in over and over, alone and several at once, as hosts do while scanning
// and loading sessions.
TEST_P (HostedLifecycle, OpenAndCloseManyTimes)
{
    plugin.reset();
    juce::Random random (51);
    for (int round = 0; round < rounds (12); ++round)
    {
        std::vector<std::unique_ptr<HostedPlugin>> open;
        for (int i = 0; i < 1 + round % 3; ++i)
        {
            juce::String error;
            open.push_back (HostedPlugin::load (GetParam(), sampleRate, blockSize, error));
            ASSERT_NE (open.back(), nullptr) << error;
            if (random.nextBool())
            {
                auto& instance = open.back()->processor();
                instance.prepareToPlay (sampleRate, blockSize);
                auto block = noise (2, blockSize, random);
                ASSERT_EQ (playChecked (instance, block, blockSize), "");
            }
        }
        // Closed in creation order every other round, otherwise newest first.
        if (round % 2 == 0)
            std::reverse (open.begin(), open.end());
        while (! open.empty())
            open.pop_back();
    }
}

// Factory programs chosen at random always give the same settings, and the session's own settings come
// back when the host restores them.
TEST_P (HostedLifecycle, ProgramsSwitchedAtRandomAndRestored)
{
    auto& instance = processor();
    instance.prepareToPlay (sampleRate, blockSize);
    const auto parameters = parametersByName (*plugin);
    const int count = instance.getNumPrograms();
    ASSERT_GT (count, 1);

    juce::Random random (52);
    setRandomly (parameters, random);
    host::runSilence (instance, 2);
    const auto sessionProgram = instance.getCurrentProgram();
    const auto sessionValues = valuesOf (parameters);
    juce::MemoryBlock session;
    instance.getStateInformation (session);

    std::map<int, std::vector<float>> seen;
    for (int i = 0; i < rounds (24); ++i)
    {
        const int program = random.nextInt (count);
        SCOPED_TRACE ("program " + std::to_string (program));
        instance.setCurrentProgram (program);
        auto block = noise (2, blockSize, random);
        ASSERT_EQ (playChecked (instance, block, blockSize), "");
        host::runSilence (instance, 1);
        EXPECT_EQ (instance.getCurrentProgram(), program);
        if (auto found = seen.find (program); found != seen.end())
        {
            EXPECT_EQ (describeDifferences (parameters, found->second), "")
                << "the program gave other settings this time";
        }
        else
        {
            seen[program] = valuesOf (parameters);
        }
    }

    instance.setStateInformation (session.getData(), (int) session.getSize());
    host::runSilence (instance, 2);
    EXPECT_EQ (describeDifferences (parameters, sessionValues), "");
    // The framework's LV2 host keeps its own note of the last preset it applied rather than asking.
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (instance.getCurrentProgram(), sessionProgram);
    }
}

// Every sample rate with every block size, each after a release and a fresh prepare, over noise at full
// scale. All rates run in this one test: the first prepare at a rate measures the pitch shifter once per
// process and binary, which the other rates and sizes then reuse. The latency is one figure per rate,
// except that blocks shorter than the shifter's may add the worker thread's margin, never beyond 75 ms.
TEST_P (HostedLifecycle, EveryRateAndBlockSizeWithReleaseAndRePrepare)
{
    auto& instance = processor();
    juce::Random random (53);
    int combination = 0;
    for (const double rate : sampleRates)
    {
        int latencyAtRate = -1;
        std::vector<std::pair<int, int>> shortBlocks; // block, latency, for blocks under 1024
        for (const int block : blockSizes)
        {
            // Shortened runs take every fourth combination, so that each rate and each size still comes up.
            if (rounds (4) < 4 && combination++ % 4 != 0)
                continue;
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, block " + std::to_string (block));
            instance.releaseResources();
            instance.prepareToPlay (rate, block);

            auto input = noise (2, std::max (3 * block, (int) (rate / 20)), random);
            ASSERT_EQ (playChecked (instance, input, block), "");

            const int latency = reportedLatency (instance);
            // A plausibility bound: the shifter's windows are fixed in samples, so low rates see the most.
            EXPECT_GE (latency, 0);
            EXPECT_LT (latency, (int) (0.5 * rate));
            if (block < 1024)
            {
                shortBlocks.emplace_back (block, latency);
                continue;
            }
            if (latencyAtRate >= 0)
            {
                EXPECT_EQ (latency, latencyAtRate) << "the latency moved with the block size";
            }
            latencyAtRate = latency;
        }
        for (const auto& [block, latency] : shortBlocks)
        {
            if (latencyAtRate < 0)
                break;
            EXPECT_GE (latency, latencyAtRate) << (int) rate << " Hz, block " << block;
            EXPECT_LE (latency, std::max (latencyAtRate, (int) (0.075 * rate))) << (int) rate << " Hz, block " << block;
        }
        if (latencyAtRate >= 0)
            std::cout << (int) rate << " Hz: latency " << latencyAtRate << " samples\n";
    }
}

// Hosts change the block size from one call to the next (loop points, automation splits, empty calls).
TEST_P (HostedLifecycle, VaryingBlockSizesWithinOneRun)
{
    auto& instance = processor();
    instance.prepareToPlay (sampleRate, blockSize);
    juce::Random random (54);
    juce::MidiBuffer midi;
    for (int i = 0; i < rounds (400); ++i)
    {
        const int size = i % 17 == 0 ? 0 : 1 + random.nextInt (random.nextBool() ? 32 : blockSize);
        auto block = noise (2, std::max (size, 1), random);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, size);
        instance.processBlock (view, midi);
        ASSERT_EQ (outputProblem (view), "") << "block " << i << " of " << size << " samples";
    }
}

// A host may prepare again at another rate without releasing first; the plug-in then runs and reports
// what a fresh instance at that rate reports.
TEST_P (HostedLifecycle, RePrepareAtAnotherRateWithoutRelease)
{
    auto& instance = processor();
    juce::Random random (55);
    std::map<double, int> latencies;
    // 44.1 and 48 kHz share one latency (the shifter runs the same blocks at both), so the second rate is 96 kHz.
    for (const double rate : { 44100.0, 96000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (std::to_string ((int) rate) + " Hz");
        instance.prepareToPlay (rate, blockSize);
        auto input = noise (2, (int) rate / 4, random);
        ASSERT_EQ (playChecked (instance, input, blockSize), "");
        const int latency = reportedLatency (instance);
        if (latencies.count (rate) != 0)
        {
            EXPECT_EQ (latency, latencies[rate]);
        }
        latencies[rate] = latency;
    }
    EXPECT_NE (latencies[44100.0], latencies[96000.0]) << "the latency did not follow the rate";
}

KESTRION_FOR_EACH_FORMAT (HostedLifecycle);

// LV2 hosts pass blocks up to their nominal size but may exceed what they announced; the plug-in must
// cope rather than write past its buffers.
TEST (HostedLv2Lifecycle, BlockLargerThanPrepared)
{
    juce::String error;
    auto plugin = HostedPlugin::load (Format::lv2, 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto& instance = plugin->processor();
    instance.prepareToPlay (48000.0, 256);
    juce::Random random (56);
    juce::MidiBuffer midi;
    for (const int size : { 256, 1024, 4096, 300, 256 })
    {
        auto block = noise (2, size, random);
        instance.processBlock (block, midi);
        EXPECT_EQ (outputProblem (block), "") << size << " samples";
    }
}
}
