// Measures, pieces, parts, staves and voices inserted and deleted at the
// cursor: the tree they leave, the cursor, one step each that undo takes back
// to the same bytes.

#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "UndoFixture.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace StructureEditsTestCases {

namespace {

using TBytes = std::vector<uint8_t>;

// The layout records of a step as "m80:4" (measure inserted at 4) or "c81:2".
std::vector<std::string> LayoutRecords(const TCvUndoStep& Step)
{
    // Reads the step's layout stream record by record: tag byte, end position, action byte, a
    // number that is skipped, a second one for measures, then the index. The order of the reads is
    // the format itself, so a change to how steps are written must be followed here.
    std::vector<std::string> out;
    if (!Step.LayoutRecords) return out;
    TMemoryStream& s = *Step.LayoutRecords;
    s.SetPosition(0);
    for (int i = 0; i < Step.LayoutCount; ++i) {
        const uint8_t tag = s.ReadU8();
        const uint32_t end = s.ReadU32();
        const uint8_t action = s.ReadU8();
        s.ReadI32();
        // A measure record has one more number ahead of its index than a column record; without
        // this read the index would be taken four bytes too early.
        if (tag == utMeasure) s.ReadI32();
        const int index = s.ReadI32();
        // The end is a position in the stream, not a length, so this jumps over whatever else the
        // record holds, straight to the next tag.
        s.SetPosition(end);
        out.push_back((tag == utMeasure ? "m" : "c") + std::to_string(action) + ":" + std::to_string(index));
    }
    return out;
}

int Count(const TCvMeasure* M, uint8_t Kind)
{
    int n = 0;
    // The comparison adds 1 or 0.
    for (const TCvItem* item : M->Items()) n += item->Kind() == Kind;
    return n;
}

// The step an operation left: exactly one, of Kind; undoing it gives back Before.
void ExpectOneStepUndone(TUndoScore& t, uint8_t Kind, const TBytes& Before)
{
    // A failing ASSERT leaves just this helper, not the calling test. It is needed because step 0
    // is read next and would not exist with a count of 0.
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, Kind);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), Before);
}

