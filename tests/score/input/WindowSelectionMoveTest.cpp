// Applying a mouse move of the selection: offsets by the scaled distance and
// their bounds, notes to another step or string, staff elements moving their
// column, page objects across pages, re-anchoring, and the one undo step.

#include "InputFixture.h"
#include "score/edit/UndoOperations.h"
#include "score/input/MeasureRecord.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Text.h"
#include "score/model/Routins.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace WindowSelectionMoveTestCases {

namespace {

// Two staves of one voice, the second a tablature staff, four measures.
// Measure 0: notes at 0 (middle C) and 128 (with an accidental) and a rest
// at 256 on staff 0, a chord symbol and a hairpin at 0, a tablature note;
// measure 1: a clef, and a column mark at its start;
// a text on the first page.
struct TMoveScore : TViewedLayout {
    // Octave 5 times 7 plus step 0, the same count that Step returns.
    static constexpr int MiddleC = 35;
    TCvNote* N0;
    TCvNote* N1;
    TCvNote* Tab;
    TCvItem* Accidental;
    TCvItem* R;
    TCvItem* Chord;
    TCvItem* Hairpin;
    TCvItem* Clef;
    TCvItem* Barline;
    TCvItem* Text;

    TMoveScore() : TViewedLayout(2, 1)
    {
        N0 = Note(0, 0, 128, MiddleC);
        N1 = Note(0, 128, 128, MiddleC + 2);
        Accidental = Attach(N1, ikAccidental, 52);
        R = Rest(0, 256, 256);
        Tab = Note(0, 0, 512, MiddleC, 0x10);
        Tab->PutU8(NoteBlock::StringNumber, 1);
        // The byte holds the fret plus one, so 4 means fret 3, and 0 is left for a note without a
        // fret.
        Tab->PutU8(NoteBlock::Fret, 4);
        Chord = Add(0, 31, 0, 0);
        Hairpin = Mark(0, 110, 0, 50);
        Hairpin->PutU16(MarkBlock::Length, 256);
        for (int m = 1; m < 4; ++m) Rest(m, 0, 512);
        Clef = Mark(1, 2, 0, 2);
        Barline = ColumnMark(1, 150, 0, 1);
        Staff(1)->SetTablature(true);
        // The text belongs to a page, not a measure. Its coordinates are in eighths of a pixel, so
        // 400 is 50 pixels at scale 100.
        Text = CvEditor::CreateItem(200, &Score);
        CvRoutins::SetGraphicPage(*Text, 1);
        Text->PutI16(TextBlock::X, 400);
        Text->PutI16(TextBlock::Y, 400);
        Lay();
    }

