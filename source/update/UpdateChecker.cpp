/*
 * Drives the update flow as a state machine whose current state the Overlay shows: checking, then
 * upToDate, updateAvailable or message; then downloading, verifying and readyToInstall; then
 * installerOpen. Each network or file step runs as a Job on its own detached thread and reports
 * back only through post(). post() runs a result on the message thread only when the checker still
 * exists and its generation matches the job's. startJob() and stopJob() both advance the
 * generation, so results from a stopped or replaced job are dropped. The manifest is verified
 * against the server's public key before it is trusted. The installer is hashed after download and
 * again just before it is launched. A component listener on the host keeps the overlay covering
 * it.
 */
#include "update/UpdateChecker.h"

#include "desktop/DesktopOpener.h"
#include "update/ManifestKey.h"
#include "update/Overlay.h"
#include "update/Platform.h"
#include "update/UrlPolicy.h"

#include <thread>

namespace brindlewick::update
{

/** The worker: runs its work once on its own thread and reaches the checker only through post(). The
    thread shares the job with the checker, so a job that the checker stopped waiting for keeps what it
    uses until it ends by itself; it is never killed half-way through a request or a file.
*/
class UpdateChecker::Job
{
public:
    Job (std::function<void (Job&)> workToRun, int generationToUse, juce::WeakReference<UpdateChecker> ownerToPostTo)
        : work (std::move (workToRun)),
          generation (generationToUse),
          owner (std::move (ownerToPostTo))
    {
    }

    // The thread's lambda owns a copy of the shared pointer, so the Job outlives the checker's
    // reset of it. finished is signalled only after the work returns.
    static void start (const std::shared_ptr<Job>& job)
    {
        std::thread (
            [job]
            {
                juce::Thread::setCurrentThreadName ("Brindlewick updater");
                job->work (*job);
                job->finished.signal();
            })
            .detach();
    }

    void stop()
    {
        // Cancelling the connection makes a blocking request return early; the flag covers work
        // that is not in a request at that moment.
        exitRequested = true;
        connection.cancel();
    }

    bool waitUntilFinished (int timeoutMs) { return finished.wait (timeoutMs); }
    bool threadShouldExit() const noexcept { return exitRequested.load(); }
    // Captures this without owning it; it is only valid while the Job is alive, which holds for
    // calls made from inside the work.
    std::function<bool()> stopCheck() const
    {
        return [this] { return threadShouldExit(); };
    }

