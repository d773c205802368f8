#include "GuardReport.h"
#include "common/MovingPlayHead.h"
#include "common/ProcessorKit.h"

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace
{
void keep (void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

std::string thisExecutable()
{
    return std::filesystem::read_symlink ("/proc/self/exe").string();
}

TEST (AudioThreadGuard, SeesAllocationLocksAndSleepsOnlyInsideTheSection)
{
    audio::resetViolations();
    std::mutex mutex;
    std::thread (
        [&mutex]
        {
            void* p = std::malloc (64);
            keep (p);
            std::free (p);
            const std::scoped_lock lock (mutex);
        })
        .join();
    EXPECT_EQ (audio::violationCount(), 0);

    std::thread (
        [&mutex]
        {
            const audio::Section section;
            void* p = std::malloc (64);
            keep (p);
            std::free (p);
            auto block = std::make_unique<float[]> (16);
            keep (block.get());
            const std::scoped_lock lock (mutex);
            usleep (1);
        })
        .join();

    std::set<std::string> seen;
    for (int i = 0; i < audio::storedViolations(); ++i)
        seen.insert (audio::violation (i).function);
    for (const char* expected : { "malloc", "free", "pthread_mutex_lock", "pthread_mutex_unlock", "usleep" })
        EXPECT_TRUE (seen.count (expected) == 1) << expected << " was not seen";
}

// The processor driven the way a host's audio thread drives it: a fresh thread, every parameter moved by
// automation on that thread, MIDI controllers that reach a learned mapping, a moving transport, and the
// block sizes a host may use. Nothing in there may allocate, lock, sleep or do I/O.
TEST (AudioThreadGuard, ProcessorNeverBlocksTheAudioThread)
{
    KSTNProcessor processor;
    testkit::MovingPlayHead head { 97.0 };
    processor.setPlayHead (&head);

    // A learned controller, so that MIDI takes the queueing path.
    testkit::learnController (processor, 3, 74, 100, "size");
    auto& learn = processor.getMidiLearn();
    ASSERT_EQ (learn.getMappings().size(), 1u);

    for (const int block : { 1, 64, 480, 512, 1024 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        processor.prepareToPlay (48000.0, block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int k = 0; k < std::min (block, 8); ++k)
            midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, (k * 16) % 128), k);

        audio::resetViolations();
        std::thread (
            [&]
            {
                juce::Random random (block);
                const int blocks = std::max (40, 9600 / block);
                for (int round = 0; round < blocks; ++round)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < block; ++k)
                            buffer.setSample (c, k, random.nextFloat() * 2.0f - 1.0f);

                    const audio::Section section;
                    for (auto* parameter : processor.getParameters())
                        if (random.nextInt (4) == 0)
                            parameter->setValueNotifyingHost (random.nextFloat());
                    processor.processBlock (buffer, midi);
                    head.position += block;
                }
            })
            .join();

        // Automation arriving on the audio thread passes through the framework parameter's listeners,
        // whose lists are locked; GuardReport lists those calls. Everything of ours must be clean. The
        // processor alone needs no first-call allowance, so its first call is judged like the rest.
        const auto verdict = audio::judge (thisExecutable(), audio::Calls::others, std::max (40, 9600 / block));
        EXPECT_EQ (verdict.failures, "");
        if (! verdict.frameworkCalls.empty())
            std::cout << "Framework calls on the audio thread:\n" << verdict.frameworkCalls;
        learn.timerCallback(); // drains the controller queue on the message thread
    }
    processor.setPlayHead (nullptr);
}
}

int main (int argc, char** argv)
{
    audio::prepareGuard();
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
