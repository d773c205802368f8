/*
 * Runs the whole update flow against a local http server. A manifest signed with the test
 * publisher's key is served, a fresh UpdateChecker checks it, downloads and verifies the
 * installer, and hands it to an opener whose calls are recorded. The fixture owns the server, an
 * off-screen host and the current checker. make replaces the checker, newer builds a listing for
 * the served installer, publish serves a signed or raw manifest, and reach or pumpUntil run the
 * message loop until a state arrives. Failure cases check the card texts, that failed or cancelled
 * downloads leave no folder, and that nothing is opened.
 */
#include "CheckerProbe.h"

#include "update/DownloadFolder.h"
#include "update/ManifestKey.h"
#include "update/Platform.h"

#include <sys/types.h>
#include <unistd.h>

using namespace brindlewick::update;

namespace
{
// Start and end of the body shown when the server cannot be reached or answers badly. Each case
// puts its reason in between, as in the 404 row.
const juce::String noAnswerStart { "No answer from the update server (" };
const juce::String noAnswerEnd {
    "). Check your internet connection and try again, or get the latest version from the download page."
};
// The same for a manifest that arrived but failed its signature or format checks.
const juce::String unverifiedStart { "The update information could not be verified (" };
const juce::String unverifiedEnd {
    "), so nothing was downloaded. Please get the latest version from the download page."
};
// Title shared by a digest mismatch found right after download and one found just before opening.
const juce::String notVerified { "The download could not be verified" };

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // Raw UTF-8 bytes without a terminating zero, so the server sends exactly the text.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** The envelope with its payload swapped for another one, signature kept. */
juce::String tampered (const juce::String& envelope, const juce::String& otherPayload)
{
    // Only the payload property is replaced. The format and signature fields stay, so the checker
    // sees a well-formed envelope whose signature no longer covers its payload.
    auto parsed = juce::JSON::parse (envelope);
    parsed.getDynamicObject()->setProperty ("payload", juce::Base64::toBase64 (otherPayload));
    return juce::JSON::toString (parsed);
}
}

class CheckerFlow : public testing::Test
{
protected:
    // Clears recorded opener calls and download folders left by earlier tests, so checks such as
    // leftDownloads().isEmpty() refer to this test alone.
    void SetUp() override
    {
        host.setSize (720, 450);
        rig::clearOpenerCalls();

        for (auto& folder : rig::leftDownloads())
            folder.deleteRecursively();
    }

    UpdateChecker& make (const juce::String& manifestPath = "/manifest.json", bool allowLocal = true)
    {
        // The old checker is destroyed before the new one is built. Two checkers made this way
        // never run at once, and the old one's clean-up finishes first.
        checker.reset();
        checker = another (manifestPath, allowLocal);
        return *checker;
    }

    std::unique_ptr<UpdateChecker> another (const juce::String& manifestPath = "/manifest.json", bool allowLocal = true)
    {
        // Each checker reads from the local server, verifies with the test publisher's public key
        // and records opens through rig::opener. allowLocal defaults to true because the local
        // server uses plain http, which otherwise is refused.
        return std::make_unique<UpdateChecker> ("Kestrion", "1.0.0", host, nullptr,
                                                UpdateChecker::Server { server.url (manifestPath),
                                                                        rig::Publisher::get().publicKey, allowLocal,
                                                                        rig::opener() });
    }

    rig::Listing newer (const juce::String& installerPath = "/files/kestrion.deb")
    {
        // The installer is always served at the same path. Passing a /slow or /short prefix
        // changes only the listed URL; the tests use these for a slow download and for one that
        // stops after 200000 of the 400000 bytes.
        server.serve ("/files/kestrion.deb", installerBytes);
        rig::Listing listing;
        listing.notes = "Faster throat.";
        listing.url = server.url (installerPath);
        // Size and digest describe the full installer, so a short or altered download fails
        // against them.
        listing.size = static_cast<juce::int64> (installerBytes.getSize());
        listing.sha256 = rig::sha256Hex (installerBytes);
        return listing;
    }

