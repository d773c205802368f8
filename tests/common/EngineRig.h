#pragma once

// Drives the engine the way the processor does and measures what comes out.

#include "engine/KestrionEngine.h"

#include <complex>
#include <functional>
#include <memory>

namespace rig
{
using kstn::KestrionSettings;
using kstn::Transport;

// SIZE 0 and every effect stage off: the output is the voice alone.
KestrionSettings plainVoice();

juce::AudioBuffer<float> sine (double hz, double rate, double seconds, float amplitude = 0.3f);
juce::AudioBuffer<float> noise (double rate, double seconds, float amplitude, int seed = 1);

// An engine prepared for the rate with these settings.
std::unique_ptr<kstn::KestrionEngine> prepared (double rate, const KestrionSettings& settings, int block = 512);

// Processes the input in host blocks; the settings and transport of each block come from its first sample.
juce::AudioBuffer<float> run (kstn::KestrionEngine& engine, const juce::AudioBuffer<float>& input, int block,
                              const std::function<KestrionSettings (int start)>& settingsAt,
                              const std::function<Transport (int start)>& transportAt = {});

// The same settings for every block.
juce::AudioBuffer<float> run (kstn::KestrionEngine& engine, const juce::AudioBuffer<float>& input, int block,
                              const KestrionSettings& settings);

// Complex amplitude of the component at `hz` in x[0, length), Hann-windowed.
std::complex<double> toneAt (const float* x, int length, double hz, double rate);

// Frequency of the strongest component between lowHz and highHz, to a fraction of a bin.
double peakFrequency (const float* x, int length, double rate, double lowHz, double highHz);
}