    // Picks in the order given, so the last item becomes the view's last selected element, which a
    // move treats as the grabbed one.
    void Select(std::initializer_list<TCvItem*> Items)
    {
        View.ClearSelection();
        for (TCvItem* item : Items) Pick(item);
    }
    // Items in measures know their placement, while page objects have none there and are searched
    // for in the page records. The elements belong to the current layout, so Pick has to come
    // after the last Lay.
    void Pick(TCvItem* Item)
    {
        PCvCalcItem e = Item->Placement();
        for (const auto& page : Score.PageRecords())
            for (int i = 0; !e && i < page->PageItemCount; ++i)
                if (page->PageItems[i]->Item == Item) e = page->PageItems[i].get();
        ASSERT_TRUE(e && View.AddToSelection(e)) << "kind " << int(Item->Kind());
    }
    // The pitch byte has the octave in its high four bits and the step in the low four. 0x50 gives
    // 5 * 7 + 0 = 35.
    static int Step(const TCvItem& Note)
    {
        const uint8_t p = Note.GetU8(NoteBlock::Pitch);
        return (p >> 4) * 7 + (p & 15);
    }
    int16_t ColumnOffset(int m) { return Piece->GetColumn(m)->NumberOffset(); }
};

// Takes the whole score as its written bytes, so comparing two results catches a difference in
// anything that is saved.
std::vector<uint8_t> Saved(TCvScore& Score)
{
    TMemoryStream s;
    Score.WriteScoreStream(s);
    return s.TakeBytes();
}

// The words a move changes in one kind, which the distance moves.
struct TWords {
    TCvItem* TMoveScore::*Item;
    std::vector<size_t> X, Y;
};

// The distance is first divided by the scale as whole pixels and then multiplied by 8. At scale
// 50, 3 becomes 6 pixels and 48 eighths. At scale 200 it becomes 1 pixel and 8 eighths, the half
// being dropped.
TEST(SelectionMove, OffsetsMoveByTheDistanceAtTheScoresScale)
{
    struct TCase {
        int Scale, DX, DY;
        int X8, Y8; // eighths added
    } const cases[] = {
        {100, 3, 0, 24, 0},
        {50, 3, -2, 48, -32},
        {200, 3, 5, 8, 16}, // 3 * 100 div 200 = 1 pixel, 5 gives 2
        {100, -7, 9, -56, 72},
    };
    const TWords words[] = {
        {&TMoveScore::Hairpin, {MarkBlock::OffsetX}, {MarkBlock::OffsetY}},
        {&TMoveScore::Chord, {4}, {6}},
        {&TMoveScore::Clef, {MarkBlock::OffsetX}, {}}, // clefs and key signatures keep their height
        {&TMoveScore::Barline, {MarkBlock::OffsetX}, {MarkBlock::OffsetY}},
        {&TMoveScore::R, {}, {PauseBlock::Offset}},
    };
    for (const TCase& c : cases)
        for (const TWords& w : words) {
            TMoveScore t;
            TCvItem* item = t.*w.Item;
            SCOPED_TRACE(testing::Message() << "kind " << int(item->Kind()) << " scale " << c.Scale << " dx " << c.DX);
            t.Score.SetScale(c.Scale);
            t.Select({item});
            TCvNote expected(nullptr); // a block to compare with
            // The whole block is copied and only the listed words are changed, so the comparison
            // also fails if the move touches another byte.
            expected.Block() = item->Block();
            for (size_t x : w.X) expected.PutI16(x, static_cast<int16_t>(expected.GetI16(x) + c.X8));
            for (size_t y : w.Y) expected.PutI16(y, static_cast<int16_t>(expected.GetI16(y) + c.Y8));
            t.View.ApplySelectionMove(c.DX, c.DY);
            EXPECT_EQ(item->Block(), expected.Block());
        }
}

// The move of -4000 pixels is -32000 eighths and stops at -800. 100 pixels down are 800 eighths:
// the hairpin's 6300 would reach 7100 and stops at 6400, and the chord symbol's 790 stops at 800.
TEST(SelectionMove, OffsetsStopAtTheirBounds)
{
    TMoveScore t;
    t.Hairpin->PutI16(MarkBlock::OffsetY, 6300);
    t.Chord->PutI16(6, 790);
    t.Select({t.Hairpin, t.Chord});
    t.View.ApplySelectionMove(-4000, 100);
    EXPECT_EQ(t.Hairpin->GetI16(MarkBlock::OffsetX), -800);
    EXPECT_EQ(t.Hairpin->GetI16(MarkBlock::OffsetY), 6400); // a measure mark may hang far below
    EXPECT_EQ(t.Chord->GetI16(4), -800);
    EXPECT_EQ(t.Chord->GetI16(6), 800);
}

// A dynamic and a hairpin under the upper staff of a part, dragged deep
// toward the staff below and then deeper, stand where they are let go, at
// every layout after.
TEST(SelectionMove, MarksDraggedBetweenTheStavesOfAPartStandWhereTheyAreLetGo)
{
    TMoveScore t;
    TCvItem* piano = t.Mark(0, ikDynamic, 128, 0);
    t.Lay();
    const std::vector<TCvItem*> marks{piano, t.Hairpin};
    // Below the top line of its staff.
    auto depths = [&] {
        // Measured from the staff's top line, so the numbers stay comparable if a layout shifts
        // the staff itself.
        std::vector<int> d;
        for (const TCvItem* mark : marks) d.push_back(mark->Placement()->Box.Top - mark->Placement()->Row->TopLine);
        return d;
    };
    t.Select({piano, t.Hairpin});
    t.View.ApplySelectionMove(0, 60); // ten line spaces down, clear of the notes
    t.Lay();
    const std::vector<int> deep = depths();
    // Selected again, because the layout in between has made new placements.
    t.Select({piano, t.Hairpin});
    t.View.ApplySelectionMove(0, 30);
    // The second pass checks that laying out again does not push the marks any further.
    for (int pass = 0; pass < 2; ++pass) {
        t.Lay();
        const std::vector<int> deeper = depths();
        for (size_t k = 0; k < marks.size(); ++k) {
            // Four line spaces are the height of the staff, so the marks already stand below its
            // bottom line after the first drag.
            EXPECT_GT(deep[k], 4 * 8 * TMoveScore::LineSpace) << "kind " << int(marks[k]->Kind());
            EXPECT_EQ(deeper[k], deep[k] + 30 * 8) << "kind " << int(marks[k]->Kind());
        }
    }
}

// An element without an item of its own moves the offset of its column, held between 0 and 800. 16
// less 400 stops at 0, and 700 plus 400 stops at 800.
TEST(SelectionMove, StaffElementsMoveTheirColumnNeverLeftOfIt)
{
    struct TCase {
        int Start, DX, Expected;
    } const cases[] = {{0, 5, 40}, {16, -50, 0}, {700, 50, 800}};
    for (const TCase& c : cases) {
        TMoveScore t;
        Bytes::PutI16(&t.Piece->GetColumn(1)->Block()[TCvColumn::TSettings::NumberOffset],
                      static_cast<int16_t>(c.Start));
        t.Lay();
        // Fetched after Lay, since the elements belong to the layout just made.
        const auto staffElements = t.Roles(1, prBarline);
        ASSERT_FALSE(staffElements.empty());
        t.View.ClearSelection();
        ASSERT_TRUE(t.View.AddToSelection(staffElements[0]));
        t.View.ApplySelectionMove(c.DX, 30);
        EXPECT_EQ(t.ColumnOffset(1), c.Expected) << c.Start << " " << c.DX;
    }
}

// A line space is 6 pixels at zoom 100, so a step is 3 pixels. 6 down takes 35 to 33 and 9 up
// takes it to 38, while at zoom 200 the same 6 pixels are one step. Results are held between 12
// and 57.
TEST(SelectionMove, NotesChangeStep)
{
    struct TCase {
        int Zoom, DY;
        bool Grab;
        int InsertStep;
        int Expected;
    } const cases[] = {
        {100, 6, false, 0, 33},     // one staff space down: two steps
        {100, -9, false, 0, 38},    // a space and a half up: three steps
        {200, 6, false, 0, 34},     // half a space at zoom 200
        {100, 1000, false, 0, 12},  // far down: the lowest key, A0
        {100, -1000, false, 0, 57}, // far up: the highest step
        {100, 6, true, 4, 39},      // the grabbed note: the step under the pointer
        {100, 6, true, -300, 12},   // which is kept in range
        {100, 6, true, 300, 57},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.Zoom << " dy " << c.DY << " grab " << c.Grab);
        TMoveScore t;
        t.View.SetZoom(c.Zoom);
        t.N0->PutU8(NoteBlock::Fret, 3);
        t.Select({t.N0});
        // Without a last selected element no note counts as grabbed, so this one follows the
        // distance.
        if (!c.Grab) t.View.FLastSelected = nullptr;
        t.View.FInsertStep = c.InsertStep;
        t.View.ApplySelectionMove(0, c.DY);
        EXPECT_EQ(TMoveScore::Step(*t.N0), c.Expected);
        EXPECT_EQ(t.N0->GetU8(NoteBlock::Fret), 0); // a moved note loses its fret
    }
}

