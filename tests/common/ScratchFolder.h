#pragma once

// A folder of its own for one test or one process. Test binaries run in parallel, so the name is made and
// taken in one step (mkdtemp): picking a free name first and creating it later lets two processes share
// one folder, and one's clean-up deletes the other's files.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>

namespace testkit
{
class ScratchFolder
{
public:
    explicit ScratchFolder (const char* prefix)
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (juce::String (prefix) + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("could not create a scratch folder from " + pattern);
        folder = juce::File (pattern);
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};
}
