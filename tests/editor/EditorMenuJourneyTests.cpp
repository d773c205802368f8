// Journeys through the editor's menus and shortcuts with real pointer and key events, reading the
// processor's and the update checker's state back after each step.

#include "EditorFixture.h"
#include "RealInputKit.h"

#include "CheckerRig.h"
#include "update/DownloadFolder.h"

using namespace editortest;

namespace
{
// A visible item of an open popup menu with that text, searched in every desktop window but the editor.
juce::Component* menuItem (const juce::Component& editor, const juce::String& text)
{
    std::function<juce::Component*(juce::Component&)> search = [&] (juce::Component& c) -> juce::Component*
    {
        if (auto* handler = c.getAccessibilityHandler();
            handler != nullptr && c.isShowing() && handler->getTitle() == text)
            return &c;
        for (auto* child : c.getChildren())
            if (auto* found = search (*child))
                return found;
        return nullptr;
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != &editor && window->isShowing())
            if (auto* found = search (*window))
                return found;
    return nullptr;
}

// What a host does: one block of silence with the block's MIDI.
void processWithMidi (KSTNProcessor& processor, const juce::MidiMessage& message)
{
    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels(), 256);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (message, 10);
    processor.processBlock (audio, midi);
}
} // namespace

struct MenuJourney : EditorFixture
{
    void show()
    {
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (300);
    }

    void clickOn (const juce::Component& c)
    {
        const auto p = c.getScreenBounds().getCentre();
        xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
        xdotool ({ "click", "1" });
    }

    void clickDesign (juce::Point<float> design, const char* button = "1")
    {
        const auto p = editor->getScreenPosition().toFloat() + design * editor->windowScale();
        xdotool ({ "mousemove", at (p.x), at (p.y) });
        xdotool ({ "click", button });
    }

    // Moves onto a menu item (opening its submenu) and clicks it when asked.
    void pointAtItem (const juce::String& text, bool click)
    {
        pump (250);
        auto* item = menuItem (*editor, text);
        ASSERT_NE (item, nullptr) << text;
        const auto p = item->getScreenBounds().getCentre();
        xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
        pump (250);
        if (click)
            xdotool ({ "click", "1" });
        pump (200);
    }
};

TEST_F (MenuJourney, PresetMenuNextUndoRedoWindowSizeAndMidiLearn)
{
    open();
    show();

    // A factory preset other than the current one; "Category / Name" ones sit in a submenu.
    const int chosen = 1;
    ASSERT_NE (processor.getCurrentProgram(), chosen);
    const auto name = processor.getProgramName (chosen);

    clickDesign ({ 254, 20 }); // Menu
    if (name.contains (" / "))
        pointAtItem (name.upToFirstOccurrenceOf (" / ", false, false), false);
    pointAtItem (name.contains (" / ") ? name.fromFirstOccurrenceOf (" / ", false, false) : name, true);
    ASSERT_EQ (processor.getCurrentProgram(), chosen);

    clickDesign ({ 570, 20 }); // Next preset
    const int next = processor.getCurrentProgram();
    EXPECT_NE (next, chosen);

    xdotool ({ "windowfocus", "--sync", juce::String ((juce::pointer_sized_uint) editor->getWindowHandle()) });
    xdotool ({ "key", "ctrl+z" });
    EXPECT_EQ (processor.getCurrentProgram(), chosen);
    xdotool ({ "key", "ctrl+shift+z" });
    EXPECT_EQ (processor.getCurrentProgram(), next);

    clickDesign ({ 890, 20 }); // Settings
    pointAtItem ("Window size", false);
    pointAtItem ("125 %", true);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 750);

    // Learn SIZE from its control's menu, then a controller arrives in a block as a host sends it.
    processor.prepareToPlay (48000.0, 256);
    clickDesign ({ 168, 318 }, "3");
    pointAtItem ("MIDI Learn", true);
    ASSERT_EQ (processor.getMidiLearn().getState(), MidiLearnManager::State::Listening);
    processWithMidi (processor, juce::MidiMessage::controllerEvent (3, 21, 64));
    ASSERT_TRUE (
        rig::pumpUntil ([&] { return processor.getMidiLearn().getState() == MidiLearnManager::State::Learned; }));

    int cc = -1, channel = -1;
    ASSERT_TRUE (processor.getMidiLearn().getMappingFor ("size", cc, channel));
    EXPECT_EQ (cc, 21);
    EXPECT_EQ (channel, 3);

    // The mapping moves SIZE from then on, and it travels with the saved state.
    processWithMidi (processor, juce::MidiMessage::controllerEvent (3, 21, 127));
    EXPECT_TRUE (rig::pumpUntil ([&] { return param ("size") == 1.0f; }));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    KSTNProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    cc = channel = -1;
    ASSERT_TRUE (restored.getMidiLearn().getMappingFor ("size", cc, channel));
    EXPECT_EQ (cc, 21);
    EXPECT_EQ (channel, 3);

    editor->removeFromDesktop();
}

