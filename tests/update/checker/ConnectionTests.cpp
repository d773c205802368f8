/*
 * Tests the lower layers of the update code against a real local server and the scratch folder.
 * They cover Connection's capped GET, its cancellation and its size-checked download, the SHA-256
 * of files, the private download folders and their cleanup, installer naming and platform keys,
 * and handing an installer to an opener. Each test makes its own LocalServer and Connection, so
 * only the files under scratch() carry over between tests. The launch tests read back the fake
 * xdg-open's log, which is written after the call returns, so they pump the message loop until a
 * call appears there.
 */
#include "CheckerRig.h"

#include "update/Connection.h"
#include "update/DownloadFolder.h"
#include "update/Platform.h"
#include "update/UpdateChecker.h"

#include "desktop/DesktopOpener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brindlewick::update;

namespace
{
// One GET case: the path to request, the expected error text (empty for success) and the body size
// expected on success.
struct GetCase
{
    const char* path;
    juce::String error;
    size_t bodyBytes;
};

// Builds the error text for a non-200 answer; for example, 404 gives "the update server answered
// 404".
const auto answered = [] (int code) { return "the update server answered " + juce::String (code); };

int modeOf (const juce::File& file)
{
    struct stat info
    {
    };
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    // Only the permission bits are kept, masked with 0777, so a private folder reads 0700. A
    // failed stat leaves info zeroed and gives 0.
    return static_cast<int> (info.st_mode & 0777);
}
}

TEST (Connection, AnswersEachServerBehaviour)
{
    rig::LocalServer server;
    server.serve ("/manifest.json", rig::testBytes (10, 1));

    const GetCase cases[] = {
        { "/bytes/1048576", {}, 1048576 }, // exactly the cap is read
        { "/bytes/1048577", messages::tooLarge, 0 }, // one byte more is refused
        { "/redirect/manifest.json", answered (302), 0 }, // redirects are not followed
        { "/status/404", answered (404), 0 },
        { "/status/500", answered (500), 0 },
    };

    for (const auto& c : cases)
    {
        Connection connection;
        // The same 1048576-byte cap is passed for every case, so the two /bytes paths fall on
        // either side of it.
        const auto got = connection.get (server.url (c.path), 1048576);
        EXPECT_EQ (got.error, c.error) << c.path;

        // Status and body size are checked only for successful cases; failing cases are judged by
        // the error text alone.
        if (c.error.isEmpty())
        {
            EXPECT_EQ (got.status, 200) << c.path;
            EXPECT_EQ (got.body.getSize(), c.bodyBytes) << c.path;
        }
    }

    // The manifest is served at its real path, so a followed redirect would show up in the
    // server's request log.
    EXPECT_FALSE (server.requests().contains ("/manifest.json")) << "a redirect was followed";

    Connection nobodyListens;
    // Nothing listens on loopback port 1 here, so no answer arrives, the status stays 0 and the
    // error is noAnswer.
    const auto got = nobodyListens.get ("http://127.0.0.1:1/manifest.json", 1048576);
    EXPECT_EQ (got.status, 0);
    EXPECT_EQ (got.error, messages::noAnswer);
}

TEST (Connection, CancelReachesARequestTheServerNeverAnswers)
{
    rig::LocalServer server;
    Connection connection;
    Got got;
    std::atomic<bool> done { false };

    // The request runs on a worker thread, so the test thread is free to call cancel while get is
    // blocked.
    std::thread worker (
        [&]
        {
            got = connection.get (server.url ("/silent"), 1048576);
            done = true;
        });
    // The sleep gives the request time to reach the server, so cancel acts on a connection that is
    // open and waiting.
    juce::Thread::sleep (300);

    const auto cancelledAt = juce::Time::getMillisecondCounter();
    connection.cancel();
    worker.join();

    EXPECT_TRUE (done);
    EXPECT_EQ (got.error, messages::cancelled);
    // The blocked get must end within 8000 ms, measured from the call to cancel.
    EXPECT_LT (juce::Time::getMillisecondCounter() - cancelledAt, 8000u) << "longer than stopping a job may block";
}

