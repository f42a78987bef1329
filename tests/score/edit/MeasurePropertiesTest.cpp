// The cursor measure's beaming rule and its column's time signature and
// breaks: what a shorter or longer time signature does to every part's
// measure, the inherited length, and one step that undo takes back whole.

#include "AttributeFixture.h"
#include "score/model/Column.h"
#include "score/model/items/Mark.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace MeasurePropertiesTestCases {

namespace {

using TBytes = std::vector<uint8_t>;

constexpr uint8_t UnionStep = 36, PropertiesStep = 37;
constexpr uint16_t ThreeFour = 3 * 256 + 4, FourFour = 4 * 256 + 4, FiveFour = 5 * 256 + 4;

// The latest end of the notes and rests of a voice key; -1 without any.
int VoiceEnd(const TCvMeasure& M, int Key)
{
    int end = -1;
    for (const TCvItem* item : M.Items()) {
        if (item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) == Key)
            end = std::max(end, item->GetU16(NoteBlock::Position) + item->GetU16(NoteBlock::Duration));
        if (item->Kind() == ikPause && item->GetU8(PauseBlock::VoiceKey) == Key)
            end = std::max(end, item->GetU16(PauseBlock::Position) + item->GetI16(PauseBlock::Duration));
    }
    return end;
}

bool Has(const TCvMeasure& M, const TCvItem* Item)
{
    return std::find(M.Items().begin(), M.Items().end(), Item) != M.Items().end();
}

struct TMeasureScore : TAttributeScore {
    TMeasureScore()
    {
        AddPart(1);
        for (int m = 0; m < 4; ++m) {
            Note(m, 0, 512, 30, 0, 1);
            Column(m);
        }
        Lay();
        Cursor(0, 0, 1, 0, 0, 0);
    }
};

TEST(MeasureProperties, MeasureUnionOnlyWhenItChanges)
{
    TMeasureScore t;
    uint8_t on = 9, style = 9;
    t.Score.GetMeasureUnion(on, style);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(style, 0);
    t.Recalculations = 0;
    t.Score.SetMeasureUnion(0, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    EXPECT_EQ(t.Recalculations, 0);
    const TBytes before = t.Saved();
    t.Changes = 0;
    t.Score.SetMeasureUnion(1, 3);
    t.Score.GetMeasureUnion(on, style);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(style, 3);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, UnionStep);
    EXPECT_EQ(t.Changes, 1);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

// 3/4 in a 4/4 measure: every voice of every part ends at 384, the whole
// notes cut go, a dynamic at 400 goes, a repeat barline at 512 moves to 384,
// a key signature at 0 stays. Undo gives back the notes.
TEST(MeasureProperties, AShorterTimeSignatureCutsEveryPart)
{
    TMeasureScore t;
    TCvMeasure* m = t.Measure(1);
    TCvItem* dynamic = t.Mark(1, 110, 400, 1);
    TCvItem* repeat = t.Mark(1, 153, 512, 0);
    TCvItem* key = t.Mark(1, 3, 0, 0);
    TCvItem* whole = t.Measure(1, 1)->GetItem(0);
    t.Lay();
    const TBytes before = t.Saved();
    t.Score.ApplyMeasureProperties(ThreeFour, 0, 0, 0, 0);
    EXPECT_EQ(t.Column(1)->TimeSignature(), ThreeFour);
    for (int key : {0, 1, 16}) EXPECT_EQ(VoiceEnd(*m, key), 384) << key;
    EXPECT_EQ(VoiceEnd(*t.Measure(1, 1), 0), 384);
    EXPECT_FALSE(Has(*t.Measure(1, 1), whole));
    EXPECT_FALSE(Has(*m, dynamic));
    ASSERT_TRUE(Has(*m, repeat));
    EXPECT_EQ(repeat->GetU16(MarkBlock::Position), 384);
    EXPECT_TRUE(Has(*m, key));
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, PropertiesStep);
    EXPECT_EQ(t.Snapshots(), 3); // the column and the measure of each part
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

// A time signature with beaming: one step, the active measure recorded once
// (before the cut), so that undo brings the cut notes back.
TEST(MeasureProperties, TimeSignatureAndBeamingUndoneInOneStep)
{
    TMeasureScore t;
    const TBytes before = t.Saved();
    const int items = t.Measure(1)->ItemCount();
    t.Score.ApplyMeasureProperties(ThreeFour, 0, 0, 1, 2);
    EXPECT_EQ(t.Measure(1)->Block()[TCvMeasure::TSettings::Beaming], 2);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Snapshots(), 3);
    t.Score.Undo(1);
    EXPECT_EQ(t.Measure(1)->ItemCount(), items);
    EXPECT_EQ(t.Saved(), before);
    t.Score.Redo(1);
    EXPECT_EQ(t.Measure(1)->Block()[TCvMeasure::TSettings::Beaming], 2);
}

