#pragma once

#include <juce_core/juce_core.h>

namespace brindlewick::update
{

/** "Brindlewick Updates" in the user's cache folder ($XDG_CACHE_HOME when it is an absolute path,
    otherwise ~/.cache). Not created here.
*/
juce::File downloadsRoot();

/** Deletes the folders that earlier downloads of productKey left in downloadsRoot(). */
void removeOldDownloads (const juce::String& productKey);

/** Creates downloadsRoot() if needed and in it a new folder productKey-<random 64-bit hex>, both
    readable only by the user. Gives a non-existent File when either cannot be created.
*/
juce::File makeDownloadFolder (const juce::String& productKey);

} // namespace brindlewick::update
