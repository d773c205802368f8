// The editor as a DAW shows it: the built VST3 and LV2 loaded through the framework's hosting, the
// editor opened in a real window, resized by the host and closed again, while audio runs on its own thread.
// The scripts run it in the AddressSanitizer build, where a leak or a use after free in opening and closing
// shows; in every build the audio thread's allocations are counted while the editor comes and goes. With the
// editor open, the host hears about a parameter only when it changed.

#include "PluginHost.h"
#include "RealInputKit.h"
#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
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

namespace
{
// What the plug-in tells the host about its parameters, as the host's side hears it: in VST3 the calls to
// the host's component handler (performEdit, beginEdit, endEdit, restartComponent) and the process call's
// output changes, in LV2 the messages on the plug-in's output port. Heard on any thread.
struct HostEars : juce::AudioProcessorListener
{
    struct Heard
    {
        int index;
        float value; // -1 for a gesture or a change that is not a parameter's
    };

    explicit HostEars (juce::AudioProcessor& p)
        : processor (p)
    {
        heard.reserve (100000);
        processor.addListener (this);
    }
    ~HostEars() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        add ({ index, value });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        add ({ index, -1.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ({ index, -1.0f }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { add ({ -1, -1.0f }); }

    void add (Heard h)
    {
        const std::scoped_lock lock (mutex);
        if (heard.size() < heard.capacity())
            heard.push_back (h);
    }
    // A copy: the list keeps its capacity, so the audio thread's side never allocates.
    std::vector<Heard> takeAll()
    {
        const std::scoped_lock lock (mutex);
        auto all = heard;
        heard.clear();
        return all;
    }

    juce::AudioProcessor& processor;
    std::mutex mutex;
    std::vector<Heard> heard;
};

int indexNamed (kstn::host::HostedPlugin& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.productParameters())
        if (parameter->getName (100) == name)
            return parameter->getParameterIndex();
    return -1;
}
}

// The editor open while audio runs and nothing moves: the plug-in has nothing to tell the host. One knob
// turned with the mouse wheel: the host hears about that knob only. ENGAGE clicked: BYPASS goes to 1 and
// nothing sets it back.
TEST_P (Hosting, TellsTheHostOnlyWhatChanged)
{
    juce::String error;
    auto plugin = kstn::host::HostedPlugin::load (GetParam(), 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto& instance = plugin->processor();
    const int size = indexNamed (*plugin, "Size"), bypass = indexNamed (*plugin, "Bypass");
    ASSERT_TRUE (size >= 0 && bypass >= 0);
    instance.prepareToPlay (48000.0, 256);
    {
        AudioThread audio (instance);
        audio.waitForWarmUp();
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        kstn::host::pumpMessages (1500);

        HostEars ears (instance);
        const int blocksBefore = audio.blocks;
        kstn::host::pumpMessages (4000);
        EXPECT_GT (audio.blocks - blocksBefore, 50);
        EXPECT_LE (ears.takeAll().size(), 3u) << "messages while idle";

        const float scale = (float) editor->getWidth() / 960.0f;
        const auto pointAt = [&] (int x, int y)
        {
            const auto origin = editor->getScreenPosition();
            editortest::xdotool ({ "mousemove", "--sync", editortest::at ((float) origin.x + (float) x * scale),
                                   editortest::at ((float) origin.y + (float) y * scale) });
            kstn::host::pumpMessages (300);
            ears.takeAll();
        };
        const struct
        {
            const char* control;
            int x, y, expectedIndex;
            juce::StringArray clicks;
        } moves[] = { { "SIZE turned with the wheel", 168, 318, size, { "click", "--repeat", "3", "4" } },
                      { "ENGAGE clicked", 917, 572, bypass, { "click", "1" } } };
        for (const auto& move : moves)
        {
            SCOPED_TRACE (move.control);
            pointAt (move.x, move.y);
            editortest::xdotool (move.clicks);
            kstn::host::pumpMessages (1500);
            int values = 0, others = 0;
            float last = -1.0f;
            for (const auto& h : ears.takeAll())
            {
                if (h.index != move.expectedIndex)
                    ++others;
                else if (h.value >= 0.0f)
                    ++values, last = h.value;
            }
            EXPECT_GT (values, 0);
            EXPECT_EQ (others, 0);
            if (move.expectedIndex == bypass)
            {
                EXPECT_EQ (last, 1.0f);
            }
        }
        EXPECT_EQ (instance.getParameters()[bypass]->getValue(), 1.0f) << "BYPASS after a second of audio";

        editor->setVisible (false);
        kstn::host::pumpMessages (40);
        editor.reset();
        kstn::host::pumpMessages (10);
    }
    instance.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, Hosting, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& format) { return kstn::host::nameOf (format.param).toStdString(); });
