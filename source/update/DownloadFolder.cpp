#include "update/DownloadFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace brindlewick::update
{

namespace
{
    /** Creates folder with user-only permissions, or tightens an existing one to them. */
    bool makePrivateFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toRawUTF8();

        if (::mkdir (path, S_IRWXU) == 0)
            return true;

        return errno == EEXIST && folder.isDirectory() && ::chmod (path, S_IRWXU) == 0;
    }

    juce::File cacheFolder()
    {
        // XDG asks to ignore a relative XDG_CACHE_HOME.
        if (const auto* xdg = std::getenv ("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
            return juce::File (juce::CharPointer_UTF8 (xdg));

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    }
}

juce::File downloadsRoot()
{
    return cacheFolder().getChildFile ("Brindlewick Updates");
}

void removeOldDownloads (const juce::String& productKey)
{
    for (const auto& folder : downloadsRoot().findChildFiles (juce::File::findDirectories, false, productKey + "-*"))
        folder.deleteRecursively (false);
}

juce::File makeDownloadFolder (const juce::String& productKey)
{
    const auto cache = cacheFolder();
    const auto root = downloadsRoot();

    // The cache folder itself is created private too when it is missing, as XDG asks.
    if ((! cache.isDirectory() && ::mkdir (cache.getFullPathName().toRawUTF8(), S_IRWXU) != 0)
        || ! makePrivateFolder (root))
        return {};

    juce::Random random;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = productKey + "-" + juce::String::toHexString (random.nextInt64());
        const auto folder = root.getChildFile (name);

        // mkdir fails on a name that exists, so two checkers never share a folder.
        if (::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0)
            return folder;

        if (errno != EEXIST)
            return {};
    }

    return {};
}

} // namespace brindlewick::update
