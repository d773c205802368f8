// What the controls do to the parameters and the undo history, and how they follow the processor.

#include "EditorFixture.h"
#include "RealInputKit.h"

using namespace editortest;

// These shorthands dereference knobFor, so they work only for ids that have a knob; "type" and
// "bypass" give nullptr.
struct Behaviour : EditorFixture
{
    kstnkit::KitKnob& knob (const char* id) { return *editor->knobFor (id); }
    // Drags, wheel steps and learn clicks are all aimed at this point in the knob's own
    // coordinates.
    juce::Point<float> centreOf (const char* id) { return knob (id).getDiscCentre(); }
};

TEST_F (Behaviour, KnobDragIsOneGestureAndOneUndoStep)
{
    open();
    auto& size = knob ("size");
    const auto c = centreOf ("size");
    const float before = real ("size");
    const auto steps = undoSteps();
    // The result is discarded so the counts start at zero and only the drag's gestures are
    // measured.
    takeGestures();
    size.mouseDown (mouse (size, c, leftButton));
    // Six drag events move the pointer up 10 units at a time, to 60 above the press. Each one
    // carries the press point c and the dragged flag, so the knob sees one continuous drag.
    for (float dy = 10; dy <= 60; dy += 10)
        size.mouseDrag (mouse (size, c - juce::Point<float> (0, dy), leftButton, 1, c, true));
    // On release no button is held, as the framework reports a mouse-up.
    size.mouseUp (mouse (size, c - juce::Point<float> (0, 60), juce::ModifierKeys(), 1, c, true));
    EXPECT_GT (real ("size"), before);
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (takeGestures(), std::make_pair (1, 1));
    // Undoing one step puts the exact starting value back, so the whole drag went into one entry.
    processor.getHistory().undo();
    EXPECT_FLOAT_EQ (real ("size"), before);
}

TEST_F (Behaviour, DoubleClickReturnsToTheDefaultAsOneStep)
{
    // The value is set before open(), so the editor starts at 0.9 and the double-click has to move
    // it.
    setReal ("space", 0.9f);
    open();
    auto& space = knob ("space");
    const auto steps = undoSteps();
    takeGestures();
    // A click count of 2 is what makes this event a double-click.
    space.mouseDoubleClick (mouse (space, centreOf ("space"), leftButton, 2));
    EXPECT_NEAR (real ("space"), 0.35f, 1e-4f);
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (takeGestures(), std::make_pair (1, 1));
}

// A wheel burst is one gesture for the host as well as one undo step: it stays open while the steps come
// and ends a pause after the last, or at the next step after a pause the timer did not get to end.
TEST_F (Behaviour, WheelBurstIsOneUndoStepAndAPauseStartsAnother)
{
    open();
    auto& warble = knob ("warble");
    const auto steps = undoSteps();
    takeGestures();
    juce::MouseWheelDetails wheel {};
    // Every other field of the wheel details stays zero; a positive deltaY is a step upward, and
    // it raises the value.
    wheel.deltaY = 0.1f;
    for (int i = 0; i < 3; ++i)
    {
        warble.mouseWheelMove (mouse (warble, centreOf ("warble"), {}), wheel);
        // The 20 ms pauses stay under burstGroupMs, so the three steps join into one burst.
        juce::Thread::sleep (20);
    }
    EXPECT_GT (real ("warble"), 0.0f);
    EXPECT_EQ (undoSteps(), steps + 1);
    // The burst is still open: one begin and no end yet.
    EXPECT_EQ (takeGestures(), std::make_pair (1, 0));

    // sleep does not run the message loop, so the burst timer cannot fire. The next step then
    // finds the stale burst, ends it and starts another, which gives (1, 1) and a second undo
    // step.
    juce::Thread::sleep ((int) kstnkit::KitKnob::burstGroupMs + 20);
    warble.mouseWheelMove (mouse (warble, centreOf ("warble"), {}), wheel);
    EXPECT_EQ (undoSteps(), steps + 2);
    EXPECT_EQ (takeGestures(), std::make_pair (1, 1));
    // Running the message loop past burstGroupMs lets the timer close the second burst on its own,
    // which gives (0, 1).
    pump ((int) kstnkit::KitKnob::burstGroupMs + 200);
    EXPECT_EQ (takeGestures(), std::make_pair (0, 1));
}

