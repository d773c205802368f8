#include "AllocationCounter.h"
#include "common/MovingPlayHead.h"

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST (RealtimeSafety, TheCounterSeesAllocations)
{
    allocation::ScopedCount count;
    auto p = std::make_unique<int> (1);
    std::vector<float> v (100);
    // Kept observable: a compiler may drop a new/delete pair whose memory nothing reads.
    [[maybe_unused]] int* volatile seen = p.get();
    [[maybe_unused]] float* volatile alsoSeen = v.data();
    EXPECT_EQ (count.count(), 2);
}

// Every parameter moved while audio runs, at block sizes a host may use, must not touch the heap.
TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    KSTNProcessor processor;
    testkit::MovingPlayHead head { 128.0 };
    processor.setPlayHead (&head);

    juce::Random random (7);
    for (const int block : { 1, 64, 300, 512, 1024 })
    {
        processor.prepareToPlay (48000.0, block);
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

            allocation::ScopedCount count;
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
