/*
 * Renders every factory preset at 44.1, 48 and 96 kHz through the full processor, in 512-sample
 * blocks. The input is a slice of the bundled demo voice, resampled to each rate. Each preset is
 * rendered twice on the same processor, with prepareToPlay() before each run. The test requires
 * every sample to be finite and within ±1, and the second run to equal the first exactly. So
 * preparing again must leave no state behind from the previous render.
 */
#include "KestrionResources.h"
#include "core/PluginProcessor.h"
#include "presets/Presets.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// 1.5 s of the demo voice at `rate`, on both channels.
juce::AudioBuffer<float> demoVoice (double rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::MemoryInputStream (KestrionResources::demovoice_wav, KestrionResources::demovoice_wavSize, false),
        true));
    // The slice starts 0.5 s into the recording and is 1.5 s long, both counted at the file's own
    // rate.
    const int offset = (int) (0.5 * reader->sampleRate), length = (int) (1.5 * reader->sampleRate);
    // 64 cleared samples past the slice give the interpolator zeros to read beyond its end.
    juce::AudioBuffer<float> source (1, length + 64);
    source.clear();
    reader->read (&source, 0, length, offset, true, false);

    // For example, a 48 kHz file rendered at 96 kHz gives a speed of 0.5 and twice as many output
    // samples.
    const double speed = reader->sampleRate / rate;
    juce::AudioBuffer<float> voice (2, (int) (length / speed));
    juce::LagrangeInterpolator interpolator;
    interpolator.process (speed, source.getReadPointer (0), voice.getWritePointer (0), voice.getNumSamples());
    voice.copyFrom (1, 0, voice, 0, 0, voice.getNumSamples());
    return voice;
}

// The voice and half a second of its tail, through the processor as a host runs it.
juce::AudioBuffer<float> render (KSTNProcessor& processor, const juce::AudioBuffer<float>& voice, double rate)
{
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    // Half a second of silence after the voice lets tails from reverbs and delays show up in the
    // checks.
    juce::AudioBuffer<float> out (2, voice.getNumSamples() + (int) (0.5 * rate));
    out.clear();
    for (int c = 0; c < 2; ++c)
        out.copyFrom (c, 0, voice, c, 0, voice.getNumSamples());
    juce::MidiBuffer midi;
    for (int start = 0; start < out.getNumSamples(); start += block)
    {
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start,
                                       std::min (block, out.getNumSamples() - start));
        processor.processBlock (view, midi);
    }
    return out;
}

TEST (FactoryPresets, RenderFiniteWithinFullScaleAndTheSameEveryTime)
{
    // The processor needs the JUCE runtime to exist while it is built and run.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto voice = demoVoice (rate);
        KSTNProcessor processor;
        for (int program = 0; program < (int) KSTNPresets::all().size(); ++program)
        {
            processor.setCurrentProgram (program);
            const auto first = render (processor, voice, rate);
            const auto second = render (processor, voice, rate);

            int bad = 0, different = 0;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < first.getNumSamples(); ++k)
                {
                    const float y = first.getSample (c, k);
                    // A sample counts as bad if it is NaN, infinite or above full scale.
                    bad += ! std::isfinite (y) || std::abs (y) > 1.0f;
                    different += y != second.getSample (c, k);
                }
            EXPECT_EQ (bad, 0) << KSTNPresets::all()[(size_t) program].name << " at " << rate;
            EXPECT_EQ (different, 0) << KSTNPresets::all()[(size_t) program].name << " at " << rate;
        }
    }
}
}
