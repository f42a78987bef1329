// Mouse gestures of the score view driven through the headless host: ruler
// markers, page buttons, panning, hints and drawing objects made by a drag.

#include "InputFixture.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Line.h"
#include "score/model/items/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WindowMouseTestCases {

namespace {

// One part of one staff, eight measures of quarter notes; the events the
// view fires are counted.
struct TGestureView : TViewedLayout {
    std::vector<std::string> Events;

    explicit TGestureView(int Measures = 8)
    {
        for (int m = 0; m < Measures; ++m)
            for (int q = 0; q < 4; ++q) Note(m, q * 128, 128, 30 + q);
        Lay();
        // As the document window places the strip: right of the left ruler.
        View.SetButtonsOffset(90);
        View.UpdateRuleMarkers();
        View.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Events.push_back("down"); };
        View.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { Events.push_back("up"); };
        View.OnItemClick = [this](TObject*, PCvCalcItem) { Events.push_back("item"); };
        View.OnScoreClick = [this](TObject*) { Events.push_back("score"); };
        View.OnChangeLevel = [this](TObject*) { Events.push_back("level"); };
        View.OnChoosePage = [this](TObject*) { Events.push_back("choose"); };
        View.OnAddState = [this](TObject*) { Events.push_back("addstate"); };
    }

    void Drag(TPoint From, TPoint To, TShiftState Shift = 0)
    {
        View.MouseDown(mbLeft, Shift | ssLeft, From.X, From.Y);
        View.MouseMove(Shift | ssLeft, To.X, To.Y);
        View.MouseUp(mbLeft, Shift, To.X, To.Y);
    }
    int W() const { return View.Rule().Width(); }
    // A point inside each ruler marker's hit rectangle, in client pixels.
    TPoint Marker(int Kind) const
    {
        const int h = View.HorzScrollBar().Position(), v = View.VertScrollBar().Position();
        switch (Kind) {
        case 1: return {View.FRuleSystemLeft - h, 4};
        case 2: return {View.FRuleSystemRight - h, 4};
        case 4: return {View.FRuleMeasureOffset - h, W() / 2 + 2};
        case 5: return {View.FRuleNoteOffset - h, 4};
        case 3: return {4, View.FRuleStaffTop - v};
        default: return {W() / 2 + 2, View.FRuleStaffTop + View.FObjectLevel / 8 - v};
        }
    }
};

using TGetter = int16_t (TCvScore::*)();

// Each marker applies its drag as a relative spacing change in one undo
// step; the press fires OnMouseDown but no click event.
TEST(MouseGestures, RulerMarkerDragsChangeSpacingInOneUndoStep)
{
    struct {
        int Kind;
        TGetter Get;
    } cases[] = {{1, &TCvScore::GetStaffLeftOffset},
                 {2, &TCvScore::GetStaffRightOffset},
                 {4, &TCvScore::GetMeasureOffset},
                 {5, &TCvScore::GetDoleOffset},
                 {3, &TCvScore::GetStaffTopOffset}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        TGestureView t;
        const TPoint from = t.Marker(c.Kind);
        const bool horizontal = c.Kind != 3;
        const TPoint to = horizontal ? TPoint{from.X + 16, from.Y} : TPoint{from.X, from.Y + 16};
        const int undo = t.Score.GetUndoCount();
        t.View.MouseDown(mbLeft, ssLeft, from.X, from.Y);
        EXPECT_EQ(t.View.FRuleDrag, c.Kind);
        t.View.MouseMove(ssLeft, to.X, to.Y);
        t.View.MouseUp(mbLeft, 0, to.X, to.Y);
        EXPECT_EQ(t.View.FRuleDrag, 0);
        EXPECT_EQ(t.Events, (std::vector<std::string>{"down", "up"}));
        // 16 pixels past the marker at zoom 100: 128 eighths.
        EXPECT_EQ((t.Score.*c.Get)(), 128);
        EXPECT_EQ(t.Score.GetUndoCount(), undo + 1);
        t.Score.Undo(1);
        EXPECT_EQ((t.Score.*c.Get)(), 0);
    }
}

TEST(MouseGestures, LevelMarkerMovesWithoutTouchingTheScore)
{
    TGestureView t;
    const TPoint from = t.Marker(6);
    const int undo = t.Score.GetUndoCount();
    t.Drag(from, {from.X, t.View.FRuleStaffTop + 10});
    EXPECT_EQ(t.View.FObjectLevel, 80);
    EXPECT_EQ(t.Score.GetUndoCount(), undo);
    EXPECT_EQ(t.Events, (std::vector<std::string>{"down", "up", "level"}));
}

