#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

// How the output WAV stores its samples.
enum class SampleFormat
{
    s16,
    s24,
    f32
};

// One parameter driven over time: points of (seconds, value text in the parameter's own units).
struct AutomationLane
{
    juce::String id;
    std::vector<std::pair<double, juce::String>> points;
    juce::String text; // as given, ID=T:V,...
};

// What the command line asked for. Parsing checks only the form of the arguments; the values are
// checked against the processor's own parameters when they are applied.
struct RenderOptions
{
    juce::File input; // empty: the built-in demo voice
    juce::File output; // empty: chosen from the input's name
    juce::File spectrogram; // empty: no spectrogram picture
    juce::File stateIn; // a session chunk to start from
    juce::File presetFile; // a user preset file to apply
    juce::File saveState; // where to write the session chunk of the final settings
    juce::File savePreset; // where to save the final settings as a user preset
    juce::String preset; // factory program by name or index
    std::vector<std::pair<juce::String, juce::String>> settings; // ID and value text, in order
    std::vector<AutomationLane> automation; // --automate, in order
    SampleFormat format = SampleFormat::s24;
    std::optional<double> rate;
    int block = 512;
    double bpm = 120.0;
    bool playing = false;
    bool list = false;
    bool listSettings = false; // print the settings after applying everything, render nothing
    bool help = false;
    bool version = false;

    // Batch rendering: many inputs, presets and seeded variations on worker threads.
    std::vector<juce::File> inputs; // every input named; `input` is the first
    bool recursive = false; // folders: also their sub-folders
    int jobs = 0; // worker threads; 0: one per core
    juce::String namePattern; // output names from {name}, {preset}, {variation}
    juce::StringArray presets; // factory programs by name or index, or "all"
    int variations = 0;
    juce::int64 seed = 1;
    double spread = 1.0; // how far variations stray; 1 is gentle
    bool saveStates = false; // a session chunk beside every output
    bool skipExisting = false;
    juce::File fromSidecar; // render again what a sidecar describes
    juce::File report; // the audition page to write once the renders are done
    std::optional<double> loudness; // integrated loudness to match, LUFS
    std::optional<double> truePeak; // true-peak ceiling, dBTP
    std::vector<std::pair<juce::String, float>> exactValues; // normalised values from a sidecar, applied last

    // Anything beyond one file in, one file out goes through the batch renderer.
    bool isBatch() const
    {
        return inputs.size() > 1 || input.isDirectory() || ! presets.isEmpty() || variations > 0 || jobs > 0
            || namePattern.isNotEmpty() || saveStates || skipExisting || fromSidecar != juce::File();
    }

    juce::File editorPng; // draw the editor into this PNG instead of rendering audio
    double editorScale = 1.0;
    double levelDb = -10.0; // the output level the editor's meters and lights show
};

// Parses the arguments; on a mistake returns a one-sentence reason instead.
std::variant<RenderOptions, juce::String> parseRenderOptions (const juce::StringArray& args);

juce::String renderUsage();

/** What --version prints and every sidecar records: the build's version. */
inline constexpr const char* rendererVersion = "kestrion-render " JucePlugin_VersionString;