// A zero scale or line space would otherwise be a divisor. The scale falls back to 100, giving 3 *
// 8 = 24, and the line space to one pixel, so 2 pixels down are two spaces or four steps.
TEST(SelectionMove, ScalesThatComeToNothingAreTakenAsTheLeastThatCounts)
{
    TMoveScore t;
    t.Select({t.Hairpin, t.N0});
    t.View.FLastSelected = nullptr;
    const int x = t.Hairpin->GetI16(MarkBlock::OffsetX);
    // Inside the bracket the layout never sees the settings.
    t.Score.BeginUpdate();
    const double space = t.Score.Page()->GetDimension(TCvPage::diLineSpace);
    t.Score.Page()->SetDimension(TCvPage::diLineSpace, 0);
    t.Score.SetScale(0);
    t.View.ApplySelectionMove(3, 2);
    EXPECT_EQ(t.Hairpin->GetI16(MarkBlock::OffsetX), x + 24);    // as at scale 100
    EXPECT_EQ(TMoveScore::Step(*t.N0), TMoveScore::MiddleC - 4); // a staff space of one pixel
    // Both settings must be restored before EndUpdate, which lets the layout run again.
    t.Score.SetScale(100);
    t.Score.Page()->SetDimension(TCvPage::diLineSpace, space);
    t.Score.EndUpdate();
}