    void publish (const juce::String& envelope) { server.serve ("/manifest.json", bytesOf (envelope)); }
    // Signing a payload built from the listing gives a valid envelope. The string overload serves
    // any text as it is, for unsigned or tampered manifests.
    void publish (const rig::Listing& listing) { publish (rig::Publisher::get().sign (rig::payloadFor (listing))); }

    bool reach (UpdateChecker::State state, int timeoutMs = 15000)
    {
        // Pumps the message loop until the state matches, up to 15 seconds by default, so results
        // posted by the worker get delivered.
        return rig::pumpUntil ([&] { return checker->getState() == state; }, timeoutMs);
    }

    void click (const juce::String& id)
    {
        auto* button = dynamic_cast<juce::Button*> (rig::part (*checker, id));
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (button->isVisible()) << id;
        // onClick is called directly, so no display or focus is needed. A failed ASSERT returns
        // from click only.
        button->onClick();
    }

    /** Checks, downloads and verifies the newer release; ends in state 6. */
    void downloadNewer (const rig::Listing& listing)
    {
        publish (listing);
        // make() builds a fresh checker, destroying any earlier one.
        make().checkNow();
        ASSERT_TRUE (reach (UpdateChecker::updateAvailable));
        click ("primary");
        // The click changes the state at once, before any bytes arrive. The download runs while
        // the caller pumps.
        EXPECT_EQ (checker->getState(), UpdateChecker::downloading);
    }

    rig::LocalServer server;
    // Off screen: these tests press the card's buttons directly, so they need no display.
    juce::Component host;
    // 400000 bytes. The short download expects half of them.
    const juce::MemoryBlock installerBytes = rig::testBytes (400000, 3);
    std::unique_ptr<UpdateChecker> checker;
};

