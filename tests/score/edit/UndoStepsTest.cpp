// Undo steps: the two lists, their limit and lock, and the bytes of every
// record a step holds.

#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace UndoStepsTestCases {

namespace {

using TBytes = std::vector<uint8_t>;

// Turns an object into bytes through its own SaveToStream. Expected bodies built from it follow
// the stream format as it stands, so the record tests check how a record frames a body, not the
// body's inner layout.
template <class T> TBytes Saved(const T& Object)
{
    TMemoryStream s;
    Object.SaveToStream(s);
    return s.TakeBytes();
}

void Append(TBytes& To, const TBytes& From) { To.insert(To.end(), From.begin(), From.end()); }
void AppendU32(TBytes& To, uint32_t V)
{
    // Low byte first: 34 becomes 22 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) To.push_back(static_cast<uint8_t>(V >> (8 * i)));
}
void AppendU16(TBytes& To, uint16_t V)
{
    To.push_back(static_cast<uint8_t>(V));
    To.push_back(static_cast<uint8_t>(V >> 8));
}

// Two pieces; the second has two parts of two staves with two voices, two
// measures and two columns; the view's cursor stands in piece 0.
struct TRecordScore {
    // Declared before View, so it is destroyed after it; View's members go while the score still
    // exists.
    TCvScore Score;
    TCvWindow View;
    TCvPiece* Piece;
    TCvPart* Part;

