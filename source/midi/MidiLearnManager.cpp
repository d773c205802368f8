#include "midi/MidiLearnManager.h"

#include <algorithm>

// The audio thread relies on these never falling back to a hidden lock.
static_assert (std::atomic<juce::RangedAudioParameter*>::is_always_lock_free);
static_assert (std::atomic<MidiLearnManager::State>::is_always_lock_free);
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

namespace
{
const juce::Identifier mappingsTag { "MIDI_MAPPINGS" };
const juce::Identifier mapTag { "MAP" };
const juce::Identifier ccAttribute { "cc" };
const juce::Identifier channelAttribute { "ch" };
const juce::Identifier paramAttribute { "param" };
}

MidiLearnManager::MidiLearnManager (juce::AudioProcessorValueTreeState& parameterTree)
    : tree (parameterTree)
{
    for (auto& entry : table)
        entry.store (nullptr);
}

MidiLearnManager::~MidiLearnManager()
{
    stopTimer();
}

void MidiLearnManager::processMidi (const juce::MidiBuffer& midi) noexcept
{
    const bool listening = audioState.load() == State::Listening;

    // The raw bytes are read directly: building a MidiMessage could allocate for long messages.
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xf0) != 0xb0)
            continue;

        const int channel = (metadata.data[0] & 0x0f) + 1;
        const int controller = metadata.data[1];

        if (listening)
        {
            if (! captured.load())
            {
                capturedCc.store (controller);
                capturedChannel.store (channel);
                captured.store (true); // last, so the timer that sees the flag sees the numbers
            }
            continue;
        }

        if (controller >= numControllers)
            continue;

        if (auto* parameter = table[(size_t) ((channel - 1) * numControllers + controller)].load())
            pushValue (parameter, (float) std::min<int> (metadata.data[2], 127) / 127.0f);
    }
}

void MidiLearnManager::pushValue (juce::RangedAudioParameter* p, float value) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        pending[(size_t) scope.startIndex1] = { p, value };
    else if (scope.blockSize2 > 0)
        pending[(size_t) scope.startIndex2] = { p, value };
    // A full queue drops the value: the audio thread never waits for the message thread.
}

void MidiLearnManager::applyPendingValues()
{
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach (
        [this] (int index)
        {
            const auto& [parameter, value] = pending[(size_t) index];
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (value);
        });
}

void MidiLearnManager::timerCallback()
{
    applyPendingValues();

    if (state == State::Listening && captured.load())
    {
        learnedCc = capturedCc.load();
        learnedChannel = capturedChannel.load();
        captured.store (false);
        setState (State::Captured);
    }
}

void MidiLearnManager::setState (State newState)
{
    state = newState;
    audioState.store (newState);
    updateTimer();
    if (onChange)
        onChange();
}

void MidiLearnManager::updateTimer()
{
    // Without mappings the audio thread queues nothing, and only a listening learn can capture a controller.
    // (May run on the host's state-restoring thread: the framework's timers may be started from any thread.)
    if (state == State::Listening || ! mappings.empty())
    {
        if (! isTimerRunning())
        {
            // What was queued after the last tick belonged to mappings that are gone since.
            fifo.read (fifo.getNumReady());
            startTimerHz (60);
        }
    }
    else
    {
        stopTimer();
    }
}

void MidiLearnManager::startLearn()
{
    captured.store (false);
    learnedCc = -1;
    learnedChannel = -1;
    setState (State::Listening);
}

void MidiLearnManager::cancel()
{
    captured.store (false);
    setState (State::Idle);
}

void MidiLearnManager::completeLearn (const juce::String& paramId)
{
    if (state != State::Captured || learnedCc < 0 || paramId.isEmpty())
        return;

    // One controller moves one parameter, and a parameter has one controller.
    std::erase_if (mappings,
                   [&] (const Mapping& m)
                   { return (m.cc == learnedCc && m.channel == learnedChannel) || m.paramId == paramId; });
    mappings.push_back ({ learnedCc, learnedChannel, paramId });

    rebuildAtomicTable();
    saveToState();
    setState (State::Learned);
}

bool MidiLearnManager::getMappingFor (const juce::String& paramId, int& cc, int& channel) const
{
    for (const auto& m : mappings)
    {
        if (m.paramId == paramId)
        {
            cc = m.cc;
            channel = m.channel;
            return true;
        }
    }
    return false;
}

void MidiLearnManager::removeMapping (const juce::String& paramId)
{
    if (std::erase_if (mappings, [&] (const Mapping& m) { return m.paramId == paramId; }) > 0)
    {
        rebuildAtomicTable();
        saveToState();
    }
}

void MidiLearnManager::clearAllMappings()
{
    mappings.clear();
    rebuildAtomicTable();
    saveToState();
}

void MidiLearnManager::rebuildAtomicTable()
{
    for (auto& entry : table)
        entry.store (nullptr);

    for (const auto& m : mappings)
    {
        if (m.channel < 1 || m.channel > numChannels || m.cc < 0 || m.cc >= numControllers)
            continue;
        if (auto* parameter = tree.getParameter (m.paramId))
            table[(size_t) ((m.channel - 1) * numControllers + m.cc)].store (parameter);
    }
    updateTimer();
}

void MidiLearnManager::saveToState()
{
    for (auto existing = tree.state.getChildWithName (mappingsTag); existing.isValid();
         existing = tree.state.getChildWithName (mappingsTag))
        tree.state.removeChild (existing, nullptr);

    juce::ValueTree stored { mappingsTag };
    for (const auto& m : mappings)
    {
        juce::ValueTree map { mapTag };
        map.setProperty (ccAttribute, m.cc, nullptr);
        map.setProperty (channelAttribute, m.channel, nullptr);
        map.setProperty (paramAttribute, m.paramId, nullptr);
        stored.appendChild (map, nullptr);
    }
    tree.state.appendChild (stored, nullptr);
}

void MidiLearnManager::restoreFromState()
{
    mappings.clear();

    // Taken over as stored: entries the table cannot use stay listed but move nothing.
    const auto stored = tree.state.getChildWithName (mappingsTag);
    for (const auto& map : stored)
    {
        mappings.push_back ({ (int) map.getProperty (ccAttribute, -1), (int) map.getProperty (channelAttribute, -1),
                              map.getProperty (paramAttribute).toString() });
    }

    rebuildAtomicTable();
}