// Only the grabbed note takes the step under the pointer. N1 starts two steps above middle C and
// follows the 6 pixels down by two steps, landing on middle C.
TEST(SelectionMove, OtherNotesFollowTheDistanceAndAccidentalsStay)
{
    TMoveScore t;
    t.Select({t.N1, t.Accidental, t.N0}); // N0 grabbed
    t.View.FInsertStep = 4;
    const std::vector<uint8_t> accidental = t.Accidental->Block();
    t.View.ApplySelectionMove(7, 6);
    EXPECT_EQ(TMoveScore::Step(*t.N0), TMoveScore::MiddleC + 4);
    EXPECT_EQ(TMoveScore::Step(*t.N1), TMoveScore::MiddleC);
    EXPECT_EQ(t.Accidental->Block(), accidental);
}

// Moving up raises the string number. From string 1, 16 pixels up pass two strings and 8 down pass
// one, 3 are too few for a change, and large distances stop at 4 and 0.
TEST(SelectionMove, TablatureNotesChangeString)
{
    struct TCase {
        int DY, String;
    } const cases[] = {{-16, 3}, {8, 0}, {-1000, 4}, {1000, 0}, {3, 1}}; // five strings: 0..4
    for (const TCase& c : cases) {
        TMoveScore t;
        t.Select({t.Tab});
        const std::vector<uint8_t> before = t.Tab->Block();
        t.View.ApplySelectionMove(0, c.DY);
        EXPECT_EQ(t.Tab->GetU8(NoteBlock::StringNumber), c.String) << c.DY;
        if (c.String == 1) {
            // A note that stays on its string must not change at all, so its pitch is not
            // recomputed either.
            EXPECT_EQ(t.Tab->Block(), before);
            continue;
        }
        TCvNote expected(nullptr);
        // The fret is kept and the pitch follows the new string: its tuning plus the 3 semitones
        // of fret 3.
        expected.SetMidiPitch(t.Staff(1)->GetTuning(c.String) + 3); // fret 3 on that string
        EXPECT_EQ(t.Tab->GetU8(NoteBlock::Pitch), expected.GetU8(NoteBlock::Pitch)) << c.DY;
        EXPECT_EQ(t.Tab->GetU8(NoteBlock::Fret), 4);
    }
}

// Going past an edge changes the page and shifts Y by one page height. From 8 above the bottom, 5
// pixels down add 40, so the object lands at 32 on page 3. From 8, 5 up gives -32, which becomes
// height - 32 on page 1.
TEST(SelectionMove, PageObjectsPassToTheNextOrPreviousPage)
{
    struct TCase {
        int Page, Y, DY;
        int ExpectedPage;
        bool Wrapped;
        // Counted from 0 while pages count from 1. It is the earlier of the page left and the page
        // reached, so both are recalculated.
        int FromPage; // the recalculation's first page index
    } const cases[] = {
        {2, -8, 5, 3, true, 1},  // below the bottom of page 2 of 3
        {3, -8, 5, 3, false, 2}, // the last page keeps it
        {2, 8, -5, 1, true, 0},  // above the top of page 2
        {1, 8, -5, 1, false, 0}, // the first page keeps it
        {0, -8, 5, 0, false, 0}, // on every page
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.Page << " dy " << c.DY);
        TMoveScore t;
        // Breaks at columns 1 and 2 spread the measures over the three pages the cases need.
        for (int m : {1, 2}) Bytes::PutU16(&t.Column(m)->Block()[TCvColumn::TSettings::PageBreak], 1);
        t.Lay();
        ASSERT_EQ(t.View.FPageCount, 3);
        const int height = t.Score.Page()->PixelHeight() * 8;
        // A negative Y in the table counts from the bottom edge of the page.
        const int y = c.Y < 0 ? height + c.Y : c.Y;
        CvRoutins::SetGraphicPage(*t.Text, static_cast<uint16_t>(c.Page));
        t.Lay();
        t.Text->PutI16(TextBlock::Y, static_cast<int16_t>(y)); // past where the layout would keep it
        t.Select({t.Text});
        // Inside the bracket the layout, which keeps objects on their page, waits.
        t.Score.BeginUpdate();
        t.View.ApplySelectionMove(2, c.DY);
        const int moved = y + c.DY * 8;
        EXPECT_EQ(CvRoutins::GetGraphicPage(*t.Text), c.ExpectedPage);
        EXPECT_EQ(t.Text->GetI16(TextBlock::Y), c.Wrapped ? moved + (c.DY > 0 ? -height : height) : moved);
        EXPECT_EQ(t.Text->GetI16(TextBlock::X), 416);
        // Read inside the bracket, while the request is still waiting for EndUpdate.
        EXPECT_EQ(t.Score.PendingPage, c.FromPage);
        t.Score.EndUpdate();
    }
}

