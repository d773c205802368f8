#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace brindlewick::manifesttool
{

/** A command line split into its positional arguments and its "--name value" options. */
struct Arguments
{
    juce::StringArray positional;
    std::map<juce::String, juce::String> options;

    juce::String option (const juce::String& name) const;
    bool has (const juce::String& name) const;
};

/** Exit codes: 0 done, 1 the manifest was refused, 2 bad input. */
enum ExitCode
{
    done = 0,
    refused = 1,
    badInput = 2
};

int keygen (const Arguments& args);
int sign (const Arguments& args);
int verify (const Arguments& args);
int evaluateManifest (const Arguments& args);

} // namespace brindlewick::manifesttool
