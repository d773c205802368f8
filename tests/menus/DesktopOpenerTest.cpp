#include "desktop/DesktopOpener.h"

#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <thread>

// The opener gets the path or address as one argument: nothing in it is read by a shell.
TEST (DesktopOpener, PassesOneArgumentUntouched)
{
    const testkit::ScratchFolder scratch { "kestrion-opener" };
    const auto& folder = scratch.get();
    const auto output = folder.getChildFile ("argument.txt");
    const auto planted = folder.getChildFile ("planted");

    // A stand-in for xdg-open that records how many arguments it got and the first one.
    const auto opener = folder.getChildFile ("opener");
    opener.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + output.getFullPathName() + "'\n", false,
                            false, "\n");
    ASSERT_TRUE (opener.setExecutePermission (true));

    const juce::String argument = "/home/me/Presets $(touch " + planted.getFullPathName() + ")\"; touch "
        + planted.getFullPathName() + " 'x' `id` & | > <";
    ASSERT_TRUE (desktop::launchDetached (opener, argument));

    for (int i = 0; i < 500 && output.loadFileAsString().isEmpty(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    EXPECT_EQ (output.loadFileAsString(), "1|" + argument);
    EXPECT_FALSE (planted.exists());
    EXPECT_FALSE (desktop::launchDetached (folder.getChildFile ("missing"), "x"));
    folder.deleteRecursively();
}