TEST (Connection, DownloadsExactlyTheListedSize)
{
    rig::LocalServer server;
    const auto content = rig::testBytes (300000, 2);
    server.serve ("/files/installer.deb", content);
    const auto target = rig::scratch().getChildFile ("download-test/installer.deb");
    target.getParentDirectory().createDirectory();

    struct Case
    {
        const char* name;
        juce::String path;
        juce::int64 expected;
        juce::String error;
    };

    const auto size = static_cast<juce::int64> (content.getSize());
    // The expected sizes surround the real one. size - 1 makes the server's bytes exceed the
    // listed size. /short/ serves only half, for example 150000 of 300000 bytes, which gives the
    // part-way message.
    const Case cases[] = {
        { "exact", "/files/installer.deb", size, {} },
        { "larger than listed", "/files/installer.deb", size - 1, messages::largerThanListed },
        { "stops part way", "/short/files/installer.deb", size,
          "the download stopped part way (" + juce::String (size / 2) + " of " + juce::String (size) + " bytes)" },
        { "missing", "/files/absent.deb", size, answered (404) },
    };

    for (const auto& c : cases)
    {
        Connection connection;
        // lastReported keeps the last byte count the progress callback saw; after a full download
        // it must equal the size.
        juce::int64 lastReported = 0;
        const auto got = connection.download (server.url (c.path), target, c.expected,
                                              [&] (juce::int64 bytes)
                                              {
                                                  lastReported = bytes;
                                                  return true;
                                              });
        EXPECT_EQ (got.error, c.error) << c.name;

        if (c.error.isEmpty())
        {
            EXPECT_EQ (lastReported, size);
            juce::MemoryBlock written;
            target.loadFileAsData (written);
            EXPECT_TRUE (written == content) << c.name;
        }
    }

    // A progress callback that returns false on its first call must end the download as cancelled.
    Connection connection;
    const auto got =
        connection.download (server.url ("/files/installer.deb"), target, size, [] (juce::int64) { return false; });
    EXPECT_EQ (got.error, messages::cancelled) << "progress returning false cancels";
}

TEST (Files, Sha256OfAFileAndOfNoFile)
{
    const auto file = rig::scratch().getChildFile ("abc.txt");
    file.replaceWithText ("abc");
    EXPECT_EQ (sha256Of (file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A file that does not exist gives an empty string instead of a hash.
    EXPECT_EQ (sha256Of (rig::scratch().getChildFile ("absent")), "");
}

TEST (Files, DownloadFoldersAreTheUsersOnlyAndReplaceEarlierOnes)
{
    const auto root = downloadsRoot();
    // prepareEnvironment pointed XDG_CACHE_HOME at scratch/cache, so the downloads root must be
    // found there.
    EXPECT_EQ (root, rig::scratch().getChildFile ("cache/Brindlewick Updates")) << "follows XDG_CACHE_HOME";

    // A folder that is already there, open to others and holding a file of the user's, is tightened
    // and keeps what it holds.
    root.deleteRecursively();
    ASSERT_TRUE (root.createDirectory());
    // The root is opened to 0755 so the test can check that making a download folder narrows it to
    // 0700.
    ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), 0755), 0);
    const auto stray = root.getChildFile ("notes.txt");
    ASSERT_TRUE (stray.replaceWithText ("mine"));

    auto first = makeDownloadFolder ("Kestrion");
    auto second = makeDownloadFolder ("Kestrion");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Two folders made for the same product must differ, so two downloads never share files.
    EXPECT_NE (first->get(), second->get());
    EXPECT_TRUE (first->get().getFileName().matchesWildcard ("Kestrion-*", false));
    EXPECT_EQ (modeOf (root), 0700);
    EXPECT_EQ (modeOf (first->get()), 0700);
    EXPECT_EQ (stray.loadFileAsString(), "mine");
    // The root holds exactly three entries: the user's file and the two download folders.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);

    // Only what no running download holds goes: an earlier run's folder, and one whose download ended.
    const auto other = root.getChildFile ("OtherProduct-1234");
    const auto earlier = root.getChildFile ("Kestrion-00c0ffee");
    other.createDirectory();
    earlier.getChildFile ("Kestrion-1.0.9.deb").create();
    // The path is saved before reset drops the only holder of second's folder.
    const auto ended = second->get();
    second.reset();
    // Cleanup keeps first's folder because it is still held. It removes this product's folders
    // that no one holds, and leaves other products' folders and loose files alone.
    removeOldDownloads ("Kestrion");
    EXPECT_TRUE (first->get().isDirectory()) << "a running download's folder was removed";
    EXPECT_FALSE (ended.exists());
    EXPECT_FALSE (earlier.exists());
    EXPECT_TRUE (other.exists()) << "another product's download was removed";
    EXPECT_TRUE (stray.existsAsFile());

    const auto firstFolder = first->get();
    // Once first is released as well, the next cleanup removes its folder.
    first.reset();
    removeOldDownloads ("Kestrion");
    EXPECT_FALSE (firstFolder.exists());
    // Removes what this test added to the shared root.
    other.deleteRecursively();
    stray.deleteFile();
}

