#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "common/ScratchFolder.h"

#include <cstdlib>

#if KESTRION_TEST_ON_SCREEN
#include <X11/Xlib.h>
#endif

// Each test program gets a home folder of its own, so the preset folder the menus list is never the
// user's and tests running side by side never share one.
int main (int argc, char** argv)
{
    const testkit::ScratchFolder home { "kestrion-menus-home" };
    setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

#if KESTRION_TEST_ON_SCREEN
    // Hosts install an X error handler and the framework leaves that to them inside a plug-in. A bare
    // Xvfb lacks the window manager's atoms, and Xlib's own handler would end the program on the first
    // request that names one.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
#endif

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
