// Undo and redo: every kind of record replayed both ways gives back the
// score's bytes; the lists, the cursor and the view style as the steps leave them.

#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/UndoStep.h"
#include "UndoFixture.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace UndoRedoTestCases {

namespace {

using TBytes = std::vector<uint8_t>;

// An edit recorded by hand, as the operations of each kind record theirs.
struct TManualEdit {
    using TStep = std::function<void(TUndoScore&)>;
    TManualEdit(const char* N, TStep E, TStep P = nullptr) : Name(N), Edit(std::move(E)), Prepare(std::move(P)) {}
    const char* Name;
    TStep Edit;
    TStep Prepare; // before the first bytes are taken
};

void DeleteMeasures(TUndoScore& t, uint8_t Kind, int First, int Count, bool Columns)
{
    TCvUndoStep* step = t.Score.BeginUndoStep(Kind, "");
    t.Cursor(0, 0, First, 0, 0, 0);
    for (int n = Count - 1; n >= 0; --n) {
        TCvMeasure* m = t.Part()->GetMeasure(First + n);
        t.Score.RecordMeasureLayout(step, m, laDeleted);
        t.Score.SnapshotMeasure(step, m, -1);
        delete m;
        if (!Columns) continue;
        TCvColumn* c = t.Piece->GetColumn(First + n);
        if (!c) continue;
        t.Score.RecordColumnLayout(step, c, laDeleted);
        t.Score.SnapshotColumn(step, c, -1);
        delete c;
    }
    t.Part()->RenumberMeasures();
    t.Piece->RenumberColumns();
}

void InsertMeasures(TUndoScore& t, int After, int Count)
{
    TCvUndoStep* step = t.Score.BeginUndoStep(ukInsertMeasures, "");
    for (int i = 0; i < Count; ++i) {
        t.Part()->LockLists = true;
        auto* m = new TCvMeasure(t.Part());
        t.Part()->LockLists = false;
        t.Part()->InsertMeasure(m, After + 1 + i);
        t.Score.RecordMeasureLayout(step, m, laInserted);
        t.Score.SnapshotMeasure(step, m, -1);
        CvEditor::CreateItem(ikPause, m)->PutU16(PauseBlock::Length, 512);
    }
    t.Part()->RenumberMeasures();
}

const std::vector<TManualEdit>& ManualEdits()
{
    static const std::vector<TManualEdit> edits = {
        {"measure changed (246)",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 2, 0, 0, 128);
             TCvUndoStep* step = t.Score.BeginUndoStep(ukNoteEntry, "");
             t.Score.SnapshotMeasure(step, t.Measure(1), -1);
             t.Score.SnapshotMeasure(step, t.Measure(2), -1);
             delete t.Measure(1)->GetItem(0);
             t.Note(2, 384, 128, 30);
         }},
        {"column changed (245)",
         [](TUndoScore& t) {
             TCvUndoStep* step = t.Score.BeginUndoStep(24, "");
             t.Score.SnapshotColumn(step, t.Column(0), -1);
             t.Column(0)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
             delete t.Column(0)->GetItem(0);
         }},
        {"measures deleted (81)", [](TUndoScore& t) { DeleteMeasures(t, ukDeleteMeasures, 1, 2, false); }},
        {"columns deleted with their measures (81)",
         [](TUndoScore& t) { DeleteMeasures(t, ukDeleteMeasures, 0, 3, true); }, [](TUndoScore& t) { t.Column(3); }},
        {"measures inserted (80)", [](TUndoScore& t) { InsertMeasures(t, 1, 3); }},
        {"voice deleted (71)",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 0, 0, 0, 0);
             TCvVoice* voice = t.Staff(0)->GetVoice(0);
             TCvUndoStep* step = t.Score.BeginUndoStep(ukDeleteVoice, "");
             t.Score.SnapshotVoice(step, voice);
             t.Score.RemoveVoiceItems(voice);
             delete voice;
         }},
        {"voice inserted (70)",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 0, 1, 2, 0);
             TCvVoice* voice = t.Staff(1)->AddVoice();
             t.Score.SnapshotVoice(t.Score.BeginUndoStep(ukInsertVoice, ""), voice);
         }},
        {"staff deleted (61)",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 0, 0, 0, 0);
             TCvStaff* staff = t.Staff(0);
             TCvUndoStep* step = t.Score.BeginUndoStep(ukDeleteStaff, "");
             t.Score.SnapshotStaff(step, staff);
             t.Score.RemoveStaffItems(staff);
             delete staff;
         }},
        {"staff inserted (60)",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 0, 2, 0, 0);
             TCvStaff* staff = t.Part()->AddStaff();
             staff->AddVoice();
             t.Score.SnapshotStaff(t.Score.BeginUndoStep(ukInsertStaff, ""), staff);
         }},
        {"part deleted (51)",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 0, 0, 0, 0);
             TCvUndoStep* step = t.Score.BeginUndoStep(ukDeletePart, "");
             t.Score.SnapshotPart(step, t.Part(0));
             delete t.Part(0);
         },
         [](TUndoScore& t) { t.AddPart(1)->AddMeasure(); }},
        {"piece inserted (40) and deleted (41)",
         [](TUndoScore& t) {
             TCvPiece* piece = t.Score.AddPiece();
             piece->AddPart()->AddStaff()->AddVoice();
             t.Cursor(1, 0, 0, 0, 0, 0);
             t.Score.SnapshotPiece(t.Score.BeginUndoStep(ukInsertPiece, ""), piece);
             t.Cursor(0, 0, 0, 0, 0, 0);
             TCvUndoStep* step = t.Score.BeginUndoStep(ukDeletePiece, "");
             t.Score.SnapshotPiece(step, t.Piece);
             delete t.Piece;
         }},
        {"page object added (10), changed (18), deleted (16)",
         [](TUndoScore& t) {
             TCvItem* made = CvEditor::CreateItem(202, &t.Score);
             t.Score.SnapshotItem(t.Score.BeginUndoStep(ukDrawing, ""), made);
             TCvItem* text = t.Score.GetScoreItem(0);
             t.Score.SnapshotItem(t.Score.BeginUndoStep(18, ""), text);
             text->PutU16(0, 77);
             TCvItem* mark = t.Score.GetScoreItem(1);
             t.Score.SnapshotItem(t.Score.BeginUndoStep(ukDeleteSelection, ""), mark);
             delete mark;
         }},
        {"part's page object in vsPart",
         [](TUndoScore& t) {
             TCvItem* text = t.Part()->GetItem(0);
             t.Score.SnapshotItem(t.Score.BeginUndoStep(ukErase, ""), text);
             delete text;
         },
         [](TUndoScore& t) { t.Score.Settings()[TCvScore::TSettings::ViewStyle] = vsPart; }},
        {"spacing (90)",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 1, 0, 0, 128);
             TCvUndoStep* step = t.Score.BeginUndoStep(ukSpacing, "");
             t.Score.SnapshotSpacing(step, utLeftOffset, 1);
             t.Piece->SystemLeftOffsets[1] = 13;
             t.Score.SnapshotSpacing(step, utTopOffset, 2);
             t.Piece->StaffOffsets[2] = -13;
             t.Score.SnapshotSpacing(step, utNoteSpace, 1);
             t.Column(1)->DoleOffsets[128] = 40;
         },
         [](TUndoScore& t) { t.Column(1)->DoleOffsets.assign(200, 0); }},
        {"text typed (100)",
         [](TUndoScore& t) {
             // As text entry types: entered, recorded, changed and measured.
             auto* text = static_cast<TCvText*>(t.Score.GetScoreItem(0));
             t.View.SetTextElement(t.Score.FindItemPlacement(text, -1));
             t.View.FCaretChar = 3;
             t.View.BeginTextUndo(ukTextTyped, "abc");
             text->Lines() = {"abc"};
             t.View.MeasureTextElement(t.View.TextElement(), false, true);
         }},
    };
    return edits;
}