    const std::function<void (Job&)> work;
    const int generation;
    // Made on the message thread, so the worker only copies it.
    const juce::WeakReference<UpdateChecker> owner;
    Connection connection;

private:
    std::atomic<bool> exitRequested { false };
    // Manual reset, so once signalled it stays signalled for any later wait.
    juce::WaitableEvent finished { true };
};

namespace
{
    const juce::String couldNotCheck { "Couldn't check for updates" };
    const juce::String downloadPageHint { "Try again, or get the installer from the download page." };
}

UpdateChecker::Server UpdateChecker::Server::production()
{
    return { productionManifestUrl, manifestPublicKey(), false, desktop::systemOpener() };
}

UpdateChecker::UpdateChecker (juce::String productKeyToUse, juce::String versionTextToUse, juce::Component& hostToUse,
                              juce::LookAndFeel* lookAndFeelToUse, Server serverToUse)
    : productKey (std::move (productKeyToUse)),
      versionText (std::move (versionTextToUse)),
      host (hostToUse),
      lookAndFeel (lookAndFeelToUse),
      server (std::move (serverToUse))
{
    host.addComponentListener (this);
}

// Stops the job before anything else, so no running work can post into a half-destroyed checker.
// Clearing the master reference makes posts still queued find no checker.
UpdateChecker::~UpdateChecker()
{
    stopJob();
    host.removeComponentListener (this);

    if (overlay != nullptr)
        host.removeChildComponent (overlay.get());

    masterReference.clear();
    overlay.reset();
}

juce::Component* UpdateChecker::getOverlay() const noexcept
{
    return overlay.get();
}

// The manifest address is judged against its own lower-cased domain as the only allowed host.
bool UpdateChecker::urlAllowedForManifest (const juce::String& url, bool allowLocal)
{
    const auto domain = juce::URL (url).getDomain().toLowerCase();
    return urlAllowed (url, juce::StringArray (domain), allowLocal);
}

//==============================================================================
void UpdateChecker::checkNow()
{
    // While a job is running, a second check only shows the card again rather than starting
    // another job.
    if (isBusy())
    {
        showCard();
        return;
    }

    const auto buildVersion = Version::parse (versionText);

    if (! buildVersion)
    {
        showMessage (couldNotCheck, "This build's version (" + versionText + ") is not a version number.");
        return;
    }

    // State from any earlier check or download is cleared before the new check starts.
    release = {};
    installer = {};
    allowedHosts.clear();
    downloadedFile.clear();
    downloadFolder.reset();
    state = checking;
    showCard();

    // Copied into locals so the worker captures values and never reads the checker's members from
    // its own thread.
    const auto url = server.manifestUrl;
    const auto platform = platformKey();
    const auto os = installerOsVersion();
    const auto product = productKey;
    const auto key = server.publicKey;
    const auto allowLocal = server.allowLocal;
    const auto current = *buildVersion;

    startJob (
        [=] (Job& worker)
        {
            // Judged before anything is sent: a refused address is never contacted.
            const auto addressOk = urlAllowedForManifest (url, allowLocal);
            auto got = addressOk ? worker.connection.get (url, manifestLimitBytes) : Got {};

            // A stopped job posts nothing: the checker has already moved on, and a post would be
            // dropped anyway.
            if (worker.connection.isCancelled() || worker.threadShouldExit())
                return;

            if (! addressOk)
                got.error = "the update address is not https";

            if (got.error.isNotEmpty() || got.status != 200)
            {
                const auto reason = got.error;
                post (worker,
                      [reason] (UpdateChecker& checker)
                      {
                          checker.showMessage (
                              couldNotCheck,
                              "No answer from the update server (" + reason
                                  + "). Check your internet connection "
                                    "and try again, or get the latest version from the download page.");
                      });
                return;
            }

            // The manifest is only used once openManifest, given the server's key, has found no
            // refusal; any refusal becomes a message, and nothing is downloaded.
            const auto opened = openManifest (got.body.toString(), key, allowLocal);

            if (opened.refusal != Refusal::none)
            {
                const auto reason = opened.message;
                post (worker,
                      [reason] (UpdateChecker& checker)
                      {
                          checker.showMessage (
                              couldNotCheck,
                              "The update information could not be verified (" + reason
                                  + "), so nothing was "
                                    "downloaded. Please get the latest version from the download page.");
                      });
                return;
            }

            const auto verdict = evaluate (opened.manifest, product, current, platform, os);
            const auto hosts = opened.manifest.allowedHosts;

            post (worker,
                  [verdict, hosts, platform, os] (UpdateChecker& checker)
                  {
                      // The manifest's host list is kept for startDownload(), which accepts the
                      // installer's address only against it.
                      checker.allowedHosts = hosts;
                      checker.checked (verdict, platform, os);
                  });
        });
}

void UpdateChecker::checked (const Verdict& verdict, const juce::String& platform, const std::optional<Version>& os)
{
    release = verdict.release;
    installer = verdict.installer;
    const auto version = release.version.toString();

    // Kinds not listed here, including the case where the build is already current, show the
    // up-to-date card.
    switch (verdict.kind)
    {
        case Verdict::updateAvailable: state = updateAvailable; break;

        case Verdict::noInstaller:
            title = "Version " + version + " is available";
            body = "There is no installer for " + systemName (platform)
                + " in this update yet. Please get it from the download page.";
            state = message;
            break;

        case Verdict::needsNewerOs:
        {
            const auto osName = minOsName (platform);
            title = "Version " + version + " needs a newer " + systemName (platform);
            // Example text: "It needs glibc 2.35 or later, and this computer has glibc 2.31." The
            // second part is left out when the local version is unknown.
            body = "It needs " + osName + " " + installer.minOs + " or later"
                + (os ? ", and this computer has " + osName + " " + os->toString() : juce::String())
                + ". The version you have keeps working.";
            state = message;
            break;
        }

        default: state = upToDate; break;
    }

    showCard();
}

//==============================================================================
void UpdateChecker::startDownload()
{
    // Judged on the message thread, where allowedHosts lives. A refusal is still reported from the
    // worker, so that it passes the same generation check as every other result.
    const auto urlOk = urlAllowed (installer.url, allowedHosts, server.allowLocal);
    bytesDone = 0;
    progress = 0.0;
    state = downloading;
    showCard();

    const auto toFetch = installer;
    const auto product = productKey;
    const auto version = release.version;
    const auto platform = platformKey();

    startJob (
        [=] (Job& worker)
        {
            if (! urlOk)
            {
                post (worker,
                      [] (UpdateChecker& checker)
                      { checker.showMessage ("Download refused", "The installer's address is not one we trust."); });
                return;
            }

            removeOldDownloads (product);
            const auto owned = makeDownloadFolder (product);
            // When no folder could be made, file becomes a child of an empty File; the error set
            // below keeps it from being used.
            const auto folder = owned != nullptr ? owned->get() : juce::File();
            const auto file = folder.getChildFile (installerFileName (product, version, platform));
            const auto expected = toFetch.size;
            auto lastPost = std::optional<juce::uint32>();

            // Returning false asks the download to stop. Posts are limited to one every 80 ms, but
            // the final count is always posted so that the bar reaches 100%. The unsigned
            // subtraction stays correct when the millisecond counter wraps. Example: 5,000,000 of
            // 10,000,000 bytes gives a progress of 0.5.
            const auto reportProgress = [&] (juce::int64 bytes)
            {
                if (worker.threadShouldExit())
                    return false;

                const auto now = juce::Time::getMillisecondCounter();

                if (! lastPost || now - *lastPost >= 80 || bytes == expected)
                {
                    lastPost = now;
                    post (worker,
                          [bytes, expected] (UpdateChecker& checker)
                          {
                              checker.bytesDone = bytes;
                              checker.progress =
                                  expected > 0 ? static_cast<double> (bytes) / static_cast<double> (expected) : 0.0;

                              if (checker.overlay != nullptr)
                                  checker.overlay->refreshProgress();
                          });
                }

                return true;
            };

            Got got;

            if (owned == nullptr)
                got.error = "could not write to " + downloadsRoot().getFullPathName();
            else
                got = worker.connection.download (toFetch.url, file, expected, reportProgress);

            if (worker.connection.isCancelled() || worker.threadShouldExit())
            {
                // A stopped download leaves no partial file behind.
                folder.deleteRecursively (false);
                return;
            }

            if (got.error.isNotEmpty() || got.status != 200)
            {
                folder.deleteRecursively (false);
                const auto reason = got.error;
                post (worker,
                      [reason] (UpdateChecker& checker)
                      {
                          checker.showMessage ("The download didn't finish",
                                               "The update could not be downloaded (" + reason
                                                   + "). Nothing was installed. " + downloadPageHint);
                      });
                return;
            }

            post (worker,
                  [] (UpdateChecker& checker)
                  {
                      checker.state = verifying;
                      checker.showCard();
                  });

            // The size is compared first, so a file of the wrong length is never hashed. The
            // manifest's hash is lower-cased to match sha256Of's output.
            const auto intact = file.existsAsFile() && file.getSize() == expected
                && sha256Of (file, worker.stopCheck()) == toFetch.sha256.toLowerCase();

            if (worker.threadShouldExit())
            {
                folder.deleteRecursively (false);
                return;
            }

            if (intact)
            {
                const auto path = file.getFullPathName();
                post (worker,
                      [path, owned] (UpdateChecker& checker)
                      {
                          checker.downloadedFile = path;
                          // The checker keeps the folder handle and the path, which
                          // openInstaller() uses later.
                          checker.downloadFolder = owned;
                          checker.state = readyToInstall;
                          checker.showCard();
                      });
                return;
            }

            // A file that fails the check is deleted before the refusal is shown.
            folder.deleteRecursively (false);
            post (worker, [] (UpdateChecker& checker) { checker.hashRefused(); });
        });
}

void UpdateChecker::openInstaller()
{
    // The card shows the verifying state while the file is hashed again.
    state = verifying;
    showCard();

    const auto file = juce::File (downloadedFile);
    const auto expected = installer;
    const auto opener = server.opener;
    const auto owned = downloadFolder;

    startJob (
        [=] (Job& worker)
        {
            // Checked again right before opening: the file may have changed since it was downloaded.
            const auto intact = file.existsAsFile() && file.getSize() == expected.size
                && sha256Of (file, worker.stopCheck()) == expected.sha256.toLowerCase();

            // Stopped while checking (the editor closing, or Cancel): the download is given up, as one
            // stopped while downloading is, and nothing opens once the window is gone.
            if (worker.threadShouldExit())
            {
                file.getParentDirectory().deleteRecursively (false);
                return;
            }

            if (! intact)
            {
                file.getParentDirectory().deleteRecursively (false);
                post (worker,
                      [] (UpdateChecker& checker)
                      {
                          // The checker forgets the deleted file, so the readyToInstall state
                          // cannot be entered for it again.
                          checker.downloadedFile.clear();
                          checker.downloadFolder.reset();
                          checker.hashRefused();
                      });
                return;
            }

            // Opened from here, straight after the check, so that nothing can change the file in between.
            const auto result = launchInstaller (file, opener);
            const auto path = file.getFullPathName();

            post (worker,
                  [result, path] (UpdateChecker& checker)
                  {
                      if (result.isEmpty())
                      {
                          checker.state = installerOpen;
                          checker.showCard();
                          return;
                      }

                      checker.showMessage ("The installer didn't open",
                                           result + ". It is saved at " + path
                                               + " -- you can open it from there, or get it from the download page.");
                  });
        });
}

void UpdateChecker::hashRefused()
{
    showMessage ("The download could not be verified",
                 "It did not match the signed update information, so it was deleted and not opened. "
                     + downloadPageHint);
}

void UpdateChecker::openDownloadPage()
{
    // The release's page is opened only when it is an https address; otherwise the maker's site is
    // opened.
    desktop::launchDetached (server.opener, release.page.startsWith ("https://") ? release.page : makerWebSite);
}

//==============================================================================
void UpdateChecker::primaryClicked()
{
    // Starting a download or opening the installer moves to a new state and returns without
    // closing. A message opens the download page and closes. Busy states stop their job and close,
    // and the remaining states just close.
    switch (state)
    {
        case updateAvailable: startDownload(); return;
        case readyToInstall: openInstaller(); return;
        case message: openDownloadPage(); break;
        case checking:
        case downloading:
        case verifying: stopJob(); break;
        default: break;
    }

    close();
}

void UpdateChecker::secondaryClicked()
{
    if (isBusy())
        stopJob();

    close();
}

void UpdateChecker::escapePressed()
{
    if (overlay != nullptr && overlay->isSecondaryShowing())
    {
        secondaryClicked();
        return;
    }

    // Verifying shows no buttons, and Escape is ignored during it, so the card stays until the
    // check finishes.
    if (state == verifying)
        return;

    if (isBusy())
        stopJob();

    close();
}

void UpdateChecker::close()
{
    state = hidden;
    showCard();
}

void UpdateChecker::showMessage (const juce::String& newTitle, const juce::String& newBody)
{
    title = newTitle;
    body = newBody;
    state = message;
    showCard();
}

void UpdateChecker::showCard()
{
    if (overlay == nullptr)
    {
        // The overlay is created on first use and kept afterwards; hiding it only makes it
        // invisible.
        overlay = std::make_unique<Overlay> (*this);

        if (lookAndFeel != nullptr)
            overlay->setLookAndFeel (lookAndFeel);
    }

    if (state == hidden)
    {
        overlay->setVisible (false);
        return;
    }

    if (overlay->getParentComponent() != &host)
        host.addChildComponent (overlay.get());

    overlay->setBounds (host.getLocalBounds());
    overlay->setVisible (true);
    // Brought in front of the editor's other children and given focus, then filled in for the
    // current state.
    overlay->toFront (true);
    overlay->configure();
}

//==============================================================================
void UpdateChecker::startJob (std::function<void (Job&)> work)
{
    stopJob();
    // The new job's generation differs from every earlier job's, since stopJob() has already
    // advanced it once more.
    ++generation;
    job = std::make_shared<Job> (std::move (work), generation, juce::WeakReference<UpdateChecker> (this));
    Job::start (job);
}

void UpdateChecker::stopJob()
{
    if (job == nullptr)
        return;

    // Each step of the work gives up within about a second once told to; a step that does not is left
    // to end on its own (its results are dropped) rather than holding up the window any longer.
    job->stop();
    // Waits at most stopTimeoutMs; a job still running after that keeps its own Job alive through
    // its thread.
    job->waitUntilFinished (stopTimeoutMs);
    job.reset();
    // Example: a job started at generation 4 is stopped and the generation becomes 5, so anything
    // it posts afterwards, still marked 4, is dropped.
    ++generation;
}

void UpdateChecker::post (Job& worker, std::function<void (UpdateChecker&)> function)
{
    // Only the weak reference, the generation and the function are captured, so nothing in the
    // call refers to the Job itself.
    juce::MessageManager::callAsync (
        [target = worker.owner, postedBy = worker.generation, toRun = std::move (function)]
        {
            // A job that was stopped or replaced since has an older generation: its results are dropped.
            if (auto* checker = target.get(); checker != nullptr && checker->generation == postedBy)
                toRun (*checker);
        });
}

void UpdateChecker::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only a resize matters, because the overlay always fills the host's local bounds.
    if (wasResized && overlay != nullptr)
        overlay->setBounds (host.getLocalBounds());
}

} // namespace brindlewick::update
