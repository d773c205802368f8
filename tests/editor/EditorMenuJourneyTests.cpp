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

namespace
{
// What a host does: one block of silence with the block's MIDI.
void processWithMidi (KSTNProcessor& processor, const juce::MidiMessage& message)
{
    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels(), 256);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (message, 10);
    processor.processBlock (audio, midi);
}

bool pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && ! done(); ++i)
        pump (20);
    return done();
}
} // namespace

TEST_F (MenuJourney, PresetMenuNextUndoRedoWindowSizeAndMidiLearn)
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

    // Learn SIZE from its control's menu, then a controller arrives in a block as a host sends it.
    processor.prepareToPlay (48000.0, 256);
    clickDesign ({ 168, 318 }, "3");
    pointAtItem ("MIDI Learn", true);
    ASSERT_EQ (processor.getMidiLearn().getState(), MidiLearnManager::State::Listening);
    processWithMidi (processor, juce::MidiMessage::controllerEvent (3, 21, 64));
    ASSERT_TRUE (pumpUntil ([&] { return processor.getMidiLearn().getState() == MidiLearnManager::State::Learned; }));

    int cc = -1, channel = -1;
    ASSERT_TRUE (processor.getMidiLearn().getMappingFor ("size", cc, channel));
    EXPECT_EQ (cc, 21);
    EXPECT_EQ (channel, 3);

    // The mapping moves SIZE from then on, and it travels with the saved state.
    processWithMidi (processor, juce::MidiMessage::controllerEvent (3, 21, 127));
    EXPECT_TRUE (pumpUntil ([&] { return param ("size") == 1.0f; }));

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
