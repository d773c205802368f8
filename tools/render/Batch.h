#pragma once

#include "Loudness.h"
#include "RenderOptions.h"

#include <atomic>

class KSTNProcessor;

// Batch rendering: every input (files and folders) through every chosen preset and seeded variation,
// on worker threads, each job with its own processor; a sidecar beside every output records what
// made it, so any single result can be rendered again or loaded into the plug-in.
namespace render
{
struct Job
{
    juce::File input, output;
    juce::String preset; // factory program name; empty: the settings as given
    int variation = 0; // 1 … N; 0: no variation
};

// The jobs of a batch in a fixed order, or a one-sentence reason why the batch cannot start.
std::variant<std::vector<Job>, juce::String> planBatch (const RenderOptions& options);

// Small offsets of SIZE, METAL, WARBLE, BABBLE and SPACE, the same for a seed and variation on every
// machine, in each parameter's own units, scaled by the spread.
std::vector<std::pair<const char*, float>> variationOffsets (juce::int64 seed, int variation, double spread);

// What a render's sidecar records (input, preset, every parameter value, seed, variation, rate, block,
// format, loudness target), taken from the processor before the render so automation does not move it.
juce::var describeRender (const Job& job, const RenderOptions& options, KSTNProcessor& processor, double rate);

// The sidecar's text with what the finished render measured.
juce::String sidecarText (juce::var description, const Measured& measured);

// Where an output's sidecar goes: beside it, NAME.kestrion.json.
juce::File sidecarFor (const juce::File& output);

// Reads a sidecar into the options that render its file again; a reason when it cannot be used.
std::variant<RenderOptions, juce::String> optionsFromSidecar (const juce::File& sidecar, const RenderOptions& given);

// Runs the batch and prints its progress and summary; returns the exit code. Setting `stop` (Ctrl+C)
// ends it early, leaving no unfinished file under its final name.
int runBatch (const RenderOptions& options, const std::atomic<bool>& stop);
}
