#pragma once

#include "core/Realtime.h"
#include "core/UndoHistory.h"
#include "engine/KestrionEngine.h"
#include "midi/MidiLearnManager.h"
#include "presets/PresetTarget.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

// The object the host creates for each plug-in instance: answers the host's questions, snapshots the
// parameters and transport once per block and lets the engine process the block in place.
class KSTNProcessor : public juce::AudioProcessor, public KSTNPresetTarget
{
public:
    // What choosing a creature kind in the editor sets, in the parameters' own units.
    struct TypeRecipe
    {
        float size, metal, space;
    };
    static const std::array<TypeRecipe, 4> typeRecipes;

    KSTNProcessor();
    ~KSTNProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double rate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) KSTN_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int size) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // A snapshot of all twelve parameters; lock-free, so the audio thread and the editor may both call it.
    kstn::KestrionSettings readSettings() const noexcept;
    // The host's tempo and position, or 120 BPM, stopped, without position when it gives none.
    kstn::Transport hostTransport() const noexcept;
    // Sets TYPE and, with applyRecipe, that kind's SIZE, METAL and SPACE (the editor's TYPE key).
    void selectType (int type, bool applyRecipe);

    // Where the live settings came from: "user:" + preset name, or "program:" + factory index.
    juce::String presetTag() const;
    void applyPresetTag (const juce::String& tag);

    // The A/B compare: the live parameters hold the active slot; the other is kept aside with its history.
    enum class Slot
    {
        A = 0,
        B = 1
    };
    void selectCompareSlot (Slot slot);
    void copyAToB();
    Slot getActiveSlot() const;
    kstn::Snapshot getOtherSlot() const;
    juce::ValueTree writeCompare() const;
    void readCompare (const juce::ValueTree& compare);

    // The preset document of the live settings (without MIDI mappings), or null when it cannot be made.
    std::unique_ptr<juce::XmlElement> userPresetXml() override;
    // Applies a preset document as one undo step; false only when its root is not ours.
    bool loadUserPresetState (const juce::XmlElement& xml, const juce::String& name) override;
    void resetToDefaults();

    // The loaded user preset's name, or empty. A host may change it from its own thread (switching
    // programs) while the editor shows it, so it is handed over as a copy.
    juce::String getUserPresetName() const;
    void setUserPresetName (const juce::String& name) override;

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameterTree; }
    // The peak levels the audio thread publishes; any thread may take them.
    kstn::Meters& getMeters() noexcept { return meters; }

    // Whether the voice's shifter runs on a worker thread (live playing at short host blocks), and how
    // often that worker fell behind the audio since it started: for diagnostics and the benchmark.
    kstn::KestrionEngine::VoiceWorker getVoiceWorker() const noexcept { return engine.voiceWorker(); }
    kstn::UndoHistory& getHistory() noexcept { return history; }
    MidiLearnManager& getMidiLearn() noexcept { return midiLearn; }

private:
    void setParameterIfChanged (const char* id, float realValue);
    bool isValidProgram (int index);

    juce::String userPresetName;
    mutable std::mutex userPresetNameLock;
    juce::AudioProcessorValueTreeState parameterTree;
    kstn::Meters meters;
    kstn::KestrionEngine engine { meters };
    double sampleRate = 48000.0;
    // Read when a host saves its session, which it may do from any thread.
    std::atomic<int> currentProgram { 0 };
    kstn::UndoHistory history;
    MidiLearnManager midiLearn;
    Slot activeSlot = Slot::A;
    kstn::Snapshot otherSlot;
    kstn::UndoHistory::Stacks otherStacks; // guarded by compareLock, as a host may load a session meanwhile
    juce::CriticalSection compareLock;
    std::array<std::atomic<float>*, 12> rawValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KSTNProcessor)
};
