#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace kstn
{
// The settings at one moment: every parameter's normalised value plus where the settings came from.
struct Snapshot
{
    std::vector<float> values;
    juce::String tag;

    bool isEmpty() const noexcept { return values.empty(); }

    // Exact comparison on purpose: a NaN never equals anything, so it always counts as a change.
    bool operator== (const Snapshot& other) const noexcept;
    bool operator!= (const Snapshot& other) const noexcept { return ! operator== (other); }
};

// Undo and redo of whole snapshots. A snapshot of the state before an edit is pushed whenever a change
// gesture starts on the message thread, and by the processor before every bulk change; parameter moves
// without a gesture (automation, MIDI) fold into the edit before them. The message thread edits the
// stacks, but a host may clear them from its own thread (loading a session) while the editor asks
// canUndo() and canRedo(), so every use of them holds a lock, and only to copy or compare snapshots:
// never while parameters move or the host hears about it.
class UndoHistory : public juce::AudioProcessorParameter::Listener
{
public:
    struct Stacks
    {
        std::vector<Snapshot> past; // oldest first
        std::vector<Snapshot> future; // last entry is the next redo
        // The live state when the history last moved; redo is only valid while nothing moved since.
        Snapshot baseline;
    };

    // Raises suspendCount for its lifetime, so a bulk change takes no checkpoints of its own.
    class ScopedSuspend
    {
    public:
        explicit ScopedSuspend (UndoHistory& h) noexcept
            : history (h)
        {
            ++history.suspendCount;
        }
        ~ScopedSuspend() { --history.suspendCount; }

    private:
        UndoHistory& history;
        JUCE_DECLARE_NON_COPYABLE (ScopedSuspend)
    };

    UndoHistory (juce::AudioProcessor& processor, int depth);
    ~UndoHistory() override;

    Snapshot capture() const;
    void apply (const Snapshot& s);
    void checkpoint();
    void undo();
    void redo();
    void clear();
    // Swaps the live stacks with a set kept aside (the A/B compare's other slot).
    void exchangeStacks (Stacks& other);
    int firstDifferentFromNow() const;

    bool canUndo() const { return firstDifferentFromNow() >= 0; }
    bool canRedo() const;
    int getDepth() const noexcept { return depth; }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override;

    std::function<juce::String()> readTag;
    std::function<void (const juce::String&)> applyTag;
    // While above 0, starting gestures take no checkpoint (bulk changes).
    std::atomic<int> suspendCount { 0 };
    // The live slot's stacks; the A/B compare swaps them whole. Read directly only where no other
    // thread can reach the processor (tests).
    Stacks stacks;

private:
    // Empties the redo list when the live state moved since the history last did; with stacksLock held.
    void dropStaleFutureLocked (const Snapshot& now);
    int firstDifferentLocked (const Snapshot& now) const;

    mutable std::mutex stacksLock;
    std::vector<juce::AudioProcessorParameter*> parameters;
    bool applying = false;
    const int depth;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
} // namespace kstn