TEST(UndoRedo, EveryRecordKindReplaysBothWays)
{
    for (const TManualEdit& e : ManualEdits()) {
        SCOPED_TRACE(e.Name);
        TUndoScore t;
        if (e.Prepare) {
            e.Prepare(t);
            t.Score.Recalculate(0);
        }
        const TBytes before = t.Saved();
        e.Edit(t);
        const int steps = t.Score.GetUndoCount();
        t.Score.Recalculate(0);
        const TBytes after = t.Saved();
        ASSERT_NE(before, after);
        for (int round = 0; round < 2; ++round) {
            for (int k = 0; k < steps; ++k) t.Score.Undo(1);
            EXPECT_EQ(t.Score.GetUndoCount(), 0);
            EXPECT_EQ(t.Score.GetRedoCount(), steps);
            EXPECT_EQ(t.Saved(), before) << round;
            for (int k = 0; k < steps; ++k) t.Score.Redo(1);
            EXPECT_EQ(t.Score.GetRedoCount(), 0);
            EXPECT_EQ(t.Saved(), after) << round;
        }
    }
}

TEST(UndoRedo, CountsListsAndNoView)
{
    TUndoScore t;
    int changes = 0;
    t.Score.OnUndoChanged = [&](TObject*) { ++changes; };
    for (int k = 0; k < 2; ++k) t.Score.SnapshotMeasure(t.Score.BeginUndoStep(ukNoteEntry, ""), t.Measure(k), -1);
    changes = 0;
    t.Score.Undo(0);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
    t.Score.Undo(3);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    EXPECT_EQ(t.Score.GetRedoCount(), 2);
    EXPECT_EQ(changes, 4); // an opposite step opened and a step freed, twice
    EXPECT_EQ(t.Score.GetRedoStep(0)->Kind, ukNoteEntry);

    // Redo keeps what is left on the redo list; a new edit clears it.
    t.Score.Redo(1);
    EXPECT_EQ(t.Score.GetRedoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    t.Score.BeginUndoStep(ukNoteEntry, "");
    EXPECT_EQ(t.Score.GetRedoCount(), 0);

    // Without an active view nothing happens.
    t.View.SetScore(nullptr);
    t.Score.Undo(5);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
    t.View.SetScore(&t.Score);
}

TEST(UndoRedo, TheRecordsPutBackTheCursorAndTheViewStyle)
{
    TUndoScore t;
    t.Cursor(0, 0, 1, 1, 0, 256);
    t.Score.Settings()[TCvScore::TSettings::ViewStyle] = vsPart;
    TCvUndoStep* step = t.Score.BeginUndoStep(ukSpacing, "");
    t.Score.SnapshotSpacing(step, utLeftOffset, 2);
    t.Part()->SystemLeftOffsets[2] = 24;
    t.Score.Settings()[TCvScore::TSettings::ViewStyle] = vsComposition;
    t.Cursor(0, 0, 3, 0, 0, 0);
    t.Score.Undo(1);
    EXPECT_EQ(t.Score.ViewStyle(), vsPart);
    EXPECT_EQ(t.Part()->SystemLeftOffsets[2], 0);
    EXPECT_EQ(t.View.FCursorMeasure, 1);
    EXPECT_EQ(t.View.FCursorStaff, 1);
    EXPECT_EQ(t.View.FCursorTime, 256);
}

TEST(UndoRedo, EveryUndoAndRedoOfAStepLeavesTheCursorInOnePlace)
{
    // Inserted measures (records without a cursor) and deleted ones: each
    // undo and each redo starts from the cursor the step began with, not the
    // one the view stood on before, and the records it writes carry that.
    const std::function<void(TUndoScore&)> edits[] = {
        [](TUndoScore& t) { t.Score.InsertMeasures(2, false, false); },
        [](TUndoScore& t) { t.Score.DeleteMeasures(1, true); },
    };
    for (const auto& edit : edits) {
        TUndoScore t;
        t.Cursor(0, 0, 1, 1, 0, 128);
        edit(t);
        std::vector<std::vector<int>> undone, redone;
        for (int round = 0; round < 2; ++round) {
            t.Cursor(0, 0, round, 0, 0, 64 * round);
            t.Score.Undo(1);
            undone.push_back({t.View.FCursorMeasure, t.View.FCursorStaff, t.View.FCursorTime});
            t.Cursor(0, 0, 2 + round, 1, 0, 0);
            t.Score.Redo(1);
            redone.push_back({t.View.FCursorMeasure, t.View.FCursorStaff, t.View.FCursorTime});
        }
        EXPECT_EQ(undone[0], undone[1]);
        EXPECT_EQ(redone[0], redone[1]);
        EXPECT_EQ(undone[0], redone[0]);
    }
}

TEST(UndoRedo, APieceComesBackWithTheCursorOnItsLaterStaves)
{
    // The records put the cursor on staff 1 of the piece they make again;
    // loading the piece lays nothing out halfway, where staff 1 would not
    // stand yet and the cursor would be moved onto staff 0.
    for (bool partView : {false, true}) {
        SCOPED_TRACE(partView ? "part view" : "composition view");
        TUndoScore t;
        UndoRows::AddPieceAndPart(t);
        if (partView) t.LayEveryPartInThePartView();
        t.Cursor(0, 0, 1, 1, 0, 128);
        t.Score.DeletePiece();
        t.Score.Undo(1);
        EXPECT_EQ(t.View.FCursorPiece, 0);
        EXPECT_EQ(t.View.FCursorMeasure, 1);
        EXPECT_EQ(t.View.FCursorStaff, 1);
    }
}

TEST(UndoRedo, VelocitiesAnEditRecomputesComeBackWithTheUndo)
{
    // The notes of measures 2 and 3 keep velocities of their own (as
    // recorded from a keyboard); an edit of a dynamic in measure 0 sets them
    // from the dynamics, and undo gives them back.
    const std::pair<const char*, std::function<void(TUndoScore&, TCvItem*)>> edits[] = {
        {"ResizeSelection of a hairpin",
         [](TUndoScore& t, TCvItem* Hairpin) {
             t.View.AddToSelection(Hairpin->Placement());
             t.Score.ResizeSelection(1);
         }},
        {"InsertMark of a dynamic",
         [](TUndoScore& t, TCvItem*) {
             t.Cursor(0, 0, 0, 0, 0, 128);
             t.Score.InsertMark(ikDynamic, 1, 0, 0, 0, 2);
         }},
        {"EraseItem of a hairpin", [](TUndoScore& t, TCvItem* Hairpin) { t.Score.EraseItem(Hairpin); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        TUndoScore t;
        ASSERT_TRUE(t.Score.AutoVelocity);
        auto velocities = [&] {
            std::vector<int> v;
            for (int m = 2; m < 4; ++m)
                for (const TCvItem* item : t.Part()->GetMeasure(m)->Items())
                    if (item->Kind() == ikNote) v.push_back(item->GetU8(NoteBlock::Velocity));
            return v;
        };
        for (int m = 2; m < 4; ++m)
            for (TCvItem* item : t.Part()->GetMeasure(m)->Items())
                if (item->Kind() == ikNote) item->PutU8(NoteBlock::Velocity, 1);
        TCvItem* hairpin = nullptr;
        for (TCvItem* item : t.Part()->GetMeasure(0)->Items())
            if (item->Kind() == ikDynamic && !hairpin) hairpin = item;
        ASSERT_NE(hairpin, nullptr);
        const std::vector<int> kept = velocities();
        const TBytes before = t.Saved();
        edit(t, hairpin);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        ASSERT_NE(velocities(), kept); // the edit did set them
        t.Score.Undo(1);
        EXPECT_EQ(velocities(), kept);
        EXPECT_TRUE(t.Saved() == before);
    }
}

TEST(UndoRedo, TextEntryComesBackWithItsCaret)
{
    TUndoScore t;
    TCvItem* lyric = CvEditor::CreateItem(33, t.Measure(1));
    static_cast<TCvLyric*>(lyric)->Lines() = {"la"};
    TCvCalcItem element;
    element.Item = lyric;
    t.View.FCaretChar = 2;
    t.View.FTextSelEndChar = 1;
    t.Score.SnapshotTextEdit(t.Score.BeginUndoStep(ukTextTyped, "x"), &element);
    static_cast<TCvLyric*>(lyric)->Lines() = {"lax"};
    t.View.FCaretChar = 3;
    t.View.FTextSelEndChar = 0;
    t.Score.Undo(1);
    EXPECT_EQ(static_cast<TCvLyric*>(lyric)->Lines(), std::vector<std::string>{"la"});
    EXPECT_EQ(t.View.FCaretChar, 2);
    EXPECT_EQ(t.View.FTextSelEndChar, 1);
    t.Score.Redo(1);
    EXPECT_EQ(static_cast<TCvLyric*>(lyric)->Lines(), std::vector<std::string>{"lax"});
    EXPECT_EQ(t.View.FCaretChar, 3);

    // A record whose lyric is gone is passed over.
    t.Score.Undo(1);
    t.Score.Redo(1);
    t.Score.SnapshotTextEdit(t.Score.BeginUndoStep(ukTextTyped, "y"), &element);
    t.View.SetTextElement(nullptr); // the redo entered text entry on it again
    delete lyric;
    EXPECT_NO_THROW(t.Score.Undo(1));
    EXPECT_EQ(t.Score.GetRedoCount(), 1);
}

TEST(UndoRedo, AMissingObjectStopsTheReplayAndKeepsTheOlderSteps)
{
    TUndoScore t;
    t.Score.SnapshotMeasure(t.Score.BeginUndoStep(ukNoteEntry, ""), t.Measure(0), -1);
    t.Cursor(0, 0, 0, 0, 0, 0);
    t.Score.SnapshotVoice(t.Score.BeginUndoStep(ukInsertVoice, ""), t.Staff(0)->GetVoice(0));
    // The voice the step names is gone: nothing to take away.
    delete t.Staff(0)->GetVoice(1);
    delete t.Staff(0)->GetVoice(0);
    t.Score.Undo(2);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
}

TEST(UndoRedo, OpeningAFileRecordsNothing)
{
    TUndoScore t;
    const std::string file = std::string(CV_TEST_OUTPUT_DIR) + "/undo-open.cvs";
    t.Score.SaveToFile(file);
    std::vector<bool> locked;
    t.Score.OnAddItem = [&](TObject*, TObject*) { locked.push_back(t.Score.IsUndoLocked()); };
    t.Score.LoadFromFile(file);
    ASSERT_FALSE(locked.empty());
    EXPECT_EQ(std::count(locked.begin(), locked.end(), false), 0);
    EXPECT_FALSE(t.Score.IsUndoLocked());
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    // Also after a failed read.
    TMemoryStream bad(std::vector<uint8_t>{1, 2, 3});
    EXPECT_ANY_THROW(t.Score.ReadScoreStream(bad));
    EXPECT_FALSE(t.Score.IsUndoLocked());
}

TEST(UndoRedo, UndoInThePartViewReadsNoRecordOfAnotherPiece)
{
    TUndoScore t;
    t.Mark(0, 110, 0, 3, 16); // a dynamic on the staff that moves
    t.Score.LockUndo(true);
    t.Score.InsertPiece();
    t.Score.LockUndo(false);
    TCvPiece* other = t.Score.GetPiece(1);
    TCvMeasure* target = other->GetPart(0)->GetMeasure(0);
    ASSERT_NE(target, nullptr);
    CvEditor::CreateItem(110, target)->PutU8(MarkBlock::Value, 5); // and one in the other piece
    t.LayEveryPartInThePartView();
    const TBytes before = t.Saved();
    t.Cursor(0, 0, 0, 1, 0, 0);
    t.Score.MoveStaffToPart(other->GetPart(0), 0);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

// Changes that record no step leave no redo step behind that would put back
// what they changed.
TEST(UndoRedo, AChangeThatRecordsNoStepDropsTheRedoSteps)
{
    const TManualEdit changes[] = {
        {"ToggleHidden on the rests at the cursor",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 0, 0, 0, 256);
             t.Score.ToggleHidden();
         }},
        {"OffsetNotes on the rests at the cursor",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 0, 0, 0, 256);
             t.Score.OffsetNotes();
         }},
        {"EraseItem of a rest", [](TUndoScore& t) { t.Score.EraseItem(t.Elements(0, ikPause).at(0)->Item); }},
        {"NudgeSelectionVertically regrouping the staves",
         [](TUndoScore& t) {
             t.View.AddToSelection(&t.View, t.Roles(0, prBarline).at(0));
             t.Score.NudgeSelectionVertically(-1);
         }},
        {"SetMeasureAlign", [](TUndoScore& t) { t.Score.SetMeasureAlign(1, 0); }},
        {"SetStaffAlign", [](TUndoScore& t) { t.Score.SetStaffAlign(1, 0, 0, -1); }},
        {"CalcSelectedVelocities",
         [](TUndoScore& t) {
             t.View.AddToSelection(&t.View, t.Elements(1, ikNote).at(0));
             t.Score.CalcSelectedVelocities();
         },
         [](TUndoScore& t) {
             for (TCvItem* item : t.Measure(1)->Items())
                 if (item->Kind() == ikNote) item->PutU8(NoteBlock::Velocity, 3);
         }},
        {"CalcSelectedEffects",
         [](TUndoScore& t) {
             t.View.AddToSelection(&t.View, t.Elements(1, ikNote).at(0));
             t.Score.CalcSelectedEffects();
         },
         [](TUndoScore& t) { t.Mark(1, 143, 0, 1); }},
        {"ApplyRuleDrag of a piece laid out on its own",
         [](TUndoScore& t) {
             t.Cursor(1, 0, 0, 0, 0, 0);
             t.View.ApplyRuleDrag(1, 40);
         },
         [](TUndoScore& t) {
             t.Score.LockUndo(true);
             t.Score.AddMusicalInsertion(100, 100);
             t.Score.LockUndo(false);
         }},
    };
    for (const TManualEdit& c : changes) {
        SCOPED_TRACE(c.Name);
        TUndoScore t;
        if (c.Prepare) c.Prepare(t);
        t.Score.Recalculate(0);
        // A note entered into the first measure and taken back: Redo would
        // put the measure back as it was with the note.
        t.Cursor(0, 0, 0, 0, 0, 256);
        t.Score.InsertNote(4, 2, 128, nullptr, 0, 0, false);
        t.Score.Undo(1);
        ASSERT_TRUE(t.Score.CanRedo());
        t.View.ClearSelection();
        const TBytes before = t.Saved();
        c.Edit(t);
        const TBytes changed = t.Saved();
        ASSERT_NE(changed, before);
        EXPECT_FALSE(t.Score.CanRedo());
        t.Score.Redo(1);
        EXPECT_EQ(t.Saved(), changed);
    }
}

