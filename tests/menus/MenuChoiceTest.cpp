/*
 * Drives the editor menus through a fake host and checks what each choice does to the processor:
 * the header keys, stepping presets, main and settings menu identifiers, the name the save chooser
 * suggests, the Type menu and toggles as single undo steps, the MIDI learn flow and keyboard
 * shortcuts. Each case builds a fresh Rig, so no state leaks between cases. The fake host records
 * what the menus ask of it (menus shown, choosers, messages, opened paths, window scales,
 * refreshes), and the tests read those records back after calling the menus.
 */
#include "MenuTestKit.h"
#include "core/Parameters.h"
#include "editor/menus/EditorMenus.h"
#include "editor/menus/Product.h"

#include <gtest/gtest.h>

using namespace menutest;
namespace ids = zoder::menus::ids;

namespace
{
// Members are built in declaration order, so menus is constructed last with references to the
// processor and host already alive, and destroyed first.
struct Rig
{
    PresetFolder folder;
    KSTNProcessor processor;
    FakeHost host;
    zoder::EditorMenus menus { processor, host };
};
} // namespace

TEST (MenuChoices, HeaderKeys)
{
    const struct
    {
        const char* key;
        std::function<void (Rig&)> check;
    } cases[] = {
        { "Menu",
          [] (Rig& r)
          {
              ASSERT_EQ (r.host.menus.size(), 1u);
              EXPECT_EQ (r.host.menus[0].options.getTargetScreenArea(), r.host.headerKey ("Menu")->getScreenBounds());
              EXPECT_EQ (r.host.menus[0].options.getStandardItemHeight(), 35); // 28 x the menus' scale 1.25
              // Menu results are one above the program index (0 is a dismissal, see the Type menu
              // below), so result 6 selects program 5.
              r.host.menus[0].onResult (6);
              EXPECT_EQ (r.processor.getCurrentProgram(), 5);
          } },
        { "Save",
          [] (Rig& r)
          {
              ASSERT_EQ (r.host.choosers.size(), 1u);
              EXPECT_EQ (r.host.choosers[0].request.title, "Save preset");
          } },
        { "Previous preset", [] (Rig& r) { EXPECT_EQ (r.processor.getCurrentProgram(), 11); } },
        { "Next preset", [] (Rig& r) { EXPECT_EQ (r.processor.getCurrentProgram(), 1); } },
        { "A", [] (Rig& r) { EXPECT_EQ (r.processor.getActiveSlot(), KSTNProcessor::Slot::A); } },
        { "B",
          [] (Rig& r)
          {
              EXPECT_EQ (r.processor.getActiveSlot(), KSTNProcessor::Slot::B);
              EXPECT_FLOAT_EQ (real (r.processor, "metal"), 0.25f); // B starts as a copy of A
          } },
        { "A>B",
          [] (Rig& r)
          { EXPECT_FLOAT_EQ (r.processor.getOtherSlot().values[1], r.processor.getHistory().capture().values[1]); } },
        { "Undo", [] (Rig& r) { EXPECT_FLOAT_EQ (real (r.processor, "metal"), 0.6f); } },
        { "Redo", [] (Rig& r) { EXPECT_FLOAT_EQ (real (r.processor, "metal"), 0.25f); } },
        { "Settings",
          [] (Rig& r)
          {
              ASSERT_EQ (r.host.menus.size(), 1u);
              EXPECT_EQ (r.host.menus[0].options.getTargetScreenArea(),
                         r.host.headerKey ("Settings")->getScreenBounds());
              r.host.menus[0].onResult (ids::windowSizeBase + 125);
              EXPECT_FLOAT_EQ (r.host.scale, 1.25f);
          } },
        { "Help", [] (Rig& r) { EXPECT_EQ (r.host.opened, juce::StringArray { zoder::product::manualUrl }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        Rig r;
        edit (r.processor, "metal", 0.25f);
        // For Redo the setup edit is undone first, so that there is a step to redo.
        if (juce::String (c.key) == "Redo")
            r.processor.getHistory().undo();
        r.menus.headerKeyClicked (c.key);
        // Every header key must ask the host to refresh at least once.
        EXPECT_GE (r.host.refreshes, 1);
        c.check (r);
    }
}

TEST (MenuChoices, StepPresetWrapsAndLeavesUserPresets)
{
    const struct
    {
        int startProgram;
        bool userLoaded;
        int step, expected;
    } cases[] = {
        { 0, false, +1, 1 }, // Init -> Speed / Sped-Up Visitor
        { 0, false, -1, 11 }, // Init -> Space / No Room
        { 11, false, +1, 0 }, // No Room wraps to Init
        { 5, false, -1, 4 },  { 5, true, +1, 0 }, // from a user preset: the first entry
        { 5, true, -1, 11 }, // ... or the last
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.startProgram << (c.userLoaded ? " user" : "") << " step " << c.step);
        Rig r;
        r.processor.setCurrentProgram (c.startProgram);
        if (c.userLoaded)
            r.processor.setUserPresetName ("Mine");
        r.menus.stepPreset (c.step);
        EXPECT_EQ (r.processor.getCurrentProgram(), c.expected);
        // Stepping clears the user preset name in every case, whether or not one was loaded.
        EXPECT_TRUE (r.processor.getUserPresetName().isEmpty());
    }
}

TEST (MenuChoices, PresetMenuIdentifiers)
{
    {
        SCOPED_TRACE ("a factory preset is one undo step");
        Rig r;
        edit (r.processor, "size", -0.5f);
        // Main item 2 is program 1, which sets SIZE to 1.0; a single undo restores both SIZE and
        // program 0.
        r.menus.chooseMainItem (2);
        EXPECT_EQ (r.processor.getCurrentProgram(), 1);
        EXPECT_FLOAT_EQ (real (r.processor, "size"), 1.0f);
        r.processor.getHistory().undo();
        EXPECT_FLOAT_EQ (real (r.processor, "size"), -0.5f);
        EXPECT_EQ (r.processor.getCurrentProgram(), 0);
    }
    {
        SCOPED_TRACE ("a user preset by its position; a vanished one is reported");
        Rig r;
        PresetFolder::write ("a.kestrionpreset",
                             "<Kestrion product=\"Kestrion\"><PARAM id=\"warble\" value=\"0.4\"/></Kestrion>");
        PresetFolder::write ("b.kestrionpreset",
                             "<Kestrion product=\"Kestrion\"><PARAM id=\"warble\" value=\"0.9\"/></Kestrion>");
        // Builds the menu once the two files exist, giving them positions: a at firstUserPreset, b
        // one after it.
        r.menus.mainMenuItems (true);
        r.menus.chooseMainItem (ids::firstUserPreset + 1);
        EXPECT_FLOAT_EQ (real (r.processor, "warble"), 0.9f);
        EXPECT_EQ (r.processor.getUserPresetName(), "b");

        // The file is deleted after the menu was built, so its position still refers to it and
        // choosing it reports the missing file.
        KSTNPresetFile::defaultFolder().getChildFile ("a.kestrionpreset").deleteFile();
        r.menus.chooseMainItem (ids::firstUserPreset);
        ASSERT_EQ (r.host.messages.size(), 1u);
        EXPECT_EQ (r.host.messages[0].title, "The preset was not loaded");
        EXPECT_TRUE (r.host.messages[0].text.endsWith ("\"a.kestrionpreset\" could not be found."));
        // A failed load leaves the earlier user preset's name and values in place.
        EXPECT_EQ (r.processor.getUserPresetName(), "b");
        EXPECT_FLOAT_EQ (real (r.processor, "warble"), 0.9f);

        r.menus.chooseMainItem (ids::firstUserPreset + 7); // past the list: nothing
        EXPECT_EQ (r.host.messages.size(), 1u);
    }
    {
        SCOPED_TRACE ("reset, choosers, folder, updates, dismissed");
        Rig r;
        r.processor.setCurrentProgram (8);
        // Reset returns program 8 to Init, with babble back at 0.
        r.menus.chooseMainItem (ids::resetToDefault);
        EXPECT_EQ (r.processor.getCurrentProgram(), 0);
        EXPECT_FLOAT_EQ (real (r.processor, "babble"), 0.0f);

        r.menus.chooseMainItem (ids::savePreset);
        r.menus.chooseMainItem (ids::loadPreset);
        ASSERT_EQ (r.host.choosers.size(), 2u);
        const auto& save = r.host.choosers[0].request;
        EXPECT_EQ (save.title, "Save preset");
        EXPECT_EQ (save.flags,
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting);
        EXPECT_EQ (save.patterns, "*.kestrionpreset");
        // After the reset the current program is Init, so the save chooser suggests
        // Init.kestrionpreset.
        EXPECT_EQ (save.initialFile, KSTNPresetFile::defaultFolder().getChildFile ("Init.kestrionpreset"));
        const auto& load = r.host.choosers[1].request;
        EXPECT_EQ (load.title, "Load preset");
        EXPECT_EQ (load.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
        EXPECT_EQ (load.initialFile, KSTNPresetFile::defaultFolder());

        // The folder is removed first; opening it must create it again and pass its path to the
        // host.
        PresetFolder::clear();
        r.menus.chooseMainItem (ids::openPresetsFolder);
        EXPECT_EQ (r.host.opened, juce::StringArray { KSTNPresetFile::defaultFolder().getFullPathName() });
        EXPECT_TRUE (KSTNPresetFile::defaultFolder().isDirectory());

        r.menus.chooseMainItem (ids::checkForUpdates);
        EXPECT_EQ (r.host.updateChecks, 1);

        const auto before = values (r.processor);
        // 0 and -1 identify no item, and choosing them changes no value.
        r.menus.chooseMainItem (0);
        r.menus.chooseMainItem (-1);
        EXPECT_EQ (values (r.processor), before);
    }
}

TEST (MenuChoices, SaveChooserSuggestsTheCurrentName)
{
    Rig r;
    r.processor.setCurrentProgram (1);
    r.menus.files().launchSaveChooser();
    r.processor.setUserPresetName ("Lead: bright");
    r.menus.files().launchSaveChooser();
    ASSERT_EQ (r.host.choosers.size(), 2u);
    // The factory name loses its "Speed / " prefix; the user name "Lead: bright" loses its colon.
    EXPECT_EQ (r.host.choosers[0].request.initialFile.getFileName(), "Sped-Up Visitor.kestrionpreset");
    EXPECT_EQ (r.host.choosers[1].request.initialFile.getFileName(), "Lead bright.kestrionpreset");
}

TEST (MenuChoices, SettingsIdentifiers)
{
    Rig r;
    r.menus.chooseSettingsItem (ids::windowSizeBase + 200);
    r.menus.chooseSettingsItem (ids::windowSizeBase + 75);
    // The asked scales show each percentage as a scale factor and 500 % capped at 2.0.
    r.menus.chooseSettingsItem (ids::windowSizeBase + 500); // clamped
    EXPECT_EQ (r.host.scalesAsked, (std::vector<float> { 2.0f, 0.75f, 2.0f }));

    // A host that refuses a resize: the tick stays on the size the window really has.
    r.host.refuseResize = true;
    r.host.scale = 1.0f;
    r.menus.chooseSettingsItem (ids::windowSizeBase + 125);
    // The host kept scale 1.0, so the tick stays on 100 % rather than on the 125 % asked for.
    EXPECT_EQ (submenuOf (r.menus.settingsMenuItems(), "Window size")[1], "100 % #200 *");

    r.menus.learn().learnChosen ("warble", ids::learnStart);
    // moveController takes channel, controller number and value, as the learn flow below shows;
    // this completes the warble learn.
    moveController (r.processor, 2, 11, 0);
    ASSERT_TRUE (zoder::menus::anyMapping (r.processor));
    r.menus.chooseSettingsItem (ids::clearMappings);
    EXPECT_FALSE (zoder::menus::anyMapping (r.processor));

    r.menus.chooseSettingsItem (ids::about);
    ASSERT_EQ (r.host.messages.size(), 1u);
    EXPECT_EQ (r.host.messages[0].title, "Vantrel Kestrion Effect");
    EXPECT_EQ (r.host.messages[0].text, "Version " JucePlugin_VersionString "\nBrindlewick\nhttps://brindlewick.com");

    // The notices item acts on its own.
    for (const auto& item : r.menus.settingsMenuItems())
        if (item.action)
            item.action();
    EXPECT_EQ (r.host.noticesOpened, 1);

    const auto asked = r.host.scalesAsked.size();
    r.menus.chooseSettingsItem (0);
    // Neither 0 nor the bare window-size base asks for a scale or shows a message.
    r.menus.chooseSettingsItem (ids::windowSizeBase);
    EXPECT_EQ (r.host.scalesAsked.size(), asked);
    EXPECT_EQ (r.host.messages.size(), 1u);
}

TEST (MenuChoices, TypeChoiceAndTogglesAreOneUndoStepEach)
{
    Rig r;
    const auto start = values (r.processor);

    juce::Component typeKey;
    r.menus.showChoiceMenu ("type", typeKey);
    ASSERT_EQ (r.host.menus.size(), 1u);
    // Result 3 selects type 2 and applies typeRecipes[2] to size, metal and space; one undo
    // restores all of them.
    r.host.menus[0].onResult (3);
    const auto& recipe = KSTNProcessor::typeRecipes[2];
    EXPECT_FLOAT_EQ (real (r.processor, "type"), 2.0f);
    EXPECT_FLOAT_EQ (real (r.processor, "size"), recipe.size);
    EXPECT_FLOAT_EQ (real (r.processor, "metal"), recipe.metal);
    EXPECT_FLOAT_EQ (real (r.processor, "space"), recipe.space);
    r.processor.getHistory().undo();
    EXPECT_EQ (values (r.processor), start);

    // The same menu callback, called with 0 (dismissed), leaves every value as it was.
    r.host.menus[0].onResult (0); // dismissed
    EXPECT_EQ (values (r.processor), start);

    for (const auto* id : { "sync", "tape", "bypass" })
    {
        SCOPED_TRACE (id);
        const auto before = real (r.processor, id);
        if (juce::String (id) == "bypass")
            r.menus.toggleEngage();
        else
            r.menus.toggleParam (id);
        // Each toggle flips its parameter between 0 and 1, and a single undo flips it back.
        EXPECT_FLOAT_EQ (real (r.processor, id), 1.0f - before);
        r.processor.getHistory().undo();
        EXPECT_FLOAT_EQ (real (r.processor, id), before);
    }
    r.menus.toggleParam ("nothing"); // no such parameter: nothing
    EXPECT_EQ (values (r.processor), start);
}

TEST (MenuChoices, LearnFlow)
{
    Rig r;
    auto& learn = r.menus.learn();
    auto& manager = r.processor.getMidiLearn();
    using State = MidiLearnManager::State;

    // Learn SIZE, then cancel it from the same menu.
    learn.learnChosen ("size", ids::learnStart);
    EXPECT_EQ (manager.getState(), State::Listening);
    EXPECT_TRUE (learn.isLearning ("size"));
    learn.learnChosen ("size", ids::learnCancel);
    EXPECT_EQ (manager.getState(), State::Idle);
    EXPECT_TRUE (learn.getLearnTarget().isEmpty());
    // After the cancel, the learn menu's second entry offers learning again.
    EXPECT_EQ (describe (learn.learnMenuItems ("size"))[1], "MIDI Learn #1");

    // A moved controller completes the learn.
    learn.learnChosen ("size", ids::learnStart);
    moveController (r.processor, 3, 74, 20);
    int cc = -1, channel = -1;
    ASSERT_TRUE (manager.getMappingFor ("size", cc, channel));
    EXPECT_EQ (cc, 74);
    EXPECT_EQ (channel, 3);
    // A completed learn stores controller 74 on channel 3 for size and clears the target.
    EXPECT_EQ (manager.getState(), State::Learned);
    EXPECT_TRUE (learn.getLearnTarget().isEmpty());
    EXPECT_GT (learn.getLearnDoneAt(), 0.0);
    EXPECT_FALSE (learn.isLearning ("size"));

    // Escape cancels only while learning; otherwise it is left to the host.
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // With no learn running, Escape is not used, so the host receives it.
    EXPECT_FALSE (r.menus.keyPressed (escape));
    learn.learnChosen ("metal", ids::learnStart);
    EXPECT_TRUE (r.menus.keyPressed (escape));
    EXPECT_EQ (manager.getState(), State::Idle);
    EXPECT_FALSE (r.menus.keyPressed (escape));

    // A controller captured without a target is dropped.
    manager.startLearn();
    // startLearn on the manager sets no target, so the captured controller is dropped and the
    // state returns to Idle.
    moveController (r.processor, 1, 20, 0);
    EXPECT_EQ (manager.getState(), State::Idle);
    EXPECT_FALSE (manager.getMappingFor ("metal", cc, channel));

    // Forgetting one control's controller leaves the other mappings alone.
    learn.learnChosen ("mix", ids::learnStart);
    moveController (r.processor, 1, 2, 0);
    // Forgetting size removes only its mapping; the mix mapping on controller 2, channel 1 stays.
    learn.learnChosen ("size", ids::learnForget);
    EXPECT_FALSE (manager.getMappingFor ("size", cc, channel));
    ASSERT_TRUE (manager.getMappingFor ("mix", cc, channel));
    EXPECT_EQ (cc, 2);
    EXPECT_EQ (channel, 1);

    learn.learnChosen ("size", ids::learnStart);
    moveController (r.processor, 1, 1, 0);
    learn.learnChosen ("size", ids::learnClearAll);
    EXPECT_TRUE (manager.getMappings().empty());
    // The host is told each time the learned mappings change.
    EXPECT_GT (r.host.learnChanges, 0);

    // An empty parameter id with Start, and result 0, leave the learn state as it was.
    learn.learnChosen ("", ids::learnStart);
    learn.learnChosen ("size", 0);
    EXPECT_EQ (manager.getState(), State::Learned);
}

TEST (MenuChoices, ClosingTheEditorEndsALearn)
{
    KSTNProcessor processor;
    FakeHost host;
    {
        zoder::EditorMenus menus (processor, host);
        menus.learn().learnChosen ("size", ids::learnStart);
    }
    // Destroying the menus mid-learn returns the manager to Idle and clears its onChange, so no
    // callback is left pointing at the destroyed menus.
    EXPECT_EQ (processor.getMidiLearn().getState(), MidiLearnManager::State::Idle);
    EXPECT_FALSE (processor.getMidiLearn().onChange);
}

TEST (MenuChoices, KeyboardShortcuts)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const struct
    {
        const char* what;
        juce::KeyPress key;
        bool used;
        float metalAfter; // after one edit 0.6 -> 0.3 and one undo back to 0.6
    } cases[] = {
        { "Ctrl+Z undoes", juce::KeyPress ('z', command, 0), true, 0.6f },
        { "Ctrl+Z in upper case", juce::KeyPress ('Z', command, 0), true, 0.6f },
        { "Ctrl+Shift+Z redoes", juce::KeyPress ('Z', command | shift, 0), true, 0.3f },
        { "Ctrl+Y redoes", juce::KeyPress ('y', command, 0), true, 0.3f },
        { "Ctrl+Shift+Y redoes", juce::KeyPress ('Y', command | shift, 0), true, 0.3f },
        { "Z alone", juce::KeyPress ('z', 0, 'z'), false, 0.6f },
        { "Ctrl+X", juce::KeyPress ('x', command, 0), false, 0.6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig r;
        edit (r.processor, "metal", 0.3f);
        // After this undo, metal is 0.6 and only a redo remains, so an undo key leaves 0.6 and a
        // redo key gives back 0.3.
        r.processor.getHistory().undo();
        // The shortcuts act from here: undo once more does nothing, redo brings 0.3 back.
        EXPECT_EQ (r.menus.keyPressed (c.key), c.used);
        EXPECT_FLOAT_EQ (real (r.processor, "metal"), c.metalAfter);
        // A used shortcut refreshes the host exactly once; an unused key does not refresh it.
        EXPECT_EQ (r.host.refreshes, c.used ? 1 : 0);
    }
}
