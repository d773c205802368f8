#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace juce
{
// The framework's own one-message step; usable without modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

void guitest::runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

juce::Image guitest::snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

bool guitest::samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

namespace
{
// A bare virtual X server has no window manager, so the window-manager atoms the framework looks up
// (without creating them) do not exist yet, and it would set properties named by atom 0. Creating them
// first, on a connection held open for the whole run (the server forgets them when its last client goes).
::Display* windowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display != nullptr)
        for (const char* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
               "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL", "UTF8_STRING", "CLIPBOARD", "TARGETS" })
            XInternAtom (display, name, False);
    return display;
}
} // namespace

namespace
{
::Display* inputDisplay = nullptr;
} // namespace

bool guitest::runMessagesUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        runPendingMessages();
        juce::Thread::sleep (5);
    }
    return true;
}

void guitest::clickOnScreen (juce::Component& component, juce::Point<int> local)
{
    if (inputDisplay == nullptr)
        return;
    const auto at = component.localPointToGlobal (local);
    XTestFakeMotionEvent (inputDisplay, -1, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent (inputDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent (inputDisplay, 1, False, 20);
    XFlush (inputDisplay);
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    auto* display = windowManagerAtoms();
    inputDisplay = display;
    juce::ScopedJuceInitialiser_GUI gui;
    const auto result = RUN_ALL_TESTS();
    if (display != nullptr)
        XCloseDisplay (display);
    return result;
}
