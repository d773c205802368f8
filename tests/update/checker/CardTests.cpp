/*
 * Drives the update card through real keyboard and pointer input on a mapped window, checking the
 * texts, buttons, key handling, page opening and layout of every card state. The Card fixture
 * holds a KeyHost and an UpdateChecker built on it. show forces a state and release through
 * UpdateCheckerProbe without running a check, and rig helpers read parts back by component id.
 * focusWindow must run before any test that sends real keys. clickReal moves the pointer, presses
 * and releases it, pumping the message loop between steps.
 */
#include "CheckerProbe.h"

#include "RealInput.h"

#include "update/Overlay.h"

using namespace brindlewick::update;

namespace
{
const juce::String ellipsis { juce::CharPointer_UTF8 ("\xe2\x80\xa6") };

// Builds the release most rows use, with version 1.1.0 against the checker's 1.0.0. Notes and page
// default to empty, which the rows rely on for the no-notes text and the download-page fallback.
Release kestrion (const juce::String& notes = {}, const juce::String& page = {})
{
    Release release;
    release.id = "Kestrion";
    release.name = "Vantrel Kestrion Effect";
    release.version = *Version::parse ("1.1.0");
    release.notes = notes;
    release.page = page;
    return release;
}

// Only the size is set. 12300000 bytes is what the progress label prints as 12.3 MB.
Installer twelveMegabytes()
{
    Installer installer;
    installer.size = 12300000;
    return installer;
}

/** A host that counts the key presses that get past the card. */
struct KeyHost : rig::Host
{
    using rig::Host::Host;
    // Returning true marks each key as handled. The count lets EscapeAndButtonsInEachState require
    // that no key reached the host.
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
    int keys = 0;
};
}

class Card : public testing::Test
{
protected:
    // 4560000 of 12300000 bytes received prints as 4.6 of 12.3 MB in the downloading row: both are
    // divided by one million and shown to one decimal.
    void show (UpdateChecker::State state, const Release& release = kestrion())
    {
        UpdateCheckerProbe::show (checker, state, release, twelveMegabytes(), 4560000);
    }

    /** Gives the window X's keyboard focus, so that real key presses reach it. */
    void focusWindow()
    {
        // X refuses focus to a window that is not mapped yet, so ask again until it takes.
        for (int attempt = 0; attempt < 50 && ! host.getPeer()->isFocused(); ++attempt)
        {
            // Each attempt asks for focus on the native window and then waits up to 100 ms, so 50
            // attempts give up after about five seconds.
            realinput::focusWindow (reinterpret_cast<unsigned long> (host.getPeer()->getNativeHandle()));
            rig::pumpUntil ([this] { return host.getPeer()->isFocused(); }, 100);
        }

        // A failed ASSERT here returns from focusWindow only, not from the calling test.
        ASSERT_TRUE (host.getPeer()->isFocused());
    }

    /** A key held for a moment, as a hand would. */
    static void tapKey (unsigned long keySymbol)
    {
        // The key is held for 40 ms of pumped message loop, so the window sees a separate press
        // and release.
        realinput::keyDown (keySymbol);
        rig::pumpFor (40);
        realinput::keyUp (keySymbol);
    }

    bool clickReal (const juce::String& id)
    {
        auto* button = rig::part (checker, id);

        // A missing or hidden part returns false, which the caller turns into an ASSERT failure
        // naming the button and state.
        if (button == nullptr || ! button->isShowing())
            return false;

        // The pointer arrives first and the button is held a moment, as a hand would; each step waits
        // for the window to have seen the last one, which a loaded machine can delay.
        auto* target = dynamic_cast<juce::Button*> (button);
        const auto centre = button->getScreenBounds().getCentre();
        // Starting two pixels to the left makes the second move a real motion onto the button, so
        // it can register the pointer as over it.
        realinput::moveTo (centre.x - 2, centre.y);
        rig::pumpFor (30);
        realinput::moveTo (centre.x, centre.y);
        // Each wait is capped at two seconds and its result is not checked. The caller judges the
        // click by the state change that follows.
        rig::pumpUntil ([target] { return target->isOver(); }, 2000);
        realinput::pressButton();
        rig::pumpUntil ([target] { return target->isDown(); }, 2000);
        realinput::releaseButton();
        return true;
    }

