// The frame of an editing operation: the view it needs, the step it opens at
// the first record, and the end it runs on every path.

#include "score/edit/EditFrame.h"
#include "platform/Exception.h"
#include "score/model/CalcItem.h"
#include "score/model/UndoStep.h"
#include "UndoFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EditFrameTestCases {

namespace {

// Counts the events of the score and the view, so a test can tell how many times a frame's end
// reported its work. CursorShown keeps the order of the calls as well as their number. The
// handlers capture this, so a copy would go on counting into the first object.
struct TFramedScore : TUndoScore {
    int Changes = 0, Recalculations = 0, ActiveChanges = 0;
    std::vector<bool> CursorShown;

    TFramedScore()
    {
        Score.OnChanged = [this](TObject*) { ++Changes; };
        Score.OnRecalculate = [this](TObject*) { ++Recalculations; };
        View.OnActiveChanged = [this](TObject*) { ++ActiveChanges; };
        View.OnCursorChanged = [this](TObject*, bool Visible) { CursorShown.push_back(Visible); };
    }
};

TEST(EditFrame, NothingIsOpenedOrFiredWithoutAChange)
{
    TFramedScore t;
    {
        TCvEditFrame frame(t.Score, ukNoteEntry, false);
        ASSERT_EQ(frame.View(), &t.View);
        frame.Run([] {});
    }
    // The inner scope has closed, so the frame's destructor has run too: neither Run with an empty
    // change nor the destructor may open a step or fire these events.
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    EXPECT_EQ(t.Changes, 0);
    EXPECT_EQ(t.Recalculations, 0);

    // Without a view there is nothing to record into.
    t.View.SetScore(nullptr);
    TCvEditFrame frame(t.Score, ukNoteEntry, false);
    EXPECT_EQ(frame.View(), nullptr);
    EXPECT_EQ(frame.Step(), nullptr);
    frame.Record(t.Measure(0));
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    // The view gets its score back before frame and t are destroyed at the end of the body.
    t.View.SetScore(&t.Score);
}

TEST(EditFrame, OneStepEachObjectOnceThenTheEndOnEveryPath)
{
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        TFramedScore t;
        TCvEditFrame frame(t.Score, ukNoteEntry, false);
        auto change = [&] {
            for (int k = 0; k < 3; ++k) frame.Record(t.Measure(1));
            frame.Record(t.Measure(2));
            frame.Touch(2);
            frame.Touch(1);
            delete t.Measure(1)->GetItem(0);
            if (fails) throw Exception("halfway");
        };
        if (fails)
            EXPECT_THROW(frame.Run(change), Exception);
        else
            frame.Run(change);
        // The frame is still alive here, so the one change and the one recalculation must come
        // from Run itself, even when it lets the exception through, and not from the destructor.
        // Three records of measure 1 and one of measure 2 make two snapshots in a single step.
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukNoteEntry);
        EXPECT_EQ(t.Score.GetUndoStep(0)->SnapshotCount, 2);
        EXPECT_EQ(t.Changes, 1);
        EXPECT_EQ(t.Recalculations, 1);
    }
}

TEST(EditFrame, ALockedOrFailingRecordStillLetsTheChangeThrough)
{
    TFramedScore t;
    t.Score.LockUndo(true);
    TCvEditFrame frame(t.Score, ukNoteEntry, false);
    frame.Run([&] {
        frame.Record(t.Measure(0));
        EXPECT_EQ(frame.Step(), nullptr);
        delete t.Measure(0)->GetItem(0);
        frame.Touch(0);
    });
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    EXPECT_EQ(t.Changes, 1);
    t.Score.LockUndo(false);

    // A handler that raises while the step opens is no reason to stop.
    t.Score.OnUndoChanged = [](TObject*) { throw Exception("menu gone"); };
    TCvEditFrame second(t.Score, ukNoteEntry, false);
    EXPECT_NO_THROW(second.Run([&] {
        second.Record(t.Measure(0));
        second.Touch(0);
    }));
    // The counter runs on from the locked part: 1 from there and 1 from the second frame.
    EXPECT_EQ(t.Changes, 2);
}

TEST(EditFrame, SelectionsAndTheCursorFollowUp)
{
    TFramedScore t;
    TCvCalcItem element;
    element.Item = t.Measure(0)->GetItem(0);
    t.View.AddToSelection(&t.View, &element);
    ASSERT_GT(t.View.FSelCount, 0);
    t.CursorShown.clear();
    {
        TCvEditFrame frame(t.Score, ukNoteEntry, true);
        // The true passed to the constructor clears the selection at once, before Run.
        EXPECT_EQ(t.View.FSelCount, 0);
        frame.Run([&] {
            frame.FollowCursor(t.Part());
            t.View.FCursorMeasure = 2;
        });
    }
    // Unlike CursorShown, ActiveChanges is not reset after AddToSelection, so the 1 covers the
    // whole test.
    EXPECT_EQ(t.ActiveChanges, 1);
    EXPECT_EQ(t.CursorShown, (std::vector<bool>{false, true}));
}

} // namespace

} // namespace EditFrameTestCases
