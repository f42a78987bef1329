// What a drag in the score view shows on the window: the outlines of drawing
// objects, the arch of a slur dragged from a note, and the insert marker with
// the pitch step, the note-name hint and the preview of a dragged note.

#include "InputFixture.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace WindowDragFeedbackTestCases {

namespace {

// Canvas calls that draw (state changes left out).
std::vector<const TCanvasCall*> Figures(const TRecordingCanvas& C)
{
    static const std::vector<std::string> drawing = {"LineTo",  "Polyline", "PolyBezier", "Polygon", "Rectangle",
                                                     "Ellipse", "Arc",      "Pie",        "Chord"};
    std::vector<const TCanvasCall*> found;
    for (const TCanvasCall& c : C.Calls())
        if (std::find(drawing.begin(), drawing.end(), c.Name) != drawing.end()) found.push_back(&c);
    return found;
}

std::string FigureLog(const TRecordingCanvas& C)
{
    std::string s;
    for (const TCanvasCall* c : Figures(C)) s += c->ToString() + "\n";
    return s;
}

// A laid-out score in a view whose window draws on a recording canvas, with
// the drag feedback switched on as the mouse handlers switch it.
struct TFeedbackScore : TViewedLayout {
    TRecordingCanvas Canvas;

    explicit TFeedbackScore(int Staves = 1) : TViewedLayout(Staves)
    {
        Host.WindowCanvas = &Canvas;
        View.FDragFeedbackShown = true;
    }

    // A mouse move as the handler makes it: the figure at the old point off,
    // the pointer stored and placed, the figure at the new point on. The
    // pointer may pass Via on its way, unseen.
    void Move(TPoint P, const TPoint* Via = nullptr)
    {
        View.DrawDragFeedback(false);
        if (Via) View.PositionAtPoint(*Via, false);
        View.FDragPoint = P;
        View.FPointerPoint = P;
        Host.Pointer = P;
        View.PositionAtPoint(P, false);
        View.DrawDragFeedback(true);
    }
    // The pointer at a tick of a measure, Step half line-spaces above middle
    // C's ledger line on row R (without the clef), coming from the row's
    // middle line: off the lines the pointer keeps the row it had.
    void MoveTo(int Measure, int Tick, const TCvLayoutRow& R, int Step)
    {
        const TPoint via = At(Measure, Tick, R, 66);
        Move(At(Measure, Tick, R, 60 + Step), &via);
    }

    // The x of a tick and the y of a row's top in the marker's coordinates
    // (the page area before scrolling).
    int TickX(int Measure, int Tick) const
    {
        const TCvMeasureLayout& m = Record(Measure);
        return View.Model8ToScreen(m.Left + m.Slots.at(Tick)) + View.FPageRects.at(0).Left;
    }
    int RowTop(const TCvLayoutRow& R) const { return Y8(R.TopLine); }
    // Layout eighths of page 0 in the marker's coordinates.
    int X8(int X) const { return View.Model8ToScreen(X) + View.FPageRects.at(0).Left; }
    int Y8(int Y) const { return View.Model8ToScreen(Y) + View.FPageRects.at(0).Top; }
};

// Four measures of quarter notes on each staff, one system.
struct TMarkerScore : TFeedbackScore {
    explicit TMarkerScore(int Staves = 1) : TFeedbackScore(Staves)
    {
        for (int m = 0; m < 4; ++m)
            for (int s = 0; s < Staves; ++s)
                for (int q = 0; q < 4; ++q) Note(m, 128 * q, 128, 35 + q, s << 4);
    }
};

// Drawing objects --------------------------------------------------------------------

TEST(DragFeedback, OutlinesOfDrawingObjectsDoNotDependOnTheDragDirection)
{
    struct TCase {
        int Kind;
        const char* Outline; // dragged from (100, 120) to (160, 200)
    };
    const TCase cases[] = {
        {203, "Rectangle(100, 120, 160, 200)\n"},
        {204, "Ellipse(100, 120, 160, 200)\n"},
        {205, "Arc(100, 120, 160, 200, 100, 120, 160, 200)\n"},
        {206, "Pie(100, 120, 160, 200, 100, 120, 160, 200)\n"},
        {207, "Chord(100, 120, 160, 200, 100, 120, 160, 200)\n"},
    };
    TFeedbackScore t;
    t.Lay();
    const TRect area = t.View.GetPageArea();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        t.View.FDragKind = c.Kind;
        for (const auto& [s, p] :
             {std::pair{TPoint{100, 120}, TPoint{160, 200}}, std::pair{TPoint{160, 200}, TPoint{100, 120}},
              std::pair{TPoint{100, 200}, TPoint{160, 120}}}) {
            t.Canvas.Clear();
            t.View.FDragStart = s;
            t.View.FDragPoint = p;
            t.View.DrawDragFeedback(true);
            EXPECT_EQ(FigureLog(t.Canvas), c.Outline);
            const TCanvasCall& call = *Figures(t.Canvas).at(0);
            EXPECT_EQ(call.Pen, (TPen{clWhite, 1, psDot, pmXor}));
            EXPECT_EQ(call.Brush.Style, bsClear);
            EXPECT_EQ(call.Clip, area);
            // The canvas is left as it was found.
            EXPECT_EQ(t.Canvas.SaveLevel(), 0);
        }
    }
    // A line keeps its direction.
    t.View.FDragKind = 202;
    t.View.FDragStart = {160, 200};
    t.View.FDragPoint = {100, 120};
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    EXPECT_EQ(FigureLog(t.Canvas), "Polyline([160,200 100,120])\n");
}

