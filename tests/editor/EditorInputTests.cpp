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

    xdotool ({ "mousemove", "1500", "1500" });
    pump (300);
    EXPECT_TRUE (tooltips.getTipShowing().isEmpty());
    EXPECT_FALSE (tooltips.isWaiting());
    editor->removeFromDesktop();
}

INSTANTIATE_TEST_SUITE_P (Scales, RealInput, ::testing::Values (1.0f, 1.5f));
