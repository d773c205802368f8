#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace brindlewick::update
{

/** "Brindlewick Updates" in the user's cache folder ($XDG_CACHE_HOME when it is an absolute path,
    otherwise ~/.cache). Not created here.
*/
juce::File downloadsRoot();

/** A download folder held by its download: while this object lives, removeOldDownloads() in this or any
    other process leaves the folder alone. The hold is a lock on the folder, so a process that dies
    releases it too.
*/
class OwnedFolder
{
public:
    OwnedFolder (juce::File folder, int lockedDescriptor) noexcept;
    ~OwnedFolder();

    const juce::File& get() const noexcept { return folder; }

private:
    const juce::File folder;
    const int descriptor;

    JUCE_DECLARE_NON_COPYABLE (OwnedFolder)
};

/** Deletes the folders that earlier downloads of productKey left in downloadsRoot(), and only those:
    a folder that a running download owns stays.
*/
void removeOldDownloads (const juce::String& productKey);

/** Creates downloadsRoot() if needed (or tightens it) and in it a new folder productKey-<random 64-bit hex>,
    both readable only by the user, owned by the object returned. Null when either cannot be created.
*/
std::shared_ptr<const OwnedFolder> makeDownloadFolder (const juce::String& productKey);

} // namespace brindlewick::update