TEST(DragFeedback, NothingIsDrawnWhileTheFeedbackIsOff)
{
    TMarkerScore t;
    t.Lay();
    t.View.SetInsertKind(1);
    t.MoveTo(0, 0, t.Row(0, 0), 0);
    ASSERT_FALSE(Figures(t.Canvas).empty());
    t.View.FDragFeedbackShown = false;
    t.Canvas.Clear();
    for (int kind : {0, 203}) {
        t.View.FDragKind = kind;
        t.View.DrawDragFeedback(true);
    }
    EXPECT_TRUE(Figures(t.Canvas).empty());
}

// The insert marker ------------------------------------------------------------------

TEST(InsertMarker, LedgerLinesFollowTheStep)
{
    struct TCase {
        int Step;
        int Below, Above; // ledger lines
    };
    const TCase cases[] = {
        {2, 0, 0},    // on the bottom line
        {0, 0, 0},    // on the first ledger line below: the note line stands for it
        {-1, 1, 0},   // below it
        {-2, 1, 0},   // on the second ledger line
        {-3, 2, 0},   //
        {11, 0, 0},   // above the top line
        {12, 0, 0},   // on the first ledger line above
        {15, 0, 2},   //
        {-40, 12, 0}, // far below: no more lines than the pitch range has
    };
    TMarkerScore t;
    t.Lay();
    t.View.SetInsertKind(1);
    const int x = t.TickX(0, 128), J = t.RowTop(t.Row(0, 0)) + 5 * t.LineSpace;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Step);
        t.MoveTo(0, 128, t.Row(0, 0), c.Step);
        t.Canvas.Clear();
        t.View.DrawDragFeedback(true);
        int below = 0, above = 0;
        std::string note;
        for (const TCanvasCall* call : Figures(t.Canvas)) {
            ASSERT_EQ(call->Name, "LineTo");
            EXPECT_EQ(call->Pen.Mode, pmXor);
            if (call->Args[0] == x + 4) {
                EXPECT_EQ(call->PenPos, (TPoint{x - 4, call->Args[1]}));
                (call->Args[1] >= J ? below : above) += 1;
            } else
                note = call->ToString();
        }
        EXPECT_EQ(below, c.Below);
        EXPECT_EQ(above, c.Above);
        EXPECT_EQ(note, "LineTo(" + std::to_string(x + 6) + ", " + std::to_string(J - t.LineSpace * c.Step / 2) + ")");
    }
}

