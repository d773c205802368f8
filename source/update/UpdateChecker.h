#pragma once

#include "update/Connection.h"
#include "update/DownloadFolder.h"
#include "update/Evaluate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace brindlewick::update
{

/** Checks for a newer release, downloads its installer, verifies it against the signed manifest and
    opens it with the system's installer, showing each step on a card laid over the host component
    (the editor). Nothing checks on its own: the editor calls checkNow() from its menu.

    Everything here runs on the message thread; network and file work runs on one worker thread at a
    time, whose results come back through post() and are dropped once that job is stopped or replaced.
    Destroying the checker stops its worker: in any state it returns within about a second and nothing
    opens afterwards.
*/
class UpdateChecker : private juce::ComponentListener
{
public:
    /** Where the manifest comes from and how it is checked. */
    struct Server
    {
        juce::String manifestUrl;
        std::array<uint8_t, 32> publicKey {};
        bool allowLocal = false; // http on this machine, for the manifest and installers
        juce::File opener; // gets the download page and the installer; none: nothing opens

        /** Brindlewick's update server, the key compiled into this build, https only, the system's xdg-open. */
        static Server production();
    };

    enum State
    {
        hidden = 0,
        checking = 1,
        upToDate = 2,
        updateAvailable = 3,
        downloading = 4,
        verifying = 5,
        readyToInstall = 6,
        installerOpen = 7,
        message = 8
    };

    /** The longest a stop waits for the worker, which gives up within about a second of being told to. */
    static constexpr int stopTimeoutMs = 3000;
    static constexpr size_t manifestLimitBytes = 1048576;

    inline static const juce::String productionManifestUrl { "https://updates.brindlewick.com/updates/manifest.json" };
    inline static const juce::String makerWebSite { "https://brindlewick.com/kestrion" };

    /** A checker asking server: Server::production() in the product, one on this machine only in tests.
        lookAndFeel, when given, is set on the card; otherwise the card draws with the host's.
    */
    UpdateChecker (juce::String productKey, juce::String versionText, juce::Component& host,
                   juce::LookAndFeel* lookAndFeel, Server server);

    ~UpdateChecker() override;

    /** Starts a check and shows its card; while a job runs, only shows the card again. */
    void checkNow();

    State getState() const noexcept { return state; }

    /** The card, once it has been shown. */
    juce::Component* getOverlay() const noexcept;

    /** Whether the manifest may be fetched from url: https (or, with allowLocal, http on this machine),
        well-formed, and on port 443 or none. The host is taken from the address itself, so this judges
        the form of the address, not which server it names.
    */
    static bool urlAllowedForManifest (const juce::String& url, bool allowLocal);

    class Overlay;
    class Job;

private:
    bool isBusy() const noexcept { return state == checking || state == downloading || state == verifying; }

    void showCard();
    void close();
    void showMessage (const juce::String& newTitle, const juce::String& newBody);

    void startJob (std::function<void (Job&)> work);
    void stopJob();
    static void post (Job& job, std::function<void (UpdateChecker&)> function);

    void checked (const Verdict& verdict, const juce::String& platform, const std::optional<Version>& os);
    void primaryClicked();
    void secondaryClicked();
    void escapePressed();
    void startDownload();
    void openInstaller();
    void openDownloadPage();
    void hashRefused();

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    const juce::String productKey;
    const juce::String versionText;
    juce::Component& host;
    juce::LookAndFeel* const lookAndFeel;
    const Server server;

    State state = hidden;
    Release release;
    Installer installer;
    juce::StringArray allowedHosts;
    juce::String downloadedFile;
    // Keeps the verified download's folder from other checkers' clean-up until it is opened or replaced.
    std::shared_ptr<const OwnedFolder> downloadFolder;
    double progress = 0.0;
    juce::int64 bytesDone = 0;
    juce::String title, body;

    std::unique_ptr<Overlay> overlay;
    std::shared_ptr<Job> job;
    int generation = 0;

    // Lets the card's tests put the checker into each state without a server.
    friend struct UpdateCheckerProbe;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};

} // namespace brindlewick::update
