/*
 * Checks the built plug-in's audio path as a host drives it: each layout the test offers is run
 * with a one-second two-tone signal and must come out finite and audible, and the host's bypass
 * must return the input delayed by the reported latency. The helpers build the signal, feed it
 * through in host-sized blocks, and re-prepare the plug-in with the message loop turning so that
 * its latency reaches the host. A separate test loads both formats and compares the latency each
 * reports, including after a prepare at another rate.
 */
#include "HostedPluginTest.h"

#include <cmath>

namespace kstn::host
{
namespace
{
    // Two different tones, so that swapped or merged channels show.
    juce::AudioBuffer<float> testSignal (int channels, int samples, double rate)
    {
        // Channel ch carries a 0.25-amplitude sine at 220 + 110 * ch Hz (220 Hz on the left, 330
        // Hz on the right); n / rate is the time in seconds.
        juce::AudioBuffer<float> signal (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int n = 0; n < samples; ++n)
                signal.setSample (
                    ch, n,
                    0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * ch) * n / rate));
        return signal;
    }

    // Feeds `input` through the plug-in in host-sized blocks, as a DAW's playback does.
    juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                   int blockSize)
    {
        // The output starts as a copy of the input and is processed in place, so the caller's
        // input stays untouched for comparison.
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            // The last block may be shorter: 48000 samples in blocks of 512 give 93 full blocks
            // and one of 384.
            const int length = std::min (blockSize, output.getNumSamples() - start);
            // This buffer refers into output's channels from start without copying, so
            // processBlock writes straight into output.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
            plugin.processBlock (block, midi);
            // The MIDI buffer is passed in and out, so it is emptied after each block to keep a
            // block's events from reaching the next.
            midi.clear();
        }
        return output;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                if (! std::isfinite (buffer.getSample (ch, n)))
                    return false;
        return true;
    }

    // A host learns the latency only after the plug-in has been prepared and has run: VST3 plug-ins
    // announce it through an asynchronous restart request, LV2 plug-ins through an output port.
    int latencyAfterPrepare (juce::AudioPluginInstance& plugin, double rate, int blockSize)
    {
        plugin.releaseResources();
        plugin.prepareToPlay (rate, blockSize);
        // Without these silent blocks and message-loop turns, getLatencySamples could still return
        // the value from before this prepare.
        runSilence (plugin);
        return plugin.getLatencySamples();
    }
}

class HostedProcessing : public HostedPluginTest
{
};

TEST_P (HostedProcessing, ProcessesEveryOfferedLayout)
{
    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (set.getDescription());
        if (GetParam() == Format::lv2 && set == juce::AudioChannelSet::mono())
            continue; // LV2 offers stereo only

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor().releaseResources();
        // The layout is changed between releaseResources and prepareToPlay, so the next prepare
        // runs with it.
        ASSERT_TRUE (processor().setBusesLayout (layout));
        processor().prepareToPlay (sampleRate, blockSize);

        // (int) sampleRate samples make one second of signal. Its RMS is about 0.177 (0.25 / sqrt
        // 2), so the 0.01 floor catches a silenced channel.
        const auto output = play (processor(), testSignal (set.size(), (int) sampleRate, sampleRate), blockSize);
        EXPECT_TRUE (allFinite (output));
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            EXPECT_GT (output.getRMSLevel (ch, 0, output.getNumSamples()), 0.01f) << "channel " << ch;
    }
}

TEST_P (HostedProcessing, HostBypassGivesTheInputDelayedByTheLatency)
{
    // The DAW's own bypass switch: the VST3 bypass parameter, or LV2's "enabled" port. It is
    // switched after prepare, because JUCE's LV2 host rebuilds the instance there.
    auto* bypass = processor().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The latency is read before bypass is switched, since this re-prepare is where JUCE's LV2
    // host rebuilds the instance.
    const int latency = latencyAfterPrepare (processor(), sampleRate, blockSize);
    bypass->setValueNotifyingHost (1.0f);

    const auto input = testSignal (2, (int) sampleRate, sampleRate);
    const auto output = play (processor(), input, blockSize);
    // At 48 kHz this is 9600 samples. Requiring latency below it keeps n - latency inside the
    // input for every compared sample.
    const int settled = (int) (0.2 * sampleRate); // well past the bypass cross-fade
    ASSERT_GE (latency, 0);
    ASSERT_LT (latency, settled);

    for (int ch = 0; ch < 2; ++ch)
    {
        float worst = 0.0f;
        for (int n = settled; n < output.getNumSamples(); ++n)
            worst = std::max (worst, std::abs (output.getSample (ch, n) - input.getSample (ch, n - latency)));
        EXPECT_LT (worst, 1.0e-5f) << "channel " << ch << ", latency " << latency;
    }
}

KESTRION_FOR_EACH_FORMAT (HostedProcessing);

TEST (HostedLatency, SameInEveryFormatAndStableAcrossPrepare)
{
    constexpr int blockSize = 512;
    std::vector<int> reported;
    for (const auto format : { Format::vst3, Format::lv2 })
    {
        SCOPED_TRACE (nameOf (format));
        juce::String error;
        auto plugin = HostedPlugin::load (format, 48000.0, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;

        // The rate goes from 48 kHz to 44.1 kHz and back; the third prepare must report the same
        // latency as the first.
        const int atFirstPrepare = latencyAfterPrepare (plugin->processor(), 48000.0, blockSize);
        EXPECT_GE (atFirstPrepare, 0);
        latencyAfterPrepare (plugin->processor(), 44100.0, blockSize);
        EXPECT_EQ (latencyAfterPrepare (plugin->processor(), 48000.0, blockSize), atFirstPrepare);
        reported.push_back (atFirstPrepare);
    }
    // One value per format is in reported here, because a failed load stops the test inside the
    // loop.
    EXPECT_EQ (reported[0], reported[1]) << "VST3 and LV2 report different latencies";
}
}
