#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <variant>
#include <utility>
#include <vector>

// What the command line asked for. Parsing checks only the form of the arguments; the values are
// checked against the processor's own parameters when they are applied.
struct RenderOptions
{
    juce::File input;             // empty: the built-in demo voice
    juce::File output;            // empty: chosen from the input's name
    juce::File spectrogram;       // empty: no spectrogram picture
    juce::File stateIn;           // a session chunk to start from
    juce::File presetFile;        // a user preset file to apply
    juce::File saveState;         // where to write the session chunk of the final settings
    juce::File savePreset;        // where to save the final settings as a user preset
    juce::String preset;          // factory program by name or index
    std::vector<std::pair<juce::String, juce::String>> settings; // ID and value text, in order
    std::optional<double> rate;
    int block = 512;
    double bpm = 120.0;
    bool playing = false;
    bool list = false;
    bool listSettings = false;    // print the settings after applying everything, render nothing
    bool help = false;
    juce::File editorPng;         // draw the editor into this PNG instead of rendering audio
    double editorScale = 1.0;
    double levelDb = -10.0;       // the output level the editor's meters and lights show
};

// Parses the arguments; on a mistake returns a one-sentence reason instead.
std::variant<RenderOptions, juce::String> parseRenderOptions (const juce::StringArray& args);

juce::String renderUsage();