TEST(InsertMarker, StepAndHintWithTheClef)
{
    struct TCase {
        int Staff, Step; // staff of the pointer, position above middle C's line of the treble staff
        int InsertStep;
        const char* Hint;
    };
    const TCase cases[] = {
        {0, 0, 0, "C"},     {0, 10, 10, "F"}, {0, -1, -1, "B"}, {1, 0, -12, "E"}, // the lower staff has a bass clef
        {0, 34, 29, "D"}, // far above and far below: the ends of the pitch range
        {1, -60, -23, "A"},
    };
    TMarkerScore t(2);
    t.Mark(0, 2, 0, 2, 0x10);
    t.Lay();
    t.View.SetInsertKind(1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Staff) + "/" + std::to_string(c.Step));
        t.View.FInsertStep = 100;
        t.Host.HintText.clear();
        t.MoveTo(0, 0, t.Row(0, c.Staff), c.Step);
        EXPECT_EQ(t.View.FInsertStep, c.InsertStep);
        EXPECT_EQ(t.View.FPointerRowOffset, c.InsertStep);
        EXPECT_EQ(t.Host.HintText, c.Hint);
        EXPECT_EQ(t.View.FHint, c.Hint);
        EXPECT_TRUE(t.Host.ShowHint);
    }
    // The score's own note names.
    t.Score.NoteNames = "cdefgah";
    t.MoveTo(0, 0, t.Row(0, 0), 6);
    EXPECT_EQ(t.Host.HintText, "h");
}

TEST(InsertMarker, HintOnlyOnAStepChangeAndOnlyWhenWanted)
{
    TMarkerScore t;
    t.Lay();
    t.View.SetInsertKind(1);
    t.MoveTo(0, 0, t.Row(0, 0), 4);
    EXPECT_EQ(t.Host.HintText, "G");
    // Within the same step nothing is shown again.
    t.Host.HintText.clear();
    TPoint p = t.At(0, 0, t.Row(0, 0), 64);
    ++p.Y;
    t.Move(p);
    EXPECT_EQ(t.Host.HintText, "");
    // A pointer outside the page area takes the hint down.
    t.Host.HintText = "G";
    t.View.DrawDragFeedback(false);
    t.Host.Pointer = {0, 0};
    t.View.FDragPoint = t.At(0, 0, t.Row(0, 0), 66);
    t.View.PositionAtPoint(t.View.FDragPoint, false);
    t.View.DrawDragFeedback(true);
    EXPECT_EQ(t.View.FInsertStep, 6);
    EXPECT_EQ(t.Host.HintText, "");
    // Switched off, the step still follows the pointer.
    t.View.FShowInsertHint = false;
    t.MoveTo(0, 0, t.Row(0, 0), 8);
    EXPECT_EQ(t.View.FInsertStep, 8);
    EXPECT_EQ(t.Host.HintText, "");
    // Other kinds report the step without a hint.
    t.View.FShowInsertHint = true;
    t.View.SetInsertKind(4);
    t.MoveTo(0, 0, t.Row(0, 0), 9);
    EXPECT_EQ(t.View.FInsertStep, 9);
    EXPECT_EQ(t.Host.HintText, "");
}

TEST(InsertMarker, DraggedNotePlaysAtTheTransposedStepInMidiRange)
{
    struct TCase {
        int Step, Transposition;
        int Key;
    };
    const TCase cases[] = {
        {0, 0, 60}, {2, 0, 64}, {0, 2, 62}, {-1, -3, 56}, {60, 30, 127}, {-60, -30, 0},
    };
    TMarkerScore t;
    TCvNote* note = static_cast<TCvNote*>(t.Measure(0)->Items().at(0));
    note->PutU8(NoteBlock::Velocity, 90);
    t.Lay();
    struct TPlayed {
        int Channel, Program, Key, Duration, Velocity, Vst;
    };
    std::vector<TPlayed> played;
    t.View.OnPlayNote = [&](TObject* Sender, uint8_t AChannel, uint8_t ATembr, uint8_t APitch, uint16_t ADuration,
                            uint8_t AVelocity, int AVST) {
        EXPECT_EQ(Sender, &t.View);
        played.push_back({AChannel, ATembr, APitch, ADuration, AVelocity, AVST});
    };
    t.View.SetInsertKind(1);
    t.View.FLastSelected = t.Elements(0, ikNote).at(0);
    ASSERT_EQ(t.View.FLastSelected->Item, note);
    // Not armed for a move: no sound.
    t.MoveTo(0, 0, t.Row(0, 0), 3);
    EXPECT_TRUE(played.empty());
    t.View.FMoveArmed = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Step) + "/" + std::to_string(c.Transposition));
        const uint32_t shift = static_cast<uint16_t>(c.Transposition);
        t.Part()->Transport = {shift << 16};
        played.clear();
        t.MoveTo(0, 0, t.Row(0, 0), c.Step);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].Key, c.Key);
        EXPECT_EQ(played[0].Channel, note->Channel);
        EXPECT_EQ(played[0].Program, note->Program);
        EXPECT_EQ(played[0].Duration, 16);
        EXPECT_EQ(played[0].Velocity, 90);
        EXPECT_EQ(played[0].Vst, 0);
        // The same step again plays nothing.
        t.MoveTo(0, 0, t.Row(0, 0), c.Step);
        EXPECT_EQ(played.size(), 1u);
    }
}

