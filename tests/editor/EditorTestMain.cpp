#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "common/BareXServer.h"

#include <cstdlib>

// The editor keeps its window scale in the XDG configuration folder: every run gets a fresh one, so no
// test reads the user's file or another test's.
int main (int argc, char** argv)
{
    const auto config = juce::File::createTempFile ("kestrion-editor-config");
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    auto* display = testkit::prepareBareXServer();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    config.deleteRecursively();
    testkit::closeBareXServer (display);
    return result;
}