TEST_F (Behaviour, LearnClicksNeverChangeTheValue)
{
    open();
    int requests = 0;
    auto& metal = knob ("metal");
    metal.learnRequest = [&] (const juce::MouseEvent&) { ++requests; };
    // The two keys share the knob's counting handler, so every learn request adds to one total.
    editor->getTapeKey().learnRequest = metal.learnRequest;
    editor->getEngageKey().learnRequest = metal.learnRequest;
    const float before = real ("metal");
    // Each modifier set makes three requests (knob, TAPE, ENGAGE), so two passes give the 6
    // checked below.
    for (auto mods : { rightButton, ctrlLeft })
    {
        metal.mouseDown (mouse (metal, centreOf ("metal"), mods));
        metal.mouseDrag (
            mouse (metal, centreOf ("metal") - juce::Point<float> (0, 50), mods, 1, centreOf ("metal"), true));
        metal.mouseUp (mouse (metal, centreOf ("metal"), {}));
        auto& tape = editor->getTapeKey();
        tape.mouseDown (mouse (tape, { 40, 14 }, mods));
        tape.mouseUp (mouse (tape, { 40, 14 }, {}));
        auto& engage = editor->getEngageKey();
        engage.mouseDown (mouse (engage, { 117, 20 }, mods));
        engage.mouseUp (mouse (engage, { 117, 20 }, {}));
    }
    EXPECT_EQ (requests, 6);
    // None of the drags or key presses changed a value: metal keeps its start, and tape and bypass
    // stay 0.
    EXPECT_FLOAT_EQ (real ("metal"), before);
    EXPECT_FLOAT_EQ (real ("tape"), 0.0f);
    EXPECT_FLOAT_EQ (real ("bypass"), 0.0f);
    // Outside the disc plus 4 units (on the name) nothing responds.
    EXPECT_FALSE (metal.hitTest (115, 5));
    // With metal's disc at (40, 28, 150, 150), as the layout test gives for a large knob, its
    // centre is (115, 103). y 181 is 3 units below the bottom edge at 178, inside the 4-unit
    // margin, while y 5 is 23 units above the top.
    EXPECT_TRUE (metal.hitTest (115, 103 + 78));
}

TEST_F (Behaviour, FootKeysAndEngageToggleThroughOneGesture)
{
    open();
    struct Case
    {
        juce::Button* key;
        const char* id;
    };
    for (const auto& c : { Case { &editor->getSyncKey(), "sync" }, Case { &editor->getTapeKey(), "tape" },
                           Case { &editor->getEngageKey(), "bypass" } })
    {
        // The normalised value is used, so the expected result is simply the other end of 0..1.
        const float before = param (c.id);
        const auto steps = undoSteps();
        takeGestures();
        // Calling onClick directly runs the key's action without any mouse events.
        c.key->onClick();
        EXPECT_FLOAT_EQ (param (c.id), before < 0.5f ? 1.0f : 0.0f) << c.id;
        EXPECT_EQ (undoSteps(), steps + 1) << c.id;
        EXPECT_EQ (takeGestures(), std::make_pair (1, 1)) << c.id;
    }
    // Starting from the fresh defaults, each toggle leaves bypass on, so ENGAGE is dark, and TAPE
    // on.
    EXPECT_FALSE (editor->getEngageKey().isEngaged());
    EXPECT_TRUE (editor->getTapeKey().getToggleState());
}

TEST_F (Behaviour, KeysFollowAutomationWithoutRunningTheirClick)
{
    open();
    int clicks = 0;
    // Counters replace the click handlers, so any click that refreshKeys ran would show up in
    // clicks.
    editor->getSyncKey().onClick = [&] { ++clicks; };
    editor->getTapeKey().onClick = [&] { ++clicks; };
    setReal ("sync", 0.0f);
    setReal ("tape", 1.0f);
    setReal ("bypass", 1.0f);
    // refreshKeys copies the parameter values onto the keys' states without running their onClick.
    editor->refreshKeys();
    EXPECT_FALSE (editor->getSyncKey().getToggleState());
    EXPECT_TRUE (editor->getTapeKey().getToggleState());
    EXPECT_FALSE (editor->getEngageKey().isEngaged());
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (editor->knobFor ("babble")->currentTexts().caption, "125 MS");
}

TEST_F (Behaviour, TypeKeyShowsTheNearestName)
{
    open();
    auto* type = processor.getParameterTree().getParameter ("type");
    for (float v : { 0.0f, 1.0f })
    {
        // Normalised 0 and 1 pick the first and the last type name, and the key shows "TYPE" above
        // the name.
        type->setValueNotifyingHost (v);
        editor->refreshKeys();
        EXPECT_EQ (editor->getTypeKey().getButtonText(), v == 0.0f ? "TYPE\nSMALL" : "TYPE\nDEEP SPACE");
    }
    // TYPE and ENGAGE are keys, not knobs, so neither id has a knob.
    EXPECT_EQ (editor->knobFor ("type"), nullptr);
    EXPECT_EQ (editor->knobFor ("bypass"), nullptr);
}