TEST(InsertMarker, TablatureBoxStaysOnTheStrings)
{
    TFeedbackScore t;
    t.Staff(0)->SetTablature(true);
    t.Staff(0)->SetLineCount(6);
    t.Note(0, 0, 512, 35);
    t.Lay();
    t.View.FCursorFret = 3;
    t.View.SetInsertKind(1);
    const int K = 8; // 1.3 line spaces of 6 pixels
    const int base = t.RowTop(t.Row(0, 0)) + 5 * K, x = t.TickX(0, 0);
    struct TCase {
        int Dy; // pixels below the bottom string
        int String;
    };
    for (const TCase& c : {TCase{0, 0}, TCase{-K, 1}, TCase{-5 * K, 5}, TCase{30, 0}, TCase{-200, 5}}) {
        SCOPED_TRACE(c.Dy);
        const TRect area = t.View.GetPageArea();
        t.Move({area.Left + x, area.Top + base + c.Dy});
        EXPECT_EQ(t.View.FPointerRowOffset, c.String);
        t.Canvas.Clear();
        t.View.DrawDragFeedback(true);
        const int y = base - c.String * K;
        EXPECT_EQ(FigureLog(t.Canvas),
                  "Rectangle(" + std::to_string(x - 4) + ", " + std::to_string(y - 4) + ", " + std::to_string(x + 4) +
                      ", " + std::to_string(y + 4) + ")\n");
        EXPECT_EQ(Figures(t.Canvas)[0]->Brush.Style, bsClear);
    }
    t.View.FInsertStep = 100;
    t.Move({t.View.GetPageArea().Left + x, t.View.GetPageArea().Top + base - K});
    EXPECT_EQ(t.Host.HintText, "3");
}

TEST(InsertMarker, ArrowToTheAnchorOfTheArmedKind)
{
    TMarkerScore t(2);
    t.Lay();
    const TCvLayoutRow& upper = t.Row(0, 0);
    const TCvLayoutRow& lower = t.Row(0, 1);
    const int top = t.Y8(upper.TopLine), systemBottom = t.Y8(lower.BottomLine);
    const TCvMeasureLayout& m = t.Record(1);
    const int left = t.X8(m.Left), right = t.X8(m.Right);
    // The pointer well above the upper staff, at tick 256 of measure 1.
    const TCvCalcItem* third = t.Elements(1, ikNote).at(2);
    ASSERT_EQ(third->Item->GetU16(NoteBlock::Position), 256);
    const int thirdX = t.X8((third->Box.Left + third->Box.Right) / 2), thirdTop = t.Y8(third->Box.Top);
    struct TCase {
        int Kind;
        TPoint Anchor; // the arrow's tip
    };
    const TCase cases[] = {
        {2, {thirdX, thirdTop}},     // the nearest note, from above
        {4, {t.TickX(1, 256), top}}, // the row at the time
        {8, {t.TickX(1, 256), top}}, // the system at the time
        {9, {left, top}},            // measure start
        {10, {right, top}},          // measure end
        {11, {(left + right) / 2, top}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        t.View.SetInsertKind(static_cast<uint8_t>(c.Kind));
        t.MoveTo(1, 256, upper, 14);
        t.Canvas.Clear();
        t.View.DrawDragFeedback(true);
        const auto polygons = t.Canvas.Find("Polygon");
        ASSERT_EQ(polygons.size(), 1u);
        EXPECT_EQ(polygons[0]->Points.at(0), c.Anchor);
        EXPECT_EQ(polygons[0]->Pen.Style, psSolid);
        const auto lines = t.Canvas.Find("LineTo");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->Pen.Style, psDot);
        EXPECT_EQ(lines[0]->Args, (std::vector<int>{c.Anchor.X, c.Anchor.Y}));
    }
    // From below the lower staff the system's anchor is its bottom.
    t.View.SetInsertKind(8);
    t.MoveTo(1, 256, lower, -8);
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    EXPECT_EQ(t.Canvas.Find("Polygon").at(0)->Points.at(0), (TPoint{t.TickX(1, 256), systemBottom}));
}

