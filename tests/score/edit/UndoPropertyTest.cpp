// Undo and redo of random editing operations on a fixture score: as many
// undos as steps give back the score's saved bytes, as many redos the bytes
// after the operations. Every editing operation has a row (UndoOperations.h).

#include "score/model/CalcItem.h"
#include "TestSupport.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <string>

namespace UndoRows {

namespace {

std::vector<TOperation>& Registered()
{
    static std::vector<TOperation> rows;
    return rows;
}

} // namespace

TUndoRows::TUndoRows(std::vector<TOperation> Rows)
{
    for (TOperation& row : Rows) Registered().push_back(std::move(row));
}

const std::vector<TOperation>& Operations()
{
    static const std::vector<TOperation> sorted = [] {
        std::vector<TOperation> rows = Registered();
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TOperation& a, const TOperation& b) { return std::string(a.Name) < b.Name; });
        return rows;
    }();
    return sorted;
}

} // namespace UndoRows

namespace {

using namespace UndoRows;

// A spacing setter at a random cursor, time 0.
TOperation Setter(const char* Name, void (TCvScore::*Set)(int16_t))
{
    return {Name, ukSpacing, [Set](TUndoScore& t, TRandom& r) {
                RandomCursor(t, r);
                (t.Score.*Set)(static_cast<int16_t>(Pick(r, -64, 64)));
            }};
}

const TUndoRows EditingRows({
    Setter("SetStaffTopOffset", &TCvScore::SetStaffTopOffset),
    Setter("SetStaffLeftOffset", &TCvScore::SetStaffLeftOffset),
    Setter("SetStaffRightOffset", &TCvScore::SetStaffRightOffset),
    Setter("SetMeasureOffset", &TCvScore::SetMeasureOffset),
    Setter("SetDoleOffset", &TCvScore::SetDoleOffset),
    {"SetEmptyStaffs", ukSpacing,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.SetEmptyStaffs(static_cast<uint8_t>(Pick(r, 0, 1)), 254, t.Score.BeginUndoStep(ukSpacing, ""), -1);
     }},
    {"DefaultSpace", ukSpacing,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.DefaultSpace();
     }},
    {"DefaultOffset", ukSpacing,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.DefaultOffset();
     }},
    {"DefaultPosition of the rests at the cursor", 21,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.View.FCursorTime = 256;
         t.Score.DefaultPosition();
     }},
    {"InsertPart", 50,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertPart();
     }},
    {"InsertMeasures", 80,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertMeasures(Pick(r, 1, 3), Pick(r, 0, 1) == 1, Pick(r, 0, 1) == 1);
     }},
    {"DeleteMeasures", 81,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.DeleteMeasures(Pick(r, 1, 3), Pick(r, 0, 1) == 1);
     }},
    {"InsertPiece", 40, [](TUndoScore& t, TRandom&) { t.Score.InsertPiece(); }},
    {"InsertStaff", 60,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertStaff();
     }},
    {"InsertVoice", 70,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertVoice();
     }},
    {"DeletePiece", 41,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.DeletePiece();
     }},
    {"DeletePart", 51,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r, [](const TCvPiece& p, const TCvPart&, const TCvStaff&) { return p.PartCount() > 1; });
         t.Score.DeletePart();
     }},
    {"DeleteStaff", 61,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r, [](const TCvPiece&, const TCvPart& p, const TCvStaff&) { return p.StaffCount() > 1; });
         t.Score.DeleteStaff();
     }},
    {"DeleteVoice", 71,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r, [](const TCvPiece&, const TCvPart&, const TCvStaff& s) { return s.VoiceCount() > 1; });
         t.Score.DeleteVoice();
     }},
    {"AddPageMark", 10,
     [](TUndoScore& t, TRandom& r) {
         t.View.FCursorPage = 0;
         t.Score.AddPageMark(static_cast<uint8_t>(Pick(r, 0, 1)), 1, 0, static_cast<int16_t>(Pick(r, 0, 800)),
                             static_cast<int16_t>(Pick(r, 0, 800)), "Arial", 12, 0, 0, 1);
     }},
    {"InsertKeySignature", 3,
     [](TUndoScore& t, TRandom& r) {
         const TCvPiece* piece = t.Score.GetPiece(0); // t.Piece may have been deleted
         t.Cursor(0, Pick(r, 0, piece ? std::max(piece->PartCount() - 1, 0) : 0), Pick(r, 0, 3), 0, 0,
                  Pick(r, 0, 3) * 128);
         t.Score.ToneModify = Pick(r, 0, 1) != 0;
         t.Score.InsertKeySignature(static_cast<uint8_t>(Pick(r, 0, 17)), nullptr, static_cast<uint8_t>(Pick(r, 0, 2)));
     }},
    {"InsertColumnMark time signature", 3,
     [](TUndoScore& t, TRandom& r) {
         static const uint16_t meters[] = {0x0204, 0x0304, 0x0608, 0x0504, 0x0404, 0x0308, 0x0004};
         t.Cursor(0, 0, Pick(r, 0, 3), 0, 0, 0);
         t.Score.InsertColumnMark(4, 0, meters[Pick(r, 0, 6)], static_cast<uint8_t>(Pick(r, 0, 2)), 0, "");
     }},
    {"InsertColumnMark", 3,
     [](TUndoScore& t, TRandom& r) {
         static const uint8_t kinds[] = {6, 8, 27, 28, 37, 42, 150, 151, 153, 156, 158, 171};
         const uint8_t kind = kinds[Pick(r, 0, 11)];
         t.Cursor(0, 0, Pick(r, 0, 3), 0, 0, Pick(r, 0, 3) * 128);
         t.Score.InsertColumnMark(kind, static_cast<uint8_t>(Pick(r, 0, 3)),
                                  static_cast<uint16_t>(kind == 8 ? 32 * Pick(r, 1, 2) : Pick(r, 1, 120)), 0,
                                  static_cast<int16_t>(Pick(r, -50, 50)), kind == 171 ? "1." : "");
     }},
    {"InsertMIDIEvent", 3,
     [](TUndoScore& t, TRandom& r) {
         const uint8_t data[] = {0xB0, static_cast<uint8_t>(Pick(r, 0, 127)), 64};
         t.Cursor(0, 0, Pick(r, 0, 3), 0, 0, 0);
         t.Score.InsertMIDIEvent(static_cast<uint16_t>(Pick(r, 0, 511)), data, Pick(r, 1, 3));
     }},
    {"Typing into a text and leaving it", ukTextTyped,
     [](TUndoScore& t, TRandom& r) {
         auto* text = t.Text();
         if (!text) return; // a deletion took the score's texts
         TCvCalcItem e;
         e.Item = text;
         t.View.FTextElement = &e;
         t.View.FTextItem = text;
         t.View.BeginTextUndo(ukTextTyped, "Typing");
         if (text->Lines().empty()) text->Lines().emplace_back();
         text->Lines()[0] += static_cast<char>('a' + Pick(r, 0, 25));
         t.View.FTextModified = true;
         t.View.SetTextElement(nullptr);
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
    {"InsertBend", 3,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertBend(119, static_cast<uint8_t>(Pick(r, 0, 5)), static_cast<uint16_t>(Pick(r, 0, 200)));
     }},
    {"InsertMark", 3,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), Pick(r, 0, 1), Pick(r, 0, 7) * 64);
         static const uint8_t kinds[] = {110, 116, 40, 41, 122};
         const uint8_t kind = kinds[Pick(r, 0, 4)];
         t.View.FPointerBarline = kind == 41 ? Pick(r, -1, 3) : -1;
         t.Score.InsertMark(kind, static_cast<uint8_t>(Pick(r, 0, 2)), 0, 0, 0, 2);
     }},
});

