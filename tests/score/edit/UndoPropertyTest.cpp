// Undo and redo of random editing operations on a fixture score: as many
// undos as steps give back the score's saved bytes, as many redos the bytes
// after the operations. Every editing operation has a row here.

#include "UndoFixture.h"
#include "score/edit/UndoStep.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
using TRandom = std::mt19937;

int Pick(TRandom& R, int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(R); }

struct TOperation {
    const char* Name;
    uint8_t Kind; // of the step it records
    std::function<void(TUndoScore&, TRandom&)> Run;
};

const std::vector<TOperation>& Operations()
{
    static const std::vector<TOperation> operations = {
        {"InsertPart", 50,
         [](TUndoScore& t, TRandom& r) {
             t.Cursor(0, Pick(r, 0, t.Piece->PartCount() - 1), Pick(r, 0, 3), 0, 0, 0);
             t.Score.InsertPart();
         }},
        {"AddPageMark", 10,
         [](TUndoScore& t, TRandom& r) {
             t.View.FCursorPage = 0;
             t.Score.AddPageMark(static_cast<uint8_t>(Pick(r, 0, 1)), 1, 0, static_cast<int16_t>(Pick(r, 0, 800)),
                                 static_cast<int16_t>(Pick(r, 0, 800)), "Arial", 12, 0, 0, 1);
         }},
        {"CalcSelectedChords at the cursor", 5,
         [](TUndoScore& t, TRandom& r) {
             t.Cursor(0, 0, Pick(r, 0, 1), 0, 0, 0);
             t.Score.CalcSelectedChords();
         }},
        {"InsertNote", 1,
         [](TUndoScore& t, TRandom& r) {
             t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), Pick(r, 0, 1), Pick(r, 0, 7) * 64);
             t.Score.AddState = Pick(r, 0, 1) ? asInsert : asOverwrite;
             std::vector<int> codes;
             for (int code : {45, 31, 88, 117, 52})
                 if (Pick(r, 0, 3) == 0) codes.push_back(code);
             t.Score.InsertNote(4, Pick(r, 0, 6), 32 << Pick(r, 0, 4), &codes, 0, 0, false);
         }},
        {"InsertRest", 2,
         [](TUndoScore& t, TRandom& r) {
             t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), Pick(r, 0, 1), Pick(r, 0, 7) * 64);
             t.Score.AddState = Pick(r, 0, 1) ? asInsert : asOverwrite;
             std::vector<int> codes;
             for (int code : {45, 88})
                 if (Pick(r, 0, 3) == 0) codes.push_back(code);
             t.Score.InsertRest(32 << Pick(r, 0, 4), &codes, 0);
         }},
        {"InsertMark", 3,
         [](TUndoScore& t, TRandom& r) {
             t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), Pick(r, 0, 1), Pick(r, 0, 7) * 64);
             static const uint8_t kinds[] = {110, 116, 40, 41, 122};
             const uint8_t kind = kinds[Pick(r, 0, 4)];
             t.View.FPointerBarline = kind == 41 ? Pick(r, -1, 3) : -1;
             t.Score.InsertMark(kind, static_cast<uint8_t>(Pick(r, 0, 2)), 0, 0, 0, 2);
         }},
    };
    return operations;
}

TEST(UndoProperty, EachOperationRecordsOneStepOfItsKind)
{
    for (const TOperation& op : Operations()) {
        SCOPED_TRACE(op.Name);
        TUndoScore t;
        TRandom random(7);
        t.Score.BeginRedoStep(op.Kind, "");
        op.Run(t, random);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, op.Kind);
        EXPECT_GT(t.Score.GetUndoStep(0)->SnapshotCount, 0);
        EXPECT_FALSE(t.Score.CanRedo());
    }
}

TEST(UndoProperty, UndoingAndRedoingRandomEditsGivesBackTheBytes)
{
    for (unsigned seed = 1; seed <= 24; ++seed) {
        TRandom random(seed);
        TUndoScore t;
        const TBytes before = t.Saved();
        std::string done;
        const int count = Pick(random, 1, 6);
        for (int k = 0; k < count; ++k) {
            const TOperation& op = Operations()[Pick(random, 0, static_cast<int>(Operations().size()) - 1)];
            done += std::string(op.Name) + "; ";
            op.Run(t, random);
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << ": " << done);
        const int steps = t.Score.GetUndoCount();
        if (steps == 0) {
            // Operations that found nothing to do record nothing and change nothing.
            EXPECT_EQ(t.Saved(), before);
            continue;
        }
        const TBytes after = t.Saved();
        for (int k = 0; k < steps; ++k) t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
        for (int k = 0; k < steps; ++k) t.Score.Redo(1);
        EXPECT_EQ(t.Saved(), after);
        EXPECT_EQ(t.Score.GetUndoCount(), steps);
    }
}

} // namespace
