#pragma once

// Real pointer and key events through the X server (xdotool) into a window of this process.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// One step of the framework's message loop (Linux): waits for and dispatches the next message or event.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editortest
{
inline void pump (int milliseconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (true) || (juce::Thread::sleep (2), true);
}

// Runs xdotool with its arguments (no shell) and lets the windows handle what it sent.
inline void xdotool (const juce::StringArray& args)
{
    juce::ChildProcess tool;
    juce::StringArray command { "xdotool" };
    command.addArray (args);
    ASSERT_TRUE (tool.start (command, 0));
    ASSERT_TRUE (tool.waitForProcessToFinish (5000));
    pump (150);
}

inline juce::String at (float v)
{
    return juce::String (juce::roundToInt (v));
}
} // namespace editortest
