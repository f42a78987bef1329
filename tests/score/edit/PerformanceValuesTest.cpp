// Performance values as the lanes store them: kept within their fields, one
// undo step recording each changed measure once, nothing for no change.

#include "score/input/InputFixture.h"
#include "score/model/items/Effect.h"
#include "score/model/UndoStep.h"

#include <gtest/gtest.h>

#include <climits>

namespace PerformanceValuesTestCases {

namespace {

// Two measures with one note each: First in measure 0, Second in measure 1. Effect is created on
// First, so it belongs to measure 0 as well, and a change to either is a change to the same
// measure.
struct TValuesScore : TViewedLayout {
    TCvNote* First;
    TCvNote* Second;
    TCvEffect* Effect;

    TValuesScore()
    {
        Score.MaxUndo = 10;
        First = Note(0, 0, 512, 28);
        Second = Note(1, 0, 512, 30);
        Effect = static_cast<TCvEffect*>(CvEditor::CreateItem(ikEffect, First));
        Lay();
    }
};

using F = TCvPerformanceField;

TEST(PerformanceValues, KeepEachValueWithinItsField)
{
    struct TCase {
        // Value is what the caller asks for, Stored what must be read back: a velocity of 200 ends
        // at 127, a play length of -1 at 0.
        F Field;
        bool OnEffect;
        int Value, Stored;
    };
    const TCase cases[] = {
        {F::Velocity, false, 200, 127},
        {F::Velocity, false, -5, 0},
        {F::Velocity, true, 128, 127},
        {F::PlayOffset, false, 40000, SHRT_MAX},
        {F::PlayOffset, false, -40000, SHRT_MIN},
        {F::PlayOffset, false, -12, -12},
        {F::PlayLength, false, -1, 0},
        {F::PlayLength, false, 70000, USHRT_MAX},
        {F::EffectStart, true, -3, 0},
        {F::EffectLength, true, 40000, SHRT_MAX},
    };
    for (const TCase& c : cases) {
        // A new score for each case, so that no case starts from a value an earlier one left.
        TValuesScore t;
        TCvItem* item = c.OnEffect ? static_cast<TCvItem*>(t.Effect) : t.First;
        // Worked out before the call and against the limited value, not the requested one: a
        // request that is cut back to what the item already holds must return false.
        const bool changes = TCvScore::PerformanceValue(*item, c.Field) != c.Stored;
        EXPECT_EQ(t.Score.SetPerformanceValues({{item, c.Field, c.Value}}), changes);
        EXPECT_EQ(TCvScore::PerformanceValue(*item, c.Field), c.Stored) << c.Value;
    }
}

TEST(PerformanceValues, OneStepRecordsEachChangedMeasureOnce)
{
    TValuesScore t;
    // A field the kind lacks is skipped; an unchanged value records nothing.
    EXPECT_FALSE(t.Score.SetPerformanceValues({{t.Effect, F::PlayLength, 5},
                                               {t.First, F::EffectStart, 5},
                                               {t.Second, F::Velocity, t.Second->GetU8(NoteBlock::Velocity)},
                                               {nullptr, F::Velocity, 5}}));
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    // Three values change but only two measures: First and Effect share measure 0, Second is in
    // measure 1, hence two snapshots below.
    EXPECT_TRUE(t.Score.SetPerformanceValues(
        {{t.First, F::Velocity, 90}, {t.Effect, F::Velocity, 91}, {t.Second, F::PlayOffset, -7}}));
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->SnapshotCount, 2);
    t.Score.Undo(1);
    // The items are looked up again through their measures, so the checks don't depend on the
    // fixture's pointers outliving the undo.
    TCvMeasure* m0 = t.Part()->GetMeasure(0);
    TCvMeasure* m1 = t.Part()->GetMeasure(1);
    auto* first = static_cast<TCvNote*>(m0->Items().front());
    EXPECT_EQ(first->GetU8(NoteBlock::Velocity), 64);
    EXPECT_EQ(first->Items().front()->GetU8(EffectBlock::Velocity), 64);
    EXPECT_EQ(m1->Items().front()->GetI16(NoteBlock::PlayOffset), 0);
}

} // namespace

} // namespace PerformanceValuesTestCases