    TRecordScore()
    {
        // Takes index 0, where the cursor stands, so Piece gets index 1. A record that mixed up
        // the cursor's piece and the object's own piece would then show different numbers.
        Score.AddPiece()->AddPart()->AddStaff()->AddVoice();
        Piece = Score.AddPiece();
        // A bare part at index 0, which leaves Part at index 1, again different from the cursor's
        // part 0.
        Piece->AddPart();
        Part = Piece->AddPart();
        for (int s = 0; s < 2; ++s) {
            TCvStaff* staff = Part->AddStaff();
            staff->AddVoice();
            staff->AddVoice();
        }
        for (int m = 0; m < 2; ++m) {
            Part->AddMeasure();
            Piece->AddColumn();
        }
        View.SetScore(&Score);
        View.FCursorPage = 3;
        View.FCursorPiece = 0;
        View.FCursorPart = 0;
        // Piece has just two measures, yet the expected headers carry this 7: the cursor's fields
        // go into a record as they are, without a check against the score.
        View.FCursorMeasure = 7;
        View.FCursorStaff = 1;
        View.FCursorVoice = 1;
        View.FCursorTime = 128;
    }
    // The body runs before any member is destroyed, so the view lets go of the score while both
    // are whole. It also works when a test has already detached the view.
    ~TRecordScore() { View.SetScore(nullptr); }
};

// The 34 header bytes of a snapshot record.
TBytes Header(uint8_t Tag, uint32_t End, const TCvScoreView& V, int Piece, int Part)
{
    // The layout by offset: tag at 0, end at 1, view style at 5, then seven 32-bit numbers from 6:
    // page, piece, part, measure, staff, voice and time. That is 1 + 4 + 1 + 28 = 34 bytes, so the
    // piece sits at 10, the part at 14 and the body starts at 34.
    TBytes b{Tag};
    // End is the stream position just past the record, not its length. The two agree only for a
    // record that starts at position 0, as the first one of a step does.
    AppendU32(b, End);
    b.push_back(0); // vsComposition
    for (int32_t v : {V.FCursorPage, Piece, Part, V.FCursorMeasure, V.FCursorStaff, V.FCursorVoice, V.FCursorTime})
        AppendU32(b, static_cast<uint32_t>(v));
    return b;
}

// One row for each way of recording. Kind is given to the step, while Tag is the first byte
// expected in the record; the two are separate numbers, and tag 246 appears under both kind 1 and
// kind 81.
struct TRecordCase {
    const char* Name;
    uint8_t Kind;
    uint8_t Tag;
    std::function<void(TRecordScore&, TCvUndoStep*)> Write;
    // The header's piece and part (-1: the cursor's) and the body.
    std::function<int(TRecordScore&)> Piece, Part;
    // Called after the record is written, so it gives the right bytes only while Write leaves the
    // object unchanged.
    std::function<TBytes(TRecordScore&)> Body;
};

const std::vector<TRecordCase>& RecordCases()
{
    static const std::vector<TRecordCase> cases = {
        {"piece", 41, 250, [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotPiece(s, t.Piece); }, nullptr, nullptr,
         [](TRecordScore& t) { return Saved(*t.Piece); }},
        {"part", 51, 249, [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotPart(s, t.Part); }, nullptr, nullptr,
         [](TRecordScore& t) { return Saved(*t.Part); }},
        {"staff and its part's measures", 61, 248,
         [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotStaff(s, t.Part->GetStaff(1)); }, nullptr, nullptr,
         [](TRecordScore& t) {
             // The staff alone doesn't hold the notes' measures, so the body goes on with a 16-bit
             // count, here 2, and then the part's measures in order.
             TBytes b = Saved(*t.Part->GetStaff(1));
             AppendU16(b, 2);
             Append(b, Saved(*t.Part->GetMeasure(0)));
             Append(b, Saved(*t.Part->GetMeasure(1)));
             return b;
         }},
        {"voice and its part's measures", 71, 247,
         [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotVoice(s, t.Part->GetStaff(1)->GetVoice(1)); }, nullptr,
         nullptr,
         [](TRecordScore& t) {
             // Same shape as the staff's body: the voice, a 16-bit count and the measures of the
             // whole part.
             TBytes b = Saved(*t.Part->GetStaff(1)->GetVoice(1));
             AppendU16(b, 2);
             Append(b, Saved(*t.Part->GetMeasure(0)));
             Append(b, Saved(*t.Part->GetMeasure(1)));
             return b;
         }},
        {"measure: its own piece and part, its own index", 1, 246,
         [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotMeasure(s, t.Part->GetMeasure(1), -1); },
         [](TRecordScore&) { return 1; }, [](TRecordScore&) { return 1; },
         [](TRecordScore& t) {
             // A measure's body starts with a 32-bit index. The -1 passed to SnapshotMeasure
             // stands for the measure's own index, which is 1 here.
             TBytes b;
             AppendU32(b, 1);
             Append(b, Saved(*t.Part->GetMeasure(1)));
             return b;
         }},
        {"measure under a given index", 81, 246,
         [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotMeasure(s, t.Part->GetMeasure(0), 9); },
         [](TRecordScore&) { return 1; }, [](TRecordScore&) { return 1; },
         [](TRecordScore& t) {
             // The index passed in wins over the measure's own: measure 0 is written under 9.
             TBytes b;
             AppendU32(b, 9);
             Append(b, Saved(*t.Part->GetMeasure(0)));
             return b;
         }},
        {"column: its own piece", 24, 245,
         [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotColumn(s, t.Piece->GetColumn(1), -1); },
         [](TRecordScore&) { return 1; }, nullptr,
         [](TRecordScore& t) {
             // As with measures, -1 resolves to the column's own index, 1. The header takes the
             // piece from the column but leaves the part to the cursor, hence the null function in
             // this row.
             TBytes b;
             AppendU32(b, 1);
             Append(b, Saved(*t.Piece->GetColumn(1)));
             return b;
         }},
        {"page object", 18, 244,
         [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotItem(s, t.Score.GetScoreItem(1)); }, nullptr, nullptr,
         [](TRecordScore& t) {
             // The item's index in the score's list, then its kind in one byte, then its stream
             // form.
             TBytes b;
             AppendU32(b, 1);
             b.push_back(200);
             Append(b, Saved(*t.Score.GetScoreItem(1)));
             return b;
         }},
    };
    return cases;
}

TEST(UndoRecords, EachTagWritesItsHeaderAndBody)
{
    for (const TRecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.Name);
        TRecordScore t;
        // Created first, so that the item of kind 200 lands at index 1 and the page object row
        // can't pass with an index that is always 0.
        CvEditor::CreateItem(215, &t.Score);
        CvEditor::CreateItem(200, &t.Score);
        TCvUndoStep* step = t.Score.BeginUndoStep(c.Kind, "");
        c.Write(t, step);
        c.Write(t, nullptr); // nothing without a step
        ASSERT_EQ(step->SnapshotCount, 1);
        const TBytes body = c.Body(t);
        // The record starts at position 0, so its end equals its size: 34 header bytes plus the
        // body. A null Piece or Part function falls back to the cursor's value.
        TBytes expected = Header(c.Tag, static_cast<uint32_t>(34 + body.size()), t.View,
                                 c.Piece ? c.Piece(t) : t.View.FCursorPiece, c.Part ? c.Part(t) : t.View.FCursorPart);
        Append(expected, body);
        EXPECT_EQ(step->Snapshots->Bytes(), expected);
        // The position must be left at the end, since the next record is written from there.
        EXPECT_EQ(step->Snapshots->GetPosition(), step->Snapshots->GetSize());

        // Without an active view nothing is written.
        t.View.SetScore(nullptr);
        // A fresh step starts with no records, so a zero count below shows that the detached view
        // alone stopped the write.
        TCvUndoStep* other = t.Score.BeginUndoStep(c.Kind, "");
        c.Write(t, other);
        EXPECT_EQ(other->SnapshotCount, 0);
        EXPECT_EQ(other->Snapshots->GetSize(), 0);
    }
}

