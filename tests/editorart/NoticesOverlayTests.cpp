#include "GuiTestSupport.h"

#include "editor/notices/NoticesOverlay.h"

#include <gtest/gtest.h>

namespace
{
// An editor-sized window on the (virtual) screen holding the overlay as a hidden child, as the editor does.
struct Window
{
    juce::Component editor;
    juce::TextButton elsewhere { "elsewhere" }; // something else that can take the focus
    brindnotices::Overlay overlay;

    explicit Window (int w = 960, int h = 600)
    {
        editor.setSize (w, h);
        elsewhere.setBounds (10, 10, 40, 20);
        editor.addAndMakeVisible (elsewhere);
        editor.addChildComponent (overlay);
        overlay.setBounds (editor.getLocalBounds());
        editor.addToDesktop (0);
        editor.setVisible (true);
        guitest::runPendingMessages();
    }

    juce::ComponentPeer& peer() { return *editor.getPeer(); }

    // A key as the window system delivers it: to whichever component has the focus.
    bool press (const juce::KeyPress& key) { return peer().handleKeyPress (key); }

    bool hasChildren() const { return overlay.getTextBox() != nullptr && overlay.getCloseKey() != nullptr; }
};
} // namespace

TEST (NoticesOverlay, CardGeometry)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> card;
    };
    const Case cases[] = {
        { 960, 600, { 120, 20, 720, 560 } }, // the editor at scale 1
        { 720, 450, { 20, 20, 680, 410 } }, // the smallest editor
        { 1920, 1200, { 600, 320, 720, 560 } },
        { 200, 150, { 0, -5, 200, 160 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (brindnotices::Overlay::cardFor (c.w, c.h), c.card) << c.w << " x " << c.h;
}

TEST (NoticesOverlay, OpenBuildsTheTextBoxAndCloseKeyInsideTheCard)
{
    Window window;
    window.overlay.open();
    ASSERT_TRUE (window.hasChildren());
    EXPECT_TRUE (window.overlay.isVisible());
    EXPECT_TRUE (window.overlay.hasKeyboardFocus (true));
    EXPECT_EQ (window.overlay.getTextBox()->getBounds(), juce::Rectangle<int> (136, 64, 688, 460));
    EXPECT_EQ (window.overlay.getCloseKey()->getBounds(), juce::Rectangle<int> (728, 534, 96, 28));
    EXPECT_EQ (window.overlay.getTextBox()->getText(), brindnotices::Overlay::noticesText());
    EXPECT_EQ (window.overlay.getTextBox()->getCaretPosition(), 0);
    EXPECT_TRUE (window.overlay.getTextBox()->isReadOnly());
}

TEST (NoticesOverlay, ClicksOutsideTheCardAndCloseDismiss)
{
    Window window;
    auto hidden = [&] { return ! window.overlay.isVisible(); };
    window.overlay.open();
    guitest::clickOnScreen (window.overlay, { 300, 30 }); // inside the card, on its title
    EXPECT_FALSE (guitest::runMessagesUntil (hidden, 300));
    guitest::clickOnScreen (window.overlay, { 60, 300 }); // outside the card
    EXPECT_TRUE (guitest::runMessagesUntil (hidden));
    EXPECT_TRUE (guitest::runMessagesUntil ([&] { return ! window.hasChildren(); })); // freed by the deferred call

    window.overlay.open();
    guitest::clickOnScreen (window.overlay, window.overlay.getCloseKey()->getBounds().getCentre());
    EXPECT_TRUE (guitest::runMessagesUntil (hidden));
    EXPECT_TRUE (guitest::runMessagesUntil ([&] { return ! window.hasChildren(); }));
}

// Keys go in as the window system hands them to the window (the peer), so what is tested is which
// component the window gives them to; real X key delivery depends on the X server's input focus, which
// a bare virtual server moves only when asked and which made this check flaky.
TEST (NoticesOverlay, EscapeClosesOnlyWithTheFocus)
{
    Window window;
    auto hidden = [&] { return ! window.overlay.isVisible(); };
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    window.overlay.open();
    ASSERT_TRUE (window.overlay.hasKeyboardFocus (false));
    EXPECT_FALSE (window.press (juce::KeyPress ('a'))); // other keys pass on
    EXPECT_FALSE (guitest::runMessagesUntil (hidden, 300));
    window.press (escape);
    EXPECT_TRUE (guitest::runMessagesUntil (hidden));

    window.overlay.open();
    window.elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (window.elsewhere.hasKeyboardFocus (false));
    window.press (escape);
    EXPECT_FALSE (guitest::runMessagesUntil (hidden, 300));

    // While reading, the text box has the focus; Escape still closes.
    window.overlay.getTextBox()->grabKeyboardFocus();
    window.press (escape);
    EXPECT_TRUE (guitest::runMessagesUntil (hidden));
}

TEST (NoticesOverlay, ReopeningBeforeTheDeferredCleanUpKeepsTheChildren)
{
    Window window;
    window.overlay.open();
    auto* box = window.overlay.getTextBox();
    window.overlay.dismiss();
    window.overlay.open();
    guitest::runPendingMessages();
    EXPECT_TRUE (window.overlay.isVisible());
    EXPECT_EQ (window.overlay.getTextBox(), box);

    window.overlay.getTextBox()->moveCaretToEnd (false);
    window.overlay.dismiss();
    guitest::runPendingMessages();
    window.overlay.open(); // rebuilt, from the top
    EXPECT_EQ (window.overlay.getTextBox()->getCaretPosition(), 0);
}

TEST (NoticesOverlay, MenuItemOpensTheOverlayWhileItExists)
{
    juce::PopupMenu menu;
    std::function<void()> action;
    {
        Window window;
        brindnotices::addMenuItem (menu, window.overlay);
        juce::PopupMenu::MenuItemIterator items (menu);
        ASSERT_TRUE (items.next());
        EXPECT_EQ (items.getItem().text, juce::String::fromUTF8 ("Third-party notices\xe2\x80\xa6"));
        action = items.getItem().action;
        ASSERT_TRUE (action);
        action();
        EXPECT_TRUE (window.overlay.isVisible());
    }
    action(); // the overlay has gone: nothing happens
}

TEST (NoticesText, TitleIntroAndFiveSectionsBetweenRules)
{
    const auto text = brindnotices::Overlay::noticesText();
    ASSERT_TRUE (text.isNotEmpty());
    auto lines = juce::StringArray::fromLines (text);
    EXPECT_EQ (lines[0], "Vantrel Kestrion Effect -- third-party notices");

    const juce::String rule = juce::String::repeatedString ("=", 78);
    std::vector<juce::StringArray> sections;
    bool inside = false;
    for (const auto& line : lines)
    {
        if (line == rule)
        {
            inside = ! inside;
            if (inside)
                sections.emplace_back();
            continue;
        }
        if (inside)
            sections.back().add (line);
        else
            EXPECT_TRUE (line.isEmpty() || sections.empty()) << "text between sections: " << line;
    }
    EXPECT_FALSE (inside);

    struct Expected
    {
        const char* heading;
        const char* licenceText; // a phrase of the licence's own text
    };
    const Expected expected[] = {
        { "1. Rubber Band Library -- GNU General Public License 2.0 or later", "either version 2 of the License" },
        { "2. libsodium -- ISC License", "Permission to use, copy, modify, and/or distribute" },
        { "3. libcurl -- curl License", "Except as contained in this notice" },
        { "4. JUCE -- GNU General Public License 3.0 and ISC License", "JUCE IS PROVIDED \"AS IS\"" },
        { "5. DM Sans -- SIL Open Font License 1.1", "SIL OPEN FONT LICENSE Version 1.1" },
    };
    ASSERT_EQ (sections.size(), std::size (expected));
    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ (sections[i][0], expected[i].heading);
        EXPECT_TRUE (sections[i].joinIntoString ("\n").contains (expected[i].licenceText)) << expected[i].heading;
    }
    // The contents list names every section.
    for (const auto* name : { "Rubber Band Library", "libsodium", "libcurl", "JUCE", "DM Sans" })
        EXPECT_TRUE (lines.indexOf (rule) > 0 && text.substring (0, text.indexOf (rule)).contains (name)) << name;
}