TEST_F (CheckerFlow, EachCheckOutcomeEndsInItsCard)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        juce::String path;
        UpdateChecker::State state;
        juce::String title, body;
    };

    // An envelope with the expected format and an empty JSON payload but no signature.
    const auto unsignedEnvelope =
        "{\"format\": \"brind-update-manifest/1\", \"payload\": \"" + juce::Base64::toBase64 ("{}") + "\"}";
    // This machine's glibc version, as the needs-a-newer-glibc row prints it.
    const auto glibc = installerOsVersion()->toString();
    const auto couldNot = juce::String ("Couldn't check for updates");

    // Each case prepares the server, then a new checker reads the given path. An unlisted release
    // reports up to date without naming it, and a 302 is reported, not followed. The reply limit
    // is exactly 1 MiB: 1048576 bytes are read and then fail as not a manifest, while 1048577 are
    // refused as too large.
    const Case cases[] = {
        { "equal version",
          [&]
          {
              auto l = newer();
              l.version = "1.0.0";
              publish (l);
          },
          "/manifest.json", UpdateChecker::upToDate, "You're up to date (1.0.0)",
          "There is no newer version of Vantrel Kestrion Effect." },
        { "not listed",
          [&]
          {
              auto l = newer();
              l.listed = false;
              publish (l);
          },
          "/manifest.json", UpdateChecker::upToDate, "You're up to date (1.0.0)",
          "There is no newer version of this plug-in." },
        { "update available", [&] { publish (newer()); }, "/manifest.json", UpdateChecker::updateAvailable,
          "Version 1.1.0 is available", "You have 1.0.0. What's new:" },
        { "no installer for this platform",
          [&]
          {
              auto l = newer();
              l.platform = "mac-universal";
              publish (l);
          },
          "/manifest.json", UpdateChecker::message, "Version 1.1.0 is available",
          "There is no installer for Linux in this update yet. Please get it from the download page." },
        { "needs a newer glibc",
          [&]
          {
              auto l = newer();
              l.minOs = "99.0";
              publish (l);
          },
          "/manifest.json", UpdateChecker::message, "Version 1.1.0 needs a newer Linux",
          "It needs glibc 99.0 or later, and this computer has glibc " + glibc
              + ". The version you have keeps working." },
        { "unsigned", [&] { publish (unsignedEnvelope); }, "/manifest.json", UpdateChecker::message, couldNot,
          unverifiedStart + "the update list is not signed" + unverifiedEnd },
        { "tampered",
          [&]
          {
              auto listing = newer();
              const auto envelope = rig::Publisher::get().sign (rig::payloadFor (listing));
              listing.version = "9.0";
              publish (tampered (envelope, rig::payloadFor (listing)));
          },
          "/manifest.json", UpdateChecker::message, couldNot,
          unverifiedStart + "the update list's signature does not verify" + unverifiedEnd },
        { "redirect", [&] { publish (newer()); }, "/redirect/manifest.json", UpdateChecker::message, couldNot,
          noAnswerStart + "the update server answered 302" + noAnswerEnd },
        { "404", [] {}, "/status/404", UpdateChecker::message, couldNot,
          noAnswerStart + "the update server answered 404" + noAnswerEnd },
        { "500", [] {}, "/status/500", UpdateChecker::message, couldNot,
          noAnswerStart + "the update server answered 500" + noAnswerEnd },
        { "exactly 1 MiB is read", [] {}, "/bytes/1048576", UpdateChecker::message, couldNot,
          unverifiedStart + "not a Brindlewick update manifest" + unverifiedEnd },
        { "one byte more", [] {}, "/bytes/1048577", UpdateChecker::message, couldNot,
          noAnswerStart + "the reply was too large" + noAnswerEnd },
    };

    for (const auto& c : cases)
    {
        c.prepare();
        // checkNow switches to checking synchronously, which the next line relies on. The outcome
        // arrives only through the pumped loop.
        make (c.path).checkNow();
        EXPECT_EQ (checker->getState(), UpdateChecker::checking);
        EXPECT_TRUE (rig::pumpUntil ([&] { return checker->getState() != UpdateChecker::checking; })) << c.name;
        EXPECT_EQ (checker->getState(), c.state) << c.name;
        EXPECT_EQ (rig::textOf (*checker, "title"), c.title) << c.name;
        EXPECT_EQ (rig::textOf (*checker, "body"), c.body) << c.name;
    }

    const auto requests = server.requests();
    const auto redirected = requests.indexOf ("/redirect/manifest.json");
    ASSERT_GE (redirected, 0);
    // The request after the redirect path is the next case's /status/404, so the checker never
    // asked for the redirect's target.
    EXPECT_EQ (requests[redirected + 1], "/status/404") << "the redirect was followed";
}

TEST_F (CheckerFlow, TheProductionCheckerRefusesHttp)
{
    // The shipped configuration: a fixed https manifest address, local addresses refused, and the
    // built-in manifest key.
    const auto production = UpdateChecker::Server::production();
    EXPECT_EQ (production.manifestUrl, "https://updates.brindlewick.com/updates/manifest.json");
    EXPECT_FALSE (production.allowLocal);
    EXPECT_EQ (production.publicKey, manifestPublicKey());

    publish (newer());
    // With allowLocal false, the local http address is refused before any request, so the server
    // log stays empty.
    make ("/manifest.json", false).checkNow();
    ASSERT_TRUE (reach (UpdateChecker::message));
    EXPECT_EQ (rig::textOf (*checker, "body"), noAnswerStart + "the update address is not https" + noAnswerEnd);
    EXPECT_TRUE (server.requests().isEmpty()) << "a refused address was contacted";
}

