/*
 * Tests the processor's undo history: snapshots of parameter state around user gestures, undo and
 * redo, and dropping the redo list on a real change. It also checks that snapshots equal to the
 * last one are skipped and that the history is capped at 128. Each user action should take one
 * step, and a program change made on another thread should take no checkpoint. Helpers make
 * gestures that move nothing and emulate a mouse-wheel burst, whose later steps run inside
 * ScopedSuspend so the burst counts as one step.
 */
#include "core/PluginProcessor.h"

#include "common/ProcessorKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
juce::RangedAudioParameter& param (KSTNProcessor& p, const char* id)
{
    return *p.getParameterTree().getParameter (id);
}

using testkit::edit;
using testkit::real;

void click (KSTNProcessor& p, const char* id)
{
    // A gesture with no value change, as a bare click on a control makes.
    param (p, id).beginChangeGesture();
    param (p, id).endChangeGesture();
}

// Mouse-wheel steps: only the first of a burst runs unsuspended.
void wheelBurst (KSTNProcessor& p, const char* id, std::initializer_list<float> steps)
{
    bool first = true;
    for (float step : steps)
    {
        if (first)
        {
            edit (p, id, step);
            first = false;
            continue;
        }
        // The suspension lasts for this one edit only, so the later steps of a burst add no
        // history step.
        const kstn::UndoHistory::ScopedSuspend suspend (p.getHistory());
        edit (p, id, step);
    }
}
}

TEST (UndoHistory, EditUndoRedo)
{
    KSTNProcessor p;
    auto& history = p.getHistory();
    EXPECT_FALSE (history.canUndo());

    edit (p, "size", 0.5f);
    EXPECT_NEAR (real (p, "size"), 0.5f, 1e-6f);
    ASSERT_TRUE (history.canUndo());

    history.undo();
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);
    EXPECT_TRUE (history.canRedo());

    history.redo();
    EXPECT_NEAR (real (p, "size"), 0.5f, 1e-6f);
    EXPECT_FALSE (history.canRedo());
}

TEST (UndoHistory, RedoSurvivesOnlyActionsThatMoveNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (KSTNProcessor&)> afterUndo;
        bool redoKept;
    };
    const Case cases[] = {
        { "click without change", [] (KSTNProcessor& p) { click (p, "metal"); }, true },
        { "click twice",
          [] (KSTNProcessor& p)
          {
              click (p, "size");
              click (p, "size");
          },
          true },
        { "new edit", [] (KSTNProcessor& p) { edit (p, "metal", 0.1f); }, false },
        // Automation moves without a gesture; the stale redo list goes at the next history step.
        { "move without gesture", [] (KSTNProcessor& p) { param (p, "mix").setValueNotifyingHost (0.3f); }, false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh processor with one edit of size undone.
        SCOPED_TRACE (c.name);
        KSTNProcessor p;
        auto& history = p.getHistory();
        edit (p, "size", 0.5f);
        history.undo();
        c.afterUndo (p);

        // Only actions that leave the values as they were keep redo available.
        EXPECT_EQ (history.canRedo(), c.redoKept);
        const float sizeBefore = real (p, "size");
        history.redo();
        // When redo was dropped, redo must leave size exactly where it was.
        EXPECT_NEAR (real (p, "size"), c.redoKept ? 0.5f : sizeBefore, 1e-6f);
    }
}

TEST (UndoHistory, EqualSnapshotsAreSkipped)
{
    KSTNProcessor p;
    auto& history = p.getHistory();

    edit (p, "size", 0.5f);
    // Neither click moves a value, so neither adds a snapshot.
    click (p, "size");
    click (p, "metal");
    EXPECT_EQ (history.stacks.past.size(), 2u); // before the edit, and once after it

    history.undo();
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);
    // One undo reaches the snapshot before the edit, and nothing older is left.
    EXPECT_FALSE (history.canUndo());
}

TEST (UndoHistory, KeepsTheLast128Edits)
{
    KSTNProcessor p;
    auto& history = p.getHistory();
    const auto valueOfEdit = [] (int i) { return (float) i / 200.0f; }; // edit i sets this SIZE

    for (int i = 1; i <= 130; ++i)
        edit (p, "size", valueOfEdit (i));
    // Thirteen snapshots would come from 130 edits without a cap only if each kept one; here the
    // oldest two are dropped, leaving 128.
    EXPECT_EQ (history.stacks.past.size(), 128u);

    for (int i = 0; i < 128; ++i)
        history.undo();
    // The state before edit 3 is the oldest one kept.
    EXPECT_NEAR (real (p, "size"), valueOfEdit (2), 1e-6f);

    history.undo();
    // An undo with an empty past leaves the state as it is.
    EXPECT_NEAR (real (p, "size"), valueOfEdit (2), 1e-6f);
}

TEST (UndoHistory, EveryUserActionIsOneStep)
{
    struct Case
    {
        const char* name;
        std::function<void (KSTNProcessor&)> action;
    };
    const Case cases[] = {
        { "knob drag", [] (KSTNProcessor& p) { edit (p, "warble", 0.4f); } },
        { "ENGAGE toggle", [] (KSTNProcessor& p) { edit (p, "bypass", 1.0f); } },
        { "factory program", [] (KSTNProcessor& p) { p.setCurrentProgram (5); } },
        { "TYPE with recipe", [] (KSTNProcessor& p) { p.selectType (3, true); } },
        { "reset to default", [] (KSTNProcessor& p) { p.resetToDefaults(); } },
        { "wheel burst",
          [] (KSTNProcessor& p) {
              wheelBurst (p, "space", { 0.4f, 0.45f, 0.5f, 0.55f });
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KSTNProcessor p;
        auto& history = p.getHistory();
        // A starting point away from the defaults and from program 0, with a user preset name.
        edit (p, "metal", 0.2f);
        edit (p, "output", 3.0f);
        p.setUserPresetName ("Lead");
        // The captured state is compared below, both after the action and after undo.
        const auto before = history.capture();
        const auto depthBefore = history.stacks.past.size();

        c.action (p);
        // The action must change the captured state, or the step-count check below would prove
        // nothing.
        ASSERT_NE (history.capture(), before);
        EXPECT_EQ (history.stacks.past.size(), depthBefore + 1);

        history.undo();
        EXPECT_EQ (history.capture(), before);
        // After undo the user preset name reads Lead again, whatever the action did to it.
        EXPECT_EQ (p.getUserPresetName(), "Lead");
    }
}

TEST (UndoHistory, TypeChoiceAlreadyInPlaceMovesNothing)
{
    KSTNProcessor p;
    p.selectType (0, true); // SMALL's recipe is the default state
    EXPECT_FALSE (p.getHistory().canUndo());
}

TEST (UndoHistory, ProgramChangeFromAnotherThreadTakesNoCheckpoint)
{
    KSTNProcessor p;
    // The program change runs on a second thread, joined before anything is checked.
    std::thread host ([&p] { p.setCurrentProgram (8); });
    host.join();

    EXPECT_EQ (p.getCurrentProgram(), 8);
    // The program still changes, but no snapshot is stored and the suspension counter is back at
    // zero.
    EXPECT_TRUE (p.getHistory().stacks.past.empty());
    EXPECT_EQ (p.getHistory().suspendCount.load(), 0);
}
