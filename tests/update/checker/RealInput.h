#pragma once

// Real key presses and pointer clicks through the X server (XTest), as a user would make them.
// Kept apart from JUCE's headers because Xlib's macros clash with JUCE's names.
namespace realinput
{
    /** Gives the X window keyboard focus. */
    void focusWindow (unsigned long window);

    void pressEscape();
    void pressReturn();

    /** Moves the pointer to the screen position and clicks the left button there. */
    void clickAt (int x, int y);
}