TEST(UndoRedo, UndoAndRedoLeaveTextEntryWithoutAStep)
{
    TUndoScore t;
    // Undo right after adding a lyric takes the lyric away.
    t.Cursor(0, 0, 1, 0, 0, 0);
    const TBytes before = t.Saved();
    ASSERT_NE(t.Score.AddLyric(33, nullptr, true, 0x80, 0, 0), nullptr);
    ASSERT_NE(t.View.TextElement(), nullptr);
    t.Score.Undo(1);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    EXPECT_EQ(t.Score.GetRedoCount(), 1);
    EXPECT_EQ(t.Saved(), before);

    // Redo in text entry on an empty syllable redoes the step.
    auto* syllable = static_cast<TCvLyric*>(t.Elements(3, 33).at(0)->Item);
    syllable->Lines() = {""};
    t.View.SetTextElement(t.Score.FindItemPlacement(syllable, -1));
    ASSERT_NE(t.View.TextElement(), nullptr);
    t.Score.Redo(1);
    EXPECT_EQ(t.Score.GetRedoCount(), 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Elements(1, 33).size(), 1u);
    EXPECT_EQ(t.Elements(3, 33).size(), 2u);
}

TEST(UndoRedo, UndoAndRedoOfTypingGoOnTypingWhereTheyLeaveTheCaret)
{
    TUndoScore t;
    TCvText* text = t.Text();
    text->Lines() = {"ab"};
    t.Score.Recalculate(0);
    t.View.SetTextElement(t.Score.FindItemPlacement(text, -1));
    t.View.FCaretChar = 1;
    t.View.TextInputChar(u'x', false);
    t.View.TextInputChar(u'y', false);
    ASSERT_EQ(text->Lines(), std::vector<std::string>{"axyb"});
    t.Score.Undo(1);
    EXPECT_EQ(text->Lines(), std::vector<std::string>{"ab"});
    ASSERT_NE(t.View.TextElement(), nullptr);
    EXPECT_EQ(t.View.TextElement()->Item, text);
    EXPECT_EQ(t.View.FCaretChar, 1);
    t.View.TextInputChar(u'z', false);
    EXPECT_EQ(text->Lines(), std::vector<std::string>{"azb"});

    // Redo puts back the caret as the undo found it.
    t.Score.Undo(1);
    t.Score.Redo(1);
    EXPECT_EQ(text->Lines(), std::vector<std::string>{"azb"});
    ASSERT_NE(t.View.TextElement(), nullptr);
    EXPECT_EQ(t.View.FCaretChar, 2);
    t.View.TextInputChar(u'w', false);
    EXPECT_EQ(text->Lines(), std::vector<std::string>{"azwb"});
}