TEST (Files, InstallerNamesAndPlatform)
{
    const auto version = *Version::parse ("1.2.0");
    EXPECT_EQ (installerFileName ("Kestrion", version, "linux-x86_64"), "Kestrion-1.2.0-linux-x86_64.deb");
    EXPECT_EQ (installerFileName ("Kestrion", version, "linux-aarch64"), "Kestrion-1.2.0-linux-aarch64.deb");
    // Only the Linux names carry the platform key. Mac gets a .pkg name and Windows a -Setup.exe
    // name.
    EXPECT_EQ (installerFileName ("Kestrion", version, "mac-universal"), "Kestrion-1.2.0.pkg");
    EXPECT_EQ (installerFileName ("Kestrion", version, "windows-x64"), "Kestrion-1.2.0-Setup.exe");
    // platformKey must match the platform that the test build was configured with.
    EXPECT_EQ (platformKey(), KESTRION_TEST_PLATFORM);
    EXPECT_EQ (systemName (platformKey()), "Linux");
    EXPECT_TRUE (installerOsVersion().has_value()) << "the C library's version";
}

TEST (Launch, TheOpenerGetsThePathAsItsOnlyArgument)
{
    // The folder and file names hold quotes, spaces, a $( ) substitution and shell operators. If
    // the path ever went through a shell, touch would create pwned in the working directory.
    const auto folder = rig::scratch().getChildFile ("odd folder $(touch pwned); x");
    const auto file = folder.getChildFile ("Kestrion 1.1 'it'\"s\" & | * ;.deb");
    folder.createDirectory();
    file.replaceWithText ("installer");
    rig::clearOpenerCalls();

    // An empty string means the installer was handed to the opener without error.
    EXPECT_EQ (launchInstaller (file, rig::opener()), "");

    // The opener's log is written after launchInstaller returns, so the loop is pumped until a
    // call shows up.
    ASSERT_TRUE (rig::pumpUntil ([] { return ! rig::openerCalls().empty(); }, 5000));
    const auto calls = rig::openerCalls();
    ASSERT_EQ (calls.size(), 1u);
    // The opener must get exactly one argument, the full path unchanged.
    EXPECT_EQ (calls[0], juce::StringArray (file.getFullPathName()));
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST (Launch, AMissingOpenerIsReported)
{
    const auto file = rig::scratch().getChildFile ("installer.deb");
    file.replaceWithText ("installer");

    // A default File and a path that does not exist both count as a missing opener and give the
    // same message.
    for (const auto& opener : { juce::File(), rig::scratch().getChildFile ("bin/missing-opener") })
        EXPECT_EQ (launchInstaller (file, opener), "Linux would not open the installer") << opener.getFullPathName();
}

// The product's opener is the system's own, whatever the host's PATH puts first.
TEST (Launch, TheSystemOpenerIsNotTakenFromPath)
{
    // PATH is saved, then the fake opener's bin folder is put first, so any lookup through PATH
    // would find the fake.
    const juce::String savedPath (std::getenv ("PATH"));
    ::setenv ("PATH", (rig::opener().getParentDirectory().getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    // Both openers are read while the changed PATH is in force. PATH is restored before any
    // expectation runs, so a failing check cannot leave it changed.
    const auto opener = desktop::systemOpener();
    const auto production = UpdateChecker::Server::production().opener;
    ::setenv ("PATH", savedPath.toRawUTF8(), 1);

    EXPECT_NE (opener.getFullPathName(), rig::opener().getFullPathName());
    EXPECT_EQ (production, opener);
    // The system opener is either absent (an empty File) or sits in a folder ending in /bin.
    EXPECT_TRUE (opener == juce::File() || opener.getParentDirectory().getFullPathName().endsWith ("/bin"));
}
