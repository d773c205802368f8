#pragma once

#include "RenderOptions.h"

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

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

// One --automate lane resolved against its parameter, values in the parameter's own units.
struct Lane
{
    juce::RangedAudioParameter* parameter = nullptr;
    bool stepped = false; // TYPE and the switches jump at each point instead of sliding
    std::vector<std::pair<double, float>> points;

    float valueAt (double seconds) const;
};

// Checks every --automate lane against the processor's parameters; a one-sentence reason on a mistake.
std::variant<std::vector<Lane>, juce::String> resolveAutomation (KSTNProcessor& processor,
                                                                 const RenderOptions& options);

// Applies, in order, --state, --preset-file, --preset, the --set values and a sidecar's exact values; returns a one-sentence
// reason on a mistake.
juce::String applySettings (KSTNProcessor& processor, const RenderOptions& options);

// Writes --save-state and --save-preset from the processor's current settings.
juce::String saveSettings (KSTNProcessor& processor, const RenderOptions& options);

// Every parameter's current value as the host shows it, one per line.
juce::String describeSettings (KSTNProcessor& processor);

// The parameters with their ranges and defaults, and the factory programs.
juce::String describeParameters (KSTNProcessor& processor);

// Reads a file (or the built-in demo voice when the file is empty); a reason on failure, also when a
// WAV file holds less audio than its header promises.
std::variant<Audio, juce::String> loadInput (const juce::File& file);

// Converts to another rate with a windowed-sinc interpolator.
Audio resample (const Audio& audio, double newRate);

// Processes the audio and returns the output aligned with the input (latency removed), tail included.
// progress, if given, is called with the fraction done.
// The automation lanes move their parameters between blocks, as a host's automation does. A set
// `cancel` flag ends the render early (the caller then throws the result away).
Audio process (KSTNProcessor& processor, const Audio& input, const RenderOptions& options,
               const std::vector<Lane>& automation, const std::function<void (double)>& progress,
               const std::atomic<bool>* cancel = nullptr);

// Writes a WAV in the format through a temporary file, so a failure never leaves a half-written output.
juce::String writeWav (const Audio& audio, const juce::File& file, SampleFormat format);

// One line about samples that reach full scale and are clipped in this format; empty when none are.
juce::String clipWarning (const Audio& audio, SampleFormat format);
}
