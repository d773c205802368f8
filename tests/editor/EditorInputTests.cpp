// One journey with real pointer events through the X server (xdotool) into the editor in a window.

#include "EditorFixture.h"
#include "RealInputKit.h"

using namespace editortest;

struct RealInput : EditorFixture, ::testing::WithParamInterface<float>
{
    // A design point of the editor on the screen.
    juce::Point<float> screen (juce::Point<float> design)
    {
        return editor->getScreenPosition().toFloat() + design * GetParam();
    }
    void moveTo (juce::Point<float> design)
    {
        const auto p = screen (design);
        xdotool ({ "mousemove", at (p.x), at (p.y) });
    }
    void show()
    {
        open();
        editor->setScale (GetParam());
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true); // tips and keys reach only an application in the foreground
        pump (300);
    }
};

TEST_P (RealInput, DragDoubleClickToggleAndEngage)
{
    open();
    editor->setScale (GetParam());
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (300);

    const float sizeDefault = real ("size");
    const juce::Point<float> sizeCentre (168, 318);
    moveTo (sizeCentre);
    xdotool ({ "mousedown", "1" });
    for (int dy = 8; dy <= 64; dy += 8)
        moveTo (sizeCentre - juce::Point<float> (0, (float) dy / GetParam()));
    xdotool ({ "mouseup", "1" });
    EXPECT_GT (real ("size"), sizeDefault + 0.05f);

    moveTo (sizeCentre);
    xdotool ({ "click", "--repeat", "2", "--delay", "60", "1" });
    EXPECT_NEAR (real ("size"), sizeDefault, 1e-4f);

    moveTo ({ 652, 572 }); // TAPE
    xdotool ({ "click", "1" });
    EXPECT_FLOAT_EQ (real ("tape"), 1.0f);

    moveTo ({ 917, 572 }); // the engage disc
    xdotool ({ "click", "1" });
    EXPECT_FLOAT_EQ (real ("bypass"), 1.0f);
    EXPECT_FALSE (editor->getEngageKey().isEngaged());

    editor->removeFromDesktop();
}

// A tip shows after the pointer rests on a control, and goes with a click or when the pointer leaves; the
// tooltips run nothing of their own while the pointer rests (they wait on its events, not poll it).
TEST_P (RealInput, TooltipsFollowThePointer)
{
    open();
    editor->setScale (GetParam());
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true); // tips show only while the application is in the foreground
    xdotool ({ "mousemove", "1500", "1500" });
    pump (300);
    const auto& tooltips = editor->getTooltips();
    EXPECT_TRUE (tooltips.getTipShowing().isEmpty());

    moveTo ({ 168, 318 }); // SIZE
    moveTo ({ 170, 320 });
    pump (1200);
    EXPECT_TRUE (tooltips.getTipShowing().startsWith ("SIZE\n"));
    EXPECT_TRUE (editor->getLocalBounds().contains (tooltips.getTipBounds()));
    EXPECT_FALSE (tooltips.isWaiting());

    xdotool ({ "click", "1" });
    pump (1200);
    EXPECT_TRUE (tooltips.getTipShowing().isEmpty()); // and not back while the pointer stays where it clicked

    moveTo ({ 652, 572 }); // TAPE
    pump (1200);
    EXPECT_TRUE (tooltips.getTipShowing().startsWith ("TAPE\n"));

    // Every control shows its own tip: its name, then what it does. The pointer goes by a spot without a tip
    // each time, as a tip may cover the next control; soon after a tip the next one shows at once, and on a
    // busy machine after the usual wait.
    struct Control
    {
        juce::Point<float> at;
        const char* heading;
    };
    const Control controls[] = {
        { { 168, 318 }, "SIZE" },       { { 792, 318 }, "METAL" },
        { { 168, 484 }, "WARBLE" },     { { 480, 470 }, "BABBLE" },
        { { 792, 484 }, "SPACE" },      { { 178, 572 }, "MIX" },
        { { 524, 572 }, "TYPE" },       { { 406, 572 }, "SYNC" },
        { { 652, 572 }, "TAPE" },       { { 917, 572 }, "ENGAGE" },
        { { 254, 20 }, "MENU" },        { { 286, 20 }, "SAVE" },
        { { 412, 20 }, "PRESET" },      { { 538, 20 }, "PREVIOUS PRESET" },
        { { 570, 20 }, "NEXT PRESET" }, { { 698, 20 }, "A" },
        { { 730, 20 }, "B" },           { { 770, 20 }, "A>B" },
        { { 818, 20 }, "UNDO" },        { { 850, 20 }, "REDO" },
        { { 890, 20 }, "SETTINGS" },    { { 922, 20 }, "HELP" },
    };
    for (const auto& control : controls)
    {
        moveTo ({ 24, 200 });
        moveTo (control.at);
        for (int waited = 0; tooltips.getTipShowing().isEmpty() && waited < 3000; waited += 50)
            pump (50);
        EXPECT_EQ (tooltips.getTipShowing().upToFirstOccurrenceOf ("\n", false, false).toStdString(), control.heading);
    }

    xdotool ({ "mousemove", "1500", "1500" });
    pump (300);
    EXPECT_TRUE (tooltips.getTipShowing().isEmpty());
    EXPECT_FALSE (tooltips.isWaiting());
    editor->removeFromDesktop();
}