TEST(InsertMarker, KindsOnNotesDrawNothingInAnEmptyMeasure)
{
    TFeedbackScore t;
    t.Note(0, 0, 512, 35);
    t.Rest(1, 0, 512);
    t.Lay();
    t.View.SetInsertKind(2);
    t.MoveTo(1, 0, t.Row(0, 0), 14);
    EXPECT_TRUE(Figures(t.Canvas).empty());
    EXPECT_EQ(t.View.FInsertStep, 14);
    t.View.SetInsertKind(3);
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    EXPECT_EQ(t.Canvas.Find("Polygon").size(), 1u);
}

// The slur arch --------------------------------------------------------------------

// Twenty-four measures of quarter notes, over several systems; the cursor on
// the first note, where the slur starts.
struct TSlurScore : TMarkerScore {
    TSlurScore()
    {
        for (int m = 8; m < 24; ++m)
            for (int q = 0; q < 4; ++q) Note(m, 128 * q, 128, 35 + q);
        Lay();
        View.SetCursor(0, 0, 0, 0, 0, 0, 0, 60);
        View.FDragKind = 30;
        View.FDragStart = At(0, 0, Row(0, 0), 66);
    }
    // The client x of a tick of a measure.
    int ClientX(int Measure, int Tick) { return At(Measure, Tick, Row(0, 0), 60).X; }
    std::vector<std::vector<TPoint>> Arches() const
    {
        std::vector<std::vector<TPoint>> found;
        for (const TCanvasCall* c : Canvas.Find("PolyBezier")) found.push_back(c->Points);
        return found;
    }
};

TEST(SlurArch, WithinOneSystem)
{
    TSlurScore t;
    const TPoint s = t.View.FDragStart;
    t.MoveTo(1, 256, t.Row(0, 0), 2);
    const int xe = t.ClientX(1, 256), y = t.View.FDragPoint.Y;
    const int L = xe - s.X, w = L / std::clamp(L / 40 < 2 ? 2 : L / 40 < 4 ? 4 : L / 40, 2, 20);
    const int dx = static_cast<int>(std::nearbyint(w * 0.9396926207859084)) / 10,
              dy = static_cast<int>(std::nearbyint(w * 0.3420201433256687));
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    EXPECT_EQ(t.Arches(), (std::vector<std::vector<TPoint>>{{s, {s.X + dx, s.Y - dy}, {xe - dx, y - dy}, {xe, y}}}));
    // Below the notes the arch bends down.
    t.View.FSlurStyle = 1;
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    EXPECT_EQ(t.Arches().at(0).at(1), (TPoint{s.X + dx, s.Y + dy}));
    // A slide is straight and inset at both ends.
    t.View.FSlurStyle = 8;
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    EXPECT_TRUE(t.Arches().empty());
    const int d = t.View.ModelToScreen(8) * t.Score.Scale() / 100;
    EXPECT_EQ(t.Canvas.Find("Polyline").at(0)->Points, (std::vector<TPoint>{{s.X + d, s.Y}, {xe - d, y}}));
    // Left of the start nothing is drawn; the marker still is.
    t.View.FSlurStyle = 0;
    t.View.FDragStart = t.At(1, 256, t.Row(0, 0), 66);
    t.MoveTo(1, 0, t.Row(0, 0), 6);
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    EXPECT_TRUE(t.Arches().empty());
    EXPECT_TRUE(t.Canvas.Find("Polyline").empty());
    EXPECT_FALSE(t.Canvas.Find("LineTo").empty());
}