TEST(StructureEdits, InsertingMeasures)
{
    // An empty Records marks a case in which nothing may happen. Otherwise it lists the layout
    // records in the order in which the step wrote them.
    struct TCase {
        const char* Name;
        int Cursor, Count;
        bool PartOnly, Before;
        std::vector<int> Measures; // per part after
        int Columns, CursorAfter;
        std::vector<std::string> Records;
    };
    // Records run part by part, then come the columns. Inserting two measures behind 3 gives m80:4
    // and m80:5 for each of the three parts, but c80:4 twice, since both columns go in at the same
    // index. With PartOnly the columns stay at 4 and the other parts keep their measures.
    const std::vector<TCase> cases = {
        {"two after measure 3 in every part",
         3,
         2,
         false,
         false,
         {6, 6, 6},
         6,
         4,
         {"m80:4", "m80:5", "m80:4", "m80:5", "m80:4", "m80:5", "c80:4", "c80:4"}},
        {"one before measure 0 in the active part", 0, 1, true, true, {5, 4, 4}, 4, 0, {"m80:0"}},
        {"two before measure 2 in every part",
         2,
         2,
         false,
         true,
         {6, 6, 6},
         6,
         2,
         {"m80:2", "m80:3", "m80:2", "m80:3", "m80:2", "m80:3", "c80:2", "c80:2"}},
        {"past the last measure: nothing", 4, 1, false, false, {4, 4, 4}, 4, 4, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoScore t;
        t.AddPart(1);
        t.AddPart(1);
        // Brings the added parts up to measure 3, and the next line does the same for the columns,
        // so that each case starts from four of everything.
        for (int p = 1; p < 3; ++p) t.Measure(3, p);
        t.Column(3);
        t.Lay();
        // Time 64 rather than 0, so that the check for FCursorTime 0 further down proves that the
        // insertion moved it.
        t.Cursor(0, 0, c.Cursor, 0, 0, 64);
        const TBytes before = t.Saved();
        t.Score.InsertMeasures(c.Count, c.PartOnly, c.Before);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(t.Part(p)->MeasureCount(), c.Measures[p]) << "part " << p;
        EXPECT_EQ(t.Piece->ColumnCount(), c.Columns);
        EXPECT_EQ(t.View.FCursorMeasure, c.CursorAfter);
        // No step was made, so the code below, which reads step 0, must not be reached.
        if (c.Records.empty()) {
            EXPECT_EQ(t.Score.GetUndoCount(), 0);
            continue;
        }
        EXPECT_EQ(LayoutRecords(*t.Score.GetUndoStep(0)), c.Records);
        EXPECT_EQ(t.View.FCursorTime, 0);
        // The new measures of the active part are empty but for their rests.
        const int first = c.Before ? c.Cursor : c.Cursor + 1;
        // Inserting before puts the first new measure at the cursor's index, inserting after at
        // the next one. Index must match the position, or later measures would have kept their old
        // numbers.
        for (int m = first; m < first + c.Count; ++m) {
            EXPECT_EQ(t.Part()->GetMeasure(m)->Index, m);
            EXPECT_EQ(Count(t.Part()->GetMeasure(m), ikNote), 0);
            EXPECT_GT(Count(t.Part()->GetMeasure(m), ikPause), 0);
        }
        ExpectOneStepUndone(t, ukInsertMeasures, before);
    }
}

TEST(StructureEdits, DeletingMeasures)
{
    struct TCase {
        const char* Name;
        int Cursor, Count;
        bool PartOnly;
        int Measures, OtherMeasures, Columns;
        std::vector<std::string> Records;
    };
    // Measures go from the last to the first, so the indices of those still to be deleted hold:
    // m81:2 comes before m81:1. A count past the end is cut: three from measure 3 of four deletes
    // just that one.
    const std::vector<TCase> cases = {
        {"three from the last in the active part", 3, 3, true, 3, 4, 4, {"m81:3"}},
        {"two columns from measure 1", 1, 2, false, 2, 2, 2, {"m81:2", "m81:1", "m81:2", "m81:1", "c81:2", "c81:1"}},
        {"past the end: nothing", 5, 1, false, 4, 4, 4, {}},
        // Every measure: the first ones stay, so that measures can be added again.
        {"every measure of every part: the first measures and column stay",
         0,
         500,
         false,
         1,
         1,
         1,
         {"m81:3", "m81:2", "m81:1", "m81:3", "m81:2", "m81:1", "c81:3", "c81:2", "c81:1"}},
        {"every measure of the active part: its first stays", 0, 500, true, 1, 4, 4, {"m81:3", "m81:2", "m81:1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoScore t;
        t.AddPart(1);
        t.Measure(3, 1);
        t.Column(3);
        t.Lay();
        t.Cursor(0, 0, c.Cursor, 0, 0, 0);
        const TBytes before = t.Saved();
        // Held to show that the measure behind the deleted ones is the same object afterwards:
        // with 1 and 2 gone, number 3 becomes 3 - 2 = 1.
        TCvMeasure* kept = t.Part()->GetMeasure(3);
        t.Score.DeleteMeasures(c.Count, c.PartOnly);
        EXPECT_EQ(t.Part()->MeasureCount(), c.Measures);
        EXPECT_EQ(t.Part(1)->MeasureCount(), c.OtherMeasures);
        EXPECT_EQ(t.Piece->ColumnCount(), c.Columns);
        if (c.Records.empty()) {
            EXPECT_EQ(t.Score.GetUndoCount(), 0);
            continue;
        }
        EXPECT_EQ(LayoutRecords(*t.Score.GetUndoStep(0)), c.Records);
        // True for the case that deletes measures 1 and 2; the others have no measure 3 that moves
        // to 1.
        if (c.Cursor == 1) {
            EXPECT_EQ(t.Part()->GetMeasure(1), kept); // renumbered
        }
        // Each layout record comes with one snapshot, so the two counts must agree.
        EXPECT_EQ(t.Score.GetUndoStep(0)->SnapshotCount, static_cast<int>(c.Records.size()));
        ExpectOneStepUndone(t, ukDeleteMeasures, before);
    }
}

// "Delete measure" with a count past the end keeps the section one that
// lays out, takes notes and to which "Add measure" adds.
TEST(StructureEdits, MeasuresCanBeAddedAfterDeletingEveryOne)
{
    for (const bool partOnly : {false, true}) {
        SCOPED_TRACE(partOnly ? "in the active part" : "in every part");
        TUndoScore t;
        TCvColumn* first = t.Piece->GetColumn(0);
        t.Cursor(0, 0, 0, 0, 0, 0);
        t.Score.DeleteMeasures(500, partOnly);
        ASSERT_EQ(t.Part()->MeasureCount(), 1);
        // The column that stays must be the very object from before, not a new one in its place.
        EXPECT_EQ(t.Piece->GetColumn(0), first);
        EXPECT_EQ(t.View.FCursorMeasure, 0);
        EXPECT_GT(t.Piece->MeasureCount, 0);
        t.Score.InsertMeasures(1, partOnly, false);
        EXPECT_EQ(t.Part()->MeasureCount(), 2);
        // Deleting in the active part leaves all four columns, and a measure added there needs no
        // new one. Otherwise one column was left and one is added, which makes 2.
        EXPECT_EQ(t.Piece->ColumnCount(), partOnly ? 4 : 2);
        EXPECT_EQ(t.View.FCursorMeasure, 1);
        EXPECT_GT(Count(t.Part()->GetMeasure(1), ikPause), 0);
        EXPECT_EQ(t.Score.GetUndoCount(), 2);
    }
}

TEST(StructureEdits, InsertingObjectsMovesTheCursorOntoThem)
{
    // Insert returns what the score says it made, and Check compares that pointer with the object
    // found in the tree. Check has to run before the undo, which takes the object out again.
    struct TCase {
        const char* Name;
        uint8_t Kind;
        std::function<TObject*(TUndoScore&)> Insert;
        std::function<void(TUndoScore&, TObject*)> Check;
    };
    const std::vector<TCase> cases = {
        {"piece in 4/4 with one part", ukInsertPiece, [](TUndoScore& t) -> TObject* { return t.Score.InsertPiece(); },
         [](TUndoScore& t, TObject* made) {
             ASSERT_EQ(t.Score.PieceCount(), 2);
             TCvPiece* piece = t.Score.GetPiece(1);
             EXPECT_EQ(made, piece);
             EXPECT_EQ(t.View.FCursorPiece, 1);
             ASSERT_EQ(piece->ColumnCount(), 1);
             const TCvColumn* column = piece->GetColumn(0);
             ASSERT_EQ(column->ItemCount(), 2);
             EXPECT_EQ(column->GetItem(0)->Kind(), 4);
             // 1028 is 0x0404, a 4 in each byte, for the 4/4 in the case's name.
             EXPECT_EQ(column->GetItem(0)->GetU16(MarkBlock::Length), 1028);
             EXPECT_EQ(column->GetItem(1)->Kind(), 27);
             EXPECT_EQ(column->GetItem(1)->GetU16(MarkBlock::Length), 1);
             ASSERT_EQ(piece->PartCount(), 1);
             const TCvPart* part = piece->GetPart(0);
             ASSERT_EQ(part->MeasureCount(), 1);
             EXPECT_EQ(part->StaffCount(), 1);
             EXPECT_EQ(part->GetStaff(0)->VoiceCount(), 1);
             EXPECT_EQ(Count(part->GetMeasure(0), 3), 1);
             EXPECT_EQ(Count(part->GetMeasure(0), 2), 1);
         }},
        {"part on the first free channel", ukInsertPart,
         [](TUndoScore& t) -> TObject* {
             // Takes channels 1 to 8 with eight added parts. With the part of the fixture and the
             // inserted one that makes ten, and the new part has to land on channel 10, not 9.
             for (int c = 1; c <= 8; ++c) t.AddPart(1)->Block()[TCvPart::TSettings::Channel] = static_cast<uint8_t>(c);
             return t.Score.InsertPart();
         },
         [](TUndoScore& t, TObject* made) {
             ASSERT_EQ(t.Piece->PartCount(), 10);
             EXPECT_EQ(made, t.Part(9));
             EXPECT_EQ(t.Part(9)->Channel(), 10);
             EXPECT_EQ(t.View.FCursorPart, 9);
             EXPECT_EQ(t.Part(9)->StaffCount(), 1);
         }},
        {"staff appended with its clef", ukInsertStaff, [](TUndoScore& t) -> TObject* { return t.Score.InsertStaff(); },
         [](TUndoScore& t, TObject* made) {
             ASSERT_EQ(t.Part()->StaffCount(), 3);
             EXPECT_EQ(made, t.Staff(2));
             EXPECT_EQ(t.Staff(2)->VoiceCount(), 1);
             EXPECT_EQ(t.View.FCursorStaff, 2);
             const TCvMeasure* first = t.Part()->GetMeasure(0);
             ASSERT_EQ(Count(first, 2), 1);
             for (const TCvItem* item : first->Items())
                 if (item->Kind() == 2) {
                     // 32 is 0x20: staff 2 in the high four bits, voice 0 in the low four. The
                     // clef is keyed to the new staff and placed in the part's first measure.
                     EXPECT_EQ(item->GetU8(MarkBlock::VoiceKey), 32);
                 }
         }},
        {"voice appended", ukInsertVoice, [](TUndoScore& t) -> TObject* { return t.Score.InsertVoice(); },
         [](TUndoScore& t, TObject* made) {
             ASSERT_EQ(t.Staff(0)->VoiceCount(), 3);
             EXPECT_EQ(made, t.Staff(0)->GetVoice(2));
             EXPECT_EQ(t.View.FCursorVoice, 2);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoScore t;
        const TBytes before = t.Saved();
        TObject* made = c.Insert(t);
        c.Check(t, made);
        if (c.Kind == ukInsertPart) continue; // the parts added by hand are not undone
        ExpectOneStepUndone(t, c.Kind, before);
    }
}

// A voice key holds 16 staves and 16 voices: the 17th is refused, so that no
// staff or voice aliases another.
TEST(StructureEdits, StavesAndVoicesStopAtTheLimit)
{
    TUndoScore t;
    // Twenty attempts run past the limit on purpose, so some of them are refused before the
    // explicit check below.
    for (int i = 0; i < 20; ++i) t.Score.InsertStaff();
    EXPECT_EQ(t.Part()->StaffCount(), 16);
    const int steps = t.Score.GetUndoCount();
    EXPECT_EQ(t.Score.InsertStaff(), nullptr);
    EXPECT_EQ(t.Part()->StaffCount(), 16);
    // A refused insertion may add one step at most.
    EXPECT_LE(t.Score.GetUndoCount(), steps + 1);
    for (int i = 0; i < 20; ++i) t.Score.InsertVoice();
    // The cursor sits on a staff inserted above, so the voices are counted on the active staff,
    // not on staff 0.
    EXPECT_EQ(t.Score.ActiveStaff()->VoiceCount(), 16);
    EXPECT_EQ(t.Score.InsertVoice(), nullptr);
    EXPECT_EQ(t.Score.ActiveStaff()->VoiceCount(), 16);
}

// A staff or voice deleted takes every item keyed to it along and moves the
// items of the later ones down; clefs, chord symbols and the staff's own marks
// (terms, dynamics, pedals, octave lines) belong to the staff and stay when
// one of its voices goes.
TEST(StructureEdits, DeletingAStaffOrVoiceRenumbersEveryKeyedKind)
{
    using TKeys = std::vector<std::pair<int, int>>; // old key, new key (-1 = freed)
    // A key is staff * 16 + voice, so 0x21 is voice 1 of staff 2. Keys applies to the kinds that
    // belong to a voice, StaffKeys to those that belong to the staff.
    struct TCase {
        const char* Name;
        int Staff, Voice;
        bool DeleteStaff;
        TKeys Keys, StaffKeys;
    };
    // With staff 1 deleted, 0x21 becomes 0x11 and both kinds of items on staff 1 go. With voice 0
    // of staff 1 deleted, its notes go and 0x11 becomes 0x10, while a clef keyed 0x10 stays. Staff
    // items of voice 1 end on voice 0 in both voice cases.
    const std::vector<TCase> cases = {
        {"staff 1 of 3",
         1,
         0,
         true,
         {{0x00, 0x00}, {0x11, -1}, {0x10, -1}, {0x21, 0x11}, {0x20, 0x10}},
         {{0x00, 0x00}, {0x10, -1}, {0x20, 0x10}}},
        {"voice 0 of staff 1",
         1,
         0,
         false,
         {{0x10, -1}, {0x11, 0x10}, {0x00, 0x00}, {0x21, 0x21}},
         {{0x10, 0x10}, {0x11, 0x10}, {0x20, 0x20}}},
        {"voice 1 of staff 0",
         0,
         1,
         false,
         {{0x01, -1}, {0x00, 0x00}, {0x10, 0x10}, {0x11, 0x11}},
         {{0x00, 0x00}, {0x01, 0x00}}},
    };
    const std::vector<uint8_t> voiceKinds = {ikNote, ikPause, ikGraceGroup, 33, 36, 40, 85, 143, 173};
    const std::vector<uint8_t> staffKinds = {2, 31, 34, 110, 121, 169};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoScore t;
        // A third staff with two voices, so that keys 0x20 and 0x21 exist and there is something
        // behind staff 1 to renumber.
        t.Part()->AddStaff()->AddVoice();
        t.Staff(2)->AddVoice();
        TCvMeasure* m = t.Measure(3);
        // Emptied so that the items found afterwards are just those added below.
        m->Clear();
        std::vector<std::pair<int, int>> wanted; // kind, key
        // Adds one item for each pairing of kind and key, and notes the expected kind and new key
        // unless the item is to be freed.
        auto add = [&](const std::vector<uint8_t>& Kinds, const TKeys& Keys) {
            for (uint8_t kind : Kinds)
                for (auto [from, to] : Keys) {
                    t.Add(3, kind, 0, from);
                    if (to >= 0) wanted.push_back({kind, to});
                }
        };
        add(voiceKinds, c.Keys);
        add(staffKinds, c.StaffKeys);
        t.Lay(); // texts measured, as undo leaves them
        t.Cursor(0, 0, 0, c.Staff, c.Voice, 0);
        const TBytes before = t.Saved();
        if (c.DeleteStaff)
            t.Score.DeleteStaff();
        else
            t.Score.DeleteVoice();
        std::vector<std::pair<int, int>> left;
        for (const TCvItem* item : m->Items()) left.push_back({item->Kind(), CvEditor::ItemVoiceKey(*item)});
        // Both lists are sorted because the check is on which items are left, not on their order
        // in the measure.
        std::sort(left.begin(), left.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(left, wanted);
        ExpectOneStepUndone(t, c.DeleteStaff ? ukDeleteStaff : ukDeleteVoice, before);
    }
}

// A voice's dynamics and pedals set the part's level and pedalling: deleting
// the voice leaves them to the staff, and the other voices sound as before.
TEST(StructureEdits, DeletingAVoiceKeepsTheStaffsDynamicsAndPedals)
{
    // Deleting voice 0 is the harder case: voice 1 moves down to key 0 and has to go on sounding
    // as it did.
    for (int deleted : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "voice " << deleted);
        TUndoScore t;
        // Stands in for the host's table of levels: 100 for dynamic 6, 50 for dynamic 3, and 0 for
        // anything else.
        t.Score.OnGetDinamics = [](TObject*, int ItemType, int Kind) {
            if (ItemType != ikDynamic) return 0;
            return Kind == 6 ? 100 : Kind == 3 ? 50 : 0;
        };
        const int key = deleted; // staff 0
        t.Mark(2, ikDynamic, 0, 6, key);
        t.Mark(2, ikPedal, 0, 0, key);
        t.Mark(3, ikPedal, 256, 1, key);
        t.Lay();
        // The notes of the voices that stay, and their velocities.
        std::vector<const TCvItem*> kept;
        // Collected before the deletion, because afterwards the remaining voice may carry the
        // deleted key. The pointers are read again after DeleteVoice, which must renumber the
        // notes in place, but no longer after the undo.
        for (TCvMeasure* m : t.Part()->Measures())
            for (const TCvItem* item : m->Items())
                if (item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) != key) kept.push_back(item);
        // Recalculates before reading, so each call shows what the marks present at that moment
        // produce.
        auto velocities = [&] {
            t.Score.CalcAllVelocities();
            std::vector<int> out;
            for (const TCvItem* note : kept) out.push_back(note->GetU8(NoteBlock::Velocity));
            return out;
        };
        const std::vector<int> heard = velocities();
        // Makes sure that the dynamic has an effect to begin with; without it the same check after
        // the deletion would prove nothing.
        ASSERT_EQ(t.Piece->VelocityAt(t.Measure(3), 0), 100);
        t.Cursor(0, 0, 0, 0, deleted, 0);
        const TBytes before = t.Saved();
        t.Score.DeleteVoice();
        const TBytes after = t.Saved();
        ASSERT_EQ(t.Staff(0)->VoiceCount(), 1);
        std::vector<std::pair<int, int>> marks; // kind, key
        for (TCvMeasure* m : t.Part()->Measures())
            for (const TCvItem* item : m->Items())
                if (item->Kind() == ikPedal || (item->Kind() == ikDynamic && item->GetU8(MarkBlock::Value) == 6))
                    marks.push_back({item->Kind(), item->GetU8(MarkBlock::VoiceKey)});
        // The marks must be on key 0 in both runs, whether they were entered for voice 0 or for
        // voice 1. Other dynamics are filtered out above by their value.
        EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{ikDynamic, 0}, {ikPedal, 0}, {ikPedal, 0}}));
        EXPECT_EQ(t.Piece->VelocityAt(t.Measure(3), 0), 100);
        EXPECT_EQ(velocities(), heard);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
        t.Score.Redo(1);
        EXPECT_EQ(t.Saved(), after);
    }
}