TEST(UndoRecords, InsertStepsNameTheNewObjectWithoutItsBody)
{
    struct TCase {
        uint8_t Kind;
        std::function<void(TRecordScore&, TCvUndoStep*)> Write;
        // 34 is the header alone; 38 adds the 32-bit index that measure and column records keep
        // even without a body.
        int64_t Size;
    };
    const TCase cases[] = {
        {40, [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotPiece(s, t.Piece); }, 34},
        {50, [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotPart(s, t.Part); }, 34},
        {60, [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotStaff(s, t.Part->GetStaff(0)); }, 34},
        {70, [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotVoice(s, t.Part->GetStaff(0)->GetVoice(0)); }, 34},
        {80, [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotMeasure(s, t.Part->GetMeasure(1), -1); }, 38},
        {80, [](TRecordScore& t, TCvUndoStep* s) { t.Score.SnapshotColumn(s, t.Piece->GetColumn(1), -1); }, 38},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        TRecordScore t;
        TCvUndoStep* step = t.Score.BeginUndoStep(c.Kind, "");
        c.Write(t, step);
        EXPECT_EQ(step->Snapshots->GetSize(), c.Size);
        EXPECT_EQ(Bytes::GetU32(&step->Snapshots->Bytes()[1]), static_cast<uint32_t>(c.Size));
        // Recorded for a removal, the body comes along.
        TCvUndoStep* kept = t.Score.BeginRedoStep(c.Kind, "");
        // Set before writing, because it changes what the same call records: with the same kind,
        // the object's body now follows the header or index.
        kept->KeepBodies = true;
        c.Write(t, kept);
        EXPECT_GT(kept->Snapshots->GetSize(), c.Size);
    }
}

TEST(UndoRecords, EachObjectAndSpacingEntryIsRecordedOncePerStep)
{
    TRecordScore t;
    // Moves the cursor to Piece and Part, so the spacing records below refer to them.
    t.View.FCursorPiece = 1;
    t.View.FCursorPart = 1;
    TCvMeasure* measure = t.Part->GetMeasure(0);
    TCvUndoStep* step = t.Score.BeginUndoStep(1, "");
    t.Score.SnapshotMeasure(step, measure, -1);
    const TBytes first = step->Snapshots->Bytes();
    CvEditor::CreateItem(20, measure); // changed after its record: the second one would win on replay
    t.Score.SnapshotMeasure(step, measure, -1);
    // A different index doesn't make it a new record: the measure itself decides, so the count
    // stays at 2 with the other measure below.
    t.Score.SnapshotMeasure(step, measure, 5);
    t.Score.SnapshotMeasure(step, t.Part->GetMeasure(1), -1);
    EXPECT_EQ(step->SnapshotCount, 2);
    // Compares just the first record's bytes at the front of the stream, which shows that the
    // measure's earlier state was kept and not overwritten by the changed one.
    EXPECT_EQ(TBytes(step->Snapshots->Bytes().begin(), step->Snapshots->Bytes().begin() + first.size()), first);

    TCvUndoStep* spacing = t.Score.BeginUndoStep(90, "");
    // Nine calls with six different tags, so six records. Index 3 for tag 230 makes seven, and tag
    // 234 at another cursor time makes eight: tag, index and, for 234, the time tell entries
    // apart.
    for (uint8_t tag : {230, 230, 231, 232, 232, 233, 234, 235, 235}) t.Score.SnapshotSpacing(spacing, tag, 2);
    t.Score.SnapshotSpacing(spacing, 230, 3);
    t.View.FCursorTime = 64; // another note of the measure
    t.Score.SnapshotSpacing(spacing, 234, 2);
    EXPECT_EQ(spacing->SnapshotCount, 8);

    // A new step records them again.
    TCvUndoStep* next = t.Score.BeginUndoStep(1, "");
    t.Score.SnapshotMeasure(next, measure, -1);
    EXPECT_EQ(next->SnapshotCount, 1);
}

