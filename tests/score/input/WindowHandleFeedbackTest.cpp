// Handle drags on a laid-out score: the targets the snapping drags choose,
// the drag state and offsets stored in the element and the areas repainted.

#include "InputFixture.h"
#include "platform/RecordingCanvas.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Rectangle.h"

#include <gtest/gtest.h>

#include <vector>

namespace WindowHandleFeedbackTestCases {

namespace {

// Part 0 of two staves, parts 1 and 2 of one; four measures in one system,
// measure 2 without notes.
struct THandleScore : TViewedLayout {
    THandleScore() : TViewedLayout(2)
    {
        AddPart(1);
        AddPart(1);
        for (int p = 0; p < 3; ++p)
            for (int m : {0, 1, 3}) Note(m, 0, 512, 35, 0, p);
        Measure(2, 0);
    }

    TRect Client(PCvCalcItem E, const TRect& R) { return View.ElementToClientRect(E, R, 0); }
    TRect RowRect(int R)
    {
        const TCvLayoutRow& row = Row(0, R);
        return Client(nullptr, {row.Left, row.TopLine, row.Right, row.BottomLine});
    }
    TRect MeasureRect(int M)
    {
        const TCvMeasureLayout& m = Record(M);
        return Client(nullptr, {m.Left, m.TopY, m.Right, m.BottomY});
    }
    // The middle of the gap between rows R and R + 1.
    int Gap(int R) { return (RowRect(R).Bottom + RowRect(R + 1).Top) / 2; }

    // Grabs handle H of E at Start and drags it to Point.
    void Drag(PCvCalcItem E, int H, TPoint Start, TPoint Point, TCanvas& Canvas)
    {
        View.FDragElement = E;
        View.FDragHandle = H;
        View.FDragStart = Start;
        View.FDragPoint = Point;
        Host.ClearLog();
        View.DrawHandleFeedback(Canvas, true);
    }
};

std::vector<TRect> Invalidated(const TCvHeadlessHost& Host)
{
    std::vector<TRect> r;
    for (const auto& i : Host.Log) {
        EXPECT_TRUE(i.Erase);
        r.push_back(i.R);
    }
    return r;
}

TEST(HandleFeedback, StaffGroupBarlineOutlinesTheRowThePointerChooses)
{
    THandleScore t;
    t.Lay();
    ASSERT_EQ(t.Page(0).RowCount, 4);
    const auto bars = t.Roles(0, prBarline);
    ASSERT_EQ(bars.size(), 1u);
    PCvCalcItem e = bars[0];
    const TRect r = t.Client(e, e->Box);
    struct TCase {
        int Y, Row;
    };
    const TCase cases[] = {
        {0, 0},                    // above the system: the first row
        {t.Gap(0) - 1, 0},         // upper half of the gap
        {t.Gap(0), 1},             // its middle already counts below
        {t.RowRect(2).Top + 2, 2}, // on a row
        {10000, 3},                // below the system: the last row
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Y);
        TRecordingCanvas canvas;
        t.Drag(e, 2, {r.Left, r.Bottom}, {r.Left, c.Y}, canvas);
        EXPECT_EQ(t.View.FDragTargetStaff, t.Row(0, c.Row).Staff);
        const auto boxes = canvas.Find("Rectangle");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->Args, (std::vector<int>{r.Left, r.Top, r.Right, t.RowRect(c.Row).Bottom}));
        // Nothing is stored or repainted: the outline is all there is.
        EXPECT_EQ(e->Flags & 0x0F, 0);
        EXPECT_EQ(t.Host.Invalidations, 0);
    }
}

