#include "update/DownloadFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

    int openFolder (const juce::File& folder)
    {
        return ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }

    /** Whether descriptor still names the folder at that path (a remover may have deleted it meanwhile). */
    bool stillThere (int descriptor, const juce::File& folder)
    {
        struct stat opened
        {
        };
        struct stat named
        {
        };
        return ::fstat (descriptor, &opened) == 0 && ::stat (folder.getFullPathName().toRawUTF8(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }
}

OwnedFolder::OwnedFolder (juce::File folderToHold, int lockedDescriptor) noexcept
    : folder (std::move (folderToHold)),
      descriptor (lockedDescriptor)
{
}

OwnedFolder::~OwnedFolder()
{
    ::close (descriptor);
}

juce::File downloadsRoot()
{
    return cacheFolder().getChildFile ("Brindlewick Updates");
}

void removeOldDownloads (const juce::String& productKey)
{
    for (const auto& folder : downloadsRoot().findChildFiles (juce::File::findDirectories, false, productKey + "-*"))
    {
        const int descriptor = openFolder (folder);

        if (descriptor < 0)
            continue;

        // Another checker, in this process or another, holds the lock of the folder it downloads into;
        // a folder nobody holds is left over. It is deleted under the lock, so no owner can take it meanwhile.
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            folder.deleteRecursively (false);

        ::close (descriptor);
    }
}

std::shared_ptr<const OwnedFolder> makeDownloadFolder (const juce::String& productKey)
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
        if (::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU) != 0)
        {
            if (errno != EEXIST)
                return {};
            continue;
        }

        // Between mkdir and the lock another checker's clean-up may take the new folder for a left-over
        // one and delete it; then this name is given up for another.
        const int descriptor = openFolder (folder);

        if (descriptor >= 0 && ::flock (descriptor, LOCK_EX | LOCK_NB) == 0 && stillThere (descriptor, folder))
            return std::make_shared<const OwnedFolder> (folder, descriptor);

        if (descriptor >= 0)
            ::close (descriptor);
    }

    return {};
}

} // namespace brindlewick::update
