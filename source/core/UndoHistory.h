#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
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
// without a gesture (automation, MIDI) fold into the edit before them.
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
    void dropStaleFuture();
    int firstDifferentFromNow() const;

    bool canUndo() const { return firstDifferentFromNow() >= 0; }
    bool canRedo() const { return ! stacks.future.empty() && capture() == stacks.baseline; }
    int getDepth() const noexcept { return depth; }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override;

    std::function<juce::String()> readTag;
    std::function<void (const juce::String&)> applyTag;
    // While above 0, starting gestures take no checkpoint (bulk changes).
    std::atomic<int> suspendCount { 0 };
    // The live slot's stacks; the A/B compare swaps them whole.
    Stacks stacks;

private:
    std::vector<juce::AudioProcessorParameter*> parameters;
    bool applying = false;
    const int depth;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
} // namespace kstn