TEST(UndoRecords, SpacingRecordsKeepTheWholeValue)
{
    TRecordScore t;
    t.View.FCursorPiece = 1;
    t.View.FCursorPart = 1;
    t.View.FCursorMeasure = 1;
    // Picks the entry of DoleOffsets that tag 234 reads: index 3 holds the 77 set below.
    t.View.FCursorTime = 3;
    t.Piece->SystemLeftOffsets = {0, 13};
    t.Piece->SystemRightOffsets = {0, -13};
    // This and the next line use the two ends of the signed 16-bit range, so a value narrowed to a
    // byte or read without its sign would fail.
    t.Piece->StaffOffsets = {0, 32767};
    t.Piece->MeasureOffsets = {0, -32768};
    t.Piece->GetColumn(1)->DoleOffsets = {0, 0, 0, 77};
    t.Piece->HideEmptyRows = {0, 1};
    struct TCase {
        uint8_t Tag;
        int Index;
        int Value;
    };
    const TCase cases[] = {
        {230, 1, 13}, {231, 1, -13}, {232, 1, 32767}, {233, 1, -32768},
        {234, 1, 77}, {235, 1, 1},   {230, 5, 0}, // past the array
        {234, 0, 0},                              // a measure without offsets
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Tag) << " " << c.Index);
        TCvUndoStep* step = t.Score.BeginUndoStep(90, "");
        t.Score.SnapshotSpacing(step, c.Tag, c.Index);
        const TBytes& b = step->Snapshots->Bytes();
        // Header 34, index 4 and a 16-bit value make 40; tag 235 stores its flag in one byte,
        // which makes 39.
        ASSERT_EQ(b.size(), c.Tag == 235 ? 39u : 40u);
        EXPECT_EQ(b[0], c.Tag);
        EXPECT_EQ(Bytes::GetU32(&b[1]), b.size());
        EXPECT_EQ(Bytes::GetI32(&b[10]), 1); // the cursor's piece
        EXPECT_EQ(Bytes::GetU32(&b[34]), static_cast<uint32_t>(c.Index));
        EXPECT_EQ(c.Tag == 235 ? b[38] : Bytes::GetI16(&b[38]), c.Value);
    }
    // In vsPart the cursor's part holds the arrays.
    t.Score.Settings()[TCvScore::TSettings::ViewStyle] = vsPart;
    // Differs from the piece's 13 at the same index, so the 21 read back proves which array was
    // used.
    t.Part->SystemLeftOffsets = {0, 21};
    TCvUndoStep* step = t.Score.BeginUndoStep(90, "");
    t.Score.SnapshotSpacing(step, 230, 1);
    EXPECT_EQ(step->Snapshots->Bytes()[5], vsPart);
    EXPECT_EQ(Bytes::GetI16(&step->Snapshots->Bytes()[38]), 21);
}

