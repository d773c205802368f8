/*
 * Tests the preset save and load paths that EditorMenus::files() drives through choosers, and the
 * failure messages they produce. Rig builds a cleared folder, a processor, a FakeHost and
 * EditorMenus, in that order. Each test fires a recorded chooser callback or calls savePresetFile
 * or loadPresetFile directly. It then compares parameter values, program, user preset name, host
 * messages and folder contents. The last test opens every menu and chooser, destroys EditorMenus,
 * and replays all their results to confirm that none of them takes effect.
 */
#include "MenuTestKit.h"
#include "editor/menus/EditorMenus.h"

#include <gtest/gtest.h>

using namespace menutest;

namespace
{
struct Rig
{
    // The folder guard is the first member, so it is cleared before the menus read it and cleared
    // again last, after the menus are destroyed.
    PresetFolder folder;
    KSTNProcessor processor;
    FakeHost host;
    zoder::EditorMenus menus { processor, host };

    // What a failure must leave alone.
    struct Settings
    {
        std::vector<float> values;
        int program;
        juce::String userName;
        bool operator== (const Settings&) const = default;
    };
    Settings settings() { return { values (processor), processor.getCurrentProgram(), processor.getUserPresetName() }; }
};
} // namespace

TEST (PresetFileDialogs, SavedThroughTheChooserLoadsBackEqual)
{
    Rig r;
    // Program 4 plus two edits gives a state that differs from the defaults, so reloading later
    // shows the values came from the file.
    r.processor.setCurrentProgram (4);
    edit (r.processor, "warble", 0.35f);
    edit (r.processor, "output", -3.5f);
    const auto saved = values (r.processor);

    r.menus.headerKeyClicked ("Save");
    ASSERT_EQ (r.host.choosers.size(), 1u);
    // The chosen name ends in '.txt'. The checks below show the file is saved with the preset
    // extension instead, and the preset is named without any extension.
    const auto target = KSTNPresetFile::defaultFolder().getChildFile ("Lead.txt");
    r.host.choosers[0].onResult (target);

    EXPECT_EQ (PresetFolder::names(), juce::StringArray { "Lead.kestrionpreset" });
    EXPECT_EQ (r.processor.getUserPresetName(), "Lead");
    EXPECT_EQ (values (r.processor), saved);
    EXPECT_TRUE (r.host.messages.empty());

    // Switching to program 0 first makes the load visible: loading brings back program 4 and the
    // edited values.
    r.processor.setCurrentProgram (0);
    // Choosing load by its main-menu id opens a second chooser, found at index 1.
    r.menus.chooseMainItem (zoder::menus::ids::loadPreset);
    ASSERT_EQ (r.host.choosers.size(), 2u);
    r.host.choosers[1].onResult (KSTNPresetFile::defaultFolder().getChildFile ("Lead.kestrionpreset"));
    EXPECT_EQ (values (r.processor), saved);
    EXPECT_EQ (r.processor.getCurrentProgram(), 4);
    EXPECT_EQ (r.processor.getUserPresetName(), "Lead");
}

TEST (PresetFileDialogs, CancelledChoosersDoNothing)
{
    Rig r;
    r.menus.files().launchSaveChooser();
    r.menus.files().launchLoadChooser();
    const auto before = r.settings();
    const auto refreshes = r.host.refreshes;
    // An empty juce::File is how a dismissed chooser reports back.
    for (auto& chooser : r.host.choosers)
        chooser.onResult (juce::File());

    EXPECT_TRUE (PresetFolder::names().isEmpty());
    EXPECT_TRUE (r.host.messages.empty());
    EXPECT_TRUE (r.settings() == before);
    // No refreshKeys call either, so a cancel changes nothing the host can see.
    EXPECT_EQ (r.host.refreshes, refreshes);
}

