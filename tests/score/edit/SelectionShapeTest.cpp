// Size, vertical nudge and alignment of the selection.

#include "platform/Bytes.h"
#include "score/edit/SelectionWork.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/LayoutPage.h"
#include "SelectionFixture.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

namespace SelectionShapeTestCases {

namespace {

TEST(SelectionShape, TheNudgeStepIsOneScreenPixelInEighths)
{
    // The rows follow 800 / Zoom held between 1 and 8, with the sign of Direction: 200 gives 4 and
    // 400 gives 2. A zoom of 50 would give 16 but stays at 8, and 975 would give 0, a nudge
    // without effect, but is raised to 1.
    const struct {
        int Zoom, Direction, Step;
    } cases[] = {{100, 1, 8}, {100, -1, -8}, {50, 1, 8}, {200, -1, -4}, {400, 1, 2}, {975, 1, 1}, {975, -1, -1}};
    for (const auto& c : cases) {
        TSelectionScore t;
        t.View.SetZoom(c.Zoom);
        EXPECT_EQ(TCvSelectionWork(t.Score, 22).NudgeStep(c.Direction), c.Step) << c.Zoom;
    }
}

// Notes of voice 0 in measure 0 (position, notated value, duration), the rest
// of the measure in rests; the first note selected and resized.
TEST(SelectionShape, ResizeHalvesOrDoublesTheSelectedNote)
{
    // Value is the notated length and Duration the time taken, in units where 512 fills the
    // measure. They differ for a dotted note: 128 / 192 is a dotted quarter.
    struct TNote {
        int Position, Value, Duration;
    };
    // After is the dump of the measure: N or R for note or rest, then position:value/duration. A
    // nullptr means the measure must stay as it was. The half at 256 is such a row, because
    // doubled to 512 it would end at 768, past the measure's 512. The dotted quarter grows to
    // 256/384, which leaves 512 - 384 = 128 for one rest.
    const struct {
        const char* Name;
        std::vector<TNote> Notes;
        int Direction, Times;
        const char* After;
    } cases[] = {
        {"quarter smaller", {{0, 128, 128}}, -1, 1, "N0:64/64 R64:64/64 R128:128/128 R256:256/256"},
        {"quarter smaller twice", {{0, 128, 128}}, -1, 2, "N0:32/32 R32:32/32 R64:64/64 R128:128/128 R256:256/256"},
        {"eighth larger deletes the rest", {{0, 64, 64}}, 1, 1, "N0:128/128 R128:128/128 R256:256/256"},
        {"a half at 256 does not fit", {{256, 256, 256}}, 1, 1, nullptr},
        {"dotted quarter larger fills the rest of the cleared time", {{0, 128, 192}}, 1, 1, "N0:256/384 R384:128/128"},
        {"a 1/64 stays", {{0, 8, 8}}, -1, 1, nullptr},
        {"a quarter before a tuplet does not grow", {{0, 128, 128}}, 1, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSelectionScore t;
        std::vector<TCvItem*> notes;
        for (const TNote& n : c.Notes) {
            TCvNote* note = t.Note(0, n.Position, n.Value, C4);
            // The duration has to be in place before the measure is filled, since the rests start
            // where the notes end. For the dotted quarter that is 192, not 128.
            note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(n.Duration));
            notes.push_back(note);
        }
        t.Measure(0)->FillWithRests(false, 0, false, -1);
        // The tuplet row is recognised by its name, so a renamed row would lose its triplet and
        // the quarter would be free to grow.
        if (std::string(c.Name).find("tuplet") != std::string::npos) {
            // The triplet starts at 128, exactly where the quarter ends, so a quarter doubled to
            // 256 would run into it.
            TCvMark* triplet = t.Mark(0, ikTuplet, 128, 3);
            triplet->PutU16(MarkBlock::Length, 64);
        }
        const std::string before = t.Dump(0);
        for (int k = 0; k < c.Times; ++k) {
            // The same note pointer is selected for every step, so the resize has to change the
            // note in place and not replace it. Two steps down take 128 to 64 and then to 32.
            t.Select({notes[0]});
            t.Score.ResizeSelection(c.Direction);
        }
        EXPECT_EQ(t.Dump(0), c.After ? c.After : before);
    }
}

TEST(SelectionShape, ResizeWritesTheFlagCountOnlyForFlaggedValues)
{
    // Before and After are flag counts and Value is the length before the resize. 16 smaller
    // becomes 8 and must read 3, while 512 smaller becomes 256, which has no flags, and keeps its
    // 2.
    const struct {
        int Value, Direction, Before, After;
    } cases[] = {
        {128, -1, 5, 0},                  // an eighth has no flag count
        {64, -1, 0, 1},                   // a sixteenth one
        {16, -1, 0, 3},  {512, -1, 2, 2}, // a half leaves the bits as they were
        {64, 1, 6, 6},                    // so does a quarter
    };
    for (const auto& c : cases) {
        TSelectionScore t;
        TCvNote* note = t.Note(0, 0, c.Value, C4);
        // The flag count sits in the high four bits: a count of 5 gives 0x5C. The low bits start
        // as 0x0C so that the check below can tell whether the resize touches them.
        note->PutU8(NoteBlock::Beam, static_cast<uint8_t>(c.Before << 4 | 0x0C));
        t.Measure(0)->FillWithRests(false, 0, false, -1);
        t.Select({note});
        t.Score.ResizeSelection(c.Direction);
        EXPECT_EQ(TSelectionScore::FlagCount(note), c.After) << c.Value << " " << c.Direction;
        EXPECT_EQ(TSelectionScore::Beam(note) & 0x0F, 0x0C);
    }
}

TEST(SelectionShape, ResizeTakesTheChordAlongOnce)
{
    // Both notes of the chord are selected. Were the chord halved once for each of them, the notes
    // would end at 32; one halving gives 64.
    TSelectionScore t;
    TCvNote* a = t.Note(0, 0, 128, C4);
    TCvNote* b = t.Note(0, 0, 128, C4 + 2);
    for (TCvNote* n : {a, b}) {
        n->PutU8(NoteBlock::Flags, nfChord);
        n->PutU16(NoteBlock::PlayLength, 100);
    }
    t.Measure(0)->FillWithRests(false, 0, false, -1);
    t.Select({a, b});
    t.Score.ResizeSelection(-1);
    EXPECT_EQ(t.Dump(0), "N0:64/64c N0:64/64c R64:64/64 R128:128/128 R256:256/256");
    // The two play lengths start equal at 100 but end differently: the first selected note keeps
    // its own, and the other chord note is reset to 0.
    EXPECT_EQ(a->GetU16(NoteBlock::PlayLength), 100);
    EXPECT_EQ(b->GetU16(NoteBlock::PlayLength), 0);
    // Two selected notes still make a single step, so one undo takes back the whole chord.
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 22);
}

TEST(SelectionShape, ResizeWithoutSelectionTakesTheNotesAtTheCursor)
{
    TSelectionScore t;
    TCvNote* note = t.Note(0, 128, 128, C4);
    t.Measure(0)->FillWithRests(false, 0, false, -1);
    // With an empty selection the command falls back to the cursor, which is why the cursor is set
    // to the note's position 128 afterwards.
    t.Select({});
    t.At(0, 128);
    t.Score.ResizeSelection(-1);
    EXPECT_EQ(note->GetU16(NoteBlock::Length), 64);
    // No note at the cursor: nothing changes and nothing is notified.
    int changes = 0;
    // The handler is attached after the successful resize, so the counter covers just the two
    // calls at position 0, where no note starts.
    t.Score.OnChanged = [&](TObject*) { ++changes; };
    t.At(0, 0);
    for (int d : {-1, 1}) t.Score.ResizeSelection(d);
    // The one step is that of the first resize; the two calls without a note add none.
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(changes, 0);
}

TEST(SelectionShape, ResizeSnapsASpanToTheEventStarts)
{
    // The notes below start at 0, 128, 256 and 384. A span of 200 ends between two starts and goes
    // to 256 or back to 128. A span of 256 already ends on a start, so growing has to move on to
    // the next one, 384.
    const struct {
        int Span, Direction, After;
    } cases[] = {{200, 1, 256}, {200, -1, 128}, {256, 1, 384}};
    for (const auto& c : cases) {
        TSelectionScore t;
        for (int p = 0; p < 512; p += 128) t.Note(0, p, 128, C4);
        TCvMark* cresc = t.Mark(0, 110, 0, 50);
        cresc->PutU16(MarkBlock::Length, static_cast<uint16_t>(c.Span));
        t.Select({cresc});
        t.Score.ResizeSelection(c.Direction);
        EXPECT_EQ(cresc->GetU16(MarkBlock::Length), c.After) << c.Span << " " << c.Direction;
    }
}

TEST(SelectionShape, NudgeChangesStemsHairpinsAndValuesWithinTheirLimits)
{
    // Direction 1 shortens an upward stem and lengthens a downward one, so the stem end moves down
    // in both cases. Stems stop at 0.
    enum TWhat { StemUp, StemDown, Hairpin, Pedal, Volta };
    // The hairpin byte jumps from 0 straight to 5, otherwise moves by 1 and stops at 0 and 96. The
    // pedal value stays within 1 and 100, and the volta value stops at 1000.
    const struct {
        TWhat What;
        int Before, Direction, After;
    } cases[] = {
        {StemUp, 3, 1, 2},    {StemUp, 0, 1, 0},   {StemUp, 3, -1, 4},  {StemDown, 3, 1, 4},    {StemDown, 0, -1, 0},
        {Hairpin, 0, 1, 5},   {Hairpin, 1, -1, 0}, {Hairpin, 0, -1, 0}, {Hairpin, 7, 1, 8},     {Hairpin, 96, 1, 96},
        {Pedal, 100, 1, 100}, {Pedal, 1, -1, 1},   {Pedal, 1, 1, 2},    {Volta, 1000, 1, 1000}, {Volta, 999, 1, 1000},
    };
    for (const auto& c : cases) {
        TSelectionScore t;
        TCvNote* note = t.Note(0, 0, 512, C4);
        TCvItem* item = note;
        // Both stem cases use this offset; the other cases replace it together with the item. The
        // offset later also decides whether the value is read as one byte or two.
        size_t offset = NoteBlock::StemLength;
        if (c.What == StemDown) note->PutU8(NoteBlock::Flags, nfStemDown);
        if (c.What == Hairpin) {
            item = t.Mark(0, 110, 0, 50);
            offset = MarkBlock::Flags;
        } else if (c.What == Pedal || c.What == Volta) {
            item = t.Mark(0, c.What == Pedal ? 111 : 112, 0, 0);
            // Length is a 16-bit field and needs PutU16: the volta values 999 and 1000 do not fit
            // into a byte.
            item->PutU16(MarkBlock::Length, static_cast<uint16_t>(c.Before));
            offset = MarkBlock::Length;
        }
        if (offset != MarkBlock::Length) item->PutU8(offset, static_cast<uint8_t>(c.Before));
        t.Select({item});
        t.Score.NudgeSelectionVertically(c.Direction);
        const int after = offset == MarkBlock::Length ? item->GetU16(offset) : item->GetU8(offset);
        EXPECT_EQ(after, c.After) << c.What << " " << c.Before << " " << c.Direction;
    }
}

TEST(SelectionShape, NudgeMovesSlurCurvesAndTheChordStems)
{
    TSelectionScore t;
    // At this zoom the nudge step is 800 / 200 = 4, the amount expected for the slur below. The
    // stem changes by 1 all the same.
    t.View.SetZoom(200);
    TCvNote* a = t.Note(0, 0, 256, C4);
    TCvNote* b = t.Note(0, 0, 256, C4 + 2);
    t.Note(0, 256, 256, C4);
    for (TCvNote* n : {a, b}) n->PutU8(NoteBlock::Flags, nfChord | nfStemDown);
    // The second note starts with a stem length of its own, so that equal stems at the end prove
    // that it was given the stem of the selected note and not just moved by 1.
    b->PutU8(NoteBlock::StemLength, 7);
    TCvItem* slur = CvEditor::CreateItem(30, a);
    slur->PutU16(LigaBlock::Extent, 256);
    t.Select({a, slur});
    // This is a copy of the bytes, so the nudge cannot change the values it is compared with. It
    // is taken after the selection, right before the command.
    const std::vector<uint8_t> before = slur->Block();
    const int stem = a->GetU8(NoteBlock::StemLength);
    t.Score.NudgeSelectionVertically(1);
    EXPECT_EQ(a->GetU8(NoteBlock::StemLength), stem + 1);
    EXPECT_EQ(b->GetU8(NoteBlock::StemLength), stem + 1); // the chord takes the stem of the note
    // Words 12 and 16 must not move, while 14 and 18 take the full step: a vertical nudge leaves
    // the horizontal part of the curve alone.
    for (size_t w : {12, 16}) EXPECT_EQ(slur->GetI16(w), Bytes::GetI16(&before[w]));
    for (size_t w : {14, 18}) EXPECT_EQ(slur->GetI16(w), Bytes::GetI16(&before[w]) + 4);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 23);
}