TEST(MouseGestures, PressOnTheRulersAwayFromMarkersDoesNothingElse)
{
    TGestureView t;
    const int x = t.View.FRuleSystemRight + 40;
    t.Drag({x, 4}, {x + 30, 4});
    EXPECT_EQ(t.View.FRuleDrag, 0);
    EXPECT_FALSE(t.View.FBandActive);
    EXPECT_EQ(t.Events, (std::vector<std::string>{"down", "up"}));
}

// Page buttons act at the release, wherever the pointer is then; the strip
// never reaches the score.
TEST(MouseGestures, PageButtonsActOnRelease)
{
    struct {
        int Button, MinBefore, MinAfter;
        const char* Event;
    } cases[] = {{6, 0, 2, ""}, {6, 2, 3, ""}, {7, 3, 2, ""}, {3, 2, 2, "choose"}, {8, 0, 0, "addstate"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        TGestureView t;
        t.Score.SetMinPageCount(c.MinBefore);
        t.View.UpdatePageButtons();
        const TRect r = c.Button == 8 ? t.View.FAddStateRect : t.View.FPageButtonRects[c.Button];
        t.View.MouseDown(mbLeft, ssLeft, r.Left + 2, r.Top + 2);
        EXPECT_EQ(t.View.FPressedPageButton, c.Button);
        t.View.MouseUp(mbLeft, 0, 300, 200);
        EXPECT_EQ(t.View.FPressedPageButton, 0);
        EXPECT_EQ(t.Score.GetMinPageCount(), c.MinAfter);
        std::vector<std::string> expected{"down", "up"};
        if (*c.Event) expected.push_back(c.Event);
        EXPECT_EQ(t.Events, expected);
    }
}

TEST(MouseGestures, PageButtonsTurnPages)
{
    TGestureView t(120);
    ASSERT_GE(t.Score.PageCount, 2);
    const int last = t.Score.PageCount - 1;
    auto click = [&](int Button) {
        const TRect r = t.View.FPageButtonRects[Button];
        t.View.MouseDown(mbLeft, ssLeft, r.Left + 2, r.Top + 2);
        t.View.MouseUp(mbLeft, 0, r.Left + 2, r.Top + 2);
        return t.View.FCursorPage;
    };
    EXPECT_EQ(click(4), 1);
    EXPECT_EQ(click(2), 0);
    EXPECT_EQ(click(5), last);
    EXPECT_EQ(click(1), 0);
    // A disabled button (no page before the first) is not pressed.
    const TRect first = t.View.FPageButtonRects[1];
    t.View.MouseDown(mbLeft, ssLeft, first.Left + 2, first.Top + 2);
    EXPECT_EQ(t.View.FPressedPageButton, 0);
}

// Shift+drag in the normal style pans: the pages follow the hand.
TEST(MouseGestures, ShiftDragPansInsteadOfDrawingABand)
{
    TGestureView t;
    t.View.SetZoom(300);
    t.View.ScrollTo(200, 300);
    const int h = t.View.HorzScrollBar().Position(), v = t.View.VertScrollBar().Position();
    t.View.MouseDown(mbLeft, ssLeft | ssShift, 400, 300);
    EXPECT_EQ(t.Host.PointerShape, crHandPoint);
    t.View.MouseMove(ssLeft | ssShift, 370, 340);
    t.View.MouseMove(ssLeft | ssShift, 350, 340);
    EXPECT_FALSE(t.View.FBandActive);
    EXPECT_EQ(t.View.HorzScrollBar().Position(), h + 50);
    EXPECT_EQ(t.View.VertScrollBar().Position(), v - 40);
    t.View.MouseUp(mbLeft, ssShift, 350, 340);
    EXPECT_EQ(t.View.FPageCursor, crDefault);
    EXPECT_EQ(t.Host.PointerShape, crDefault);
    EXPECT_FALSE(t.View.FPressTracking);
}

TEST(MouseGestures, RulerHintStaysOverItsMarkerAndClearsAway)
{
    TGestureView t;
    std::vector<int> asked;
    t.View.OnGetRuleButton = [&](TObject*, int Kind) {
        asked.push_back(Kind);
        return "marker " + std::to_string(Kind);
    };
    const TPoint p = t.Marker(2);
    t.View.MouseMove(0, p.X, p.Y);
    EXPECT_EQ(t.Host.HintText, "marker 2");
    t.Host.HintText = "kept";
    t.View.MouseMove(0, p.X + 1, p.Y);
    EXPECT_EQ(t.Host.HintText, "kept"); // the same hint is not shown again
    t.View.MouseMove(0, p.X + 40, p.Y);
    EXPECT_EQ(t.Host.HintText, "");
    EXPECT_EQ(t.View.FHint, "");
    EXPECT_EQ(asked, (std::vector<int>{2, 2}));
}

// A drawing tool armed by the OnMouseDown handler: the line runs from the
// release point to the press point, in layout eighths of the cursor page.
TEST(MouseGestures, DraggedLineIsStoredFromReleaseToPress)
{
    TGestureView t;
    t.View.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        t.View.FDragKind = 202;
        t.View.FDragStart = t.View.FDragPoint = {X, Y};
    };
    const TRect area = t.View.GetPageArea();
    const TCvPageRect page = t.View.FPageRects[0];
    const TPoint press{area.Left + page.Left + 50, area.Top + page.Top + 60};
    const TPoint release{press.X + 100, press.Y + 30};
    t.View.FLineWidth = 3;
    t.View.FLineColor = 0x0000FF;
    t.Drag(press, release);
    EXPECT_EQ(t.View.FDragKind, 0);
    ASSERT_EQ(t.Score.ScoreItemCount(), 1);
    const TCvItem* line = t.Score.GetScoreItem(0);
    ASSERT_EQ(line->Kind(), 202);
    EXPECT_EQ(line->GetU8(LineBlock::Width), 3);
    EXPECT_EQ(line->GetI16(LineBlock::X1), 150 * 8);
    EXPECT_EQ(line->GetI16(LineBlock::Y1), 90 * 8);
    EXPECT_EQ(line->GetI16(LineBlock::X2), 50 * 8);
    EXPECT_EQ(line->GetI16(LineBlock::Y2), 60 * 8);
}

