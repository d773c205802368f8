/*
 * Runs the menus against a real desktop window to check behaviour that needs JUCE's message loop:
 * alert boxes, popup menu windows and the built-in file chooser dialog. The tests pump the loop
 * themselves with runMessages and runMessagesUntil, and find windows by scanning the desktop's
 * top-level components. They then destroy EditorMenus, or the host, in the middle of an
 * interaction to confirm that the windows close and late results are dropped. ScreenHost provides
 * real components and a look-and-feel but ignores scaling, refresh and notice requests.
 */
#include "core/PluginProcessor.h"
#include "editor/menus/EditorMenus.h"
#include "editor/menus/MenuBuilders.h"
#include "presets/PresetFile.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own step of its message loop (its plug-in wrappers declare it the same way); it lets
// these tests run the loop without modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void runMessages (int milliseconds)
{
    // Dispatches messages until the deadline, sleeping 5 ms whenever the queue is empty instead of
    // spinning.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

template <typename Condition>
bool runMessagesUntil (Condition condition, int milliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    // Checks the condition between 10 ms slices. The final call decides the result, so a condition
    // that turns true during the last slice still passes.
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        runMessages (10);
    return condition();
}

juce::Component* menuWindow();

template <typename ComponentType>
ComponentType* onDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    // Returns the first top-level desktop component of the requested type, or nullptr. Child
    // components are not searched.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<ComponentType*> (desktop.getComponent (i)))
            return found;
    return nullptr;
}

// A popup menu's window (the framework names it "menu").
juce::Component* menuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    // Returns nullptr once no popup window is left, which the tests wait for after a choice or a
    // close.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i)->getName() == "menu")
            return desktop.getComponent (i);
    return nullptr;
}

// A window standing in for the editor; the desktop operations are the real ones.
class ScreenHost : public juce::Component, public zoder::EditorHost
{
public:
    ScreenHost()
    {
        // The host's own look-and-feel object; the about test checks that the alert uses this
        // exact instance.
        setLookAndFeel (&look);
        menuKey.setBounds (240, 6, 28, 28);
        addAndMakeVisible (menuKey);
        setBounds (100, 100, 960, 600);
        // Put on the desktop as a real top-level window, so isShowing can be true, which the
        // chooser test checks at the end.
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }
    // Detaches the look-and-feel before the member 'look' is destroyed.
    ~ScreenHost() override { setLookAndFeel (nullptr); }

    juce::Component& editorComponent() override { return *this; }
    juce::Component* headerKey (const juce::String& name) override { return name == "Menu" ? &menuKey : nullptr; }
    float menuScale() const override { return 1.0f; }
    // Derived from the width, so the starting 960 pixels gives 1.0.
    float windowScale() const override { return (float) getWidth() / 960.0f; }
    bool sizeFits (float) const override { return true; }
    void setScale (float) override {}
    void refreshKeys() override {}
    void learnChanged() override {}
    void openNotices() override {}
    void checkForUpdates() override {}

    juce::LookAndFeel_V4 look;
    juce::Component menuKey;
};
} // namespace

TEST (MenusOnScreen, MessageBoxesUseTheEditorsLookAndCloseWithIt)
{
    KSTNProcessor processor;
    ScreenHost host;
    auto menus = std::make_unique<zoder::EditorMenus> (processor, host);

    menus->showAbout();
    // A SafePointer clears itself when its window is deleted, which lets the test wait for the box
    // to delete itself.
    juce::Component::SafePointer<juce::AlertWindow> about (onDesktop<juce::AlertWindow>());
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getName(), "Vantrel Kestrion Effect");
    EXPECT_EQ (&about->getLookAndFeel(), &host.look);
    EXPECT_EQ (about->getNumButtons(), 1);
    EXPECT_TRUE (about->isCurrentlyModal());

    // Return dismisses it, and it deletes itself.
    static_cast<juce::Component*> (about.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runMessagesUntil ([&] { return about == nullptr; }));

    // A failure box still open when the editor closes goes with it.
    menus->files().loadPresetFile (juce::File ("/nowhere/x.kestrionpreset"));
    juce::Component::SafePointer<juce::AlertWindow> failure (onDesktop<juce::AlertWindow>());
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (failure->getName(), "The preset was not loaded");
    menus.reset();
    // Checked without running any messages: destroying EditorMenus removes the box immediately.
    EXPECT_EQ (failure, nullptr);
}

TEST (MenusOnScreen, RealMenuChoosesAndDoesNothingAfterClose)
{
    KSTNProcessor processor;
    // Starting on program 5 makes the later switch to program 0 visible.
    processor.setCurrentProgram (5);
    auto host = std::make_unique<ScreenHost>();
    auto menus = std::make_unique<zoder::EditorMenus> (processor, *host);

    // Chosen with the keyboard: the menu's first item is "Init".
    menus->headerKeyClicked ("Menu");
    juce::Component* window = nullptr;
    ASSERT_TRUE (runMessagesUntil ([&] { return (window = menuWindow()) != nullptr; }));
    // Down highlights the first item and Return picks it. That item is Init, which is program 0.
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runMessagesUntil ([&] { return processor.getCurrentProgram() == 0; }));
    EXPECT_TRUE (runMessagesUntil ([] { return menuWindow() == nullptr; }));

    // Open it again and close the editor under it.
    processor.setCurrentProgram (5);
    menus->headerKeyClicked ("Menu");
    ASSERT_TRUE (runMessagesUntil ([] { return menuWindow() != nullptr; }));
    menus.reset();
    host.reset();
    // The popup window must disappear once both its EditorMenus and its host are gone.
    EXPECT_TRUE (runMessagesUntil ([] { return menuWindow() == nullptr; }));
    runMessages (100);
    // After extra message time the program is still 5, so the closed menu delivered no choice.
    EXPECT_EQ (processor.getCurrentProgram(), 5);
}

TEST (MenusOnScreen, FileChooserGoesWithTheEditor)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own dialog runs as a program of its own here";

    KSTNProcessor processor;
    ScreenHost host;
    auto menus = std::make_unique<zoder::EditorMenus> (processor, host);

    menus->files().launchLoadChooser();
    juce::Component::SafePointer<juce::FileChooserDialogBox> box;
    ASSERT_TRUE (runMessagesUntil ([&] { return (box = onDesktop<juce::FileChooserDialogBox>()) != nullptr; }));
    EXPECT_EQ (box->getName(), "Load preset");

    menus.reset();
    // Destroying EditorMenus takes the dialog down, and the SafePointer turning null shows it was
    // deleted.
    EXPECT_TRUE (runMessagesUntil ([&] { return box == nullptr; }));
    runMessages (100);
    EXPECT_TRUE (processor.getUserPresetName().isEmpty());
    // Closing the chooser this way must leave the host window on screen.
    EXPECT_TRUE (host.isShowing());
}
