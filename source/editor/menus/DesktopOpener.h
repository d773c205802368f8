#pragma once

#include <juce_core/juce_core.h>

namespace zoder
{
// Starts program with exactly one argument, detached from this process and without a shell, so no
// character of the argument can change what runs. False when the program could not be started.
bool launchDetached (const juce::File& program, const juce::String& argument);

// Opens a web page or a folder with the desktop's opener (xdg-open on Linux).
bool openWithDesktop (const juce::String& urlOrPath);
} // namespace zoder