// Three staves; the staff element of the first staff nudged.
TEST(SelectionShape, NudgingAStaffRegroupsTheStavesWithoutUndo)
{
    // Equal numbers form a run of staves. Direction -1 takes the last staff out of the first run
    // and gives it the number that follows: {0, 0, 2} becomes {0, 2, 2}, and with no staff after
    // the run {0, 0, 0} becomes {0, 0, 1}. Direction 1 draws the next staff into the run, so {0,
    // 1, 2} becomes {0, 0, 2}.
    const struct {
        std::vector<int> Before;
        int Direction;
        std::vector<int> After;
    } cases[] = {
        {{0, 0, 0}, -1, {0, 0, 1}}, {{0, 1, 1}, -1, {1, 1, 1}}, {{0, 0, 2}, -1, {0, 2, 2}},
        {{0, 1, 2}, 1, {0, 0, 2}},  {{0, 0, 0}, 1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        TSelectionScore t(2, 3);
        for (int s = 0; s < 3; ++s) Bytes::PutI16(&t.Staff(s)->Block()[4], static_cast<int16_t>(c.Before[s]));
        // The layout runs after the numbers are written and before the search, as the element to
        // select is looked up among the laid out ones.
        t.Lay();
        TCvCalcItem* staffElement = nullptr;
        for (TCvCalcItem* e : t.Roles(0, prBarline))
            if (e->Staff == t.Staff(0)) staffElement = e;
        ASSERT_NE(staffElement, nullptr);
        t.View.ClearSelection();
        // The element is a layout element and not a score item, so it goes to the view directly
        // instead of through Select.
        t.View.AddToSelection(&t.View, staffElement);
        t.Score.NudgeSelectionVertically(c.Direction);
        for (int s = 0; s < 3; ++s) EXPECT_EQ(Bytes::GetI16(&t.Staff(s)->Block()[4]), c.After[s]) << s;
        // This holds for the rows that change the numbers too, not just for the one that leaves
        // them alone.
        EXPECT_FALSE(t.Score.CanUndo());
    }
}

TEST(SelectionShape, AlignGivesTheFirstItemsValueToTheOthers)
{
    TSelectionScore t;
    t.Note(0, 0, 128, C4);
    // Rests and marks keep their offsets in different fields, so each sort is aligned to the first
    // of its own: the rests to 12, the marks to -40.
    TCvItem* rests[] = {t.Rest(0, 128, 128), t.Rest(0, 256, 256)};
    rests[0]->PutI16(PauseBlock::Offset, 12);
    rests[1]->PutI16(PauseBlock::Offset, -6);
    TCvMark* marks[] = {t.Mark(0, 110, 0, 3), t.Mark(0, 141, 128, 0), t.Mark(0, 142, 256, 0)};
    const int16_t y[] = {-40, 10, 20}, x[] = {5, 6, 7};
    for (int k = 0; k < 3; ++k) {
        marks[k]->PutI16(MarkBlock::OffsetY, y[k]);
        marks[k]->PutI16(MarkBlock::OffsetX, x[k]);
    }
    // The two sorts alternate in the selection, so the alignment has to find the first of each and
    // cannot rely on neighbours.
    t.Select({marks[0], rests[0], marks[1], rests[1], marks[2]});
    t.Score.AlignSelectionHorizontally();
    for (TCvMark* mark : marks) EXPECT_EQ(mark->GetI16(MarkBlock::OffsetY), -40);
    for (TCvItem* rest : rests) EXPECT_EQ(rest->GetI16(PauseBlock::Offset), 12);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 32);

    t.Select({marks[0], marks[1], marks[2]});
    t.Score.AlignSelectionVertically();
    EXPECT_EQ(marks[0]->GetI16(MarkBlock::OffsetX), 5);
    EXPECT_EQ(marks[1]->GetI16(MarkBlock::OffsetX), 6); // staccato and portamento keep their place
    EXPECT_EQ(marks[2]->GetI16(MarkBlock::OffsetX), 7);
    // A step is recorded although no offset changed. It is looked up as the last one because the
    // horizontal alignment above already left a step.
    EXPECT_EQ(t.Score.GetUndoStep(t.Score.GetUndoCount() - 1)->Kind, 33);
}

