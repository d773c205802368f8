// The processor's threads meeting as they do inside a host: the audio thread processing while the message
// thread edits, a host thread saving the session, and several instances preparing at once. The checks here
// are light; these tests exist to be run under ThreadSanitizer, which reports any data race they provoke.
#include "core/PluginProcessor.h"
#include "editor/ZoderEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Runs `processOnce` on a separate audio thread until the returned object goes out of scope.
class AudioThread
{
public:
    explicit AudioThread (std::function<void()> processOnce)
        : thread (
            [this, work = std::move (processOnce)]
            {
                while (! stop.load())
                {
                    work();
                    ++blocks;
                }
            })
    {
    }

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (c, n, random.nextFloat() * 2.0f - 1.0f);
}

void waitForBlocks (const AudioThread& audio, int count)
{
    while (audio.blocks.load() < count)
        std::this_thread::yield();
}

constexpr int blockSize = 256;

TEST (Concurrency, SeveralInstancesPrepareAtOnce)
{
    // 32 kHz is met here for the first time in this process, so the instances meet in the measurement.
    std::vector<std::unique_ptr<KSTNProcessor>> processors;
    for (int i = 0; i < 4; ++i)
        processors.push_back (std::make_unique<KSTNProcessor>());

    std::vector<std::thread> hosts;
    for (size_t i = 0; i < processors.size(); ++i)
        hosts.emplace_back ([&processors, i]
                            { processors[i]->prepareToPlay (i % 2 == 0 ? 32000.0 : 44100.0, blockSize); });
    for (auto& host : hosts)
        host.join();

    // Instances at the same rate agree with each other and with one prepared alone afterwards.
    for (const double rate : { 32000.0, 44100.0 })
    {
        KSTNProcessor alone;
        alone.prepareToPlay (rate, blockSize);
        for (size_t i = rate == 32000.0 ? 0 : 1; i < processors.size(); i += 2)
            EXPECT_EQ (processors[i]->getLatencySamples(), alone.getLatencySamples())
                << "instance " << i << " at " << rate;
    }
}

TEST (Concurrency, MidiLearnQueueUnderBothThreads)
{
    KSTNProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    auto& learn = processor.getMidiLearn();

    const auto learnController = [&learn] (int cc, const char* parameterId)
    {
        learn.startLearn();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 64), 0);
        learn.processMidi (midi);
        learn.timerCallback();
        learn.completeLearn (parameterId);
    };
    learnController (20, "size");

    juce::MidiBuffer midi;
    for (int k = 0; k < 32; ++k)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + k % 3, (k * 5) % 128), k * 8);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (61);
    {
        AudioThread audio (
            [&]
            {
                fillNoise (buffer, random);
                processor.processBlock (buffer, midi);
            });
        for (int round = 0; round < 200; ++round)
        {
            learn.timerCallback(); // the 60 Hz timer's work
            if (round % 50 == 10)
                learnController (21 + round % 2, round % 2 == 0 ? "metal" : "mix");
            if (round % 50 == 30)
                learn.removeMapping ("metal");
            std::this_thread::yield();
        }
        waitForBlocks (audio, 20);
    }
    learn.timerCallback();
    EXPECT_FALSE (learn.getMappings().empty());
}

TEST (Concurrency, MetersTakenWhileProcessing)
{
    KSTNProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    auto& meters = processor.getMeters();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (62);
    juce::MidiBuffer midi;

    float highest = 0.0f;
    {
        AudioThread audio (
            [&]
            {
                fillNoise (buffer, random);
                processor.processBlock (buffer, midi);
            });
        for (int i = 0; i < 20000 || audio.blocks.load() < 20; ++i)
        {
            const auto levels = meters.take();
            highest = std::max ({ highest, levels.inputL, levels.inputR, levels.outputL, levels.outputR });
        }
    }
    EXPECT_GT (highest, 0.0f);
    EXPECT_LE (highest, 1.0f);
}