// Arrow keys on a focused knob move it as one gesture, one undo step however many keys there are; Ctrl+Z
// takes the burst back, whether it already ended or is still going on.
TEST_P (RealInput, ArrowKeysOnAFocusedKnobAreOneUndoStep)
{
    show();
    moveTo ({ 480, 300 }); // the keys go to the window under the pointer
    editor->knobFor ("warble")->grabKeyboardFocus();
    pump (200);
    ASSERT_TRUE (editor->knobFor ("warble")->hasKeyboardFocus (false));

    for (const bool undoAtOnce : { false, true })
    {
        SCOPED_TRACE (undoAtOnce ? "undo during the burst" : "undo after it");
        const float before = real ("warble");
        const auto steps = undoSteps();
        takeGestures();
        xdotool ({ "key", "--delay", "40", "Up", "Up", "Right" });
        EXPECT_GT (real ("warble"), before);
        EXPECT_EQ (undoSteps(), steps + 1);
        if (! undoAtOnce)
        {
            pump ((int) kstnkit::KitKnob::burstGroupMs + 200);
            EXPECT_EQ (takeGestures(), std::make_pair (1, 1));
        }
        xdotool ({ "key", "ctrl+z" });
        EXPECT_FLOAT_EQ (real ("warble"), before);
        // The undo's own gesture, and before it the burst's if it was still open.
        EXPECT_EQ (takeGestures(), undoAtOnce ? std::make_pair (2, 2) : std::make_pair (1, 1));
        // The next burst starts from a finished step, not inside the one taken back.
        xdotool ({ "key", "Up" });
        pump ((int) kstnkit::KitKnob::burstGroupMs + 200);
        xdotool ({ "key", "ctrl+z" });
        EXPECT_FLOAT_EQ (real ("warble"), before);
    }
    editor->removeFromDesktop();
}

// A learn press (right button, or Ctrl with the left) on a key, dragged on and released, asks for the learn
// menu and leaves the key up: nothing toggles and nothing stays drawn pressed.
TEST_P (RealInput, LearnPressesLeaveTheKeysUp)
{
    show();
    int requests = 0;
    const auto count = [&] (const juce::MouseEvent&) { ++requests; };
    editor->getSyncKey().learnRequest = count;
    editor->getTapeKey().learnRequest = count;
    editor->getTypeKey().learnRequest = count;
    editor->getEngageKey().learnRequest = count;
    struct Key
    {
        juce::Button* key;
        juce::Point<float> at;
        const char* id;
    };
    const Key keys[] = { { &editor->getSyncKey(), { 406, 572 }, "sync" },
                         { &editor->getTapeKey(), { 652, 572 }, "tape" },
                         { &editor->getTypeKey(), { 524, 572 }, "type" },
                         { &editor->getEngageKey(), { 917, 572 }, "bypass" } };
    struct Press
    {
        juce::StringArray downAndDrag, release;
    };
    const Press presses[] = {
        { { "mousedown", "3", "mousemove_relative", "--", "3", "2" }, { "mouseup", "3" } },
        { { "keydown", "ctrl", "mousedown", "1", "mousemove_relative", "--", "3", "2" },
          { "mouseup", "1", "keyup", "ctrl" } },
    };
    for (const auto& k : keys)
        for (const auto& press : presses)
        {
            SCOPED_TRACE (juce::String (k.id) + " " + press.downAndDrag[1]);
            const float before = param (k.id);
            moveTo (k.at);
            xdotool (press.downAndDrag);
            EXPECT_FALSE (k.key->isDown()) << "while pressed";
            xdotool (press.release);
            EXPECT_FALSE (k.key->isDown()) << "after the release";
            EXPECT_FLOAT_EQ (param (k.id), before);
        }
    EXPECT_EQ (requests, 8);
    editor->removeFromDesktop();
}

INSTANTIATE_TEST_SUITE_P (Scales, RealInput, ::testing::Values (1.0f, 1.5f));