TEST (PresetFileDialogs, FailuresShowTheirSentenceAndChangeNothing)
{
    const auto folder = KSTNPresetFile::defaultFolder();
    // Each case prepares a path that makes one step fail, and gives the expected alert title and
    // the sentence built from that path.
    const struct
    {
        const char* what;
        bool save;
        std::function<juce::File()> prepare;
        const char* title;
        std::function<juce::String (const juce::File&)> sentence;
    } cases[] = {
        { "the folder cannot be created", true,
          [folder]
          {
              // A plain file named 'blocker' sits where the preset's parent folder would have to
              // be created.
              PresetFolder::write ("blocker", "a file where a folder should be");
              return folder.getChildFile ("blocker").getChildFile ("x.kestrionpreset");
          },
          "The preset was not saved",
          [] (const juce::File& f)
          { return "The folder " + f.getParentDirectory().getFullPathName() + " could not be created."; } },
        { "the target cannot be written", true,
          [folder]
          {
              auto target = folder.getChildFile ("taken.kestrionpreset");
              // A directory with a child inside takes the target's name, so the file cannot be
              // written there.
              target.createDirectory();
              target.getChildFile ("inside").create();
              return target;
          },
          "The preset was not saved",
          [] (const juce::File& f) {
              return "The preset could not be written to " + f.getFullPathName()
                  + ". Check that the folder is not read-only.";
          } },
        { "a damaged file", false,
          []
          {
              // The XML stops before its root element closes.
              return PresetFolder::write (
                  "cut.kestrionpreset",
                  "<?xml version=\"1.0\"?>\n<Kestrion product=\"Kestrion\">\n  <PARAM id=\"size\" value=\"0.1\"/>\n");
          },
          "The preset was not loaded",
          [] (const juce::File&)
          { return juce::String ("\"cut.kestrionpreset\" is damaged or incomplete, so it was not loaded."); } },
        { "another product's preset", false,
          []
          {
              // A different root element, whose productName value appears in the sentence.
              return PresetFolder::write ("other.kestrionpreset",
                                          "<Other productName=\"Other Thing\"><PARAM id=\"a\" value=\"1\"/></Other>");
          },
          "The preset was not loaded",
          [] (const juce::File&)
          { return juce::String ("\"other.kestrionpreset\" is a preset for Other Thing, so it was not loaded."); } },
        { "a file that is not there", false, [folder] { return folder.getChildFile ("gone.kestrionpreset"); },
          "The preset was not loaded",
          [] (const juce::File&) { return juce::String ("\"gone.kestrionpreset\" could not be found."); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Rig is built before prepare runs, because Rig's PresetFolder clears the folder on
        // construction and would delete whatever prepare wrote.
        Rig r;
        r.processor.setCurrentProgram (2);
        // Program 2, a user name and one edit make a distinct state to compare against after the
        // failure.
        r.processor.setUserPresetName ("Before");
        edit (r.processor, "mix", 0.4f);
        const auto before = r.settings();
        const auto file = c.prepare();
        // Taken after prepare, so files it created are expected to stay and nothing new may
        // appear.
        const auto listed = PresetFolder::names();

        const bool ok = c.save ? r.menus.files().savePresetFile (file) : r.menus.files().loadPresetFile (file);

        EXPECT_FALSE (ok);
        ASSERT_EQ (r.host.messages.size(), 1u);
        EXPECT_EQ (r.host.messages[0].title, c.title);
        EXPECT_EQ (r.host.messages[0].text, c.sentence (file));
        EXPECT_TRUE (r.settings() == before);
        EXPECT_EQ (PresetFolder::names(), listed);
    }
}

TEST (PresetFileDialogs, ResultsAfterTheEditorClosedDoNothing)
{
    PresetFolder folder;
    KSTNProcessor processor;
    FakeHost host;
    host.scale = 1.0f;
    juce::Component typeKey;

    auto menus = std::make_unique<zoder::EditorMenus> (processor, host);
    menus->headerKeyClicked ("Menu");
    menus->headerKeyClicked ("Settings");
    // typeKey is a bare component used only as the anchor for the choice popup.
    menus->showChoiceMenu ("type", typeKey);
    menus->learn().showLearnMenu ("size");
    menus->files().launchSaveChooser();
    menus->files().launchLoadChooser();
    // A copy of the settings table, whose actions are run after the menus are gone.
    const auto settingsMenu = menus->settingsMenuItems();
    // Four menus are shown, in this order: Menu, Settings, the type choice and learn. Building the
    // settings table copy does not add one.
    ASSERT_EQ (host.menus.size(), 4u);
    ASSERT_EQ (host.choosers.size(), 2u);

    const auto before = values (processor);
    const auto refreshes = host.refreshes;
    // Every stored callback below outlives the EditorMenus that created it.
    menus.reset();

    // Id 5 on the main menu is a factory preset (program index 4), so acting on it would change
    // the program.
    host.menus[0].onResult (5);
    host.menus[1].onResult (zoder::menus::ids::windowSizeBase + 200);
    host.menus[1].onResult (zoder::menus::ids::about);
    host.menus[2].onResult (4);
    host.menus[3].onResult (zoder::menus::ids::learnStart);
    host.choosers[0].onResult (KSTNPresetFile::defaultFolder().getChildFile ("late.kestrionpreset"));
    // A valid file is written so the late load has something to read. It is expected to stay the
    // only file, which also shows that the late save wrote nothing.
    PresetFolder::write ("late2.kestrionpreset",
                         "<Kestrion product=\"Kestrion\"><PARAM id=\"size\" value=\"-1\"/></Kestrion>");
    host.choosers[1].onResult (KSTNPresetFile::defaultFolder().getChildFile ("late2.kestrionpreset"));
    for (const auto& item : settingsMenu)
        if (item.action)
            item.action();

    // Together these checks show no change to parameters, program, name, learn state, scale,
    // messages, notices or refreshes.
    EXPECT_EQ (values (processor), before);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getUserPresetName().isEmpty());
    EXPECT_EQ (processor.getMidiLearn().getState(), MidiLearnManager::State::Idle);
    EXPECT_TRUE (host.scalesAsked.empty());
    EXPECT_TRUE (host.messages.empty());
    EXPECT_EQ (host.noticesOpened, 0);
    EXPECT_EQ (host.refreshes, refreshes);
    EXPECT_EQ (PresetFolder::names(), juce::StringArray { "late2.kestrionpreset" });
}