TEST(HandleFeedback, AccoladeSnapsToTheBottomOfAPartGroup)
{
    THandleScore t;
    TCvMark* brace = t.Mark(0, 1, 0, 0);       // part 0
    TCvMark* inner = t.Mark(0, 1, 0, 1, 0, 1); // part 1
    t.Lay();
    const auto marks = t.Elements(0, 1);
    ASSERT_EQ(marks.size(), 2u);
    ASSERT_EQ(marks[0]->Item, brace);
    ASSERT_EQ(marks[1]->Item, inner);
    struct TCase {
        int Mark, Y, Part, Row; // the part chosen and its last row
    };
    const TCase cases[] = {
        {0, t.RowRect(1).Top, 0, 1},
        {0, t.Gap(1) - 1, 0, 1},
        {0, t.Gap(1), 1, 2},
        {0, 10000, 2, 3}, // below the system: the last part
        {1, 0, 1, 2},     // above its own part: the rows before it do not count
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Y);
        PCvCalcItem e = marks[c.Mark];
        e->Flags = 0;
        e->SetDragOffset({0, 5});
        const TRect r = t.Client(e, e->Box);
        TRecordingCanvas canvas;
        t.Drag(e, 2, {r.Left, r.Bottom}, {r.Left, c.Y}, canvas);
        EXPECT_EQ(t.View.FDragTargetPart, t.Part(c.Part));
        const int dy = t.RowRect(c.Row).Bottom - r.Bottom;
        EXPECT_EQ(e->DragOffset(), (TPoint{0, dy}));
        EXPECT_EQ(e->Flags & 0x0F, 3);
        EXPECT_EQ(Invalidated(t.Host),
                  (std::vector<TRect>{{r.Left, r.Top, r.Right, r.Bottom + 5 + 16},
                                      {r.Left, r.Top, r.Right, r.Bottom + dy + 16}}));
        EXPECT_TRUE(canvas.Calls().empty());
    }
}

TEST(HandleFeedback, VoltaSnapsToTheEndOfAMeasureOfItsSystem)
{
    THandleScore t;
    t.ColumnMark(0, 171, 0, 1, 1);
    t.Lay();
    const auto voltas = t.Elements(0, 171);
    ASSERT_EQ(voltas.size(), 1u);
    PCvCalcItem e = voltas[0];
    ASSERT_EQ(t.Record(3).System, t.Record(0).System);
    const TRect r = t.Client(e, e->Box);
    struct TCase {
        int X, Measures, Right;
    };
    const TCase cases[] = {
        {(t.MeasureRect(2).Left + t.MeasureRect(2).Right) / 2, 3, t.MeasureRect(2).Right},
        {t.MeasureRect(0).Left + 1, 1, t.MeasureRect(0).Right},
        {t.MeasureRect(3).Right + 10, 1, r.Right}, // right of the system: unchanged
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.X);
        TRecordingCanvas canvas;
        t.Drag(e, 4, {r.Right, r.Top}, {c.X, r.Top}, canvas);
        EXPECT_EQ(t.View.FDragTargetValue, c.Measures);
        const int dx = c.Right - r.Right;
        EXPECT_EQ(e->DragOffset().X, dx);
        EXPECT_EQ(e->Flags & 0x0F, 2);
        EXPECT_EQ(t.Host.Log.back().R, Rect(r.Left - 16, r.Top, r.Right + dx + 16, r.Bottom));
    }
}

