#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoder
{
// Opens a box with a title, a text and one "OK" button (also Return and Escape), in owner's look and
// feel and centred on it. It runs modally without blocking and deletes itself when dismissed.
juce::Component* openMessageBox (const juce::String& title, const juce::String& text, juce::Component& owner);
} // namespace zoder