// Played live at 64-sample blocks, the voice's shifter runs on a worker thread: blocks go to it and
// back while the settings move, and preparing again stops that thread and starts another.
TEST (Concurrency, VoiceWorkerHandsBlocksBackAndForth)
{
    KSTNProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::Random random (63);
    juce::MidiBuffer midi;

    for (int round = 0; round < 2; ++round)
    {
        processor.prepareToPlay (48000.0, 64);
        if (std::thread::hardware_concurrency() < 2)
            GTEST_SKIP() << "one core: the voice keeps its shifter on the audio thread";
        ASSERT_TRUE (processor.getVoiceWorker().running);

        for (int i = 0; i < 400; ++i)
        {
            processor.getParameters()[0]->setValue (random.nextFloat());
            fillNoise (buffer, random);
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                ASSERT_TRUE (std::isfinite (buffer.getMagnitude (c, 0, 64)));
        }
    }
}

// A host saving the session from its own thread while the user switches between the two compare slots
// and the audio runs. Slot A holds every parameter low, slot B every parameter high. Each saved chunk must
// read back whole, and its compare part must come from one moment: A live with B's settings aside, or B
// live with A's. A chunk that paired a live slot with its own settings as "the other" was torn.
TEST (Concurrency, StateSavedFromAnotherThread)
{
    using Slot = KSTNProcessor::Slot;
    KSTNProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random audioRandom (63);
    juce::MidiBuffer midi;

    const auto setAll = [&processor] (float value)
    {
        for (auto* parameter : processor.getParameters())
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
        }
    };
    setAll (0.2f);
    processor.selectCompareSlot (Slot::B);
    setAll (0.8f);
    const auto slotA = processor.getOtherSlot().values;
    processor.selectCompareSlot (Slot::A);
    const auto slotB = processor.getOtherSlot().values;
    ASSERT_NE (slotA, slotB);

    std::vector<juce::MemoryBlock> saved;
    std::atomic<int> saves { 0 };
    {
        AudioThread audio (
            [&]
            {
                fillNoise (buffer, audioRandom);
                processor.processBlock (buffer, midi);
            });
        std::atomic<bool> switching { true };
        std::thread hostThread (
            [&]
            {
                while (switching.load())
                {
                    saved.emplace_back();
                    processor.getStateInformation (saved.back());
                    ++saves;
                }
            });

        // Every switch waits for saves to run after it, so the two threads are sure to overlap all along.
        for (int round = 0; round < 200; ++round)
        {
            processor.selectCompareSlot (round % 2 == 0 ? Slot::B : Slot::A);
            const int target = saves.load() + 2;
            while (saves.load() < target)
                std::this_thread::yield();
        }
        switching.store (false);
        hostThread.join();
    }

    ASSERT_GE (saved.size(), 400u);
    int torn = 0;
    for (const auto& chunk : saved)
    {
        KSTNProcessor restored;
        restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
        juce::MemoryBlock again;
        restored.getStateInformation (again);
        EXPECT_EQ (again, chunk) << "a chunk saved during edits did not read back whole";
        const auto& expectedOther = restored.getActiveSlot() == Slot::A ? slotB : slotA;
        torn += restored.getOtherSlot().values != expectedOther ? 1 : 0;
    }
    EXPECT_EQ (torn, 0) << "of " << saved.size() << " chunks";
}

// A host loading sessions and switching programs from its own thread while the editor is open: the
// editor's refresh shows the preset's name and asks the undo history what it can do, and the user keeps
// editing (each edit a step, and a user preset's name), all the while. The host's thread replaces that
// name and clears those steps; no read may go unguarded.
TEST (Concurrency, HostLoadsWhileTheEditorRefreshes)
{
    KSTNProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& zoder = dynamic_cast<ZoderEditor&> (*editor);
    auto* size = processor.getParameters()[0];

    std::atomic<bool> hosting { true };
    std::atomic<int> loads { 0 };
    std::thread hostThread (
        [&]
        {
            for (int i = 0; hosting.load(); ++i)
            {
                if (i % 2 == 0)
                    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
                else
                    processor.setCurrentProgram (i % processor.getNumPrograms());
                ++loads;
            }
        });

    juce::Random random (64);
    for (int round = 0; round < 400 || loads.load() < 100; ++round)
    {
        processor.setUserPresetName ("Mine " + juce::String (round));
        size->beginChangeGesture();
        size->setValueNotifyingHost (random.nextFloat());
        size->endChangeGesture();
        zoder.refreshAll();
        std::this_thread::yield();
    }
    hosting.store (false);
    hostThread.join();

    zoder.refreshAll();
    const auto user = processor.getUserPresetName();
    EXPECT_EQ (zoder.getPresetField().getPresetName(),
               user.isNotEmpty() ? user : processor.getProgramName (processor.getCurrentProgram()));
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
