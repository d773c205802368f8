#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The framework's window header (the build's patched copy) needs the modules above included first.
#include <Standalone/juce_StandaloneFilterWindow.h>

namespace kstn::standalone
{
// Keeps the settings file up to date while the app runs, so that a crash, a kill or a logout loses
// at most the last second: the plug-in's state and the audio set-up are written once they have been
// still for a second, on the message thread (never the audio thread), only when they differ from
// what the file holds.
class AutoSave : private juce::Timer, private juce::ChangeListener, private juce::Value::Listener
{
public:
    static constexpr int pollMilliseconds = 250;
    static constexpr int quietMilliseconds = 1000;

    AutoSave (juce::StandalonePluginHolder& holder, juce::PropertiesFile& settings);
    ~AutoSave() override;

    // Writes what changed, now.
    void saveNow();

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueChanged (juce::Value&) override;
    void noteChange();

    juce::StandalonePluginHolder& holder;
    juce::PropertiesFile& settings;
    juce::MemoryBlock seenState, savedState;
    bool setupChanged = false, failureReported = false;
    juce::uint32 lastChange = 0;
};
} // namespace kstn::standalone
