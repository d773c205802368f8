#include "PendingOutputs.h"

namespace render
{
PendingOutputs::~PendingOutputs()
{
    discard();
}

juce::String PendingOutputs::checkWritable (const juce::File& target)
{
    if (target.isDirectory())
        return "The output " + target.getFullPathName() + " is a folder; give a file name.";

    // The nearest folder that exists must let us create what is missing below it.
    auto folder = target.getParentDirectory();
    while (! folder.exists() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return "The output " + target.getFullPathName() + " cannot be written (" + folder.getFullPathName()
            + " is not a writable folder).";
    if (target.exists() && ! target.hasWriteAccess())
        return "The output " + target.getFullPathName() + " exists and cannot be replaced.";
    return {};
}

juce::File PendingOutputs::stage (const juce::File& target, juce::String& reason)
{
    // Parallel jobs stage into the same folder; whichever creates it first, it only has to exist.
    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory() && parent.createDirectory().failed() && ! parent.isDirectory())
    {
        reason = "The folder " + parent.getFullPathName() + " could not be created.";
        return {};
    }
    // A Random of our own: the shared system one is not safe to use from several jobs at once.
    const auto folder = parent.getNonexistentChildFile (
        ".kestrion-render-" + juce::String::toHexString (juce::Random().nextInt()), {}, false);
    if (folder.createDirectory().failed())
    {
        reason = "The output " + target.getFullPathName() + " cannot be written.";
        return {};
    }
    entries.push_back ({ target, folder.getChildFile (target.getFileName()) });
    return entries.back().staged;
}

juce::String PendingOutputs::commit()
{
    for (auto& entry : entries)
    {
        if (! entry.staged.existsAsFile())
            continue;
        if (! entry.staged.moveFileTo (entry.target))
            return "The output " + entry.target.getFullPathName() + " could not be replaced.";
        entry.staged.getParentDirectory().deleteRecursively();
    }
    entries.clear();
    return {};
}

void PendingOutputs::discard()
{
    for (const auto& entry : entries)
        entry.staged.getParentDirectory().deleteRecursively();
    entries.clear();
}
}