// A slur drag armed on a note (the third quarter of measure 1) ends at the
// pointer's place: the span sums the measures between; backwards makes
// nothing; released on its own note it spans the note and is marked.
TEST(MouseGestures, SlurDragSpansToThePointer)
{
    struct {
        int Measure, Tick;
        bool Made;
        int Span;
        uint8_t Flags;
    } cases[] = {
        {1, 384, true, 128, 0}, {3, 128, true, 256 + 512 + 128, 0}, {1, 128, false, 0, 0}, {1, 256, true, 128, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Measure * 1000 + c.Tick);
        TGestureView t;
        TCvNote* note = static_cast<TCvNote*>(t.Measure(1)->Items()[2]);
        ASSERT_TRUE(t.View.AddToSelection(note->Placement()));
        // The press lands on the note's head, which the click selects.
        const TRect head = t.View.ElementToClientRect(note->Placement(), note->Placement()->Box,
                                                      t.View.ElementPage(note->Placement()));
        const TPoint press{(head.Left + head.Right) / 2, (head.Top + head.Bottom) / 2};
        t.View.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
            t.View.FSlurStyle = 0;
            t.View.FDragKind = 30;
            t.View.FDragStart = t.View.FDragPoint = {X, Y};
        };
        t.Drag(press, t.At(c.Measure, c.Tick, t.Row(0, 0), 72));
        TCvItem* made = nullptr;
        for (TCvItem* item : note->Items())
            if (item->Kind() == 30) made = item;
        ASSERT_EQ(made != nullptr, c.Made);
        if (!made) continue;
        EXPECT_EQ(made->GetU16(LigaBlock::Extent), c.Span);
        EXPECT_EQ(made->GetU8(LigaBlock::Flags), c.Flags);
        EXPECT_EQ(t.View.FDragKind, 0);
    }
}

