// Rulers: scale numbers, margin bands, markers and their geometry; page buttons.

#include "ViewFixture.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RulerTestCases {

namespace {

// The rulers' width in pixels, equal to the default Rule().Width(). Pages start after it, so it is
// added to page positions below.
constexpr int Ruler = 24;

// The centres of the numbers written on the top ruler, in order.
std::vector<int> TopNumberCentres(TCvWindow& View)
{
    TRecordingCanvas canvas;
    View.PaintRules(canvas, View.GetClientArea());
    TRecordingCanvas measure;
    measure.SetFont(View.Rule().Font());
    const int y = (Ruler - measure.TextHeight("A")) / 2;
    std::vector<int> centres;
    // The left ruler writes numbers as well. A text top that centres the line in the ruler and a
    // clip from 0 to 24 down keep only the top ruler's: with an "A" 10 high, y is (24 - 10) / 2 =
    // 7.
    for (const TCanvasCall* c : canvas.Find("TextOut"))
        if (c->Args[1] == y && c->Clip && c->Clip->Top == 0 && c->Clip->Bottom == Ruler)
            centres.push_back(c->Args[0] + measure.TextWidth(c->Text) / 2);
    return centres;
}

struct TScaleCase {
    const char* Name;
    TCvMetrix Metrix;
    int Zoom;
    std::vector<int> First; // the first three centres, from the page edge
};

class RulerScale : public ::testing::TestWithParam<TScaleCase> {};

TEST_P(RulerScale, NumbersStandOneUnitApart)
{
    const TScaleCase& c = GetParam();
    TViewedScore t(1200, 600);
    t.SetPages(1);
    t.Score.Page()->SetMetrix(c.Metrix);
    t.View.SetZoom(c.Zoom);
    const std::vector<int> centres = TopNumberCentres(t.View);
    ASSERT_GE(centres.size(), 3u);
    // First counts from the page edge and the centres from the window's, hence the added ruler
    // width; one pixel is allowed for rounding and for halving odd text widths.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(centres[i], c.First[i] + Ruler, 1) << "number " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Units, RulerScale,
                         ::testing::Values(TScaleCase{"Centimetres", rmMM, 100, {38, 76, 113}},
                                           TScaleCase{"Inches", rmInches, 100, {96, 192, 288}},
                                           TScaleCase{"PixelsEveryHundred", rmPixels, 100, {100, 200, 300}},
                                           TScaleCase{"PixelsAtDoubleZoom", rmPixels, 200, {200, 400, 600}},
                                           TScaleCase{"CentimetresAtHalfZoom", rmMM, 50, {19, 38, 57}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Ruler, NumbersStopAtThePrintableRightEdgeButTicksGoOn)
{
    TViewedScore t(1200, 600);
    t.SetPages(1);
    TCvPage& page = *t.Score.Page();
    // Push and pop bracket the reading: the margins come out in pixels, and the page has its own
    // unit back before the ruler is painted, whose scale depends on it.
    page.PushMetrix(rmPixels);
    const int printRight = static_cast<int>(page.Width() - page.RightMargin() + 0.5);
    page.PopMetrix();
    const std::vector<int> centres = TopNumberCentres(t.View);
    ASSERT_FALSE(centres.empty());
    EXPECT_LE(centres.back(), Ruler + printRight + 1);
    // One tick between each two positions, and one past the last number written.
    TRecordingCanvas canvas;
    t.View.PaintRules(canvas, t.View.GetClientArea());
    int ticks = 0;
    // A tick is an upright line ending at y 24 / 2 + 2 = 14; the shared x and the end point tell
    // it from other lines.
    for (const TCanvasCall* c : canvas.Find("LineTo"))
        if (c->Args[1] == Ruler / 2 + 2 && c->PenPos.X == c->Args[0]) ++ticks;
    EXPECT_GT(ticks, static_cast<int>(centres.size()));
}

TEST(Ruler, TheLeftScaleIsDrawnOncePerRowOfPages)
{
    struct {
        // Rows is Pages / PerRow rounded up: 3 pages at 2 a row take 2 rows.
        int Pages, PerRow, Rows;
    } const cases[] = {{1, 1, 1}, {2, 1, 2}, {2, 2, 1}, {3, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Pages << " pages, " << c.PerRow << " a row");
        // Small enough that a row below the last would be in view.
        TViewedScore t(1200, 900);
        t.View.SetZoom(25);
        t.View.SetPagePerHorz(c.PerRow);
        t.SetPages(c.Pages);
        TRecordingCanvas canvas;
        t.View.PaintRules(canvas, t.View.GetClientArea());
        // A scale writes "1" once, so counting that text counts the scales; the clip from 0 to 24
        // across singles out the left ruler.
        int ones = 0;
        for (const TCanvasCall* call : canvas.Find("TextOut"))
            if (call->Text == "1" && call->Clip && call->Clip->Left == 0 && call->Clip->Right == Ruler) ++ones;
        EXPECT_EQ(ones, c.Rows);
    }
}

TEST(Ruler, HiddenRulersPaintNothing)
{
    TViewedScore t;
    t.SetPages(1);
    t.View.Rule().SetVisible(false);
    TRecordingCanvas canvas;
    t.View.PaintRules(canvas, t.View.GetClientArea());
    EXPECT_TRUE(canvas.Calls().empty());
    EXPECT_EQ(t.View.GetPageArea().Left, 0);
}

TEST(Ruler, BandsShowTheMargins)
{
    TViewedScore t(1200, 600);
    t.SetPages(1);
    TCvPage& page = *t.Score.Page();
    page.PushMetrix(rmPixels);
    const int left = static_cast<int>(page.LeftMargin() + 0.5);
    page.PopMetrix();
    TRecordingCanvas canvas;
    t.View.PaintRules(canvas, t.View.GetClientArea());
    std::vector<std::string> fills;
    for (const TCanvasCall* c : canvas.Find("FillRect"))
        if (c->Brush.Color == clGray || c->Brush.Color == clWhite) fills.push_back(c->ToString());
    ASSERT_GE(fills.size(), 3u);
    // The first band is the left margin, from the ruler's end to one pixel short of the margin's:
    // a margin of 96 would read "FillRect(24, 5, 119". The text is matched only up to there, so
    // the band's bottom is left open.
    EXPECT_NE(fills[0].find("FillRect(" + std::to_string(Ruler) + ", 5, " + std::to_string(Ruler + left - 1)),
              std::string::npos)
        << fills[0];
}

TEST(RuleMarkers, FollowTheCursorsRowMeasureAndNote)
{
    TLaidOutScore t({{}}, 4, 1200, 800);
    t.AddSystem(0, 0, 4, 80, 2400, 400);
    t.Show();
    // Measure 2 gets a slot for each of its 512 time steps, and time 128 is put 96 units from the
    // measure's left. The slots are sized to Length so that the cursor's time finds its entry.
    TCvMeasureLayout& record = *t.Piece->MeasureLayouts[2];
    record.Length = 512;
    record.Slots.assign(512, 0);
    record.Slots[128] = 96;
    // The third entry, 16, belongs to measure 2 and moves the measure marker to the right of the
    // record's end.
    t.Piece->MeasureOffsets = {0, 0, 16};
    t.View.FCursorMeasure = 2;
    t.View.FCursorTime = 128;
    t.View.SetZoom(200);
    t.View.ComputeRuleMarkers();
    const TCvPageRect& P = t.View.FPageRects[0];
    EXPECT_EQ(t.View.FRuleSystemLeft, t.View.Model8ToScreen(80) + Ruler + P.Left);
    EXPECT_EQ(t.View.FRuleSystemRight, t.View.Model8ToScreen(2400) + Ruler + P.Left);
    EXPECT_EQ(t.View.FRuleMeasureOffset, t.View.Model8ToScreen(record.Right + 16) + Ruler + P.Left);
    EXPECT_EQ(t.View.FRuleNoteOffset, t.View.Model8ToScreen(record.Left + 96) + Ruler + P.Left);
    // Written out, 400 eighths at 200 percent are 400 * 2 / 8 = 100 pixels below the page's top,
    // plus the ruler's width.
    EXPECT_EQ(t.View.FRuleStaffTop, 400 * 200 / 100 / 8 + Ruler + P.Top);

    // A cursor on a missing staff leaves the markers where they were.
    const int before = t.View.FRuleSystemLeft;
    t.View.FCursorStaff = 5;
    // The zoom changes so that the equality means something: recomputed at 100 percent, the
    // system's left would lose the doubling.
    t.View.SetZoom(100);
    t.View.ComputeRuleMarkers();
    EXPECT_EQ(t.View.FRuleSystemLeft, before);
}

TEST(RuleMarkers, OnlyTheDraggedMarkerIsGrey)
{
    TLaidOutScore t({{}}, 2, 1200, 800);
    t.AddSystem(0, 0, 2, 80, 2400, 400);
    t.Show();
    t.View.FRuleDrag = 1;
    TRecordingCanvas canvas;
    t.View.PaintRules(canvas, t.View.GetClientArea());
    int grey = 0, black = 0;
    for (const TCanvasCall* c : canvas.Find("Polygon")) (c->Pen.Color == clGray ? grey : black) += 1;
    EXPECT_EQ(grey, 1);
    EXPECT_EQ(black, 3); // the other top-ruler markers; the left ruler waits for the drag
    // Ghosts have no highlight: three highlights for the three others.
    EXPECT_EQ(canvas.Find("Polyline").size(), 3u);
}

// The markers show the cursor's page wherever it stands in the arrangement:
// drawn once, at their own positions less the scrolling, above the bands of
// every page column and row (a cursor on the second page in a row, or on a
// page below the first, lost its markers under the next page's bands).
TEST(RuleMarkers, StandOnceAtTheCursorsPageWhereverItIs)
{
    struct {
        const char* Name;
        int PerRow, Zoom;
    } const cases[] = {{"SecondPageOfARow", 2, 100}, {"PageBelowTheFirst", 1, 100}, {"PageBelowAtZoom50", 1, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLaidOutScore t({{}}, 4, 1200, 800);
        t.AddSystem(0, 0, 2, 80, 2400, 400);
        t.AddSystem(1, 2, 2, 80, 2400, 400);
        t.View.SetPagePerHorz(c.PerRow);
        t.View.SetZoom(c.Zoom);
        t.Show();
        t.View.FCursorPage = 1;
        t.View.FCursorMeasure = 2;
        t.View.ComputeRuleMarkers();
        const TCvPageRect& P = t.View.FPageRects[1];
        t.View.HorzScrollBar().SetPosition(P.Left);
        t.View.VertScrollBar().SetPosition(P.Top);
        // Read back rather than taken from P, so that the expectations use the positions the bars
        // really hold.
        const int h = t.View.HorzScrollBar().Position(), v = t.View.VertScrollBar().Position();
        TRecordingCanvas canvas;
        t.View.PaintRules(canvas, t.View.GetClientArea());
        std::vector<TPoint> corners;
        for (const TCanvasCall* call : canvas.Find("Polygon"))
            if (call->Pen.Color == clBlack)
                corners.push_back({call->Points[0].X + call->Offset.X, call->Points[0].Y + call->Offset.Y});
        // Comparing whole lists checks the drawing order and that no marker comes twice. The 4 is
        // half of a marker's width of 8.
        const std::vector<TPoint> expected{
            {t.View.FRuleSystemLeft - 4 - h, 3},
            {t.View.FRuleSystemRight - 4 - h, 3},
            {t.View.FRuleNoteOffset - 4 - h, 3},
            {t.View.FRuleMeasureOffset - 4 - h, 12 + 8}, // shape 1's outline starts at its bottom
            {3, t.View.FRuleStaffTop - 4 - v},
            {12, t.View.FRuleStaffTop + t.View.FObjectLevel / 8 - v}, // shape 3 starts at its point
        };
        EXPECT_EQ(corners, expected);
        // Both land on the rulers in view.
        const TRect area = t.View.GetClientArea();
        EXPECT_GT(t.View.FRuleSystemLeft - h, Ruler);
        EXPECT_LT(t.View.FRuleSystemLeft - h, area.Right);
        EXPECT_GT(t.View.FRuleStaffTop - v, Ruler);
        EXPECT_LT(t.View.FRuleStaffTop - v, area.Bottom);
    }
}

TEST(RuleMarkers, ShapesAreCentredOnTheirPosition)
{
    TCvWindow view;
    TRecordingCanvas canvas;
    // Shape 2 is 8 wide with its point at (104, 11), four pixels right of the x passed in;
    // centring it on a position therefore means passing that position less 4.
    view.DrawRuleMarker(canvas, 100, 3, false, 2);
    const auto polygons = canvas.Find("Polygon");
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0]->Points, (std::vector<TPoint>{{100, 3}, {108, 3}, {108, 7}, {104, 11}, {100, 7}}));
    EXPECT_EQ(canvas.Find("Polyline")[0]->Points, (std::vector<TPoint>{{101, 6}, {101, 4}, {107, 4}}));
}

TEST(RuleMarkers, DragGuidesAreDrawnOnTheWindow)
{
    TLaidOutScore t({{}}, 2, 1200, 800);
    t.AddSystem(0, 0, 2, 80, 2400, 400);
    t.Show();
    // The guides go to the host's window canvas and not to one handed in by a paint, so a
    // recording canvas of the window's size stands in its place.
    TRecordingCanvas window(nullptr, {1200, 800});
    t.Host.WindowCanvas = &window;
    const int bottom = 800 - t.View.HorzScrollBar().Height() - 1;
    const int right = 1200 - t.View.VertScrollBar().Width();
    // An XOR line drawn twice restores what was under it, so a drag step draws the old line again
    // and then the new one: x 300, then 350. Drag 3 moves up and down instead and gives y 100,
    // then 120, with its marker at 120 - 4 = 116.
    struct {
        int Drag;
        TPoint Last, Now;
        std::vector<int> Guides; // the XOR lines: x of vertical ones, y of horizontal ones
        TPoint Marker;           // the new marker's first outline point on the window
    } cases[] = {{1, {300, 100}, {350, 120}, {300, 350}, {346, 3}},
                 {4, {300, 100}, {350, 120}, {300, 350}, {346, 20}},
                 {3, {300, 100}, {350, 120}, {100, 120}, {3, 116}}};
    for (const auto& c : cases) {
        window.Clear();
        t.View.FRuleDrag = c.Drag;
        t.View.FDragPoint = c.Last;
        t.View.DrawRuleDragGuide(c.Now.X, c.Now.Y, true);
        std::vector<int> guides;
        for (const TCanvasCall* l : window.Find("LineTo")) {
            if (l->Pen.Mode != pmXor) continue;
            EXPECT_EQ(l->Pen.Style, psDot);
            EXPECT_EQ(*l->Clip, Rect(Ruler, Ruler, right, bottom));
            const bool vertical = l->PenPos.X == l->Args[0];
            guides.push_back(vertical ? l->Args[0] : l->Args[1]);
            EXPECT_EQ(vertical ? l->Args[1] : l->Args[0], vertical ? bottom : right);
        }
        EXPECT_EQ(guides, c.Guides) << c.Drag;
        const auto markers = window.Find("Polygon");
        ASSERT_FALSE(markers.empty()) << c.Drag;
        const TCanvasCall* m = markers.back();
        EXPECT_EQ(m->Points[0].X + m->Offset.X, c.Marker.X) << c.Drag;
        EXPECT_EQ(m->Points[0].Y + m->Offset.Y, c.Marker.Y) << c.Drag;
    }
    EXPECT_GT(t.Host.WindowDraws, 0);
}

TEST(PageButtons, EnablingFollowsTheCursorPage)
{
    // First covers buttons 1 and 2, Next buttons 4 and 5; Choose is button 3 and needs more than
    // one page. Of three pages, the first turns off 1 and 2, the last 4 and 5, the middle one
    // none.
    struct TCase {
        int Pages, Cursor;
        bool First, Choose, Next;
    } cases[] = {
        {1, 0, false, false, false}, {3, 0, false, true, true}, {3, 1, true, true, true}, {3, 2, true, true, false}};
    for (const TCase& c : cases) {
        TViewedScore t;
        t.SetPages(c.Pages);
        t.View.FCursorPage = c.Cursor;
        t.View.UpdatePageButtons();
        const bool* e = t.View.FPageButtonEnabled;
        EXPECT_EQ(e[1], c.First) << c.Pages << "/" << c.Cursor;
        EXPECT_EQ(e[2], c.First);
        EXPECT_EQ(e[3], c.Choose);
        EXPECT_EQ(e[4], c.Next);
        EXPECT_EQ(e[5], c.Next);
        EXPECT_TRUE(e[6] && e[7] && e[8]);
    }
}

TEST(PageButtons, RowOfSquaresWithALabelAsWideAsTheLastPage)
{
    TViewedScore t(800, 600);
    t.View.SetButtonsOffset(3);
    t.SetPages(12);
    // Index 0 is the label, which stands between buttons 2 and 3, so the indexes do not follow the
    // order on screen.
    const TRect* r = t.View.FPageButtonRects;
    const int b = t.View.HorzScrollBar().Height();
    EXPECT_EQ(r[1], Rect(3, 600 - b, 3 + b, 600));
    EXPECT_EQ(r[2], OffsetRect(r[1], b, 0));
    EXPECT_EQ(r[0].Left, r[2].Right + 2);
    TRecordingCanvas measure;
    TFont font;
    font.Name = "Arial";
    font.SetSize(10);
    measure.SetFont(font);
    // On the first page the label reads "1-12", but room is kept for the last page's longer text.
    EXPECT_EQ(r[0].Width(), measure.TextWidth("12-12"));
    EXPECT_EQ(r[3].Left, r[0].Right + 2);
    for (int i = 4; i <= 7; ++i) EXPECT_EQ(r[i], OffsetRect(r[i - 1], b, 0));
    // The label's room does not change while paging.
    t.View.FCursorPage = 5;
    // At page index 5 the label is "6-12", shorter than "12-12"; the reserved width has to stay,
    // or the buttons after it would shift while paging.
    t.View.ArrangePageButtons();
    EXPECT_EQ(t.View.FPageButtonRects[0].Width(), measure.TextWidth("12-12"));
    EXPECT_EQ(t.View.FAddStateRect.Left, r[7].Right);
    // The insert/overwrite indicator: a square and its text, measured in the label's font.
    for (const TCvAddState state : {asInsert, asOverwrite}) {
        t.Score.AddState = state;
        t.View.ArrangePageButtons();
        const std::string& name = state == asInsert ? t.Score.InsertName : t.Score.OverwriteName;
        // An empty name would let the width check below pass with the square alone.
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(t.View.FAddStateRect,
                  Rect(r[7].Right, r[7].Top, r[7].Right + b + measure.TextWidth(name), r[7].Bottom));
    }
    // A mark in another script is measured as the letters it is (UTF-8).
    const std::string cyrillic = "\u0417\u0430\u043c\u0435\u043d\u0430";
    t.Score.SetOverwriteName(cyrillic);
    t.View.ArrangePageButtons();
    // The six letters take twelve bytes in UTF-8, so a measure taken byte by byte would come out
    // too wide.
    EXPECT_EQ(t.View.FAddStateRect.Width(), b + measure.TextWidth(cyrillic));
}

TEST(PageButtons, PreviewShowsOnlyTheStrip)
{
    TViewedScore t;
    t.SetPages(2);
    t.View.FStyle = wsPreview;
    TRecordingCanvas canvas;
    t.View.PaintPageButtons(canvas);
    EXPECT_EQ(canvas.Find("FillRect").size(), 2u);
    EXPECT_TRUE(canvas.Find("TextOut").empty());
    t.View.FStyle = wsNormal;
    canvas.Clear();
    t.View.PaintPageButtons(canvas);
    std::vector<std::string> texts;
    for (const TCanvasCall* c : canvas.Find("TextOut")) texts.push_back(c->Text);
    // The label counts from one, so page index 0 of 2 reads "1-2"; the second text shows that a
    // new score starts in the overwrite state.
    EXPECT_EQ(texts, (std::vector<std::string>{"1-2", "Overwrite"}));
}

// A repaint of the page buttons alone (the strip a layout that adds pages
// changes) draws what is inside it: no page, clipped away whole.
TEST(PageButtons, TheirRepaintDrawsNoPage)
{
    TViewedScore t(800, 600);
    // The viewer's pages, without rulers.
    t.View.Rule().SetVisible(false);
    t.SetPages(3);
    const TRect& first = t.View.FPageButtonRects[1];
    const TRect& last = t.View.FPageButtonRects[7];
    TRecordingCanvas strip, whole;
    // The rectangle runs 10 pixels past the last button, into the insert/overwrite indicator,
    // whose left edge is last.Right.
    t.View.Paint(strip, Rect(first.Left, first.Top, last.Right + 10, last.Bottom));
    t.View.Paint(whole, t.View.GetClientArea());
    // A call recorded under an empty clip can show nothing, so one such call is enough to tell
    // that something outside the strip was drawn.
    int hidden = 0;
    for (const TCanvasCall& c : strip.Calls()) hidden += c.Clip && c.Clip->IsEmpty() ? 1 : 0;
    EXPECT_EQ(hidden, 0) << strip.Log();
    EXPECT_FALSE(strip.Find("TextOut").empty());
    // The whole paint is the yardstick: it includes the pages, so it must record more calls than
    // the strip does.
    EXPECT_GT(whole.Calls().size(), strip.Calls().size());
}

} // namespace

} // namespace RulerTestCases