TEST(SelectionShape, AlignOfASingleItemRecordsItAndRecalculates)
{
    TSelectionScore t;
    t.Note(0, 0, 512, C4);
    TCvMark* mark = t.Mark(0, 110, 0, 3);
    t.Select({mark});
    int recalculated = 0;
    // The handler is set after the selection is made, so the count covers the alignment alone. A
    // single item has no other to adjust, yet the command runs to its end.
    t.Score.OnRecalculate = [&](TObject*) { ++recalculated; };
    t.Score.AlignSelectionVertically();
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(recalculated, 1);
}

// Rows of the undo property test.

using namespace UndoRows;

// A row holds a name, the expected kind of the undo step and the operation to run on a random
// score. The kinds match those checked in the tests above, such as 22 for a resize.
const TUndoRows ShapeRows({
    {"ResizeSelection smaller", 22,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikNote, 110}, Pick(r, 1, 3), [&] { t.Score.ResizeSelection(-1); });
     }},
    {"ResizeSelection larger at the cursor", 22,
     [](TUndoScore& t, TRandom& r) {
         // No item kinds and a count of 0 leave the selection empty, so the resize takes the path
         // through the cursor. The cursor is placed inside the callback, right before the command
         // that reads it.
         OnRandomSelection(t, r, {}, 0, [&] {
             t.Cursor(0, 0, Pick(r, 0, 3), 0, 0, 0);
             t.Score.ResizeSelection(1);
         });
     }},
    {"ResizeSelection larger of hairpins", 22,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {110}, Pick(r, 1, 2), [&] { t.Score.ResizeSelection(1); });
     }},
    {"NudgeSelectionVertically", 23,
     [](TUndoScore& t, TRandom& r) {
         // Pick(r, 0, 1) * 2 - 1 turns 0 into -1 and 1 into 1, so the direction is never 0.
         OnRandomSelection(t, r, {ikNote, 110}, Pick(r, 1, 3),
                           [&] { t.Score.NudgeSelectionVertically(Pick(r, 0, 1) * 2 - 1); });
     }},
    {"AlignSelectionHorizontally", 32,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikPause, 110}, Pick(r, 1, 3), [&] { t.Score.AlignSelectionHorizontally(); });
     }},
    {"AlignSelectionVertically", 33,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {110}, Pick(r, 1, 3), [&] { t.Score.AlignSelectionVertically(); });
     }},
});

} // namespace

} // namespace SelectionShapeTestCases
