/*
 * Sends real keyboard and pointer events through the XTest extension on one X display connection,
 * opened on first use. Each event is flushed at once, so it reaches the server before the test
 * goes on.
 */
#include "RealInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace realinput
{
namespace
{
    Display* display()
    {
        // A failed open leaves the connection null for the rest of the run, so every later call
        // throws.
        static Display* const connection = XOpenDisplay (nullptr);

        if (connection == nullptr)
            throw std::runtime_error ("no X display: run the GUI tests under xvfb-run");

        return connection;
    }
}

void ignoreXErrors()
{
    // Returning 0 swallows every protocol error instead of letting the default handler end the
    // process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

void focusWindow (unsigned long window)
{
    XSetInputFocus (display(), static_cast<Window> (window), RevertToParent, CurrentTime);
    // XSync waits until the server has applied the focus, so the keys sent next reach this window.
    XSync (display(), False);
}

void keyDown (unsigned long keySymbol)
{
    // The key symbol is mapped to this server's key code before the press is faked.
    XTestFakeKeyEvent (display(), XKeysymToKeycode (display(), keySymbol), True, CurrentTime);
    XFlush (display());
}

void keyUp (unsigned long keySymbol)
{
    XTestFakeKeyEvent (display(), XKeysymToKeycode (display(), keySymbol), False, CurrentTime);
    XFlush (display());
}

void moveTo (int x, int y)
{
    // A screen number of -1 means the pointer's current screen.
    XTestFakeMotionEvent (display(), -1, x, y, CurrentTime);
    XFlush (display());
}

void pressButton()
{
    // Button 1 is the left button.
    XTestFakeButtonEvent (display(), 1, True, CurrentTime);
    XFlush (display());
}

void releaseButton()
{
    XTestFakeButtonEvent (display(), 1, False, CurrentTime);
    XFlush (display());
}
}
