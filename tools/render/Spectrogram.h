#pragma once

#include "Renderer.h"

#include <juce_graphics/juce_graphics.h>

namespace render
{
// The input's spectrogram above the output's, on one time axis and one level scale: time across,
// frequency up on a log scale, with labelled axes. Shows at a glance what a setting did to a voice.
juce::Image drawSpectrogram (const Audio& input, const Audio& output);

// Draws it and writes it as a PNG through a temporary file; a one-sentence reason on failure.
juce::String writeSpectrogram (const Audio& input, const Audio& output, const juce::File& file);

// One sound's spectrogram alone, drawn the same way under the given title, written as a PNG.
juce::String writeSpectrogram (const Audio& audio, const juce::String& title, const juce::File& file);
}
