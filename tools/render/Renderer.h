#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

class KSTNProcessor;

// Runs the real processor the way a host does: prepareToPlay, then processBlock with a MIDI buffer
// and a play head, block by block.
namespace render
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 44100.0;
};

// Applies, in order, --state, --preset-file, --preset and the --set values; returns a one-sentence
// reason on a mistake.
juce::String applySettings (KSTNProcessor& processor, const RenderOptions& options);

// Writes --save-state and --save-preset from the processor's current settings.
juce::String saveSettings (KSTNProcessor& processor, const RenderOptions& options);

// Every parameter's current value as the host shows it, one per line.
juce::String describeSettings (KSTNProcessor& processor);

// The parameters with their ranges and defaults, and the factory programs.
juce::String describeParameters (KSTNProcessor& processor);

// Reads a file (or the built-in demo voice when the file is empty); a reason on failure.
std::variant<Audio, juce::String> loadInput (const juce::File& file);

// Converts to another rate with a windowed-sinc interpolator.
Audio resample (const Audio& audio, double newRate);

// Processes the audio and returns the output aligned with the input (latency removed), tail included.
// progress, if given, is called with the fraction done.
Audio process (KSTNProcessor& processor, const Audio& input, const RenderOptions& options,
               const std::function<void (double)>& progress);

// Writes a 24-bit WAV through a temporary file, so a failure never leaves a half-written output.
juce::String writeWav (const Audio& audio, const juce::File& file);
}