TEST_F (CheckerFlow, DownloadsVerifiesAndOpensTheInstaller)
{
    downloadNewer (newer());
    ASSERT_TRUE (reach (UpdateChecker::readyToInstall));

    const juce::File file (UpdateCheckerProbe::downloadedFile (*checker));
    // The file is named from the plug-in id, the new version and platformKey, inside a folder
    // whose name starts with the id.
    EXPECT_EQ (file.getFileName(), "Kestrion-1.1.0-" + platformKey() + ".deb");
    EXPECT_TRUE (file.getParentDirectory().getFileName().startsWith ("Kestrion-"));
    juce::MemoryBlock saved;
    file.loadFileAsData (saved);
    EXPECT_TRUE (saved == installerBytes);
    EXPECT_EQ (rig::textOf (*checker, "primary"), "Open the installer");

    click ("primary");
    // Opening first verifies the installer again, so the click moves to verifying, and only a
    // match leads to installerOpen.
    EXPECT_EQ (checker->getState(), UpdateChecker::verifying);
    ASSERT_TRUE (reach (UpdateChecker::installerOpen));

    ASSERT_TRUE (rig::pumpUntil ([] { return ! rig::openerCalls().empty(); }, 5000));
    const auto calls = rig::openerCalls();
    ASSERT_EQ (calls.size(), 1u);
    // The opener gets one argument, the full path of the downloaded installer.
    EXPECT_EQ (calls[0], juce::StringArray (file.getFullPathName()));
}

TEST_F (CheckerFlow, AFailedDownloadLeavesNothingAndOpensNothing)
{
    struct Case
    {
        const char* name;
        std::function<rig::Listing()> listing;
        juce::String title, body;
    };

    const auto size = juce::String (installerBytes.getSize());
    // Builds the body shown when a download fails before verification, with the reason inside the
    // parentheses.
    const auto notFinished = [] (const juce::String& reason)
    {
        return "The update could not be downloaded (" + reason
            + "). Nothing was installed. Try again, or get the installer from the download page.";
    };

    // A listed size one byte short makes the checker stop once more arrives than listed. The short
    // path sends only 200000 bytes. A digest of other bytes lets the full download through but
    // fails the checksum.
    const Case cases[] = {
        { "larger than listed",
          [&]
          {
              auto l = newer();
              l.size -= 1;
              return l;
          },
          "The download didn't finish", notFinished ("the download is larger than the update list says") },
        { "stops part way", [&] { return newer ("/short/files/kestrion.deb"); }, "The download didn't finish",
          notFinished ("the download stopped part way (200000 of " + size + " bytes)") },
        { "digest differs",
          [&]
          {
              auto l = newer();
              l.sha256 = rig::sha256Hex (rig::testBytes (10, 9));
              return l;
          },
          notVerified,
          "It did not match the signed update information, so it was deleted and not opened. "
          "Try again, or get the installer from the download page." },
    };

    for (const auto& c : cases)
    {
        downloadNewer (c.listing());
        EXPECT_TRUE (reach (UpdateChecker::message)) << c.name;
        EXPECT_EQ (rig::textOf (*checker, "title"), c.title) << c.name;
        EXPECT_EQ (rig::textOf (*checker, "body"), c.body) << c.name;
        // Checked after each case, since all three run within one test and SetUp does not run
        // between them.
        EXPECT_TRUE (rig::leftDownloads().isEmpty()) << c.name;
    }

    // Across all three failures, the opener was never called.
    EXPECT_TRUE (rig::openerCalls().empty());
}

TEST_F (CheckerFlow, AnInstallerChangedAfterItsDownloadIsNotOpened)
{
    downloadNewer (newer());
    ASSERT_TRUE (reach (UpdateChecker::readyToInstall));

    const juce::File file (UpdateCheckerProbe::downloadedFile (*checker));
    // Same size as the original but different content, so only the digest check at open time can
    // catch the swap.
    const auto swapped = rig::testBytes (installerBytes.getSize(), 4);
    file.replaceWithData (swapped.getData(), swapped.getSize());

    click ("primary");
    ASSERT_TRUE (reach (UpdateChecker::message));
    EXPECT_EQ (rig::textOf (*checker, "title"), notVerified);
    // The failed check removes the whole download folder and clears the remembered file path.
    EXPECT_FALSE (file.getParentDirectory().exists());
    EXPECT_EQ (UpdateCheckerProbe::downloadedFile (*checker), "");
    EXPECT_TRUE (rig::openerCalls().empty());
}

