#include "standalone/AutoSave.h"

#include <iostream>

namespace kstn::standalone
{
AutoSave::AutoSave (juce::StandalonePluginHolder& holderToUse, juce::PropertiesFile& settingsToUse)
    : holder (holderToUse),
      settings (settingsToUse)
{
    if (holder.processor != nullptr)
        holder.processor->getStateInformation (seenState);
    savedState = seenState;
    holder.deviceManager.addChangeListener (this);
    holder.getMuteInputValue().addListener (this);
    startTimer (pollMilliseconds);
}

AutoSave::~AutoSave()
{
    holder.getMuteInputValue().removeListener (this);
    holder.deviceManager.removeChangeListener (this);
}

void AutoSave::noteChange()
{
    lastChange = juce::Time::getMillisecondCounter();
}

void AutoSave::changeListenerCallback (juce::ChangeBroadcaster*)
{
    setupChanged = true;
    noteChange();
}

void AutoSave::valueChanged (juce::Value&)
{
    setupChanged = true;
    noteChange();
}

void AutoSave::timerCallback()
{
    // The processor's state covers everything a change can touch (parameters, program, A/B slots, MIDI
    // mappings), so comparing it catches them all, whichever thread made the change.
    juce::MemoryBlock state;
    if (holder.processor != nullptr)
        holder.processor->getStateInformation (state);
    if (state != seenState)
    {
        seenState = std::move (state);
        noteChange();
    }
    const bool pending = setupChanged || seenState != savedState;
    if (pending && juce::Time::getMillisecondCounter() - lastChange >= (juce::uint32) quietMilliseconds)
        saveNow();
}

void AutoSave::saveNow()
{
    holder.savePluginState();
    holder.saveAudioDeviceState();
    // A failed write is tried again at the next change, not at every tick.
    setupChanged = false;
    savedState = seenState;
    if (! settings.saveIfNeeded() && ! failureReported)
    {
        failureReported = true;
        std::cerr << "Could not save the settings to " << settings.getFile().getFullPathName() << ".\n";
    }
}
} // namespace kstn::standalone