TEST(UndoRecords, LayoutAndTextEntryRecords)
{
    TRecordScore t;
    t.View.SetScore(nullptr); // layout records need no view
    TCvUndoStep* step = t.Score.BeginUndoStep(80, "");
    // The layout stream doesn't exist until the first layout record, so code that reads a step
    // must allow for null.
    EXPECT_FALSE(step->LayoutRecords);
    t.Score.RecordColumnLayout(step, t.Piece->GetColumn(1), 80);
    t.Score.RecordMeasureLayout(step, t.Part->GetMeasure(1), 81);
    t.Score.RecordMeasureLayout(nullptr, t.Part->GetMeasure(1), 81);
    // Layout records have their own count and stream; the null step in the call above adds
    // nothing.
    EXPECT_EQ(step->LayoutCount, 2);
    EXPECT_EQ(step->SnapshotCount, 0);
    // Layout records have a shorter header: tag, end, kind and then the indices. The column's
    // takes 1 + 4 + 1 + 4 + 4 = 14 bytes and the measure's 18, so the second end is 14 + 18 = 32,
    // again a position in the stream.
    TBytes expected{245};
    AppendU32(expected, 14);
    expected.push_back(80);
    AppendU32(expected, 1); // piece
    AppendU32(expected, 1); // column
    expected.push_back(246);
    AppendU32(expected, 32);
    expected.push_back(81);
    AppendU32(expected, 1); // piece
    AppendU32(expected, 1); // part
    AppendU32(expected, 1); // measure
    EXPECT_EQ(step->LayoutRecords->Bytes(), expected);

    // Text entry: the item's place, the caret and selection, the item.
    t.View.SetScore(&t.Score);
    auto* text = static_cast<TCvText*>(CvEditor::CreateItem(200, &t.Score));
    auto* lyric = CvEditor::CreateItem(33, t.Part->GetMeasure(1));
    t.View.FCaretChar = 4;
    t.View.FCaretLine = 1;
    t.View.FTextSelStartChar = 2;
    t.View.FTextSelStartLine = 0;
    t.View.FTextSelEndChar = 4;
    t.View.FTextSelEndLine = 1;
    // Runs once for an item of the score's own list and once for one inside a measure, since their
    // places are written differently.
    for (TCvItem* item : {static_cast<TCvItem*>(text), lyric}) {
        TCvCalcItem element;
        element.Item = item;
        TCvUndoStep* typed = t.Score.BeginUndoStep(100, "abc");
        t.Score.SnapshotTextEdit(typed, &element);
        t.Score.SnapshotTextEdit(typed, &element); // once per step
        t.Score.SnapshotTextEdit(typed, nullptr);
        EXPECT_EQ(typed->SnapshotCount, 1);
        EXPECT_EQ(typed->Caption, "abc");
        // These records have no tag, end or cursor header; they open with the item's kind. The
        // lyric's place takes four numbers: piece, part, measure and index in the measure. The
        // page text's takes three.
        TBytes want{item->Kind()};
        if (item == lyric)
            for (uint32_t v : {1, 1, 1, 0}) AppendU32(want, v);
        else
            for (uint32_t v : {0xFFFFFFFFu, 0xFFFFFFFFu, 0u}) AppendU32(want, v); // the score's list, index 0
        // Caret character and line, then the selection's start and end, each as character before
        // line.
        for (uint32_t v : {4, 1, 2, 0, 4, 1}) AppendU32(want, v);
        Append(want, Saved(*item));
        EXPECT_EQ(typed->Snapshots->Bytes(), want);
    }
}

// An object whose stream form fails halfway.
class TBrokenItem : public TCvItem {
public:
    using TCvItem::TCvItem;
    void SaveToStream(TStream& Stream) const override
    {
        // Written before the throw, so the stream already holds part of a record that has to be
        // taken back.
        Stream.WriteU32(0xDEADBEEF);
        throw Exception("disk full");
    }
};

TEST(UndoRecords, AFailedRecordLeavesNothingBehind)
{
    TRecordScore t;
    CvEditor::CreateItem(200, &t.Score);
    auto* broken = new TBrokenItem(&t.Score);
    TCvUndoStep* step = t.Score.BeginUndoStep(18, "");
    t.Score.SnapshotItem(step, t.Score.GetScoreItem(0));
    const TBytes good = step->Snapshots->Bytes();
    // The exception must not leave the call: the edit goes on without this record, and the count
    // and bytes return to what they were.
    EXPECT_NO_THROW(t.Score.SnapshotItem(step, broken));
    EXPECT_EQ(step->SnapshotCount, 1);
    EXPECT_EQ(step->Snapshots->Bytes(), good);
    // The next record goes where the failed one began.
    t.Score.SnapshotMeasure(step, t.Part->GetMeasure(0), -1);
    EXPECT_EQ(step->SnapshotCount, 2);
    // Reads the end field of the second record, one byte past its tag. It equals the size of the
    // whole stream, which holds only if no bytes of the failed record remain between the two.
    EXPECT_EQ(Bytes::GetU32(&step->Snapshots->Bytes()[good.size() + 1]), step->Snapshots->GetSize());
}

