#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest
{
// Runs every message already posted to the message thread (asynchronous calls included).
void runPendingMessages();

// The component drawn as the screen would show it at a physical pixel scale.
juce::Image snapshot (juce::Component& component, float scale);

bool samePixels (const juce::Image& a, const juce::Image& b);

// Runs messages until the condition holds or the time is up; says whether it holds.
bool runMessagesUntil (const std::function<bool()>& condition, int milliseconds = 2000);

// Real input through the X server (XTest): a left click at a point of a component on the screen; returns
// once the events were sent.
void clickOnScreen (juce::Component& component, juce::Point<int> local);
} // namespace guitest
