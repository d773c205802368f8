#pragma once

#include "core/UndoHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The one way bulk changes (factory programs, TYPE recipes, preset files, reset, A/B) reach the
// parameters, so that each is one undo step and the host sees a gesture around every move.
namespace kstn
{
// Sets a parameter inside its own change gesture, unless it is already within 1e-7 of `target`.
void moveParameter (juce::RangedAudioParameter& parameter, float target);

// Moves every parameter but the bypass, which stays the host's, to the normalised value that
// `targetFor` gives it, in index order.
void moveParameters (juce::AudioProcessor& processor,
                     const std::function<float (const juce::RangedAudioParameter&)>& targetFor);

// Runs a bulk change as one undo step: one checkpoint first, then the change with checkpoints
// suspended. `checkpoint` is false only where the undo stacks are not this thread's to touch.
template <typename Change>
void asOneUndoStep (UndoHistory& history, bool checkpoint, Change&& change)
{
    if (checkpoint)
        history.checkpoint();
    const UndoHistory::ScopedSuspend suspend (history);
    change();
}
}
