#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "common/BareXServer.h"
#include "common/ScratchFolder.h"

#include <cstdlib>

// The editor keeps its window scale in the XDG configuration folder: every run gets a fresh one, so no
// test reads the user's file or another test's.
int main (int argc, char** argv)
{
    const testkit::ScratchFolder config { "kestrion-editor-config" };
    setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);

    auto* display = testkit::prepareBareXServer();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    testkit::closeBareXServer (display);
    return result;
}
