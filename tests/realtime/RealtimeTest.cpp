#include "common/AllocationCounter.h"
#include "common/MovingPlayHead.h"

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

namespace
{
// Each kind of allocation the audio path could reach, C and C++, must be seen by the counter.
TEST (RealtimeSafety, TheCounterSeesAllocations)
{
    struct alignas (64) Wide
    {
        float lanes[16];
    };
    // Kept observable: a compiler may drop an allocation whose memory nothing reads.
    void* volatile seen = nullptr;
    const std::pair<const char*, std::function<void()>> kinds[] = {
        { "new",
          [&]
          {
              auto p = std::make_unique<int> (1);
              seen = p.get();
          } },
        { "vector",
          [&]
          {
              std::vector<float> v (100);
              seen = v.data();
          } },
        { "aligned new",
          [&]
          {
              auto p = std::make_unique<Wide>();
              seen = p.get();
          } },
        { "malloc",
          [&]
          {
              seen = std::malloc (32);
              std::free (seen);
          } },
        { "calloc",
          [&]
          {
              seen = std::calloc (8, 4);
              std::free (seen);
          } },
        { "realloc",
          [&]
          {
              seen = std::realloc (nullptr, 32);
              std::free (seen);
          } },
        { "aligned_alloc",
          [&]
          {
              seen = std::aligned_alloc (64, 128);
              std::free (seen);
          } },
        { "posix_memalign",
          [&]
          {
              void* p = nullptr;
              if (posix_memalign (&p, 64, 128) == 0)
                  seen = p;
              std::free (p);
          } },
    };
    for (const auto& [name, allocate] : kinds)
    {
        const bool cFunction =
            std::string_view (name).find ("new") == std::string_view::npos && std::string_view (name) != "vector";
        if (cFunction && ! testkit::ScopedAllocationCount::seesCFunctions())
            continue;
        testkit::ScopedAllocationCount count;
        allocate();
        EXPECT_EQ (count.count(), 1) << name;
    }
}

// Every parameter moved while audio runs, at block sizes a host may use, must not touch the heap.
// Played live, the short blocks hand the voice's shifter to its worker thread; the last case then
// gets blocks eight times longer than it was prepared for.
TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    KSTNProcessor processor;
    testkit::MovingPlayHead head { 128.0 };
    processor.setPlayHead (&head);

    juce::Random random (7);
    struct Case
    {
        int prepared, block;
    };
    for (const auto [prepared, block] : { Case { 1, 1 }, Case { 64, 64 }, Case { 300, 300 }, Case { 512, 512 },
                                          Case { 1024, 1024 }, Case { 64, 512 } })
    {
        processor.prepareToPlay (48000.0, prepared);
        EXPECT_EQ (processor.getVoiceWorker().running, prepared < 128 && std::thread::hardware_concurrency() >= 2)
            << "prepared for " << prepared;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 100), 0);

        for (int round = 0; round < 40; ++round)
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValue (random.nextFloat());
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < block; ++k)
                    buffer.setSample (c, k, random.nextFloat() * 2.0f - 1.0f);

            testkit::ScopedAllocationCount count;
            processor.processBlock (buffer, midi);
            ASSERT_EQ (count.count(), 0) << "block " << block << ", round " << round;
            head.position += block;
        }
    }
    processor.setPlayHead (nullptr);
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