TEST(SlurArch, TwoSystemsDownGivesThreeSegments)
{
    TSlurScore t;
    const TCvLayoutPage& page = t.Page(0);
    ASSERT_GE(page.SystemCount, 3);
    const TCvLayoutSystem& middle = *page.Systems[1];
    const TCvLayoutSystem& last = *page.Systems[2];
    const TCvLayoutRow& middleRow = *page.Rows.at(middle.FirstRow);
    const TCvLayoutRow& lastRow = *page.Rows.at(last.FirstRow);
    const int pointerMeasure = last.FirstMeasure + 1;
    t.MoveTo(pointerMeasure, 128, lastRow, 4);
    const TPoint s = t.View.FDragStart, p = t.View.FDragPoint;
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    const auto arches = t.Arches();
    ASSERT_EQ(arches.size(), 3u);
    const TRect area = t.View.GetPageArea();
    auto clientX = [&](int X8) { return t.View.Model8ToScreen(X8) + area.Left; };
    // To the end of the first system, at the start's height.
    EXPECT_EQ(arches[0].front(), s);
    EXPECT_EQ(arches[0].back(), (TPoint{clientX(page.Systems[0]->Right), s.Y}));
    // Across the whole middle system on its top line.
    const int y = t.View.Model8ToScreen(middleRow.TopLine) + area.Top;
    EXPECT_EQ(arches[1].front(), (TPoint{t.ClientX(middle.FirstMeasure, 0), y}));
    EXPECT_EQ(arches[1].back(), (TPoint{clientX(middle.Right), y}));
    // From the first slot of the last system to the pointer's time.
    EXPECT_EQ(arches[2].front(), (TPoint{t.ClientX(last.FirstMeasure, 0), p.Y}));
    EXPECT_EQ(arches[2].back(), (TPoint{t.ClientX(pointerMeasure, 128), p.Y}));
    // Only the first segment divides its control offsets by ten.
    EXPECT_LT(arches[0][1].X - arches[0][0].X, arches[1][1].X - arches[1][0].X);
    // A slide is straight, and not inset across systems.
    t.View.FSlurStyle = 8;
    t.Canvas.Clear();
    t.View.DrawDragFeedback(true);
    const auto lines = t.Canvas.Find("Polyline");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->Points.front(), s);
    EXPECT_EQ(lines[1]->Points.front().Y, y);
    EXPECT_EQ(lines[2]->Points.back(), (TPoint{t.ClientX(pointerMeasure, 128), p.Y}));
}

// Feedback and painting ------------------------------------------------------------------

TEST(DragFeedback, PaintTakesTheFigureOffAndPutsItBackOnItsOwnCanvas)
{
    TFeedbackScore t;
    t.Lay();
    t.View.FDragKind = 203;
    t.View.FDragStart = {100, 100};
    t.View.FDragPoint = {150, 150};
    TRecordingCanvas paint;
    t.Canvas.Clear();
    t.Host.ClearLog();
    t.Host.PaintInvalid(t.View, paint);
    EXPECT_EQ(t.Host.WindowDraws, 0);
    int outlines = 0;
    for (const TCanvasCall* c : paint.Find("Rectangle"))
        outlines += c->Pen.Mode == pmXor && c->Args == std::vector<int>{100, 100, 150, 150};
    EXPECT_EQ(outlines, 2);
    EXPECT_EQ(paint.SaveLevel(), 0);
    // Outside painting the host's canvas takes it.
    t.View.DrawDragFeedback(false);
    EXPECT_EQ(t.Host.WindowDraws, 1);
    EXPECT_EQ(t.Canvas.Find("Rectangle").size(), 1u);
}

} // namespace

} // namespace WindowDragFeedbackTestCases