// A slur's stored end is relative to the clef at its end: a clef that shifts
// the staff by C steps moves it by C half line spaces at the screen's resolution.
TEST(MouseGestures, SlurDragTakesTheClefAtItsEndAtTheScreensResolution)
{
    // The end offset of a slur from the first note of measure 1 released at
    // one height over the first row, in measure 2 or (under the clef) 3.
    auto slurEnd = [](int PixelsPerInch, int Measure) {
        TGestureView t;
        t.Mark(3, 2, 0, 2); // from measure 3 on: 12 steps lower
        t.Lay();
        t.View.FPixelsPerInch = PixelsPerInch;
        TCvNote* note = static_cast<TCvNote*>(t.Measure(1)->Items()[0]);
        t.View.FCursorMeasure = 1;
        t.View.FCursorTime = 0;
        t.View.FLastSelected = note->Placement();
        t.View.FPointerPage = 0;
        t.View.FPointerStaff = 0;
        t.View.FPointerRow = t.Page(0).Rows.at(0).get();
        t.View.FPointerMeasure = Measure;
        t.View.FPointerTime = 128;
        t.View.AddSlurFromDrag(0, 200);
        for (const TCvItem* item : note->Items())
            if (item->Kind() == 30) return static_cast<int>(item->GetI16(LigaBlock::EndOffset));
        ADD_FAILURE() << "no slur";
        return 0;
    };
    struct {
        int PixelsPerInch, Shift; // what the clef adds: 12 half line spaces of the resolution
    } const cases[] = {{96, 12 * 6 * 4}, {192, 12 * 12 * 4}};
    for (const auto& c : cases) EXPECT_EQ(slurEnd(c.PixelsPerInch, 3) - slurEnd(c.PixelsPerInch, 2), c.Shift);
}

// In text entry a press places the caret and a drag selects text; no
// rubber band starts.
TEST(MouseGestures, DragInTextEntrySelectsText)
{
    TGestureView t;
    auto* text = static_cast<TCvText*>(CvEditor::CreateItem(200, &t.Score));
    text->Lines() = {"one two"};
    text->PutU8(TextBlock::Page, 1);
    text->PutI16(TextBlock::X, 800);
    text->PutI16(TextBlock::Y, 2400);
    text->PutU8(TextBlock::FontSize, 12);
    t.Lay();
    PCvCalcItem e = nullptr;
    for (const auto& p : t.Page(0).PageItems)
        if (p->Item == text) e = p.get();
    ASSERT_NE(e, nullptr);
    t.View.SetTextElement(e);
    const TRect area = t.View.GetPageArea();
    TCvWindow::TCursorShape s;
    auto caretPoint = [&](int Char) {
        t.View.FCaretChar = Char;
        EXPECT_TRUE(t.View.CaretShape(s));
        return TPoint{area.Left + s.X + 2 - t.View.HorzScrollBar().Position(),
                      area.Top + (s.Y1 + s.Y2) / 2 - t.View.VertScrollBar().Position()};
    };
    const TPoint from = caretPoint(1), to = caretPoint(5);
    t.View.FCaretChar = 0;
    t.View.MouseDown(mbLeft, ssLeft, from.X, from.Y);
    EXPECT_TRUE(t.View.FPressTracking);
    EXPECT_FALSE(t.View.FBandActive);
    t.View.MouseMove(ssLeft, to.X, to.Y);
    t.View.MouseUp(mbLeft, 0, to.X, to.Y);
    EXPECT_FALSE(t.View.FPressTracking);
    EXPECT_EQ(t.View.FTextSelStartChar, 1);
    EXPECT_EQ(t.View.FTextSelEndChar, 5);
    EXPECT_EQ(t.View.GetSelectedText(), "ne t");
    t.View.SetTextElement(nullptr);
}

// Near an edge a band scrolls by 8 pixels a tick, a ruler marker by 2 along
// its ruler; the release stops both.
TEST(MouseGestures, DragsNearAnEdgeSetTheAutoScrollSteps)
{
    struct {
        bool Ruler;
        TPoint To;
        int X, Y;
    } cases[] = {{false, {10, 300}, -8, 0}, {false, {795, 300}, 8, 0}, {false, {400, 10}, 0, -8},
                 {false, {400, 590}, 0, 8}, {false, {400, 300}, 0, 0}, {true, {10, 300}, -2, 0},
                 {true, {795, 4}, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.To.X << "," << c.To.Y);
        TGestureView t;
        const TPoint from = c.Ruler ? t.Marker(1) : TPoint{400, 500};
        t.View.MouseDown(mbLeft, ssLeft, from.X, from.Y);
        EXPECT_TRUE(c.Ruler ? t.View.FRuleDrag == 1 : t.View.FBandActive);
        t.View.MouseMove(ssLeft, c.To.X, c.To.Y);
        EXPECT_EQ(t.View.FAutoScrollX, c.X);
        EXPECT_EQ(t.View.FAutoScrollY, c.Y);
        t.View.MouseUp(mbLeft, 0, c.To.X, c.To.Y);
        EXPECT_EQ(t.View.FAutoScrollX, 0);
        EXPECT_EQ(t.View.FAutoScrollY, 0);
        EXPECT_FALSE(t.View.FBandActive);
    }
}

} // namespace

} // namespace WindowMouseTestCases