    // 720 by 450 is also the smaller size LaysOutAtTheSmallestAndALargeWindow tries.
    KeyHost host { 720, 450 };
    // The current version 1.0.0 is what the up-to-date and update-available texts print. The key
    // is empty, and the true flag is allowLocal, which lets a local http address pass the manifest
    // rules.
    UpdateChecker checker { "Kestrion", "1.0.0", host, nullptr,
                            UpdateChecker::Server { "http://127.0.0.1:1/manifest.json", {}, true, rig::opener() } };
};

TEST_F (Card, TextsAndButtonsOfEveryState)
{
    struct Row
    {
        UpdateChecker::State state;
        juce::String title, body, primary, secondary, notes, progress;
    };

    // An empty string stands for a part with no text. A row's progress text also decides whether
    // the bar must be visible, so only downloading and verifying show one. Notes fall back to a
    // fixed text when the release has none.
    const Row rows[] = {
        { UpdateChecker::checking, "Checking for updates" + ellipsis,
          "Asking the Brindlewick update server for the latest version.", "", "Cancel", "", "" },
        { UpdateChecker::upToDate, "You're up to date (1.0.0)", "There is no newer version of Vantrel Kestrion Effect.",
          "OK", "", "", "" },
        { UpdateChecker::updateAvailable, "Version 1.1.0 is available",
          "You have 1.0.0. What's new:", "Download and install", "Later", "(No release notes.)", "" },
        { UpdateChecker::downloading, "Downloading Vantrel Kestrion Effect 1.1.0" + ellipsis,
          "You can keep working while it downloads.", "", "Cancel", "", "4.6 of 12.3 MB" },
        { UpdateChecker::verifying, "Checking the download" + ellipsis, "Making sure it is exactly the signed release.",
          "", "", "", "Checking size and checksum" + ellipsis },
        { UpdateChecker::readyToInstall, "Close your DAW to finish",
          "The installer opens next. Save your session and quit your DAW (and any other app using Vantrel Kestrion "
          "Effect) before you "
          "click Install -- a plug-in that is in use cannot be replaced.",
          "Open the installer", "Later", "", "" },
        { UpdateChecker::installerOpen, "The installer is open",
          "Save your work, close your DAW, then follow the installer's steps. Vantrel Kestrion Effect 1.1.0 is ready "
          "the next time "
          "you open your DAW.",
          "OK", "", "", "" },
        { UpdateChecker::message, "Something failed", "Because of a reason.", "Open download page", "Close", "", "" },
    };

    for (const auto& row : rows)
    {
        show (row.state);
        // The numeric state labels failures, since a row has no name.
        const auto state = juce::String (static_cast<int> (row.state));
        EXPECT_TRUE (rig::cardShowing (checker)) << state;
        EXPECT_EQ (rig::textOf (checker, "title"), row.title) << state;
        EXPECT_EQ (rig::textOf (checker, "body"), row.body) << state;
        EXPECT_EQ (rig::textOf (checker, "primary"), row.primary) << state;
        EXPECT_EQ (rig::textOf (checker, "secondary"), row.secondary) << state;
        EXPECT_EQ (rig::textOf (checker, "notes"), row.notes) << state;
        EXPECT_EQ (rig::textOf (checker, "progressLabel"), row.progress) << state;
        // The bar is judged by visibility alone. It must show exactly when the row expects a
        // progress label.
        EXPECT_EQ (rig::part (checker, "bar")->isVisible(), row.progress.isNotEmpty()) << state;
    }

    show (UpdateChecker::updateAvailable, kestrion ("Faster throat.\nNew DEEP SPACE tail."));
    EXPECT_EQ (rig::textOf (checker, "notes"), "Faster throat.\nNew DEEP SPACE tail.");

    // A default-constructed Release has no name, and the body then speaks of this plug-in instead.
    Release unnamed;
    show (UpdateChecker::upToDate, unnamed);
    EXPECT_EQ (rig::textOf (checker, "body"), "There is no newer version of this plug-in.");
}

