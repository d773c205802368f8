#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace render
{
// Every file a render writes is first written under its own name in a hidden folder beside its target
// and moved into place only when all of them succeeded, so a failure leaves no output behind and never
// a half-written file under a final name.
class PendingOutputs
{
public:
    PendingOutputs() = default;
    ~PendingOutputs();
    PendingOutputs (const PendingOutputs&) = delete;
    PendingOutputs& operator= (const PendingOutputs&) = delete;

    // Why this file could not be written, checked before any work is done; empty when it can.
    static juce::String checkWritable (const juce::File& target);

    // Where to write the target for now, or an empty file (with `reason` set) when that is impossible.
    juce::File stage (const juce::File& target, juce::String& reason);

    // Moves every staged file to its target; a one-sentence reason when one could not be moved.
    juce::String commit();

    // Removes every staged file not yet moved into place.
    void discard();

private:
    struct Entry
    {
        juce::File target, staged;
    };
    std::vector<Entry> entries;
};
}
