/*
 * Checks the menu tables that EditorMenus builds by comparing them as text lines from describe in
 * MenuTestKit.h. Each test sets up a processor, a FakeHost and, where presets matter, a cleared
 * preset folder. It then asserts on mainMenuItems, settingsMenuItems, the learn and choice tables,
 * and on how toPopupMenu carries a table into a JUCE popup menu. In the expected lines, '#n' is an
 * item id, ' *' marks a ticked item, '(disabled)' a disabled one, and '>' a submenu whose children
 * follow indented.
 */
#include "MenuTestKit.h"
#include "editor/menus/EditorMenus.h"

#include <gtest/gtest.h>

using namespace menutest;

namespace
{
// Factory presets in program order, where the id is the program index plus one. A fresh processor
// starts on program 0, so 'Init #1' is the ticked item here.
const std::vector<std::string> factoryLines {
    "Init #1 *",
    "---",
    "Speed >",
    "  Sped-Up Visitor #2",
    "  Squeaky Spaceman #3",
    "  Infant From Mars #4",
    "Type >",
    "  Small High Visitor #5",
    "  Giant Insectoid #6",
    "  Synthetic Envoy #7",
    "  Deep Space Drifter #8",
    "Language >",
    "  Backwards Tongue #9",
    "Chip >",
    "  Interplanetary Warble #10",
    "  Low Interplanetary #11",
    "Space >",
    "  No Room #12",
    "---",
};

// Only the full main menu, mainMenuItems(true), ends with these action items. Their ids start at
// 20001, clear of the factory and user ranges.
const std::vector<std::string> actionLines {
    "---",
    "Reset to default #20001",
    "Save preset\xe2\x80\xa6 #20002",
    "Load preset\xe2\x80\xa6 #20003",
    "Open presets folder #20004",
    "---",
    "Check for updates\xe2\x80\xa6 #20005",
};

// The first list is taken by value, so the function appends to a copy and the caller's list stays
// unchanged.
std::vector<std::string> concat (std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST (MenuStructure, PresetMenuWithInitCurrentAndNoFiles)
{
    // The folder guard is built first, so the menus see an empty preset folder. That gives the
    // User submenu its single disabled placeholder with id -1.
    PresetFolder folder;
    KSTNProcessor processor;
    FakeHost host;
    zoder::EditorMenus menus (processor, host);

    const auto user = std::vector<std::string> { "User >", "  No saved presets yet #-1 (disabled)" };
    EXPECT_EQ (describe (menus.mainMenuItems (true)), concat (concat (factoryLines, user), actionLines));
    // The preset field's menu: the same lists without the actions.
    EXPECT_EQ (describe (menus.mainMenuItems (false)), concat (factoryLines, user));
}

TEST (MenuStructure, UserFilesInNaturalOrderAndTheLoadedOneTicked)
{
    PresetFolder folder;
    KSTNProcessor processor;
    FakeHost host;
    zoder::EditorMenus menus (processor, host);

    const auto preset = juce::String (
        "<?xml version=\"1.0\"?>\n<Kestrion product=\"Kestrion\"><PARAM id=\"size\" value=\"0.2\"/></Kestrion>\n");
    // These names show natural order: '1a' before '2', '2' before '10' because numbers compare by
    // value, and letters ignoring case ('alpha' before 'Beta'). User items take ids from 10000
    // upward in that sorted order.
    for (const auto* name : { "2", "10", "1a", "Beta", "alpha" })
        PresetFolder::write (juce::String (name) + ".kestrionpreset", preset);
    // None of these may appear in the User list: a non-preset file, a directory named like a
    // preset, and a preset inside a subfolder.
    PresetFolder::write ("notes.txt", "not a preset");
    KSTNPresetFile::ensureDefaultFolder().getChildFile ("sub.kestrionpreset").createDirectory();
    KSTNPresetFile::ensureDefaultFolder().getChildFile ("deeper").getChildFile ("9.kestrionpreset").create();

    // Program index 3 ticks id 4, which is 'Infant From Mars', the third item of the Speed
    // submenu.
    processor.setCurrentProgram (3);
    auto items = menus.mainMenuItems (true);
    EXPECT_EQ (submenuOf (items, "User"),
               (std::vector<std::string> { "1a #10000", "2 #10001", "10 #10002", "alpha #10003", "Beta #10004" }));
    EXPECT_EQ (submenuOf (items, "Speed")[2], "Infant From Mars #4 *");

    // Loading the user file makes it current, so the tick moves to its item, id 10001.
    ASSERT_TRUE (menus.files().loadPresetFile (KSTNPresetFile::defaultFolder().getChildFile ("2.kestrionpreset")));
    items = menus.mainMenuItems (false);
    EXPECT_EQ (submenuOf (items, "User")[1], "2 #10001 *");
    // A user preset is current: no factory item is ticked.
    for (const auto& line : describe (items))
    {
        // Selects lines whose id begins with 1 but skips the user ids from 10000 up. For example,
        // 'Low Interplanetary #11' is checked and '2 #10001 *' is not.
        const bool factoryItem = line.find ("#1") != std::string::npos && line.find ("#100") == std::string::npos;
        EXPECT_FALSE (factoryItem && line.find (" *") != std::string::npos) << line;
    }
}

TEST (MenuStructure, SettingsMenu)
{
    // Each case sets the host's window scale, the user area that sizeFits measures against, and
    // whether one MIDI mapping exists, along with the size and clear lines it expects. Size item
    // ids are the percentage plus 100, so 75 % is #175.
    const struct
    {
        const char* what;
        float scale;
        juce::Rectangle<int> userArea;
        bool mapped;
        std::vector<std::string> sizes;
        const char* clearLine;
    } cases[] = {
        { "1440 x 900 at 100 %, nothing mapped",
          1.0f,
          { 0, 0, 1440, 900 },
          false,
          { "75 % #175", "100 % #200 *", "125 % #225", "150 % #250 (disabled)", "200 % #300 (disabled)" },
          "Clear all MIDI mappings #2 (disabled)" },
        { "1440 x 900 at 150 %: the current size stays enabled",
          1.5f,
          { 0, 0, 1440, 900 },
          true,
          { "75 % #175", "100 % #200", "125 % #225", "150 % #250 *", "200 % #300 (disabled)" },
          "Clear all MIDI mappings #2" },
        { "a large display",
          1.25f,
          { 0, 0, 2560, 1400 },
          false,
          { "75 % #175", "100 % #200", "125 % #225 *", "150 % #250", "200 % #300" },
          "Clear all MIDI mappings #2 (disabled)" },
        { "a window size between the offered ones ticks none",
          1.1f,
          { 0, 0, 2560, 1400 },
          false,
          { "75 % #175", "100 % #200", "125 % #225", "150 % #250", "200 % #300" },
          "Clear all MIDI mappings #2 (disabled)" },
    };

    // A fresh processor and host for each case, so a mapping learned in one case cannot carry into
    // the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KSTNProcessor processor;
        FakeHost host;
        host.scale = c.scale;
        host.userArea = c.userArea;
        // Learns controller 7 on channel 1 onto 'mix', which is what enables 'Clear all MIDI
        // mappings'.
        if (c.mapped)
        {
            processor.getMidiLearn().startLearn();
            moveController (processor, 1, 7, 0);
            processor.getMidiLearn().completeLearn ("mix");
        }
        zoder::EditorMenus menus (processor, host);

        auto expected = std::vector<std::string> { "Window size >" };
        for (const auto& size : c.sizes)
            expected.push_back ("  " + size);
        // The version line uses the build's version string macro, so this expectation follows the
        // build settings.
        expected =
            concat (expected,
                    { "---", "[MIDI]", "Right-click a control to learn it #-1 (disabled)", c.clearLine, "---",
                      "Third-party notices\xe2\x80\xa6 #-1", "---", "About Vantrel Kestrion Effect\xe2\x80\xa6 #1",
                      "Version " JucePlugin_VersionString " #-1 (disabled)" });
        EXPECT_EQ (describe (menus.settingsMenuItems()), expected);
    }
}

TEST (MenuStructure, LearnAndChoiceMenus)
{
    KSTNProcessor processor;
    FakeHost host;
    zoder::EditorMenus menus (processor, host);
    auto& learn = menus.learn();

    // A parameter with no mapping shows its forget item disabled. This table's 'Clear all' (id 3)
    // is enabled even with nothing mapped, unlike the settings menu's line.
    const std::vector<std::string> idle { "[Size]", "MIDI Learn #1", "No MIDI controller mapped #2 (disabled)", "---",
                                          "Clear all MIDI mappings #3" };
    EXPECT_EQ (describe (learn.learnMenuItems ("size")), idle);
    // An id that names no parameter gives an empty table, not just a header.
    EXPECT_TRUE (learn.learnMenuItems ("nothing").empty());

    // Starting learn on 'size' turns only that parameter's first item into cancel (id 4). Other
    // parameters still offer learn.
    learn.learnChosen ("size", zoder::menus::ids::learnStart);
    EXPECT_EQ (describe (learn.learnMenuItems ("size"))[1], "Cancel MIDI Learn #4");
    EXPECT_EQ (describe (learn.learnMenuItems ("metal"))[1], "MIDI Learn #1");

    // The controller move completes the pending learn for 'size'. Item 2 becomes an enabled forget
    // entry naming CC 74 on channel 3.
    moveController (processor, 3, 74, 10);
    EXPECT_EQ (describe (learn.learnMenuItems ("size")),
               (std::vector<std::string> { "[Size]", "MIDI Learn #1", "Forget CC 74 (channel 3) #2", "---",
                                           "Clear all MIDI mappings #3" }));

    // The engage key's menu is named after the host's bypass parameter.
    EXPECT_EQ (describe (learn.learnMenuItems ("bypass")).size(), 5u);

    // Type index 1 ticks the second choice, whose id is the index plus one.
    processor.selectType (1, false);
    EXPECT_EQ (describe (menus.choiceMenuItems ("type")),
               (std::vector<std::string> { "SMALL #1", "GIANT #2 *", "SYNTHETIC #3", "DEEP SPACE #4" }));
    EXPECT_TRUE (menus.choiceMenuItems ("size").empty());
    EXPECT_TRUE (menus.choiceMenuItems ("sync").empty());
}

TEST (MenuStructure, PopupMenuCarriesTheTable)
{
    // Built on its own so an action can be attached before it moves into the table. Its id of -1
    // must come through the conversion unchanged.
    auto notices = zoder::MenuItem::choice ("Notices", -1);
    int noticeRuns = 0;
    notices.action = [&noticeRuns] { ++noticeRuns; };
    const zoder::MenuItems items { zoder::MenuItem::choice ("One", 1, true, true), zoder::MenuItem::separator(),
                                   zoder::MenuItem::header ("Head"),
                                   zoder::MenuItem::sub ("More", { zoder::MenuItem::choice ("Two", 2, false) }),
                                   std::move (notices) };
    const auto menu = zoder::toPopupMenu (items);

    std::vector<std::string> seen;
    // The iterator's second argument makes it walk into submenus, so 'Two' appears right after
    // 'More'.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Separators print as '---'. Every item prints its id, which is 0 for the separator, the
        // header and the submenu parent.
        seen.push_back ((item.isSeparator ? std::string ("---") : item.text.toStdString()) + " "
                        + std::to_string (item.itemID) + (item.isEnabled ? "" : " off") + (item.isTicked ? " tick" : "")
                        + (item.isSectionHeader ? " header" : ""));
        // Runs every action the popup items carry, so noticeRuns counts how many items were given
        // the Notices action.
        if (item.action)
            item.action();
    }
    EXPECT_EQ (
        seen,
        (std::vector<std::string> { "One 1 tick", "--- 0", "Head 0 header", "More 0", "Two 2 off", "Notices -1" }));
    EXPECT_EQ (noticeRuns, 1);
}