// The update checker of the editor's menu against a server on this machine, with a fake desktop opener.
struct UpdateJourney : MenuJourney
{
    void TearDown() override { rig::scratch().deleteRecursively(); }
};

TEST_F (UpdateJourney, CheckDownloadVerifyAndOpenFromTheMenu)
{
    using brindlewick::update::UpdateChecker;
    rig::prepareEnvironment();
    rig::LocalServer server;
    const auto installer = rig::testBytes (300000, 5);
    rig::Listing listing;
    listing.notes = "Deeper growl.";
    listing.url = server.serve ("/files/kestrion.deb", installer);
    listing.size = (juce::int64) installer.getSize();
    listing.sha256 = rig::sha256Hex (installer);
    const auto manifest = rig::Publisher::get().sign (rig::payloadFor (listing));
    server.serve ("/manifest.json", { manifest.toRawUTF8(), manifest.getNumBytesAsUTF8() });

    editor = std::make_unique<ZoderEditor> (
        processor,
        UpdateChecker::Server { server.url ("/manifest.json"), rig::Publisher::get().publicKey, true, rig::opener() });
    show();
    auto& checker = editor->getUpdateChecker();
    const auto reach = [&] (UpdateChecker::State state)
    { return rig::pumpUntil ([&] { return checker.getState() == state; }); };
    const auto primary = [&]() -> juce::Component& { return *checker.getOverlay()->findChildWithID ("primary"); };

    clickDesign ({ 254, 20 }); // Menu
    pointAtItem (juce::String::fromUTF8 ("Check for updates\u2026"), true);
    ASSERT_TRUE (reach (UpdateChecker::updateAvailable));
    EXPECT_TRUE (checker.getOverlay()->isShowing());

    clickOn (primary()); // Download
    ASSERT_TRUE (reach (UpdateChecker::readyToInstall));
    clickOn (primary()); // Install
    ASSERT_TRUE (reach (UpdateChecker::installerOpen));

    // The opener got the verified download's full path as its one argument.
    ASSERT_TRUE (rig::pumpUntil ([] { return ! rig::openerCalls().empty(); }, 5000));
    const auto calls = rig::openerCalls();
    ASSERT_EQ (calls.size(), 1u);
    ASSERT_EQ (calls[0].size(), 1);
    const juce::File opened (calls[0][0]);
    EXPECT_TRUE (juce::File::isAbsolutePath (calls[0][0]));
    EXPECT_TRUE (opened.isAChildOf (brindlewick::update::downloadsRoot()));
    juce::MemoryBlock got;
    ASSERT_TRUE (opened.loadFileAsData (got));
    EXPECT_EQ (got, installer);
    EXPECT_EQ (server.requests(), juce::StringArray ({ "/manifest.json", "/files/kestrion.deb" }));

    editor->removeFromDesktop();
}