// The lists -------------------------------------------------------------------

TEST(UndoSteps, TheListsKeepToMaxUndo)
{
    struct TCase {
        int MaxUndo, Opened;
        size_t Kept;
    };
    // The undo list keeps one step fewer than MaxUndo; below 2 counts as 2,
    // and 0 or less records nothing.
    const TCase cases[] = {{16, 17, 15}, {4, 6, 3}, {2, 3, 1}, {1, 3, 1}, {0, 2, 0}, {-5, 2, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MaxUndo);
        TCvScore score;
        int changes = 0;
        // Counts notifications; the handler is set before any step is opened, so none is missed.
        score.OnUndoChanged = [&](TObject* Sender) {
            EXPECT_EQ(Sender, &score);
            ++changes;
        };
        score.MaxUndo = c.MaxUndo;
        TCvUndoStep* last = nullptr;
        // The loop number serves as the step's kind, which later tells which steps were dropped.
        // With recording off, BeginUndoStep returns null.
        for (int k = 0; k < c.Opened; ++k) last = score.BeginUndoStep(static_cast<uint8_t>(k), "step");
        ASSERT_EQ(score.GetUndoCount(), static_cast<int>(c.Kept));
        // One notification for each step opened, also when an old step is dropped to make room;
        // none when nothing is recorded.
        EXPECT_EQ(changes, c.Kept ? c.Opened : 0);
        if (!c.Kept) continue;
        EXPECT_EQ(last, score.GetUndoStep(score.GetUndoCount() - 1));
        EXPECT_EQ(last->Kind, c.Opened - 1);
        // The oldest steps go first. With MaxUndo 16 and 17 opened, kinds 0 to 16, 15 remain, so
        // the list starts at kind 17 - 15 = 2.
        EXPECT_EQ(score.GetUndoStep(0)->Kind, c.Opened - static_cast<int>(c.Kept));
        EXPECT_EQ(last->Caption, "step");
        // An index just past the end gives null.
        EXPECT_EQ(score.GetUndoStep(score.GetUndoCount()), nullptr);
    }
    // The redo list keeps MaxUndo steps.
    TCvScore score;
    // Uses the limit a new score starts with: 17 steps opened, 16 kept, so kind 0 is gone and kind
    // 1 comes first.
    for (int k = 0; k < 17; ++k) score.BeginRedoStep(static_cast<uint8_t>(k), "");
    EXPECT_EQ(score.GetRedoCount(), 16);
    EXPECT_EQ(score.GetRedoStep(0)->Kind, 1);
}

TEST(UndoSteps, LockingStopsRecordingAndANewStepClearsTheRedoList)
{
    TCvScore score;
    // Put there as a witness: it must survive the refused undo steps and vanish with the first one
    // that is recorded.
    score.BeginRedoStep(1, "");
    score.LockUndo(true);
    // Locks nest: two locks need two unlocks, so the first LockUndo(false) below still leaves the
    // score locked. Callers must check for the null step they get meanwhile.
    score.LockUndo(true);
    EXPECT_EQ(score.BeginUndoStep(1, ""), nullptr);
    score.LockUndo(false);
    EXPECT_TRUE(score.IsUndoLocked());
    EXPECT_EQ(score.BeginUndoStep(1, ""), nullptr);
    score.LockUndo(false);
    EXPECT_FALSE(score.IsUndoLocked());
    EXPECT_EQ(score.GetRedoCount(), 1); // nothing was recorded
    ASSERT_NE(score.BeginUndoStep(1, ""), nullptr);
    EXPECT_FALSE(score.CanRedo());
    EXPECT_TRUE(score.CanUndo());
}

} // namespace

} // namespace UndoStepsTestCases