TEST(MeasureProperties, ALongerTimeSignatureFillsEveryVoice)
{
    TMeasureScore t;
    t.Score.ApplyMeasureProperties(FiveFour, 0, 0, 0, 0);
    for (int key : {0, 1, 16}) EXPECT_EQ(VoiceEnd(*t.Measure(1), key), 640) << key;
    EXPECT_EQ(VoiceEnd(*t.Measure(1, 1), 0), 640);
}

// No time signature: the previous measure's length, or in measure 0 the
// column's time-signature mark, or a whole note.
TEST(MeasureProperties, NoTimeSignatureInheritsTheLength)
{
    struct TCase {
        const char* Name;
        int Measure;
        uint16_t Before, Own, Mark;
        int Length;
    };
    const std::vector<TCase> cases = {
        {"after a 3/4 measure", 3, ThreeFour, FourFour, 0, 384},
        {"first measure with a 3/4 mark", 0, 0, FiveFour, ThreeFour, 384},
        {"first measure without a mark", 0, 0, FiveFour, 0, 512},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMeasureScore t;
        t.Column(0)->ClearItems();
        if (c.Mark) t.ColumnMark(0, 4, 0, 0, c.Mark);
        if (c.Measure > 0)
            Bytes::PutU16(&t.Column(c.Measure - 1)->Block()[TCvColumn::TSettings::TimeSignature], c.Before);
        Bytes::PutU16(&t.Column(c.Measure)->Block()[TCvColumn::TSettings::TimeSignature], c.Own);
        t.Lay();
        t.Cursor(0, 0, c.Measure, 0, 0, 0);
        t.Score.ApplyMeasureProperties(0, 0, 0, 0, 0);
        EXPECT_EQ(t.Column(c.Measure)->TimeSignature(), 0);
        EXPECT_EQ(VoiceEnd(*t.Measure(c.Measure, 1), 0), c.Length);
    }
}

// A break alone records the column only; a time signature without a length
// is not taken.
TEST(MeasureProperties, BreaksAndSignaturesWithoutLength)
{
    TMeasureScore t;
    const int items = t.Measure(1)->ItemCount();
    t.Score.ApplyMeasureProperties(0, 1, 2, 0, 0);
    uint16_t signature = 9, staffBreak = 0, pageBreak = 0;
    uint8_t on = 9, style = 9;
    t.Score.GetMeasureProperties(signature, staffBreak, pageBreak, on, style);
    EXPECT_EQ(signature, 0);
    EXPECT_EQ(staffBreak, 1);
    EXPECT_EQ(pageBreak, 2);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Snapshots(), 1);
    EXPECT_GT(t.Recalculations, 0);

    t.Score.ApplyMeasureProperties(3 * 256, 1, 2, 0, 0);
    EXPECT_EQ(t.Column(1)->TimeSignature(), 0);
    EXPECT_EQ(t.Measure(1)->ItemCount(), items);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
}

using namespace UndoRows;

const TUndoRows MeasureRows({
    {"SetMeasureUnion", UnionStep,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r, [](const TCvPiece&, const TCvPart& p, const TCvStaff&) { return p.MeasureCount() > 0; });
         uint8_t on = 0, style = 0;
         t.Score.GetMeasureUnion(on, style);
         t.Score.SetMeasureUnion(on ? 0 : 1, static_cast<uint8_t>(Pick(r, 0, 5)));
     }},
    {"ApplyMeasureProperties", PropertiesStep,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         static const uint16_t signatures[] = {0, ThreeFour, FiveFour, 2 * 256 + 2, 6 * 256 + 8};
         uint16_t now = 0, staffBreak = 0, pageBreak = 0;
         uint8_t on = 0, style = 0;
         t.Score.GetMeasureProperties(now, staffBreak, pageBreak, on, style);
         uint16_t signature = signatures[Pick(r, 0, 4)];
         if (signature == now) signature = now == ThreeFour ? FiveFour : ThreeFour;
         t.Score.ApplyMeasureProperties(signature, static_cast<uint16_t>(Pick(r, 0, 1)),
                                        static_cast<uint16_t>(Pick(r, 0, 1)), static_cast<uint8_t>(Pick(r, 0, 1)),
                                        static_cast<uint8_t>(Pick(r, 0, 4)));
     }},
});

} // namespace

} // namespace MeasurePropertiesTestCases