TEST_F (CheckerFlow, CancellingADownloadDeletesItWithoutAMessage)
{
    downloadNewer (newer ("/slow/files/kestrion.deb"));
    // Waits until some bytes have arrived, so the cancel below interrupts a download in progress.
    ASSERT_TRUE (rig::pumpUntil ([&] { return ! rig::textOf (*checker, "progressLabel").startsWith ("0.0 of"); }));
    EXPECT_EQ (checker->getState(), UpdateChecker::downloading);

    // Checking again while it downloads only brings the card back.
    checker->getOverlay()->setVisible (false);
    checker->checkNow();
    EXPECT_TRUE (rig::cardShowing (*checker));
    EXPECT_EQ (checker->getState(), UpdateChecker::downloading);
    // The first and last positions of the manifest path in the request log match only if it was
    // requested once.
    EXPECT_EQ (server.requests().joinIntoString (" ").indexOf ("/manifest.json"),
               server.requests().joinIntoString (" ").lastIndexOf ("/manifest.json"))
        << "a second check started";

    // While downloading, the secondary button hides the card and removes the partial download
    // before it returns.
    click ("secondary");
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden);
    EXPECT_FALSE (rig::cardShowing (*checker));
    EXPECT_TRUE (rig::leftDownloads().isEmpty());

    // 300 ms of pumping gives any result the worker posted time to arrive, and it must be ignored.
    rig::pumpFor (300);
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden) << "a cancelled download showed something";
    EXPECT_FALSE (rig::cardShowing (*checker));
}

TEST_F (CheckerFlow, CancelReachesAServerThatNeverAnswers)
{
    // The server takes the /silent request but never answers, so the worker stays blocked in it.
    make ("/silent").checkNow();
    ASSERT_TRUE (rig::pumpUntil ([&] { return server.requests().contains ("/silent"); }));

    const auto started = juce::Time::getMillisecondCounter();
    checker->getOverlay()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // keyPressed is called directly and must return before UpdateChecker::stopTimeoutMs has
    // passed, so stopping does not wait for the server.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, static_cast<juce::uint32> (UpdateChecker::stopTimeoutMs));
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden);
}

TEST_F (CheckerFlow, AResultPostedJustBeforeStoppingIsDropped)
{
    publish (newer());
    make().checkNow();

    // Without running the message loop, the worker's result is queued but not yet delivered.
    for (int i = 0; i < 500 && ! server.requests().contains ("/manifest.json"); ++i)
        juce::Thread::sleep (10);
    juce::Thread::sleep (500);

    // Cancels while checking. The result already queued by the worker must be thrown away when the
    // pump below delivers it.
    click ("secondary");
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden);

    rig::pumpFor (300);
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden);
    EXPECT_FALSE (rig::cardShowing (*checker));
}