TEST(HandleFeedback, ExtenderEndSnapsToTheNearestNoteOrRest)
{
    THandleScore t;
    TCvMark* hairpin = t.Mark(0, 110, 128, 50);
    hairpin->PutU16(MarkBlock::Length, 128);
    // Measure 1 of part 0: a half note, then a half rest.
    TCvItem* first = t.Measure(1)->Items()[0];
    first->PutU16(NoteBlock::Length, 256);
    first->PutU16(NoteBlock::Duration, 256);
    TCvPause* rest = t.Rest(1, 256, 256);
    // Measure 2: a lyric at 128 and no note or rest.
    t.Add(2, 33, 128, 0);
    t.Lay();
    const auto marks = t.Elements(0, 110);
    ASSERT_EQ(marks.size(), 1u);
    PCvCalcItem e = marks[0];
    const TRect r = t.Client(e, e->Box);
    auto placed = [&](TCvItem* I) { return t.Client(I->Placement(), I->Placement()->Box); };
    const TRect note = placed(first), pause = placed(rest);
    const TCvMeasureLayout& empty = t.Record(2);
    ASSERT_FALSE(empty.TimeSlots.empty());
    ASSERT_EQ(empty.TimeSlots[0].Position, 128);
    const int slotX = t.View.ElementPointToClient(e, {empty.Left + empty.Slots[empty.TimeSlots[0].Position], 0}, 0).X;
    struct TCase {
        int X, Value, Right;
    };
    const TCase cases[] = {
        {(pause.Left + pause.Right) / 2 + 1, 512 - 128 + 256, pause.Right},        // to the rest's position
        {(note.Left + note.Right) / 2 - 1, 512 - 128 + 0, note.Right},             // to the note's
        {(t.MeasureRect(2).Left + t.MeasureRect(2).Right) / 2, 1024 - 128, slotX}, // no note: the first slot
        {t.MeasureRect(3).Right + 10, 128, r.Right},                               // outside: as it was
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.X);
        TRecordingCanvas canvas;
        t.Drag(e, 4, {r.Right, r.Top}, {c.X, r.Top + 3}, canvas);
        EXPECT_EQ(t.View.FDragTargetValue, c.Value);
        const int dx = c.Right - r.Right;
        EXPECT_EQ(e->DragOffset().X, dx);
        EXPECT_EQ(e->Flags & 0x0F, 2);
        EXPECT_EQ(t.Host.Log.back().R, Rect(r.Left - 4, r.Top - 4, r.Right + dx + 8, r.Bottom + 4));
    }
}

TEST(HandleFeedback, StemRepaintsItsEndAndTheFlagOfAShortNote)
{
    struct TCase {
        int Length;
        bool Down;
        bool Flag;
    };
    for (const TCase& c : {TCase{128, false, false}, TCase{128, true, false}, TCase{64, false, true}}) {
        SCOPED_TRACE(c.Length);
        THandleScore t;
        TCvNote* n = t.Note(2, 0, c.Length, 35);
        n->PutU8(NoteBlock::Flags, c.Down ? nfStemDown : 0);
        t.Lay();
        PCvCalcItem stem = nullptr;
        for (PCvCalcItem s : t.Roles(2, prStem))
            if (s->Item == n) stem = s;
        ASSERT_NE(stem, nullptr);
        ASSERT_EQ((n->GetU8(NoteBlock::Flags) & nfStemDown) != 0, c.Down);
        stem->SetDragOffset({0, 3});
        const TRect r = t.Client(stem, stem->Box);
        TRecordingCanvas canvas;
        t.Drag(stem, 2, {r.Left, r.Top}, {r.Left + 7, r.Top - 10}, canvas);
        EXPECT_EQ(stem->Flags & 0x0F, 1);
        EXPECT_EQ(stem->DragOffset(), (TPoint{0, -10}));
        TRect base = InflateRect(r, 4, 4);
        if (c.Flag) base.Right += t.View.ModelToScreen(16);
        TRect before = base, after = base;
        if (c.Down)
            before.Bottom += 3, after.Bottom = r.Bottom - 10;
        else
            before.Top += 3, after.Top = r.Top - 10;
        EXPECT_EQ(Invalidated(t.Host), (std::vector<TRect>{before, after}));
    }
}

