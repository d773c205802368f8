#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace kstn::standalone
{
// The standalone app's settings: the plug-in's state, the audio set-up and the window's place, in
// "Vantrel Kestrion Effect.settings" in the XDG configuration folder ($XDG_CONFIG_HOME, else ~/.config).
juce::File settingsFile();

struct OpenedSettings
{
    std::unique_ptr<juce::PropertiesFile> properties;
    // Whether the file was there but could not be read, and where it was moved (".damaged" beside it).
    // When it could not be moved, nothing is saved, so that it is not overwritten.
    bool damaged = false;
    juce::File damagedCopy;
};

// Reads the file. One that exists but cannot be read is moved aside, so that nothing is lost and the
// next save writes a whole new file; the app then starts from its defaults. Nothing is written until the
// caller saves, and every save replaces the file in one step (a temporary file renamed over it).
OpenedSettings openSettings (const juce::File& file);
} // namespace kstn::standalone
