#include "GuardReport.h"
#include "common/MovingPlayHead.h"

#include "HostedPluginTest.h"

#include <iostream>
#include <thread>

namespace kstn::host
{
// The built plug-in as a DAW's audio thread drives it, with automation, MIDI controllers and a moving
// transport. Every call the plug-in binary makes to the C library from inside its process callback is
// seen: any from the product's code fails, and so does any from the framework inside the binary that
// is not on GuardReport's list of known framework calls.
class HostedAudioThreadGuard : public HostedPluginTest
{
};

TEST_P (HostedAudioThreadGuard, ProcessCallbackNeverBlocks)
{
    auto& instance = processor();
    testkit::MovingPlayHead head { 131.0 };
    instance.setPlayHead (&head);
    const auto parameters = plugin->productParameters();
    const auto bundle = builtBundle (GetParam()).getFullPathName().toStdString();

    for (const int block : { 64, 480, 512 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        instance.releaseResources();
        instance.prepareToPlay (sampleRate, block);

        // The first process call after prepare is judged on its own: some framework calls are allowed
        // there and nowhere else.
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const int rounds = std::max (40, 9600 / block);
        audio::Verdict first, rest;
        audio::resetViolations();
        std::thread (
            [&]
            {
                juce::Random random (block);
                for (int round = 0; round < rounds; ++round)
                {
                    if (round == 1)
                    {
                        first = audio::judge (bundle, audio::Calls::firstAfterPrepare, 1);
                        audio::resetViolations();
                    }
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < block; ++k)
                            buffer.setSample (c, k, random.nextFloat() * 2.0f - 1.0f);
                    for (auto* parameter : parameters)
                        if (random.nextInt (4) == 0)
                            parameter->setValue (random.nextFloat());
                    midi.clear();
                    midi.addEvent (juce::MidiMessage::controllerEvent (1 + random.nextInt (16), random.nextInt (128),
                                                                       random.nextInt (128)),
                                   0);

                    const audio::Section section;
                    instance.processBlock (buffer, midi);
                    head.position += block;
                }
                rest = audio::judge (bundle, audio::Calls::others, rounds - 1);
            })
            .join();

        EXPECT_EQ (first.failures, "") << "first call after prepare";
        EXPECT_EQ (rest.failures, "");
        for (const auto* verdict : { &first, &rest })
            if (! verdict->frameworkCalls.empty())
                std::cout << "Framework calls on the audio thread:\n" << verdict->frameworkCalls;
    }
    instance.setPlayHead (nullptr);
}

KESTRION_FOR_EACH_FORMAT (HostedAudioThreadGuard);
}

int main (int argc, char** argv)
{
    audio::prepareGuard();
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
