// One journey through the header's menus and shortcuts with real pointer and key events, reading the
// processor's state back after each step.

#include "EditorFixture.h"
#include "RealInputKit.h"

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
} // namespace

struct MenuJourney : EditorFixture
{
    void clickDesign (juce::Point<float> design)
    {
        const auto p = editor->getScreenPosition().toFloat() + design * editor->windowScale();
        xdotool ({ "mousemove", at (p.x), at (p.y) });
        xdotool ({ "click", "1" });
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

TEST_F (MenuJourney, PresetMenuNextUndoRedoAndWindowSize)
{
    open();
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (300);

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

    editor->removeFromDesktop();
}
