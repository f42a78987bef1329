// Opening undo steps and measure snapshots.

#include "score/edit/UndoStep.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

TEST(UndoSteps, TheListKeepsOneStepFewerThanMaxUndoAndNoneWhileLocked)
{
    TCvScore score;
    int changes = 0;
    score.OnUndoChanged = [&](TObject*) { ++changes; };
    score.MaxUndo = 4;
    TCvUndoStep* last = nullptr;
    for (int k = 0; k < 6; ++k)
        last = score.BeginUndoStep(static_cast<uint8_t>(k), "step");
    ASSERT_EQ(score.UndoList().size(), 3u);
    EXPECT_EQ(score.UndoList().front()->Kind, 3);
    EXPECT_EQ(last, score.UndoList().back().get());
    EXPECT_EQ(last->Caption, "step");
    EXPECT_EQ(changes, 6);

    score.LockUndo(true);
    EXPECT_EQ(score.BeginUndoStep(1, ""), nullptr);
    score.LockUndo(false);
    EXPECT_EQ(score.UndoList().size(), 3u);

    // Below 2 the step just made is dropped again and not handed out.
    for (int max : {1, 0, -5}) {
        TCvScore small;
        small.MaxUndo = max;
        EXPECT_EQ(small.BeginUndoStep(5, ""), nullptr) << max;
        EXPECT_TRUE(small.UndoList().empty()) << max;
    }
}

TEST(UndoSteps, AMeasureSnapshotRecordsTheCursorAndTheMeasure)
{
    TCvScore score;
    score.AddPiece();
    TCvPiece* piece = score.AddPiece();
    piece->AddPart();
    TCvPart* part = piece->AddPart();
    part->AddMeasure();
    TCvMeasure* measure = part->AddMeasure();
    TCvUndoStep* step = score.BeginUndoStep(5, "");
    score.SnapshotMeasure(step, measure, -1); // no view: nothing
    EXPECT_EQ(step->SnapshotCount, 0);

    TCvWindow view;
    view.SetScore(&score);
    view.FCursorPage = 3;
    view.FCursorMeasure = 7;
    view.FCursorTime = 128;
    score.SnapshotMeasure(step, measure, -1);
    score.SnapshotMeasure(step, measure, 9);
    score.SnapshotMeasure(nullptr, measure, 9);
    EXPECT_EQ(step->SnapshotCount, 2);
    const std::vector<uint8_t>& b = step->Stream->Bytes();
    ASSERT_GT(b.size(), 38u);
    const uint32_t end = Bytes::GetU32(&b[1]);
    ASSERT_LT(end + 38, b.size());
    TMemoryStream chunk;
    measure->SaveToStream(chunk);
    EXPECT_EQ(end, 38 + chunk.GetSize());
    EXPECT_EQ(b[0], 246);
    EXPECT_EQ(b[5], 0);                       // view style
    EXPECT_EQ(Bytes::GetI32(&b[6]), 3);       // cursor page
    EXPECT_EQ(Bytes::GetI32(&b[10]), 1);      // the measure's piece
    EXPECT_EQ(Bytes::GetI32(&b[14]), 1);      // and part
    EXPECT_EQ(Bytes::GetI32(&b[18]), 7);      // cursor measure
    EXPECT_EQ(Bytes::GetI32(&b[30]), 128);    // cursor time
    EXPECT_EQ(Bytes::GetU32(&b[34]), 1u);     // the measure's own index
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 38, b.begin() + end), chunk.Bytes());
    EXPECT_EQ(b[end], 246);
    EXPECT_EQ(Bytes::GetU32(&b[end + 34]), 9u);
    EXPECT_EQ(Bytes::GetU32(&b[end + 1]), b.size());

    // An insert step names the measure only.
    TCvUndoStep* insert = score.BeginUndoStep(80, "");
    score.SnapshotMeasure(insert, measure, -1);
    EXPECT_EQ(insert->Stream->GetSize(), 38);
}