// The item's offset is rewritten so that the new anchor plus the new offset equals the old anchor
// plus the old offset and the drag. Changing the anchor therefore does not make the item jump.
TEST(SelectionMove, ReanchoringMovesTheItemToTheMeasureAndTimeUnderThePointer)
{
    TMoveScore t;
    const auto saved = Saved(t.Score);
    t.Select({t.Chord});
    const TCvMeasureLayout& from = t.Record(0);
    const TCvMeasureLayout& to = t.Record(2);
    // Where the symbol stands before: its anchor plus its offset, and the drag.
    // Dropped near time 256 of measure 2.
    const int anchor = to.Left + to.Slots[256];
    // The distance between the two anchors in pixels plus 2, so the symbol is dropped slightly off
    // the new anchor and keeps a nonzero share in its offset.
    const int dx = t.View.Model8ToScreen(anchor - from.Left - from.Slots[0]) + 2;
    const int before = from.Left + from.Slots[0] + t.Chord->GetI16(4) + t.View.ScreenToModel8(dx);
    t.View.FReanchorMove = true;
    t.View.FAnchorMeasureRec = t.Piece->MeasureLayouts[2].get();
    t.View.FAnchorTime = 256;
    t.View.FPointerTime = 256;
    t.View.ApplySelectionMove(dx, 0);
    TCvMeasure* m2 = t.Measure(2);
    EXPECT_EQ(t.Chord->Owner(), m2);
    EXPECT_EQ(t.Measure(0)->IndexOfItem(t.Chord), -1);
    EXPECT_EQ(m2->IndexOfItem(t.Chord), 1); // after the rest at 0
    EXPECT_EQ(t.Chord->GetU16(0), 256);
    EXPECT_EQ(anchor + t.Chord->GetI16(4), before); // it stays where it was dropped
    // The selection must refer to the placement made by the new layout, not the one picked before
    // the move.
    EXPECT_TRUE(t.View.IsSelected(t.Chord->Placement()));
    t.Score.Undo(1);
    EXPECT_EQ(Saved(t.Score), saved);
}

TEST(SelectionMove, ReanchoringInItsOwnMeasureTakesTheSortedPlace)
{
    TMoveScore t;
    t.Select({t.Chord});
    t.View.FReanchorMove = true;
    t.View.FAnchorMeasureRec = t.Piece->MeasureLayouts[0].get();
    t.View.FAnchorTime = 128;
    t.View.FPointerTime = 128;
    const TCvMeasureLayout& r = t.Record(0);
    // Worked out before the move. The new anchor lies further right by the gap between the two
    // slots, so the offset shrinks by that gap and the symbol stays in place.
    const int x = t.Chord->GetI16(4) + r.Slots[0] - r.Slots[128];
    t.View.ApplySelectionMove(0, 0);
    TCvMeasure* m = t.Measure(0);
    // The symbol goes behind the note at 128 and directly before the rest at 256, which keeps the
    // list sorted by time.
    EXPECT_EQ(m->GetItem(m->IndexOfItem(t.Chord) + 1), t.R); // after the events at 128
    EXPECT_EQ(t.Chord->GetU16(0), 128);
    EXPECT_EQ(t.Chord->GetI16(4), x);
}

// Position 0 stays at the start of the column, while 256 becomes 512, the full length of the
// measure.
TEST(SelectionMove, ReanchoredColumnMarksGoToTheEndOfTheAnchorsColumn)
{
    for (int position : {0, 256}) {
        TMoveScore t;
        t.Barline->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
        t.Lay();
        // Confirms that column 3 does not exist yet, so the move has to create it and the undo has
        // to remove it again.
        ASSERT_LT(t.Piece->ColumnCount(), 4);
        const auto before = Saved(t.Score);
        t.Select({t.Barline});
        t.View.FReanchorMove = true;
        t.View.FAnchorMeasureRec = t.Piece->MeasureLayouts[3].get();
        t.View.ApplySelectionMove(0, 0);
        TCvColumn* c3 = t.Piece->GetColumn(3); // made for it
        ASSERT_NE(c3, nullptr);
        EXPECT_EQ(t.Barline->Owner(), c3);
        EXPECT_EQ(c3->Items().back(), t.Barline);
        EXPECT_EQ(t.Barline->GetU16(MarkBlock::Position), position ? 512 : 0);
        t.Score.Undo(1);
        EXPECT_EQ(Saved(t.Score), before);
    }
}

