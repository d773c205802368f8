#pragma once

#include <juce_core/juce_core.h>

namespace desktop
{
// Starts program with exactly one argument, detached from this process and without a shell, so no
// character of the argument can change what runs, and no child is left for the host to collect, however
// long the program runs. False when the program could not be started.
bool launchDetached (const juce::File& program, const juce::String& argument);

// The desktop's opener (xdg-open on Linux) from the system's own folders, never from the host's PATH;
// a non-existent File when there is none.
juce::File systemOpener();

// Opens a web page or a folder with the desktop's opener.
bool openWithDesktop (const juce::String& urlOrPath);
} // namespace desktop