TEST(UndoProperty, EachOperationRecordsOneStepOfItsKind)
{
    for (const TOperation& op : Operations()) {
        SCOPED_TRACE(op.Name);
        TUndoScore t;
        AddPieceAndPart(t);
        TRandom random(7);
        t.Score.BeginRedoStep(op.Kind, "");
        op.Run(t, random);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, op.Kind);
        EXPECT_GT(t.Score.GetUndoStep(0)->SnapshotCount + t.Score.GetUndoStep(0)->LayoutCount, 0);
        EXPECT_FALSE(t.Score.CanRedo());
    }
}

TEST(UndoProperty, UndoingAndRedoingRandomEditsGivesBackTheBytes)
{
    const unsigned Seeds = static_cast<unsigned>(CvTest::Rounds(300));
    unsigned recorded = 0;
    for (unsigned seed = 1; seed <= Seeds; ++seed) {
        TRandom random(seed);
        TUndoScore t;
        if (seed % 2 == 0) AddPieceAndPart(t);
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
        ++recorded;
        const TBytes after = t.Saved();
        for (int k = 0; k < steps; ++k) t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
        for (int k = 0; k < steps; ++k) t.Score.Redo(1);
        EXPECT_EQ(t.Saved(), after);
        EXPECT_EQ(t.Score.GetUndoCount(), steps);
    }
    EXPECT_GT(recorded, Seeds * 3 / 4);
}

} // namespace
