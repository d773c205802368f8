#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest
{
// Runs every message already posted to the message thread (asynchronous calls included).
void runPendingMessages();

// The component drawn as the screen would show it at a physical pixel scale.
juce::Image snapshot (juce::Component& component, float scale);

bool samePixels (const juce::Image& a, const juce::Image& b);
} // namespace guitest
