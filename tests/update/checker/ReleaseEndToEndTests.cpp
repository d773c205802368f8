#include "CheckerProbe.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstdlib>

// The release as users get it: scripts/release.sh signs a manifest for the package that
// scripts/package.sh made (named by KESTRION_PACKAGE), the local server publishes both, and a checker
// that believes it is an older version finds, downloads, verifies and opens exactly that package.
using namespace brindlewick::update;

namespace
{
juce::File packageFile()
{
    const auto* path = std::getenv ("KESTRION_PACKAGE");
    return juce::File (juce::String (path != nullptr ? path : ""));
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
}

class ReleaseEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (packageFile().existsAsFile()) << "KESTRION_PACKAGE names no package: run scripts/package.sh";
        rig::clearOpenerCalls();
        for (auto& folder : rig::leftDownloads())
            folder.deleteRecursively();

        // release.sh finds the package in its dist folder and the manifest tool in the build.
        ::setenv ("KESTRION_DIST", packageFile().getParentDirectory().getFullPathName().toRawUTF8(), 1);
        ::setenv ("KESTRION_BUILD_DIR", KESTRION_TEST_BUILD_DIR, 1);
        const auto manifest = rig::scratch().getChildFile ("release/manifest.json");
        juce::ChildProcess release;
        ASSERT_TRUE (
            release.start (juce::StringArray { "bash", KESTRION_TEST_SOURCE_DIR "/scripts/release.sh", "--key",
                                               rig::Publisher::get().secretKey.getFullPathName(), "--base-url",
                                               server.url ("/dl/"), "--local", "--out", manifest.getFullPathName() }));
        const auto output = release.readAllProcessOutput();
        ASSERT_EQ (release.getExitCode(), 0u) << output;
        server.serve ("/manifest.json", bytesOf (manifest));
    }

    /** Serves the package under the name the manifest lists, checks, downloads and asks to open it. */
    void checkDownloadAndOpen (const juce::MemoryBlock& served)
    {
        server.serve ("/dl/" + packageFile().getFileName(), served);
        checker = std::make_unique<UpdateChecker> ("Kestrion", "0.0.1", host, nullptr,
                                                   UpdateChecker::Server { server.url ("/manifest.json"),
                                                                           rig::Publisher::get().publicKey, true,
                                                                           rig::opener() });
        checker->checkNow();
        ASSERT_TRUE (reach (UpdateChecker::updateAvailable)) << rig::textOf (*checker, "body");
        EXPECT_TRUE (rig::textOf (*checker, "title").contains (JucePlugin_VersionString))
            << rig::textOf (*checker, "title");
        click();
        ASSERT_TRUE (rig::pumpUntil (
            [&]
            {
                const auto state = checker->getState();
                return state == UpdateChecker::readyToInstall || state == UpdateChecker::message;
            },
            60000));
        if (checker->getState() == UpdateChecker::readyToInstall)
        {
            click();
            rig::pumpUntil (
                [&]
                {
                    const auto state = checker->getState();
                    return state == UpdateChecker::installerOpen || state == UpdateChecker::message;
                },
                60000);
        }
    }

    bool reach (UpdateChecker::State state)
    {
        return rig::pumpUntil ([&] { return checker->getState() == state; }, 15000);
    }

    void click()
    {
        auto* button = dynamic_cast<juce::Button*> (rig::part (*checker, "primary"));
        ASSERT_NE (button, nullptr);
        button->onClick();
    }

    rig::LocalServer server;
    rig::Host host { 720, 450 };
    std::unique_ptr<UpdateChecker> checker;
};

TEST_F (ReleaseEndToEnd, TheCheckerOpensExactlyThePublishedPackage)
{
    const auto package = bytesOf (packageFile());
    checkDownloadAndOpen (package);
    ASSERT_EQ (checker->getState(), UpdateChecker::installerOpen) << rig::textOf (*checker, "body");

    // The opener runs detached: its record of the call comes a moment after the checker hands it over.
    rig::pumpUntil ([] { return ! rig::openerCalls().empty(); }, 5000);
    const auto calls = rig::openerCalls();
    ASSERT_EQ (calls.size(), 1u);
    ASSERT_EQ (calls[0].size(), 1);
    const juce::File opened (calls[0][0]);
    EXPECT_EQ (opened.getFileName(), packageFile().getFileName());
    EXPECT_EQ (rig::sha256Hex (bytesOf (opened)), rig::sha256Hex (package));
}

TEST_F (ReleaseEndToEnd, APackageChangedAfterSigningIsRefused)
{
    auto changed = bytesOf (packageFile());
    changed[changed.getSize() / 2] ^= 1;
    checkDownloadAndOpen (changed);

    EXPECT_EQ (checker->getState(), UpdateChecker::message);
    EXPECT_EQ (rig::textOf (*checker, "title"), "The download could not be verified");
    EXPECT_TRUE (rig::leftDownloads().isEmpty());
    EXPECT_TRUE (rig::openerCalls().empty());
}