// Closing the editor destroys its checker, whatever the worker is doing at that moment: waiting for a
// server that never answers, receiving a slow download, or checking a large installer before opening it.
// The close returns promptly, nothing opens afterwards, and no download is left behind.
TEST_F (CheckerFlow, ClosingInAnyStateReturnsPromptlyOpensNothingAndLeavesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void()> start;
        UpdateChecker::State state;
    };

    // 1 GiB that takes no disk: checking it takes seconds, so a close that waited for it shows.
    const auto largeInstaller = [&]
    {
        // Makes a download folder of the kind the checker uses, then an empty file with the name a
        // real download would get.
        const auto folder = makeDownloadFolder ("Kestrion");
        ASSERT_NE (folder, nullptr);
        const auto file = folder->get().getChildFile ("Kestrion-1.1.0-" + platformKey() + ".deb");
        constexpr juce::int64 size = juce::int64 (1) << 30;
        ASSERT_TRUE (file.create());
        // truncate extends the empty file to 1 << 30 = 1073741824 bytes without writing any data,
        // so it reads back as zeros.
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), size), 0);
        Installer listed;
        listed.size = size;
        listed.sha256 = "49bc20df15e412a64472421e13fe86ff1c5165e18b2afccf160d4dc19fe68a14"; // of 1 GiB of zeros
        // Hands a new checker the folder and file as a finished download. The primary click then
        // starts the verification that closing must cut short.
        UpdateCheckerProbe::downloaded (make(), listed, folder, file);
        click ("primary");
    };

    // Each case reaches one state before closing: blocked on /silent, a result shown, part way
    // through a slow download, or hashing the large file.
    const Case cases[] = {
        { "checking",
          [&]
          {
              make ("/silent").checkNow();
              ASSERT_TRUE (rig::pumpUntil ([&] { return server.requests().contains ("/silent"); }));
          },
          UpdateChecker::checking },
        { "up to date",
          [&]
          {
              auto listing = newer();
              listing.version = "1.0.0";
              publish (listing);
              make().checkNow();
          },
          UpdateChecker::upToDate },
        { "update available",
          [&]
          {
              publish (newer());
              make().checkNow();
          },
          UpdateChecker::updateAvailable },
        { "downloading",
          [&]
          {
              downloadNewer (newer ("/slow/files/kestrion.deb"));
              // Waits for the download folder to exist, so closing has a partial download to
              // remove.
              ASSERT_TRUE (rig::pumpUntil ([&] { return ! rig::leftDownloads().isEmpty(); }));
          },
          UpdateChecker::downloading },
        { "verifying", largeInstaller, UpdateChecker::verifying },
    };

    for (const auto& c : cases)
    {
        rig::clearOpenerCalls();
        c.start();
        ASSERT_TRUE (reach (c.state)) << c.name;

        const auto started = juce::Time::getMillisecondCounter();
        // Destroying the checker is what closing the editor does. It must return within one
        // second, even while the worker is blocked or hashing.
        checker.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u) << c.name;

        rig::pumpFor (300);
        // After 300 ms of pumping, no late result may open an installer or leave a folder behind.
        EXPECT_TRUE (rig::openerCalls().empty()) << c.name;
        EXPECT_TRUE (rig::leftDownloads().isEmpty()) << c.name;
    }
}

// Two plug-in instances checking at once: neither one's clean-up of old downloads takes the other's.
TEST_F (CheckerFlow, TwoCheckersDownloadingAtOnceBothVerify)
{
    // The slow path keeps the first download running while the second one starts.
    publish (newer ("/slow/files/kestrion.deb"));
    std::unique_ptr<UpdateChecker> checkers[2];

    for (auto& one : checkers)
    {
        // Unlike make(), another() leaves the earlier checker alive.
        one = another();
        one->checkNow();
        ASSERT_TRUE (rig::pumpUntil ([&] { return one->getState() == UpdateChecker::updateAvailable; }));
        dynamic_cast<juce::Button*> (rig::part (*one, "primary"))->onClick();
        // The first one is well into its download when the second one starts.
        ASSERT_TRUE (rig::pumpUntil ([&] { return ! rig::leftDownloads().isEmpty(); }));
        rig::pumpFor (300);
    }

    for (auto& one : checkers)
    {
        // Waits until each checker has left downloading and verifying, then requires
        // readyToInstall, printing the body if it ended in a message.
        EXPECT_TRUE (rig::pumpUntil (
            [&]
            { return one->getState() != UpdateChecker::downloading && one->getState() != UpdateChecker::verifying; }));
        EXPECT_EQ (one->getState(), UpdateChecker::readyToInstall) << rig::textOf (*one, "body");
    }

    // Two different files and two folders left: each checker kept its own download, and neither
    // removed the other's.
    EXPECT_NE (UpdateCheckerProbe::downloadedFile (*checkers[0]), UpdateCheckerProbe::downloadedFile (*checkers[1]));
    EXPECT_EQ (rig::leftDownloads().size(), 2);
}
