#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The window scale the user picked last, kept in a small settings file of its own.
namespace windowsize
{
inline constexpr float minScale = 0.75f;
inline constexpr float maxScale = 2.0f;

juce::PropertiesFile::Options options (const juce::String& product);
// "Brindlewick/<product>.settings" in the XDG configuration folder ($XDG_CONFIG_HOME, else ~/.config).
juce::File settingsFile (const juce::String& product);
float load (const juce::String& product);
void save (const juce::String& product, float scale);
} // namespace windowsize