TEST(HandleFeedback, BoxHandlesMoveTheirEdges)
{
    THandleScore t;
    TCvItem* box = CvEditor::CreateItem(203, &t.Score);
    box->PutI16(RectangleBlock::X, 800);
    box->PutI16(RectangleBlock::Y, 800);
    box->PutU16(RectangleBlock::Width, 400);
    box->PutU16(RectangleBlock::Height, 240);
    box->PutU16(RectangleBlock::Page, 1);
    t.Lay();
    PCvCalcItem e = nullptr;
    for (const auto& placed : t.Page(0).PageItems)
        if (placed->Item == box) e = placed.get();
    ASSERT_NE(e, nullptr);
    const TRect r = t.Client(e, {800, 800, 1200, 1040});
    struct TCase {
        int Handle;
        TRect Shape; // the dragged box, as the painter draws it
    };
    const TPoint d{-70, 5}; // further than the box is wide
    const TCase cases[] = {
        {1, {r.Left - 70, r.Top + 5, r.Right, r.Bottom}}, {2, {r.Left, r.Top + 5, r.Right, r.Bottom}},
        {4, {r.Right - 70, r.Top, r.Left, r.Bottom}}, // the right edge passes the left one
        {6, {r.Left, r.Top, r.Right, r.Bottom + 5}},      {8, {r.Left - 70, r.Top, r.Right, r.Bottom}},
    };
    ASSERT_LT(r.Width(), 70);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Handle);
        e->Flags = 0;
        e->SetDragOffset({});
        TRecordingCanvas canvas;
        t.Drag(e, c.Handle, {100, 100}, {100 + d.X, 100 + d.Y}, canvas);
        EXPECT_EQ(e->Flags & 0x0F, c.Handle + 1);
        EXPECT_EQ(e->DragOffset(), d);
        EXPECT_EQ(Invalidated(t.Host), (std::vector<TRect>{InflateRect(r, 16, 16), InflateRect(c.Shape, 16, 16)}));
    }
}

TEST(HandleFeedback, DraggedSlurStartPointsBackToItsNote)
{
    THandleScore t;
    TCvNote* from = t.Note(2, 0, 256, 35);
    t.Note(2, 256, 256, 37);
    TCvItem* slur = CvEditor::CreateItem(30, from);
    slur->PutU16(LigaBlock::Extent, 256);
    slur->PutI16(LigaBlock::EndOffset, -8); // the end well above the first note
    t.Lay();
    const auto slurs = t.Elements(2, 30);
    ASSERT_EQ(slurs.size(), 1u);
    PCvCalcItem e = slurs[0];
    const TRect ends = t.Client(e, e->Box2);
    const TRect n = t.Client(from->Placement(), from->Placement()->Box);
    ASSERT_LT(ends.Bottom, n.Top); // a slur above its notes
    struct TCase {
        TPoint D;
        TPoint From, To;
    };
    const TCase cases[] = {
        // Below the note: from the dragged start to the note's bottom corner.
        {{-5, n.Bottom - ends.Top + 3}, {ends.Left - 5, n.Bottom + 3}, {n.Left, n.Bottom}},
        // Above it: from the start's x at the end's height to its top corner.
        {{4, -2}, {ends.Left + 4, ends.Bottom}, {n.Left, n.Top}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.D.Y);
        TRecordingCanvas canvas;
        TPen dotted;
        dotted.Style = psDot;
        dotted.Mode = pmXor;
        canvas.SetPen(dotted);
        t.Drag(e, 1, ends.TopLeft(), {ends.Left + c.D.X, ends.Top + c.D.Y}, canvas);
        EXPECT_EQ(e->Flags & 0x0F, 2);
        EXPECT_EQ(e->DragOffset(), c.D);
        const auto lines = canvas.Find("Polyline");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->Points, (std::vector<TPoint>{c.From, c.To}));
        EXPECT_EQ(lines[0]->Pen.Style, psDot);
        const auto heads = canvas.Find("Polygon");
        ASSERT_EQ(heads.size(), 1u);
        ASSERT_EQ(heads[0]->Points.size(), 3u);
        EXPECT_EQ(heads[0]->Points[0], c.To);
        EXPECT_EQ(heads[0]->Pen.Style, psSolid);
        EXPECT_EQ(heads[0]->Pen.Mode, pmXor);
        EXPECT_EQ(canvas.Pen().Style, psDot); // the dotted pen back for the caller
    }
    // Dragging the end point draws no connector.
    TRecordingCanvas canvas;
    t.Drag(e, 3, ends.BottomRight(), {ends.Right + 5, ends.Bottom}, canvas);
    EXPECT_EQ(e->Flags & 0x0F, 2 | 4);
    EXPECT_TRUE(canvas.Find("Polyline").empty());
}

} // namespace

} // namespace WindowHandleFeedbackTestCases