// The part's text and the score's text stand at index 0 of their lists.
TEST(UndoRedo, UndoingTypingRestoresTheTextOfItsOwnList)
{
    TUndoScore t;
    TCvText* scoreText = t.Text();
    TCvText* partText = nullptr;
    for (TCvItem* item : t.Part()->Items())
        if (item->Kind() == 200) partText = static_cast<TCvText*>(item);
    ASSERT_NE(partText, nullptr);
    ASSERT_EQ(partText->IndexInOwner(), scoreText->IndexInOwner());
    scoreText->Lines() = {"score"};
    partText->Lines() = {"part"};
    t.Score.SetViewStyle(vsPart);
    t.View.SetTextElement(t.Score.FindItemPlacement(partText, -1));
    ASSERT_NE(t.View.TextElement(), nullptr);
    t.View.FCaretChar = 4;
    t.View.TextInputChar(u's', false);
    t.View.SetTextElement(nullptr);
    ASSERT_EQ(partText->Lines(), std::vector<std::string>{"parts"});
    t.Score.SetViewStyle(vsComposition);
    t.Score.Undo(1);
    EXPECT_EQ(partText->Lines(), std::vector<std::string>{"part"});
    EXPECT_EQ(scoreText->Lines(), std::vector<std::string>{"score"});

    // A record whose list has lost the text is passed over.
    t.Score.Redo(1);
    EXPECT_EQ(partText->Lines(), std::vector<std::string>{"parts"});
    t.View.SetTextElement(nullptr);
    delete partText;
    t.Score.Undo(1);
    EXPECT_EQ(scoreText->Lines(), std::vector<std::string>{"score"});
}

