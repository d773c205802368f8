/*
 * Sets up a test fixture parameterised on the plug-in format. Each test loads a new instance of
 * the built bundle at 48 kHz with 512-sample blocks. SetUp stops the test with the loader's error
 * when loading fails. PrintTo and formatTestName make Google Test show the format's name. The
 * macro instantiates a suite once for VST3 and once for LV2.
 */
#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

namespace kstn::host
{
/** A fresh instance of the built plug-in per test, once for each format. */
class HostedPluginTest : public testing::TestWithParam<Format>
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        juce::String error;
        plugin = HostedPlugin::load (GetParam(), sampleRate, blockSize, error);
        /* An assertion in SetUp ends the test before its body runs, showing the text that load
           wrote into error. */
        ASSERT_NE (plugin, nullptr) << error;
    }

    juce::AudioPluginInstance& processor() { return plugin->processor(); }

    /* Owned by the fixture, so the instance is released when each test ends. */
    std::unique_ptr<HostedPlugin> plugin;
};

inline void PrintTo (Format format, std::ostream* os)
{
    *os << nameOf (format);
}

inline std::string formatTestName (const testing::TestParamInfo<Format>& info)
{
    return nameOf (info.param).toStdString();
}
}

/* Instantiates the given suite under the prefix Formats, naming each test after its format, for
   example "Formats/Suite.Test/VST3". */
#define KESTRION_FOR_EACH_FORMAT(suite)                                                                                \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, testing::Values (kstn::host::Format::vst3, kstn::host::Format::lv2),     \
                              kstn::host::formatTestName)