// Measure items, a column offset and page objects are moved together and have to come back with a
// single undo.
TEST(SelectionMove, OneUndoTakesBackMeasuresColumnsAndPageObjects)
{
    TUndoScore t;
    const auto before = t.Saved();
    t.View.ClearSelection();
    for (TCvItem* item : t.Measure(0)->Items())
        if (item->Kind() == 110 || item->Kind() == 31) t.View.AddToSelection(item->Placement());
    t.View.AddToSelection(t.Roles(1, prBarline).at(0));
    for (const auto& page : t.Score.PageRecords())
        for (int i = 0; i < page->PageItemCount; ++i)
            if (page->PageItems[i]->Item) t.View.AddToSelection(page->PageItems[i].get());
    t.View.ApplySelectionMove(30, 20);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 24);
    // Without this check the comparison after the undo would also hold if the move had done
    // nothing.
    EXPECT_NE(t.Saved(), before);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

// A step of kind 21 is recorded when only page objects move. As soon as measure or column contents
// are involved, the kind is 24.
TEST(SelectionMove, PageObjectsAloneMakeAnObjectStep)
{
    TMoveScore t;
    t.Select({t.Text});
    t.View.ApplySelectionMove(3, 3);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 21);
}

TEST(SelectionMove, ANoteMovedLessThanAStepRecordsNothingYetNotifies)
{
    TMoveScore t;
    TObject* sender = nullptr;
    int changed = 0;
    t.Score.OnChanged = [&](TObject* Sender) {
        sender = Sender;
        ++changed;
    };
    t.View.ApplySelectionMove(5, 5); // nothing selected: nothing happens
    EXPECT_EQ(changed, 0);
    t.Select({t.N0});
    t.View.FLastSelected = nullptr;
    // One pixel is less than the 3 of a step, so the pitch stays and no undo step is made, but the
    // change event still fires once with the view as sender.
    t.View.ApplySelectionMove(0, 1);
    EXPECT_EQ(TMoveScore::Step(*t.N0), TMoveScore::MiddleC);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(sender, &t.View);
}

// Applying a move replaces the placements, so each pointer the view holds has to be renewed or
// dropped. The dragged element is dropped and the selection is renewed.
TEST(SelectionMove, TheSelectionHoldsOnlyElementsOfTheNewLayout)
{
    TMoveScore t;
    t.Select({t.Hairpin, t.N0});
    t.View.FDragElement = t.N0->Placement();
    t.View.ApplySelectionMove(0, -12);
    EXPECT_EQ(t.View.FDragElement, nullptr);
    EXPECT_TRUE(t.View.IsSelected(t.Hairpin->Placement()));
    EXPECT_TRUE(t.View.IsSelected(t.N0->Placement()));
    for (const auto& sel : t.View.FSelection)
        for (const auto& list : sel->Measures)
            if (list) {
                // An element left over from the earlier layout would differ from its item's
                // present placement.
                for (PCvCalcItem e : *list) EXPECT_EQ(e->Item->Placement(), e);
            }
    EXPECT_TRUE(!t.View.FLastSelected || t.View.IsSelected(t.View.FLastSelected));
}

// Both objects have to stay selected in the same order, so that a second drag works without
// picking them again. Each drag of 3 pixels adds 24: 800, 824, 848.
TEST(SelectionMove, DraggedPageObjectsStaySelected)
{
    TMoveScore t;
    TCvItem* number = CvEditor::CreateItem(ikPageMark, &t.Score);
    CvRoutins::SetGraphicPage(*number, 1);
    number->PutI16(PageMarkBlock::X, 800);
    number->PutI16(PageMarkBlock::Y, 800);
    number->PutU8(PageMarkBlock::FontSize, 10);
    t.Lay();
    t.Select({t.Text, number});
    t.View.ApplySelectionMove(3, 3);
    EXPECT_EQ(number->GetI16(PageMarkBlock::X), 824);
    std::vector<const TCvItem*> selected;
    for (PCvCalcItem e : t.View.FSelectedObjects) selected.push_back(e->Item);
    EXPECT_EQ(selected, (std::vector<const TCvItem*>{t.Text, number}));
    // A second drag moves both again.
    t.View.ApplySelectionMove(3, 3);
    EXPECT_EQ(number->GetI16(PageMarkBlock::X), 848);
    EXPECT_EQ(t.Text->GetI16(TextBlock::X), 448);
}

