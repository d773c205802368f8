#include "CheckerRig.h"
#include "RealInput.h"

#include <gtest/gtest.h>

// The checker posts to the message thread and draws its card, so the tests run with JUCE's GUI side
// initialised (under xvfb-run) and their own cache folder and desktop opener.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    rig::prepareEnvironment();
    realinput::ignoreXErrors();
    const auto result = []
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return RUN_ALL_TESTS();
    }();
    rig::scratch().deleteRecursively();
    return result;
}
