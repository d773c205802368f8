#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The hosting classes, like a DAW, are driven from the message thread: this thread becomes it.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