// The event needs all three conditions: a re-anchoring, a dynamic among the moved items, and
// AutoVelocity switched on. Each later case takes one of them away.
TEST(SelectionMove, ReanchoredDynamicsAskForTheirRecalculation)
{
    struct TCase {
        bool Reanchor;
        TCvItem* TMoveScore::*Item;
        bool AutoVelocity;
        int Fired;
    } const cases[] = {
        {true, &TMoveScore::Hairpin, true, 1},
        {false, &TMoveScore::Hairpin, true, 0},
        {true, &TMoveScore::Hairpin, false, 0},
        {true, &TMoveScore::Chord, true, 0},
    };
    for (const TCase& c : cases) {
        TMoveScore t;
        t.Score.AutoVelocity = c.AutoVelocity;
        // Switched off so that an event can only come from the velocities.
        t.Score.AutoEffect = false;
        int fired = 0;
        t.Score.OnRecalculate = [&](TObject* Sender) { fired += Sender == &t.View; };
        t.Select({t.*c.Item});
        t.View.FReanchorMove = c.Reanchor;
        // Set in each case, so the second case shows that FReanchorMove alone decides whether the
        // anchor is used.
        t.View.FAnchorMeasureRec = t.Piece->MeasureLayouts[0].get();
        t.View.FAnchorTime = 0;
        t.View.ApplySelectionMove(4, 4);
        EXPECT_EQ(fired, c.Fired) << c.Reanchor << c.AutoVelocity;
    }
}

TEST(SelectionMove, ReanchoringGivesBackWithTheUndoWhatTheWholeScoreRecomputes)
{
    // A dynamic re-anchored recomputes every note's velocity, a staccato
    // every note's playback effects; a note of the last measure keeps values
    // of its own (recorded from a keyboard) until then, and undo gives them back.
    struct TCase {
        const char* Name;
        uint8_t Kind;
        bool AutoVelocity, AutoEffect;
        size_t Field;
        uint8_t Own;
    } const cases[] = {
        {"hairpin", 110, true, false, NoteBlock::Velocity, 1},
        {"staccato", 141, false, true, NoteBlock::PlayLength, 77},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMoveScore t;
        t.Score.AutoVelocity = c.AutoVelocity;
        t.Score.AutoEffect = c.AutoEffect;
        TCvItem* mark = c.Kind == 110 ? t.Hairpin : t.Mark(0, c.Kind, 0, 0);
        // The note stands in measure 3 while the mark moves within measure 0. An undo step that
        // saved only the touched measure would lose this note's value.
        TCvNote* later = t.Note(3, 0, 512, TMoveScore::MiddleC, 0x10);
        later->PutU8(NoteBlock::StringNumber, 1);
        later->PutU8(c.Field, c.Own);
        t.Lay();
        const auto before = Saved(t.Score);
        t.Select({mark});
        t.View.FReanchorMove = true;
        t.View.FAnchorMeasureRec = t.Piece->MeasureLayouts[0].get();
        t.View.FAnchorTime = t.View.FPointerTime = 128;
        t.View.ApplySelectionMove(0, 0);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        // Makes sure the value was really overwritten, since otherwise the undo check would prove
        // nothing.
        ASSERT_NE(later->GetU8(c.Field), c.Own); // the move did recompute it
        t.Score.Undo(1);
        EXPECT_TRUE(Saved(t.Score) == before);
    }
}

// The view has no record for a piece until something in it is selected, and an object that is not
// a piece finds none.
TEST(SelectionMove, FindWindowSelPieceGivesTheViewsRecordOfAPiece)
{
    TMoveScore t;
    EXPECT_EQ(CvEditor::FindWindowSelPiece(t.View, t.Piece), nullptr);
    t.Select({t.N0});
    EXPECT_EQ(CvEditor::FindWindowSelPiece(t.View, t.Piece), t.View.FSelection.at(0).get());
    EXPECT_EQ(CvEditor::FindWindowSelPiece(t.View, &t.Score), nullptr);
}

