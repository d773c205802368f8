/*
 * Keeps undo and redo as whole snapshots of every parameter of the processor, in the order it
 * listed them at construction. checkpoint pushes the current state, while undo and redo swap the
 * live state with a stacked one through apply. The listener callback turns gesture starts on the
 * message thread into checkpoints. The stacks are touched only under stacksLock; capture and apply
 * run outside the lock because they read parameters or notify the host.
 */
#include "core/UndoHistory.h"

namespace kstn
{
bool Snapshot::operator== (const Snapshot& other) const noexcept
{
    if (values.size() != other.values.size() || tag != other.tag)
        return false;

    for (size_t i = 0; i < values.size(); ++i)
        if (! (values[i] == other.values[i]))
            return false;

    return true;
}

UndoHistory::UndoHistory (juce::AudioProcessor& processor, int historyDepth)
    : depth (historyDepth)
{
    for (auto* parameter : processor.getParameters())
    {
        parameters.push_back (parameter);
        // Registered once here and removed in the destructor, so the parameter list, and with it
        // the index order of snapshot values, stays fixed for the object's lifetime.
        parameter->addListener (this);
    }
}

UndoHistory::~UndoHistory()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

Snapshot UndoHistory::capture() const
{
    Snapshot s;
    s.values.reserve (parameters.size());
    for (auto* parameter : parameters)
        s.values.push_back (parameter->getValue());
    if (readTag)
        s.tag = readTag();
    return s;
}

void UndoHistory::apply (const Snapshot& s)
{
    // Keeping the old flag lets apply nest (through applyTag, for instance) without clearing the
    // flag early. While it is set, the gestures started below take no checkpoint.
    const bool wasApplying = applying;
    applying = true;
    const juce::ScopeGuard restore { [this, wasApplying] { applying = wasApplying; } };

    // A snapshot of another length sets only the leading parameters both share; an empty one
    // changes nothing but the tag.
    const auto count = std::min (s.values.size(), parameters.size());
    for (size_t j = 0; j < count; ++j)
    {
        auto* parameter = parameters[j];
        if (! (parameter->getValue() == s.values[j]))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (s.values[j]);
            parameter->endChangeGesture();
        }
    }

    if (applyTag)
        applyTag (s.tag);
}

void UndoHistory::checkpoint()
{
    auto snap = capture();
    const std::scoped_lock lock (stacksLock);
    dropStaleFutureLocked (snap);

    // Equal consecutive states are stored once. Past the depth the oldest entry goes: with depth 3
    // and three entries, a fourth push drops the first.
    if (stacks.past.empty() || stacks.past.back() != snap)
    {
        stacks.past.push_back (snap);
        if ((int) stacks.past.size() > depth)
            stacks.past.erase (stacks.past.begin());
    }

    stacks.baseline = std::move (snap);
}

void UndoHistory::dropStaleFutureLocked (const Snapshot& now)
{
    if (! stacks.future.empty() && now != stacks.baseline)
        stacks.future.clear();
}

int UndoHistory::firstDifferentLocked (const Snapshot& now) const
{
    // Scans from newest to oldest and returns the newest entry unlike now, or -1 when the past is
    // empty or every entry equals it.
    for (int i = (int) stacks.past.size() - 1; i >= 0; --i)
        if (stacks.past[(size_t) i] != now)
            return i;
    return -1;
}

int UndoHistory::firstDifferentFromNow() const
{
    const auto now = capture();
    const std::scoped_lock lock (stacksLock);
    return firstDifferentLocked (now);
}

bool UndoHistory::canRedo() const
{
    const auto now = capture();
    const std::scoped_lock lock (stacksLock);
    return ! stacks.future.empty() && now == stacks.baseline;
}

void UndoHistory::undo()
{
    auto now = capture();
    Snapshot target;
    {
        const std::scoped_lock lock (stacksLock);
        dropStaleFutureLocked (now);
        const int i = firstDifferentLocked (now);
        if (i < 0)
            return;

        // With past S0, S1, S2 and the live state equal to S2, i is 1: now goes to future, S1
        // becomes the target and past shrinks to S0.
        stacks.future.push_back (std::move (now));
        target = stacks.past[(size_t) i];
        // Entry i and everything newer equal the live state, so they hold nothing worth keeping.
        stacks.past.resize ((size_t) i);
    }

    // apply runs outside the lock because it notifies the host. The baseline is set only
    // afterwards, so canRedo stays true until something else moves the state.
    apply (target);
    const std::scoped_lock lock (stacksLock);
    stacks.baseline = std::move (target);
}

void UndoHistory::redo()
{
    auto now = capture();
    Snapshot target;
    {
        const std::scoped_lock lock (stacksLock);
        dropStaleFutureLocked (now);
        if (stacks.future.empty())
            return;

        stacks.past.push_back (std::move (now));
        target = std::move (stacks.future.back());
        stacks.future.pop_back();
    }

    apply (target);
    const std::scoped_lock lock (stacksLock);
    stacks.baseline = std::move (target);
}

void UndoHistory::clear()
{
    Stacks cleared;
    {
        const std::scoped_lock lock (stacksLock);
        std::swap (cleared, stacks);
    }
    // The old snapshots are freed here, after the lock, so a host thread holds it only for the swap.
}

void UndoHistory::exchangeStacks (Stacks& other)
{
    const std::scoped_lock lock (stacksLock);
    std::swap (stacks, other);
}

void UndoHistory::parameterGestureChanged (int, bool starting)
{
    // Only a gesture's start records anything, which captures the state from before the edit.
    if (! starting || applying || suspendCount.load() > 0)
        return;

    // Gestures from other threads (host automation gestures) must not touch the stacks.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
        checkpoint();
}
} // namespace kstn