TEST_F (Behaviour, HeaderFollowsTheProcessor)
{
    open();
    // A fresh processor has slot A lit, no history for Undo, and a factory preset as its source.
    EXPECT_TRUE (editor->headerKey ("A")->isLit());
    EXPECT_FALSE (editor->headerKey ("Undo")->isEnabled());
    EXPECT_EQ (editor->getPresetField().getSource(), "FACTORY");

    auto* size = processor.getParameterTree().getParameter ("size");
    // The edit is made inside a gesture, the same way the knob tests turn an edit into an undo
    // step.
    size->beginChangeGesture();
    size->setValueNotifyingHost (0.1f);
    size->endChangeGesture();
    processor.selectCompareSlot (KSTNProcessor::Slot::B);
    processor.setUserPresetName ("Mine");
    editor->refreshKeys();
    EXPECT_TRUE (editor->headerKey ("B")->isLit());
    EXPECT_FALSE (editor->headerKey ("A")->isLit());
    EXPECT_EQ (editor->getPresetField().getPresetName(), "Mine");
    EXPECT_EQ (editor->getPresetField().getSource(), "USER");

    // Back on A the size edit is still in the history, so Undo is enabled; after one undo there is
    // a step to redo.
    processor.selectCompareSlot (KSTNProcessor::Slot::A);
    editor->refreshKeys();
    EXPECT_TRUE (editor->headerKey ("Undo")->isEnabled());
    processor.getHistory().undo();
    editor->refreshKeys();
    EXPECT_TRUE (editor->headerKey ("Redo")->isEnabled());
}

TEST_F (Behaviour, EveryParameterControlHasATitleAndTabReachesTheKnobs)
{
    open();
    // Accessibility needs a window.
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The six knob ids are each checked for a title, keyboard focus and a value text for screen
    // readers.
    for (const char* id : { "size", "metal", "warble", "babble", "space", "mix" })
    {
        auto* k = editor->knobFor (id);
        EXPECT_TRUE (k->getTitle().isNotEmpty());
        EXPECT_TRUE (k->getWantsKeyboardFocus());
        ASSERT_NE (k->getAccessibilityHandler(), nullptr);
        ASSERT_NE (k->getAccessibilityHandler()->getValueInterface(), nullptr);
        EXPECT_TRUE (k->getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString().isNotEmpty());
    }
    EXPECT_EQ (editor->getEngageKey().getTitle(), "Engage");
    EXPECT_EQ (editor->getTypeKey().getTitle(), "Type");

    editor->knobFor ("size")->grabKeyboardFocus();
    // The traverser comes from the content component, so this checks the Tab order inside it:
    // METAL comes right after SIZE.
    const auto traverser = editor->getContent().createKeyboardFocusTraverser();
    EXPECT_EQ (traverser->getNextComponent (editor->knobFor ("size")), editor->knobFor ("metal"));
}

// SYNC, TAPE and the engage key are switches to a screen reader: checked while on, with "On" or "Off" as
// their value, following automation; toggling one from the client changes its parameter as a click does.
TEST_F (Behaviour, OnOffKeysTellAccessibilityClientsTheirState)
{
    open();
    // Accessibility handlers need a window, as in the previous test.
    editor->addToDesktop (0);
    editor->setVisible (true);
    struct Case
    {
        juce::Button* key;
        const char* id;
        bool onWhenParameterIsOn; // the engage key is lit while "bypass" is off
    };
    for (const auto& c : { Case { &editor->getSyncKey(), "sync", true }, Case { &editor->getTapeKey(), "tape", true },
                           Case { &editor->getEngageKey(), "bypass", false } })
    {
        SCOPED_TRACE (c.id);
        auto* handler = c.key->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        ASSERT_NE (handler->getValueInterface(), nullptr);
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
        EXPECT_TRUE (handler->getCurrentState().isCheckable());
        for (const float value : { 1.0f, 0.0f })
        {
            setReal (c.id, value);
            editor->refreshKeys();
            // For ENGAGE the state is inverted: bypass 1 gives (true == false), which is off.
            const bool on = (value > 0.5f) == c.onWhenParameterIsOn;
            EXPECT_EQ (handler->getCurrentState().isChecked(), on) << value;
            EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), on ? "On" : "Off") << value;
        }

        const auto steps = undoSteps();
        // invoke returns false when the handler has no toggle action, which would make the test
        // stop here.
        ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::toggle));
        pump (100); // the framework delivers the click as a message
        // Each loop left its parameter at 0, so toggling it once takes it to 1.
        EXPECT_FLOAT_EQ (param (c.id), 1.0f);
        EXPECT_EQ (undoSteps(), steps + 1);
        // The parameter is now 1, so the key is checked exactly when it is on while its parameter
        // is on.
        EXPECT_EQ (handler->getCurrentState().isChecked(), c.onWhenParameterIsOn);
    }
}

TEST_F (Behaviour, NoticesCoverTheWholeWindowAndCloseWithEscape)
{
    open();
    // An unusual scale checks that the notices still take the whole window and not the 960 × 600
    // design size.
    editor->setScale (1.25f);
    auto& notices = editor->getNotices();
    EXPECT_FALSE (notices.isVisible());
    editor->openNotices();
    EXPECT_TRUE (notices.isVisible());
    EXPECT_EQ (notices.getBounds(), editor->getLocalBounds());
    // keyPressed returns true when Escape is handled, and the notices hide at that point.
    EXPECT_TRUE (notices.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (notices.isVisible());
}
