#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// Ties MIDI control-change controllers to parameters. The audio thread only looks controllers up in a
// lock-free table and queues values; a 60 Hz message-thread timer sets the parameters. The timer runs only
// while it has something to look at: a learn waiting for a controller, or mappings whose values may arrive.
class MidiLearnManager : private juce::Timer
{
public:
    struct Mapping
    {
        int cc = -1;
        int channel = -1;
        juce::String paramId;
    };

    enum class State
    {
        Idle = 0,
        Listening = 1,
        Captured = 2,
        Learned = 3
    };

    static constexpr int numChannels = 16;
    static constexpr int numControllers = 128;
    static constexpr int queueSize = 512;

    explicit MidiLearnManager (juce::AudioProcessorValueTreeState& tree);
    ~MidiLearnManager() override;

    // Audio thread: reads the block's MIDI without changing it; allocates nothing and takes no lock.
    void processMidi (const juce::MidiBuffer& midi) noexcept;

    void startLearn();
    void cancel();
    void completeLearn (const juce::String& paramId);

    bool getMappingFor (const juce::String& paramId, int& cc, int& channel) const;
    void removeMapping (const juce::String& paramId);
    void clearAllMappings();
    const std::vector<Mapping>& getMappings() const noexcept { return mappings; }

    void saveToState();
    void restoreFromState();

    State getState() const noexcept { return state; }
    int getLearnedCc() const noexcept { return learnedCc; }
    int getLearnedChannel() const noexcept { return learnedChannel; }

    void timerCallback() override;
    // Whether the timer runs (it has a learn to watch or mapped values to pass on).
    bool isPolling() const noexcept { return isTimerRunning(); }

    std::function<void()> onChange;

private:
    void rebuildAtomicTable();
    void pushValue (juce::RangedAudioParameter* p, float value) noexcept;
    void applyPendingValues();
    void setState (State newState);
    void updateTimer();

    juce::AudioProcessorValueTreeState& tree;
    std::vector<Mapping> mappings;
    std::array<std::atomic<juce::RangedAudioParameter*>, numChannels * numControllers> table {};

    // The framework's FIFO always keeps one slot free, so it gets one more slot than the number of
    // values it must be able to hold.
    juce::AbstractFifo fifo { queueSize + 1 };
    std::array<std::pair<juce::RangedAudioParameter*, float>, queueSize + 1> pending {};

    std::atomic<bool> captured { false };
    std::atomic<int> capturedCc { -1 }, capturedChannel { -1 };
    std::atomic<State> audioState { State::Idle };
    State state = State::Idle;
    int learnedCc = -1, learnedChannel = -1;

    JUCE_DECLARE_NON_COPYABLE (MidiLearnManager)
};
