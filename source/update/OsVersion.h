#pragma once

#include "update/Version.h"

namespace brindlewick::update
{

/** The running operating system's version, when its name carries one (such as "Mac OSX 14.2"). */
std::optional<Version> thisOsVersion();

namespace core_detail
{
    /** The version in an operating-system name: the last space-separated token that starts with a digit. */
    std::optional<Version> osVersionFromName (const juce::String& osName);
}

} // namespace brindlewick::update
