/*
 * Shared machinery for the checker tests. prepareEnvironment wipes a per-process scratch folder,
 * points XDG_CACHE_HOME into it and writes a shell script named xdg-open that logs each call;
 * openerCalls parses that log back. LocalServer runs the Python test server as a child process and
 * learns its port from a file the server writes. Publisher drives the manifest tool to make one
 * key pair per run and to sign the payloads that payloadFor builds. pumpUntil steps the JUCE
 * message queue, so tests can wait on the test thread for the checker's asynchronous work.
 */
#include "CheckerRig.h"

#include "update/DownloadFolder.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <cstdlib>
#include <unistd.h>

namespace juce
{
// JUCE's own message-loop step; the tests run the loop with it whether or not modal loops are built in.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace rig
{

juce::File scratch()
{
    // The folder is static, so every call in a run gives the same folder. The process ID in its
    // name keeps test runs that happen at the same time apart.
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("kestrion-update-tests-" + juce::String (::getpid()));
    return folder;
}

static juce::File openerLog()
{
    return scratch().getChildFile ("opener.log");
}

void prepareEnvironment()
{
    // The folder is wiped first so that logs, downloads and keys left from an earlier run with the
    // same process ID are gone.
    scratch().deleteRecursively();
    // The bin folder is made before the opener script is written into it.
    scratch().getChildFile ("bin").createDirectory();
    ::setenv ("XDG_CACHE_HOME", scratch().getChildFile ("cache").getFullPathName().toRawUTF8(), 1);

    // Records each call as its argument count followed by one argument per line.
    opener().replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + openerLog().getFullPathName() + "'\n",
                              false, false, "\n");
    // The script must be executable to be run as a program.
    opener().setExecutePermission (true);
}

juce::File opener()
{
    return scratch().getChildFile ("bin/xdg-open");
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    // The deadline is counted on the millisecond counter: a counter of 5000 with a time-out of
    // 15000 gives 20000, and the loop returns false once the counter passes it.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        // At most one pending message is dispatched per step. When none is waiting, the loop
        // sleeps 2 ms instead of spinning.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }

    return true;
}

void pumpFor (int milliseconds)
{
    // The condition never holds, so the loop runs for the whole time and its false result is
    // dropped.
    pumpUntil ([] { return false; }, milliseconds);
}

//==============================================================================
LocalServer::LocalServer()
{
    // The counter gives each server in the run its own folder (server-1, server-2 and so on), so
    // their roots and request logs never mix.
    static int count = 0;
    folder = scratch().getChildFile ("server-" + juce::String (++count));
    root().createDirectory();
    const auto portFile = folder.getChildFile ("port");

    // The script gets the root to serve, the file to write its chosen port to, and the request
    // log. The stream flags are 0, so no output is captured.
    process.start (juce::StringArray { KESTRION_TEST_PYTHON, KESTRION_TEST_SERVER_SCRIPT, root().getFullPathName(),
                                       portFile.getFullPathName(),
                                       folder.getChildFile ("requests.log").getFullPathName() },
                   0);

    // Waits up to 1000 × 10 ms, about ten seconds, for the port file to appear.
    for (int i = 0; i < 1000 && ! portFile.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    // A missing or empty port file gives port 0, which ADD_FAILURE reports without stopping the
    // test.
    port = portFile.loadFileAsString().getIntValue();

    if (port == 0)
        ADD_FAILURE() << "the test server did not start";
}

LocalServer::~LocalServer()
{
    process.kill();
}

juce::String LocalServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

juce::StringArray LocalServer::requests() const
{
    juce::StringArray lines;
    lines.addLines (folder.getChildFile ("requests.log").loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

juce::String LocalServer::serve (const juce::String& path, const juce::MemoryBlock& content) const
{
    // The leading slash is trimmed so that getChildFile resolves the path inside root; for
    // example, /dl/a.deb becomes root/dl/a.deb.
    const auto file = root().getChildFile (path.trimCharactersAtStart ("/"));
    // Parent folders are created for nested paths before the data is written.
    file.getParentDirectory().createDirectory();
    file.replaceWithData (content.getData(), content.getSize());
    return url (path);
}

//==============================================================================
namespace
{
    juce::String runTool (const juce::StringArray& arguments, int& exitCode)
    {
        juce::ChildProcess tool;
        auto args = arguments;
        // The tool's own path is put first, so callers pass only its arguments.
        args.insert (0, KESTRION_TEST_MANIFEST_TOOL);

        if (! tool.start (args, juce::ChildProcess::wantStdOut))
        {
            // -1 marks a tool that could not be started at all.
            exitCode = -1;
            return {};
        }

        // Output is read to the end first, and the wait after that is capped at 10000 ms.
        const auto output = tool.readAllProcessOutput();
        tool.waitForProcessToFinish (10000);
        exitCode = static_cast<int> (tool.getExitCode());
        return output;
    }
}

const Publisher& Publisher::get()
{
    // The lambda runs once, on first use, so every test in the run signs with, and checks against,
    // the same key pair.
    static const Publisher publisher = []
    {
        Publisher made;
        const auto keys = scratch().getChildFile ("keys");
        int code = 0;
        runTool ({ "keygen", "--out", keys.getFullPathName() }, code);
        EXPECT_EQ (code, 0) << "kestrion-manifest keygen failed";

        const auto hex = keys.getChildFile ("manifest-public.key").loadFileAsString().trim();
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (hex);
        EXPECT_EQ (bytes.getSize(), 32u);
        // jmin caps the copy at 32 bytes, so a longer decoded key is truncated and a shorter one
        // cannot overrun publicKey.
        std::copy_n (static_cast<const uint8_t*> (bytes.getData()), juce::jmin<size_t> (32, bytes.getSize()),
                     made.publicKey.begin());
        made.secretKey = keys.getChildFile ("manifest-secret.key");
        return made;
    }();

    return publisher;
}

juce::String Publisher::sign (const juce::String& payloadJson) const
{
    const auto payloadFile = scratch().getChildFile ("payload.json");
    // Every call reuses the same payload file in scratch.
    payloadFile.replaceWithText (payloadJson, false, false, "\n");
    int code = 0;
    const auto envelope =
        runTool ({ "sign", payloadFile.getFullPathName(), "--key", secretKey.getFullPathName(), "--local" }, code);
    EXPECT_EQ (code, 0) << "kestrion-manifest refused to sign:\n" << payloadJson;
    return envelope;
}

juce::String payloadFor (const Listing& listing)
{
    auto installer = std::make_unique<juce::DynamicObject>();
    installer->setProperty ("url", listing.url);
    installer->setProperty ("size", listing.size);
    installer->setProperty ("sha256", listing.sha256);

    // min_os is left out entirely when it is empty.
    if (listing.minOs.isNotEmpty())
        installer->setProperty ("min_os", listing.minOs);

    auto platforms = std::make_unique<juce::DynamicObject>();
    // An empty platform falls back to this build's platform key, so by default the listing is
    // filed under the platform being tested.
    platforms->setProperty (listing.platform.isNotEmpty() ? listing.platform : juce::String (KESTRION_TEST_PLATFORM),
                            installer.release());

    auto release = std::make_unique<juce::DynamicObject>();
    release->setProperty ("name", listing.name);
    release->setProperty ("version", listing.version);
    release->setProperty ("notes", listing.notes);
    release->setProperty ("page", listing.page);
    release->setProperty ("platforms", platforms.release());

    auto products = std::make_unique<juce::DynamicObject>();
    // An unlisted Listing files its release under another product name, so no entry carries the
    // name Kestrion.
    products->setProperty (listing.listed ? "Kestrion" : "SomethingElse", release.release());

    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("schema", 1);
    payload->setProperty ("issued", "2026-12-01");
    payload->setProperty ("allowed_hosts", juce::Array<juce::var> { "dl.brindlewick.com" });
    payload->setProperty ("products", products.release());
    // release() hands each DynamicObject to a parent object or var, and from then on the var holds
    // it by reference count.
    return juce::JSON::toString (juce::var (payload.release()));
}

juce::MemoryBlock testBytes (size_t size, int seed)
{
    juce::MemoryBlock bytes (size);
    // A seeded Random gives the same bytes for the same size and seed on every run.
    juce::Random random (seed);

    for (size_t i = 0; i < size; ++i)
        static_cast<uint8_t*> (bytes.getData())[i] = static_cast<uint8_t> (random.nextInt (256));

    return bytes;
}

juce::String sha256Hex (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes).toHexString();
}

std::vector<juce::StringArray> openerCalls()
{
    juce::StringArray lines;
    lines.addLines (openerLog().loadFileAsString());
    std::vector<juce::StringArray> calls;

    for (int i = 0; i < lines.size();)
    {
        const auto count = lines[i++].getIntValue();
        juce::StringArray call;

        // The i < size guard stops a call whose argument lines are incomplete from reading past
        // the end.
        for (int n = 0; n < count && i < lines.size(); ++n)
            call.add (lines[i++]);

        // A blank line reads as a count of 0 and is skipped. A real call with no arguments still
        // counts, because its count line "0" is not empty.
        if (lines[i - 1].isNotEmpty() || count > 0)
            calls.push_back (call);
    }

    return calls;
}

void clearOpenerCalls()
{
    openerLog().deleteFile();
}

juce::Array<juce::File> leftDownloads()
{
    // Only direct child folders named Kestrion-* count as leftover downloads.
    return brindlewick::update::downloadsRoot().findChildFiles (juce::File::findDirectories, false, "Kestrion-*");
}

juce::StringArray childProcesses()
{
    juce::StringArray children;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();

        // Only entries with numeric names under /proc are processes.
        if (! folder.getFileName().containsOnly ("0123456789"))
            continue;

        // "pid (name) state ppid ...": the name may hold spaces, so the fields are read after its last ')'.
        const auto stat = folder.getChildFile ("stat").loadFileAsString();
        // After the last ')', fields[0] is the process state and fields[1] is the parent's pid.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), false);
        // cmdline separates arguments with NUL characters; they are turned into spaces to make one
        // readable line.
        const auto command = folder.getChildFile ("cmdline").loadFileAsString().replaceCharacter ('\0', ' ').trim();

        // fields.size() > 2 skips processes whose stat could not be read. Processes running the
        // server script are left out because LocalServer starts them.
        if (fields.size() > 2 && fields[1].getIntValue() == ::getpid()
            && ! command.contains (KESTRION_TEST_SERVER_SCRIPT))
            children.add (stat.upToLastOccurrenceOf (")", true, false) + " " + fields[0] + " " + command);
    }

    return children;
}

} // namespace rig
