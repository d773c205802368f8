#include "RealInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>

namespace realinput
{
namespace
{
    Display* display()
    {
        static Display* const connection = XOpenDisplay (nullptr);

        if (connection == nullptr)
            throw std::runtime_error ("no X display: run the GUI tests under xvfb-run");

        return connection;
    }

    void tap (KeySym symbol)
    {
        const auto code = XKeysymToKeycode (display(), symbol);
        XTestFakeKeyEvent (display(), code, True, CurrentTime);
        XTestFakeKeyEvent (display(), code, False, CurrentTime);
        XFlush (display());
    }
}

void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

void focusWindow (unsigned long window)
{
    XSetInputFocus (display(), static_cast<Window> (window), RevertToParent, CurrentTime);
    XSync (display(), False);
}

void pressEscape() { tap (XK_Escape); }
void pressReturn() { tap (XK_Return); }

void moveTo (int x, int y)
{
    XTestFakeMotionEvent (display(), -1, x, y, CurrentTime);
    XFlush (display());
}

void pressButton()
{
    XTestFakeButtonEvent (display(), 1, True, CurrentTime);
    XFlush (display());
}

void releaseButton()
{
    XTestFakeButtonEvent (display(), 1, False, CurrentTime);
    XFlush (display());
}
}
