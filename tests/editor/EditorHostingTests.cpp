// The editor as a DAW shows it: the built VST3 and LV2 loaded through the framework's hosting, the
// editor opened in a real window, resized by the host and closed again, while audio runs on its own thread.
// The scripts run it in the AddressSanitizer build, where a leak or a use after free in opening and closing
// shows; in every build the audio thread's allocations are counted while the editor comes and goes.

#include "PluginHost.h"
#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kstn::host::Format;

namespace
{
// Plays the audio thread's part: a voice-like tone, block after block, until stopped. After the first blocks
// (where a format wrapper may set up its buffers and a new thread its thread-local data) it counts every
// allocation the process calls make.
struct AudioThread
{
    static constexpr int warmUpBlocks = 8;

    explicit AudioThread (juce::AudioPluginInstance& p)
        : thread (
            [this, &p]
            {
                const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
                juce::AudioBuffer<float> buffer (channels, 256);
                juce::MidiBuffer midi;
                double phase = 0.0;
                while (running)
                {
                    for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 0.03)
                        for (int c = 0; c < channels; ++c)
                            buffer.setSample (c, i, 0.3f * (float) std::sin (phase));
                    {
                        const testkit::ScopedAllocationCount count;
                        p.processBlock (buffer, midi);
                        if (blocks >= warmUpBlocks)
                            allocations += count.count();
                    }
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            })
    {
    }
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    // Runs the message loop until the warm-up blocks have been played.
    void waitForWarmUp() const
    {
        for (int i = 0; i < 500 && blocks < warmUpBlocks; ++i)
            kstn::host::pumpMessages (10);
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<long> allocations { 0 };
    std::thread thread;
};
}

class Hosting : public ::testing::TestWithParam<Format>
{
};

TEST_P (Hosting, OpenResizeAndCloseTwentyTimesWhileAudioRuns)
{
    juce::String error;
    auto plugin = kstn::host::HostedPlugin::load (GetParam(), 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto& instance = plugin->processor();
    instance.prepareToPlay (48000.0, 256);
    {
        AudioThread audio (instance);
        audio.waitForWarmUp();
        const int blocksBefore = audio.blocks;
        for (int round = 0; round < 20; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
            ASSERT_NE (editor, nullptr);
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0);
            editor->setVisible (true);
            kstn::host::pumpMessages (40);
            // The host resizes the window to scale 2 and back to 1; the editor keeps its 16:10 shape.
            const float scale = round % 2 == 0 ? 2.0f : 1.0f;
            editor->setSize (juce::roundToInt (960 * scale), juce::roundToInt (600 * scale));
            kstn::host::pumpMessages (40);
            EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1.6, 0.01) << round;
            EXPECT_GE (editor->getWidth(), 720);
            // The framework's window embedding answers a resize with a call it posts to itself, which
            // must run before the editor goes (a host closing the window at once would crash inside it).
            editor->setVisible (false);
            kstn::host::pumpMessages (40);
            editor.reset();
            kstn::host::pumpMessages (10);
        }
        EXPECT_GT (audio.blocks - blocksBefore, 20);
        // Opening, resizing and closing the editor adds nothing to what the audio thread does. The count
        // covers the host's side of the process call too: the framework's LV2 host (this harness, not the
        // plug-in) appends the plug-in's output values to a queue for the open UI, which now and then grows
        // to a new largest size. So under LV2 a few allocations pass, far fewer than one per opening or
        // per block (hundreds of blocks run while the editor comes and goes).
        const long allowed = GetParam() == Format::lv2 ? 3 : 0;
        EXPECT_LE (audio.allocations.load(), allowed) << "allocations on the audio thread";
    }
    instance.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, Hosting, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& format) { return kstn::host::nameOf (format.param).toStdString(); });