TEST_F (Card, EscapeAndButtonsInEachState)
{
    // Real Escape presses reach the card only once the native window has focus, which is checked
    // again for each state.
    focusWindow();

    struct Row
    {
        UpdateChecker::State state;
        UpdateChecker::State afterEscape;
        bool primaryCloses, secondaryCloses;
    };

    // States 3 and 6 start a download or the installer from their primary button; their flows cover it.
    const Row rows[] = {
        { UpdateChecker::checking, UpdateChecker::hidden, false, true },
        { UpdateChecker::upToDate, UpdateChecker::hidden, true, false },
        { UpdateChecker::updateAvailable, UpdateChecker::hidden, false, true },
        { UpdateChecker::downloading, UpdateChecker::hidden, false, true },
        { UpdateChecker::readyToInstall, UpdateChecker::hidden, false, true },
        { UpdateChecker::installerOpen, UpdateChecker::hidden, true, false },
        { UpdateChecker::message, UpdateChecker::hidden, true, true },
        // Last, so that an Escape the loaded machine delivers late still lands on this card.
        { UpdateChecker::verifying, UpdateChecker::verifying, false, false },
    };

    for (const auto& row : rows)
    {
        const auto state = juce::String (static_cast<int> (row.state));

        show (row.state);
        // Waits until the overlay holds keyboard focus and the native window is focused, so the
        // Escape below goes to the card and not to the host.
        EXPECT_TRUE (rig::pumpUntil (
            [&] { return checker.getOverlay()->hasKeyboardFocus (true) && host.getPeer()->isFocused(); }, 2000))
            << "focus in " << state;
        tapKey (realinput::escapeKey);
        // When the state should stay, the wait runs out after one second and the next check proves
        // Escape was ignored. Otherwise it returns as soon as the state moves, within five
        // seconds.
        rig::pumpUntil ([&] { return checker.getState() != row.state; }, row.afterEscape == row.state ? 1000 : 5000);
        EXPECT_EQ (checker.getState(), row.afterEscape) << "Escape in " << state;
        EXPECT_EQ (rig::cardShowing (checker), row.afterEscape != UpdateChecker::hidden) << state;

        // Only buttons flagged as closing are clicked. Each click re-shows the state first,
        // because Escape has already hidden the card.
        for (const auto& [id, closes] : { std::pair (juce::String ("primary"), row.primaryCloses),
                                          std::pair (juce::String ("secondary"), row.secondaryCloses) })
        {
            if (! closes)
                continue;

            show (row.state);
            // An absent or hidden button aborts the test instead of waiting on a state that cannot
            // change.
            ASSERT_TRUE (clickReal (id)) << id << " in " << state;
            EXPECT_TRUE (rig::pumpUntil ([&] { return checker.getState() == UpdateChecker::hidden; }, 3000))
                << id << " in " << state;
            EXPECT_FALSE (rig::cardShowing (checker)) << id << " in " << state;
        }
    }

    // verifying comes last in the table, ignores Escape and has no closing button, so the checker
    // ends there.
    EXPECT_EQ (checker.getState(), UpdateChecker::verifying);
    // The count covers every row, including the Escape that verifying ignored.
    EXPECT_EQ (host.keys, 0) << "a key press got past the card";
}

TEST_F (Card, ReturnPressesTheFocusedPrimaryButton)
{
    focusWindow();
    // The up-to-date card shows only an OK primary, so Return alone must close it.
    show (UpdateChecker::upToDate);
    tapKey (realinput::returnKey);
    EXPECT_TRUE (rig::pumpUntil ([&] { return checker.getState() == UpdateChecker::hidden; }, 3000));
}

TEST_F (Card, TheMessagePrimaryOpensTheDownloadPage)
{
    // Each pair is the release page and what the opener must receive. An https page is opened as
    // given; an http page or no page falls back to UpdateChecker::makerWebSite.
    for (const auto& [page, opened] :
         { std::pair (juce::String ("https://brindlewick.com/kestrion/1.1"),
                      juce::String ("https://brindlewick.com/kestrion/1.1")),
           std::pair (juce::String ("http://brindlewick.com/kestrion/1.1"), UpdateChecker::makerWebSite),
           std::pair (juce::String(), UpdateChecker::makerWebSite) })
    {
        rig::clearOpenerCalls();
        show (UpdateChecker::message, kestrion ({}, page));
        // onClick is called directly, without real input. The state turns hidden at once, while
        // the opener call arrives later and is awaited.
        dynamic_cast<juce::Button*> (rig::part (checker, "primary"))->onClick();
        EXPECT_EQ (checker.getState(), UpdateChecker::hidden);
        EXPECT_TRUE (rig::pumpUntil ([] { return ! rig::openerCalls().empty(); }, 3000)) << page;
        const auto calls = rig::openerCalls();
        // Exactly one call, whose only argument is the address, so one click opens one page.
        ASSERT_EQ (calls.size(), 1u) << page;
        EXPECT_EQ (calls[0], juce::StringArray (opened)) << page;
        // The opener runs detached: nothing is left for the host to wait for, not even a finished opener.
        EXPECT_EQ (rig::childProcesses().joinIntoString ("\n"), "") << page;
    }
}