TEST(UndoRedo, UndoingAPieceTheCursorStandsInLeavesTheCursorInTheScore)
{
    // The records put the cursor on the inserted piece, which the undo then
    // takes away; the part view showed that piece. The cursor comes back into
    // the score, the part view lays out a piece that stands, and what reads
    // the page records afterwards reads no freed measure.
    for (bool partView : {false, true}) {
        SCOPED_TRACE(partView ? "part view" : "composition view");
        TUndoScore t;
        if (partView) t.LayEveryPartInThePartView();
        t.Score.InsertPiece();
        ASSERT_EQ(t.View.FCursorPiece, 1);
        t.Score.Undo(1);
        ASSERT_EQ(t.Score.PieceCount(), 1);
        EXPECT_EQ(t.View.FCursorPiece, 0);
        EXPECT_NE(t.Score.ActivePart(), nullptr);
        const auto& pages = t.Score.PageRecords();
        for (int p = 0; p < t.Score.PageCount && p < static_cast<int>(pages.size()); ++p)
            for (int s = 0; s < pages[p]->SystemCount; ++s) EXPECT_EQ(pages[p]->Systems[s]->Piece, t.Score.GetPiece(0));
        t.View.SelectAll(0);
        EXPECT_TRUE(t.View.FHasSelection);
        t.Score.Redo(1);
        EXPECT_EQ(t.Score.PieceCount(), 2);
    }
}