TEST(StructureEdits, TheLastOfEachLevelStays)
{
    TUndoScore t; // one piece, one part, two staves of two voices
    t.Score.DeletePiece();
    t.Score.DeletePart();
    EXPECT_EQ(t.Score.PieceCount(), 1);
    EXPECT_EQ(t.Piece->PartCount(), 1);
    t.Cursor(0, 0, 0, 1, 0, 0);
    // The first call leaves one voice on staff 1 and the second is refused; the staves below go
    // the same way. Refused deletions record nothing, so of the six calls just two leave a step.
    t.Score.DeleteVoice();
    t.Score.DeleteVoice();
    EXPECT_EQ(t.Staff(1)->VoiceCount(), 1);
    t.Score.DeleteStaff();
    t.Score.DeleteStaff();
    EXPECT_EQ(t.Part()->StaffCount(), 1);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
}

TEST(StructureEdits, DeletingPiecesAndPartsKeepsTheCursorInTheTree)
{
    for (bool piece : {true, false}) {
        SCOPED_TRACE(piece ? "piece" : "part");
        TUndoScore t;
        // The insertion makes a second piece or part and moves the cursor onto it, so the deletion
        // has one it may take and the cursor has to come back to 0.
        if (piece)
            t.Score.InsertPiece();
        else
            t.Score.InsertPart();
        const TBytes before = t.Saved();
        const int steps = t.Score.GetUndoCount();
        if (piece)
            t.Score.DeletePiece();
        else
            t.Score.DeletePart();
        EXPECT_EQ(piece ? t.Score.PieceCount() : t.Piece->PartCount(), 1);
        EXPECT_EQ(piece ? t.View.FCursorPiece : t.View.FCursorPart, 0);
        ASSERT_EQ(t.Score.GetUndoCount(), steps + 1);
        // Steps are numbered from the oldest, so the former count is the index of the newest one.
        EXPECT_EQ(t.Score.GetUndoStep(steps)->Kind, piece ? ukDeletePiece : ukDeletePart);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(StructureEdits, DeletionsClearTheSelectionTheyWouldLeaveStale)
{
    const std::pair<const char*, std::function<void(TCvScore&)>> deletions[] = {
        {"measures", [](TCvScore& s) { s.DeleteMeasures(2, false); }},
        {"piece", [](TCvScore& s) { s.DeletePiece(); }},
        {"part", [](TCvScore& s) { s.DeletePart(); }},
        {"staff", [](TCvScore& s) { s.DeleteStaff(); }},
        {"voice", [](TCvScore& s) { s.DeleteVoice(); }},
    };
    for (const auto& [name, remove] : deletions) {
        SCOPED_TRACE(name);
        TUndoScore t;
        // Adds a second piece and part, since the last of either would be refused and the
        // selection never put to the test.
        UndoRows::AddPieceAndPart(t);
        UndoRows::TRandom random(1);
        UndoRows::RandomSelection(t, random, {1, 2}, 1000);
        ASSERT_TRUE(t.View.FHasSelection);
        const TBytes before = t.Saved();
        remove(t.Score);
        EXPECT_FALSE(t.View.FHasSelection);
        t.Score.Undo(1); // clears the selection again: read nothing freed
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(StructureEdits, NoSelectionRecordOutlivesItsPiece)
{
    // The view's selection records piece 1; the piece goes, by a deletion or
    // by undoing its insertion. A command that reads the selection records
    // afterwards reads no freed piece.
    for (bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "undo of the insertion" : "deletion");
        TUndoScore t;
        // The piece has to come from a recorded insertion in the undo case, so that Undo(1) is
        // what removes it.
        if (undo)
            t.Score.InsertPiece();
        else
            UndoRows::AddPieceAndPart(t);
        // Items get their placement from the layout; those without one are passed over in the loop
        // below.
        t.Lay();
        TCvPiece* second = t.Score.GetPiece(1);
        ASSERT_NE(second, nullptr);
        for (TCvPart* part : second->Parts())
            for (TCvMeasure* measure : part->Measures())
                for (TCvItem* item : measure->Items())
                    if (item->Placement()) t.View.AddToSelection(item->Placement());
        // Confirms that a record for the second piece exists, which is the one that must not
        // remain.
        ASSERT_NE(t.View.FindSelPiece(second), nullptr);
        // DeletePiece goes by the cursor, so it is moved to piece 1 first.
        t.Cursor(1, 0, 0, 0, 0, 0);
        if (undo)
            t.Score.Undo(1);
        else
            t.Score.DeletePiece();
        ASSERT_EQ(t.Score.PieceCount(), 1);
        // Owner is compared as a pointer, so a record still naming the removed piece fails here
        // without being followed.
        for (const auto& sel : t.View.SelectionList()) EXPECT_EQ(sel->Owner, t.Score.GetPiece(0));
        t.Cursor(0, 0, 0, 0, 0, 256);
        t.Score.DefaultPosition();
    }
}

TEST(StructureEdits, MeasuresMadeForAPartNotShownNeedNoLayoutToBeWhole)
{
    // In the part view, edits of the shown part make measures of the other
    // part too; showing that part afterwards changes none of the saved bytes.
    const std::pair<const char*, std::function<void(TCvScore&)>> edits[] = {
        {"measures inserted in every part", [](TCvScore& s) { s.InsertMeasures(2, false, false); }},
        {"a time signature", [](TCvScore& s) { s.InsertColumnMark(4, 0, 0x0308, 0, 0, ""); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        TUndoScore t;
        UndoRows::AddPieceAndPart(t);
        // Lays out the parts before the edit, so that bytes a first layout would set are not
        // mistaken for an effect of showing the part later.
        t.LayEveryPartInThePartView();
        t.Cursor(0, 0, 0, 0, 0, 0);
        const int measures = t.Score.GetPiece(0)->GetPart(1)->MeasureCount();
        edit(t.Score);
        // The edit must really have made measures in the part that is not shown; otherwise the
        // comparison below would pass without testing anything.
        ASSERT_GT(t.Score.GetPiece(0)->GetPart(1)->MeasureCount(), measures);
        const TBytes before = t.Saved();
        // Moving the cursor to part 1 is what shows it in the part view, so the bytes have to be
        // taken before this line.
        t.Cursor(0, 1, 0, 0, 0, 0);
        EXPECT_TRUE(t.Saved() == before);
    }
}

TEST(StructureEdits, NotesSplitByATimeSignatureInAPartNotShownNeedNoLayoutToBeWhole)
{
    // The populated part, with its tablature staff, moved behind an empty one:
    // a time signature entered in the empty part's view splits its notes into
    // tied pieces; showing it afterwards changes none of the saved bytes.
    TUndoScore t;
    // Undo is locked while the parts are rearranged, so the set-up leaves no steps.
    t.Score.LockUndo(true);
    t.Score.InsertPart();
    t.Cursor(0, 0, 0, 0, 0, 0);
    // The cursor was put back on the populated part, which moves from 0 to 1 and leaves the new
    // empty part in front.
    t.Score.MovePart(1);
    t.Score.LockUndo(false);
    // Confirms the move by the tablature staff, which now has to be found in part 1.
    ASSERT_TRUE(t.Score.GetPiece(0)->GetPart(1)->GetStaff(1)->Tablature());
    t.LayEveryPartInThePartView();
    t.Cursor(0, 0, 0, 0, 0, 0);
    const int measures = t.Score.GetPiece(0)->GetPart(1)->MeasureCount();
    t.Score.InsertColumnMark(4, 0, 0x0308, 0, 0, "");
    ASSERT_GT(t.Score.GetPiece(0)->GetPart(1)->MeasureCount(), measures);
    const TBytes before = t.Saved();
    t.Cursor(0, 1, 0, 0, 0, 0);
    EXPECT_TRUE(t.Saved() == before);
}

} // namespace

} // namespace StructureEditsTestCases
