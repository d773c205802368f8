#pragma once

// Real key presses and pointer clicks through the X server (XTest), as a user would make them.
// Kept apart from JUCE's headers because Xlib's macros clash with JUCE's names.
namespace realinput
{
/** Ignores X protocol errors, as JUCE's own apps do: without a window manager some of the window
        properties JUCE sets name atoms that do not exist, and Xlib's default handler would exit.
    */
void ignoreXErrors();

/** Gives the X window keyboard focus. */
void focusWindow (unsigned long window);

// X key symbols of the keys the tests press.
inline constexpr unsigned long escapeKey = 0xff1b;
inline constexpr unsigned long returnKey = 0xff0d;

void keyDown (unsigned long keySymbol);
void keyUp (unsigned long keySymbol);

/** Moves the pointer to the screen position. */
void moveTo (int x, int y);

/** Presses or releases the left button where the pointer is. */
void pressButton();
void releaseButton();
}