TEST(UndoRedo, APieceBroughtBackBeforeTheOthersIsLaidOutAtOnce)
{
    // A separated piece is left alone when the first piece is deleted; the
    // page records then begin at that piece. Undoing the deletion puts the
    // first piece back before it, and the one recalculation lays it out.
    TUndoScore t;
    t.View.FCursorPage = 0;
    t.Score.AddMusicalInsertion(400, -80);
    ASSERT_EQ(t.Score.PieceCount(), 2);
    const int pages = t.Score.PageCount;
    const TBytes before = t.Saved();
    t.Cursor(0, 0, 0, 0, 0, 0);
    t.Score.DeletePiece();
    ASSERT_EQ(t.Score.PieceCount(), 1);
    t.Score.Undo(1);
    EXPECT_EQ(t.Score.PageCount, pages);
    EXPECT_EQ(t.Score.GetPiece(0)->MeasureCount, t.Score.GetPiece(0)->GetPart(0)->MeasureCount());
    EXPECT_TRUE(t.Saved() == before);
}

// The rows of the laid out pages that belong to an object, by the piece of
// their system or by their staff.
std::vector<TCvLayoutRow*> RowsOf(TCvScore& Score, const std::function<bool(const TCvLayoutRow&)>& Belongs)
{
    std::vector<TCvLayoutRow*> rows;
    const auto& pages = Score.PageRecords();
    for (int p = 0; p < Score.PageCount && p < static_cast<int>(pages.size()); ++p)
        for (int r = 0; r < pages[p]->RowCount && r < static_cast<int>(pages[p]->Rows.size()); ++r)
            if (Belongs(*pages[p]->Rows[r])) rows.push_back(pages[p]->Rows[r].get());
    return rows;
}