TEST_F (Card, LaysOutAtTheSmallestAndALargeWindow)
{
    // Forty wrapping lines keep the notes area filled to whatever height the layout allows.
    const auto longNotes = juce::String::repeatedString ("A line of release notes that wraps.\n", 40);

    for (const auto& size : { juce::Point<int> (720, 450), juce::Point<int> (1920, 1200) })
    {
        host.setSize (size.x, size.y);

        for (const auto state : { UpdateChecker::updateAvailable, UpdateChecker::downloading, UpdateChecker::upToDate })
        {
            show (state, kestrion (longNotes));
            const auto where = juce::String (size.x) + "x" + juce::String (size.y) + " state "
                + juce::String (static_cast<int> (state));
            auto* overlay = dynamic_cast<UpdateChecker::Overlay*> (checker.getOverlay());
            ASSERT_NE (overlay, nullptr);
            // The overlay covers the whole host. The card is a fixed 460-pixel-wide box centred in
            // it and kept at least 16 pixels from each edge.
            EXPECT_EQ (overlay->getBounds(), host.getLocalBounds()) << where;

            const auto card = overlay->getCardBounds();
            EXPECT_EQ (card.getWidth(), 460) << where;
            EXPECT_EQ (card.getCentre(), overlay->getLocalBounds().getCentre()) << where;
            EXPECT_TRUE (overlay->getLocalBounds().reduced (16).contains (card)) << where;

            const auto* primary = rig::part (checker, "primary");
            const auto* secondary = rig::part (checker, "secondary");
            const auto* shownButton = primary->isVisible() ? primary : secondary;
            // The shown button sits 22 pixels above the card's bottom and is 34 high. A shown
            // primary ends 22 pixels from the right edge, and the secondary ends 10 pixels left of
            // it.
            EXPECT_EQ (shownButton->getBottom(), card.getBottom() - 22) << where;
            EXPECT_EQ (shownButton->getHeight(), 34) << where;

            if (primary->isVisible())
            {
                EXPECT_EQ (primary->getRight(), card.getRight() - 22) << where;
            }

            if (primary->isVisible() && secondary->isVisible())
            {
                EXPECT_EQ (secondary->getRight(), primary->getX() - 10) << where;
            }

            for (auto* child : overlay->getChildren())
            {
                if (child->isVisible())
                {
                    // Every visible child of the overlay, not only the named parts, must lie
                    // inside the card's 22-pixel padding.
                    EXPECT_TRUE (card.reduced (22).contains (child->getBounds()))
                        << where << " " << child->getComponentID();
                }
            }

            // Texts above the buttons never run into them.
            for (const auto* id : { "title", "body", "notes", "bar", "progressLabel" })
            {
                if (auto* part = rig::part (checker, id); part->isVisible())
                {
                    EXPECT_LE (part->getBottom(), shownButton->getY()) << where << " " << id;
                }
            }

            if (state == UpdateChecker::updateAvailable)
            {
                const auto* notes = rig::part (checker, "notes");
                // The height above the notes is the title, an 8-pixel gap, the body, then 54 and
                // 44 fixed pixels. Room is the window height less both 16-pixel margins and that.
                // With a 24-pixel title and a 20-pixel body at 450 high, above is 150 and room is
                // 268, so the notes get min(268, 150) - 10 = 140 and the card 150 + 140 + 10 =
                // 300. Under 58 of room, the notes stay at 48.
                const auto above =
                    rig::part (checker, "title")->getHeight() + 8 + rig::part (checker, "body")->getHeight() + 54 + 44;
                const auto room = size.y - 32 - above;
                EXPECT_EQ (notes->getHeight(), room >= 58 ? juce::jmin (room, 150) - 10 : 48) << where;
                EXPECT_EQ (card.getHeight(), above + notes->getHeight() + 10) << where;
            }
        }
    }

    // The card follows the editor's size on its own.
    host.setSize (1000, 700);
    // A Rectangle built from width and height alone sits at the origin, so the overlay must also
    // start at the host's top left.
    EXPECT_EQ (checker.getOverlay()->getBounds(), juce::Rectangle<int> (1000, 700));
}