// Undo rows -------------------------------------------------------------------

using namespace UndoRows;

// Goes through the page records as page objects have no placement of their own, and returns null
// for an item that stands on no page.
PCvCalcItem PagePlacement(TCvScore& Score, const TCvItem* Item)
{
    for (const auto& page : Score.PageRecords())
        for (int i = 0; i < page->PageItemCount; ++i)
            if (page->PageItems[i]->Item == Item) return page->PageItems[i].get();
    return nullptr;
}

// The selection is cleared after the move so that the next random action starts with an empty one.
void Move(TUndoScore& t, TRandom& r, int DY)
{
    t.View.ApplySelectionMove(Pick(r, -40, 40), DY);
    t.View.ClearSelection();
}

// Each row has a name, the undo kind its step must carry, and an action that builds a random
// selection and moves it. The kinds match the tests above: 21 for page objects alone, 24
// otherwise.
const TUndoRows MoveRows({
    {"ApplySelectionMove of notes", 24,
     [](TUndoScore& t, TRandom& r) {
         RandomSelection(t, r, {ikNote}, Pick(r, 1, 3));
         // Half of the runs have no grabbed note, so both ways of finding a new step are used.
         if (Pick(r, 0, 1)) t.View.FLastSelected = nullptr;
         t.View.FInsertStep = Pick(r, 8, 20); // above the fixture's notes: the grabbed one moves
         Move(t, r, -Pick(r, 12, 60));        // up: a tablature note on its lowest string moves too
     }},
    {"ApplySelectionMove of marks and staff elements", 24,
     [](TUndoScore& t, TRandom& r) {
         RandomSelection(t, r, {ikPause, 2, 110, 31, 34, 36, 170, 172, 150, 6}, Pick(r, 1, 4));
         TCvPiece* piece = t.Score.GetPiece(0);
         // About half of the runs also look for barline elements, which move a column offset
         // instead of an item. The measure record may be null, and the loop condition covers that.
         TCvMeasureLayout* m = piece && Pick(r, 0, 1) ? CvInput::MeasureRecord(*piece, Pick(r, 0, 3)) : nullptr;
         for (int k = 0; m && k < m->CalcCount; ++k)
             if (m->CalcItems[k].Role == prBarline) t.View.AddToSelection(&m->CalcItems[k]);
         Move(t, r, Pick(r, -40, 40));
     }},
    {"ApplySelectionMove of page objects", 21,
     [](TUndoScore& t, TRandom& r) {
         t.View.ClearSelection();
         for (TCvItem* item : t.Score.ScoreItems())
             if (PCvCalcItem e = PagePlacement(t.Score, item); e && Pick(r, 0, 1)) t.View.AddToSelection(e);
         // The random choice may have taken nothing, and the text is then selected so that the
         // move has something to act on.
         if (t.View.FSelectedObjects.empty())
             if (PCvCalcItem e = PagePlacement(t.Score, t.Text())) t.View.AddToSelection(e);
         // The wide range carries objects over the page edges as well as within a page.
         Move(t, r, Pick(r, -4000, 4000));
     }},
    {"ApplySelectionMove re-anchoring", 24,
     [](TUndoScore& t, TRandom& r) {
         RandomSelection(t, r, {31, 33, 34, 36, 110, 170, 172, 6}, 1);
         TCvPiece* piece = t.Score.GetPiece(0);
         TCvMeasureLayout* anchor = piece ? CvInput::MeasureRecord(*piece, Pick(r, 0, 3)) : nullptr;
         // Re-anchoring is switched on only when there is a record to anchor to.
         t.View.FReanchorMove = anchor != nullptr;
         t.View.FAnchorMeasureRec = anchor;
         // One of the times 0, 128, 256 or 384, all inside a measure of 512.
         t.View.FAnchorTime = t.View.FPointerTime = static_cast<uint16_t>(Pick(r, 0, 3) * 128);
         Move(t, r, Pick(r, -20, 20));
         // Both fields stay in the view after the move. Left set, they would turn the next row's
         // move into a re-anchoring and point it at a record of an earlier layout.
         t.View.FReanchorMove = false;
         t.View.FAnchorMeasureRec = nullptr;
     }},
});

} // namespace

} // namespace WindowSelectionMoveTestCases