TEST(UndoRedo, AReplayThatFreesAnObjectLeavesNoRowOfItUnderThePointer)
{
    // The pointer rests on a row of the piece, part or staff that the replay
    // takes away (redoing its deletion, undoing its insertion). The view
    // forgets that row, as the deletion itself does: the scroll to the
    // cursor and the next pointer move off the rows read nothing freed.
    struct TCase {
        const char* Name;
        std::function<void(TUndoScore&)> Edit; // leaves the object standing, the replay below frees it
        bool Redo;
        std::function<bool(TUndoScore&, const TCvLayoutRow&)> OfObject;
    };
    auto piece1 = [](TUndoScore& t, const TCvLayoutRow& R) {
        return R.System && R.System->Piece == t.Score.GetPiece(1);
    };
    const TCase cases[] = {
        {"redone piece deletion",
         [](TUndoScore& t) {
             t.Cursor(1, 0, 0, 0, 0, 0);
             t.Score.DeletePiece();
             t.Score.Undo(1);
         },
         true, piece1},
        {"undone piece insertion", [](TUndoScore& t) { t.Score.InsertPiece(); }, false, piece1},
        {"redone part deletion",
         [](TUndoScore& t) {
             t.Cursor(0, 1, 0, 0, 0, 0);
             t.Score.DeletePart();
             t.Score.Undo(1);
         },
         true,
         [](TUndoScore& t, const TCvLayoutRow& R) {
             return R.Staff && R.Staff->Part() == t.Score.GetPiece(0)->GetPart(1);
         }},
        {"redone staff deletion",
         [](TUndoScore& t) {
             t.Cursor(0, 0, 0, 1, 0, 0);
             t.Score.DeleteStaff();
             t.Score.Undo(1);
         },
         true,
         [](TUndoScore& t, const TCvLayoutRow& R) {
             return R.Staff && R.Staff == t.Score.GetPiece(0)->GetPart(0)->GetStaff(1);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoScore t;
        UndoRows::AddPieceAndPart(t);
        t.Cursor(0, 0, 0, 0, 0, 0);
        c.Edit(t);
        const std::vector<TCvLayoutRow*> rows =
            RowsOf(t.Score, [&](const TCvLayoutRow& R) { return c.OfObject(t, R); });
        ASSERT_FALSE(rows.empty());
        t.View.FPointerRow = rows.back();
        t.View.FPointerPage = static_cast<uint16_t>(rows.back()->Page->PageIndex);
        if (c.Redo)
            t.Score.Redo(1);
        else
            t.Score.Undo(1);
        const std::vector<TCvLayoutRow*> shown = RowsOf(t.Score, [](const TCvLayoutRow&) { return true; });
        auto standing = [&] {
            return !t.View.FPointerRow || std::find(shown.begin(), shown.end(), t.View.FPointerRow) != shown.end();
        };
        EXPECT_TRUE(standing());
        // A move to the foot of the first page, below every row.
        const TCvPageRect& pr = t.View.FPageRects.at(0);
        const TRect area = t.View.GetPageArea();
        t.View.PositionAtPoint(TPoint{area.Left + (pr.Left + pr.Right) / 2 - t.View.HorzScrollBar().Position(),
                                      area.Top + pr.Bottom - 2 - t.View.VertScrollBar().Position()},
                               false);
        EXPECT_TRUE(standing());
    }
}

// Every item of the score, with the items attached to them (a grace group's
// notes among them).
std::set<const TCvItem*> LiveItems(TCvScore& Score)
{
    std::set<const TCvItem*> items;
    std::function<void(const TCvItem*)> add = [&](const TCvItem* Item) {
        items.insert(Item);
        if (const auto* owner = dynamic_cast<const TCvItemListOwner*>(Item))
            for (const TCvItem* attached : owner->Items()) add(attached);
    };
    for (const TCvItem* item : Score.ScoreItems()) add(item);
    for (int pc = 0; pc < Score.PieceCount(); ++pc) {
        for (const TCvColumn* column : Score.GetPiece(pc)->Columns())
            for (const TCvItem* item : column->Items()) add(item);
        for (const TCvPart* part : Score.GetPiece(pc)->Parts()) {
            for (const TCvItem* item : part->Items()) add(item);
            for (const TCvMeasure* measure : part->Measures())
                for (const TCvItem* item : measure->Items()) add(item);
        }
    }
    return items;
}

TEST(UndoRedo, AReplayOfAMeasureLeavesNoPlacementOfTheItemsItFrees)
{
    // The replay of the grace group's measure frees the group and its notes
    // and reads them back as new objects. What the user's next click or key
    // reaches right after Ctrl+Z or Ctrl+Y, before any paint, is the laid out
    // pages and the selection: no placement there names a freed item, and
    // selecting each placement of the measure (as a click does) reads only
    // live items. In the score view and in the part view.
    for (const bool partView : {false, true}) {
        SCOPED_TRACE(partView ? "part view" : "score view");
        TUndoScore t;
        if (partView) t.LayEveryPartInThePartView();
        auto group = [&]() -> TCvVorschlag* {
            for (TCvItem* item : t.Part()->GetMeasure(3)->Items())
                if (item->Kind() == ikGraceGroup) return static_cast<TCvVorschlag*>(item);
            return nullptr;
        };
        ASSERT_NE(group(), nullptr);
        ASSERT_FALSE(group()->Items().empty());
        // The grace note is selected when the edit and its replays come.
        t.View.AddToSelection(group()->Items().front()->Placement());
        t.Score.EraseItem(group()->Items().front());
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        for (const bool redo : {false, true, false}) {
            SCOPED_TRACE(redo ? "redo" : "undo");
            if (redo)
                t.Score.Redo(1);
            else
                t.Score.Undo(1);
            const std::set<const TCvItem*> live = LiveItems(t.Score);
            std::vector<TCvCalcItem*> placements;
            const auto& pages = t.Score.PageRecords();
            for (int p = 0; p < t.Score.PageCount && p < static_cast<int>(pages.size()); ++p)
                for (int k = 0; k < pages[p]->SystemCount; ++k) {
                    const TCvLayoutSystem& system = *pages[p]->Systems[k];
                    if (system.Piece && system.Piece->OutdatedRecords) continue;
                    for (TCvMeasureLayout* m : system.Measures)
                        for (int e = 0; m && e < m->CalcCount; ++e)
                            if (m->CalcItems[e].Item) {
                                EXPECT_TRUE(live.count(m->CalcItems[e].Item))
                                    << "page " << p << " measure " << m->Index;
                                if (m->Index == 3 && live.count(m->CalcItems[e].Item))
                                    placements.push_back(&m->CalcItems[e]);
                            }
                }
            for (const auto& sel : t.View.SelectionList())
                for (int m = 0; m < 4; ++m)
                    if (const auto* list = sel->MeasureSelection(m))
                        for (const TCvCalcItem* e : *list)
                            if (e->Item) EXPECT_TRUE(live.count(e->Item));
            ASSERT_FALSE(placements.empty());
            for (TCvCalcItem* e : placements) t.View.AddToSelection(e);
            t.View.ClearSelection();
        }
    }
}

// A layout hands its elements to the items it places: an item it does not
// place (of a part the part view does not show, past the end of a short
// pickup, a page object of the score in the part view) keeps no placement,
// nor does an item of a part moved to another piece, which would name
// whatever item took its element over, also one that the next edit or undo
// frees.
TEST(UndoRedo, EveryPlacementNamesItsOwnItem)
{
    const struct {
        const char* Name;
        std::function<TCvPart*(TUndoScore&)> Go; // the road there; the part with the notes it left
    } roads[] = {
        {"the part view shows the other part",
         [](TUndoScore& t) {
             t.AddPart(2, 2);
             for (int m = 0; m < 4; ++m) {
                 t.Note(m, 0, 256, 30 + m, 0, 1);
                 t.Rest(m, 256, 256, 0, 1);
             }
             t.LayEveryPartInThePartView();
             t.Cursor(0, 1, 0, 0, 0, 0);
             return t.Part(1);
         }},
        {"a pickup of an eighth",
         [](TUndoScore& t) {
             t.Score.ChangeSettings(t.Piece, [&] { t.Piece->SetPickup(1 * 256 + 8); });
             return t.Part(0);
         }},
        {"the part view, a part moved to another piece, undone and redone",
         [](TUndoScore& t) {
             UndoRows::AddPieceAndPart(t);
             t.LayEveryPartInThePartView();
             t.Score.MovePartToPiece(t.Score.GetPiece(1), -1);
             t.Score.Undo(1);
             t.Score.Redo(1);
             TCvPiece* target = t.Score.GetPiece(1);
             return target->GetPart(target->PartCount() - 1);
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        TUndoScore t;
        TCvPart* notes = road.Go(t);
        auto check = [&](const char* When) {
            SCOPED_TRACE(When);
            auto own = [](const std::vector<TCvItem*>& Items, const std::string& Where) {
                for (const TCvItem* item : Items)
                    if (const TCvCalcItem* e = item->Placement())
                        EXPECT_EQ(e->Item, item) << Where << " kind " << int(item->Kind());
            };
            own(t.Score.ScoreItems(), "score");
            for (int pc = 0; pc < t.Score.PieceCount(); ++pc)
                for (const TCvPart* part : t.Score.GetPiece(pc)->Parts()) {
                    const std::string where = "piece " + std::to_string(pc) + " part " + std::to_string(part->Index);
                    own(part->Items(), where);
                    for (const TCvMeasure* measure : part->Measures())
                        own(measure->Items(), where + " measure " + std::to_string(measure->Index));
                }
        };
        check("laid out");
        // A note erased, then the step undone and redone with the cursor in
        // the first part.
        TCvMeasure* first = notes ? notes->GetMeasure(0) : nullptr;
        ASSERT_NE(first, nullptr);
        const auto note = std::find_if(first->Items().begin(), first->Items().end(),
                                       [](const TCvItem* item) { return item->Kind() == ikNote; });
        ASSERT_NE(note, first->Items().end());
        t.Score.EraseItem(*note);
        check("erased");
        t.Cursor(0, 0, 0, 0, 0, 0);
        t.Score.Undo(1);
        check("undone");
        t.Score.Redo(1);
        check("redone");
    }
}

} // namespace

} // namespace UndoRedoTestCases
