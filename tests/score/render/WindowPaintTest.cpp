// Painting the view: the page area, its paper and grey margins, the selection
// tint, book sheets and the preview's row.

#include "platform/RecordingCanvas.h"
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int Bar = 17;
constexpr int Ruler = 24;

// The filled or outlined rectangles drawn (of one brush colour, or all): device
// position and size, brush colour.
std::string Shapes(const TRecordingCanvas& canvas, const std::string& name, TColor only = clNone)
{
    std::string s;
    for (const TCanvasCall* c : canvas.Find(name)) {
        if (only != clNone && c->Brush.Color != only) continue;
        const int x = c->Args[0] + c->Offset.X, y = c->Args[1] + c->Offset.Y;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s(%d,%d %dx%d $%06X) ", name.c_str(), x, y, c->Args[2] - c->Args[0],
                      c->Args[3] - c->Args[1], static_cast<unsigned>(c->Brush.Color));
        s += buf;
    }
    return s;
}

struct TPaintCase {
    const char* Name;
    bool WithScore;
    bool Optimization;
    const char* Fills;
    TRect Clip;
};

class PaintWithoutPages : public ::testing::TestWithParam<TPaintCase> {};

TEST_P(PaintWithoutPages, FillsWhatTheViewOwns)
{
    const TPaintCase& c = GetParam();
    TCvScore score;
    TCvHeadlessHost host(300, 200);
    TCvWindow view;
    view.SetHost(&host);
    host.Resize(view, 300, 200);
    if (c.WithScore) {
        score.SetOptimization(c.Optimization);
        view.SetScore(&score);
    }
    TRecordingCanvas canvas;
    view.Paint(canvas, Rect(10, 20, 110, 70));
    // What is clipped to the page area (the rulers and buttons paint the rest).
    TRecordingCanvas fills;
    for (const TCanvasCall* f : canvas.Find("FillRect"))
        if (f->Clip == c.Clip) {
            EXPECT_EQ(f->Brush.Style, bsSolid);
            fills.SetViewportOrg(f->Offset);
            fills.SetBrush(f->Brush);
            fills.FillRect(Rect(f->Args[0], f->Args[1], f->Args[2], f->Args[3]));
        }
    EXPECT_EQ(Shapes(fills, "FillRect"), c.Fills);
    // The canvas comes back as it was handed over.
    EXPECT_EQ(canvas.SaveLevel(), 0);
    EXPECT_FALSE(canvas.HasClip());
    view.SetScore(nullptr);
}

// The page area lies inside the rulers (24) and the bars (17, and one line more below).
INSTANTIATE_TEST_SUITE_P(Cases, PaintWithoutPages,
                         ::testing::Values(TPaintCase{"NoScoreIsWhite", false, true, "FillRect(0,0 300x200 $FFFFFF) ",
                                                      Rect(10, 20, 110, 70)},
                                           TPaintCase{"NoPagesIsGrey", true, true,
                                                      "FillRect(24,24 259x158 $808080) FillRect(24,24 0x158 $808080) ",
                                                      Rect(24, 24, 110, 70)},
                                           TPaintCase{
                                               "WithoutOptimizationThePageAreaIsLeftAlone", true, false, "", {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Paint, GreyWhereNoPageLies)
{
    TViewedScore t(1000, 800);
    t.View.SetPagePerHorz(2);
    t.SetPages(3); // 378 x 302 each
    TRecordingCanvas canvas;
    t.Host.PaintInvalid(t.View, canvas);
    // Paper with a black outline, at each page's corner in the page area.
    EXPECT_EQ(Shapes(canvas, "Rectangle"),
              "Rectangle(24,24 378x302 $FFFFFF) Rectangle(402,24 378x302 $FFFFFF) Rectangle(24,326 378x302 $FFFFFF) ");
    for (const TCanvasCall* r : canvas.Find("Rectangle")) EXPECT_EQ(r->Pen.Color, clBlack);
    // Right of the pages, below them, and the end of the short last row.
    const int aw = 1000 - Bar - Ruler, ah = 800 - Bar - 1 - Ruler;
    char grey[200];
    std::snprintf(grey, sizeof grey,
                  "FillRect(%d,24 %dx%d $808080) FillRect(24,%d 756x%d $808080) FillRect(402,326 378x302 $808080) ",
                  24 + 756, aw - 756, ah, 24 + 604, ah - 604);
    EXPECT_EQ(Shapes(canvas, "FillRect", clGray).substr(0, std::strlen(grey)), grey);
    // The page area is clipped; the rulers and buttons paint the rest.
    for (const TCanvasCall* f : canvas.Find("FillRect"))
        if (f->Clip == Rect(Ruler, Ruler, 1000 - Bar, 800 - Bar - 1)) EXPECT_EQ(f->Brush.Color, clGray);

    // Pages scrolled out of sight are not painted.
    t.View.VertScrollBar().SetPosition(310);
    canvas.Clear();
    t.View.Paint(canvas, Rect(0, 0, 1000, 800));
    EXPECT_EQ(Shapes(canvas, "Rectangle"), "Rectangle(24,16 378x302 $FFFFFF) ");
}

TEST(Paint, SelectionTintOnlyOnTheCursorPage)
{
    TViewedScore t(600, 900);
    t.SetPages(2);
    t.View.FCursorPage = 1;
    t.View.FSelLeft = 10;
    t.View.FSelTop = 20;
    t.View.FSelRight = 110;
    t.View.FSelBottom = 70;
    t.View.SetZoom(200); // layout units to pixels: x 2
    TRecordingCanvas canvas;
    t.View.Paint(canvas, Rect(0, 0, 600, 900));
    // Pages of 756 x 605 pixels: the second one starts 605 down.
    EXPECT_EQ(Shapes(canvas, "FillRect", 0xF1EEEC), "FillRect(44,669 200x100 $F1EEEC) ");
    // Under everything else of the page: right after its paper.
    const auto& calls = canvas.Calls();
    for (size_t k = 1; k < calls.size(); ++k)
        if (calls[k].Name == "FillRect" && calls[k].Brush.Color == 0xF1EEEC) EXPECT_EQ(calls[k - 2].Name, "Rectangle");

    // An empty rectangle tints nothing.
    t.View.FSelBottom = t.View.FSelTop;
    canvas.Clear();
    t.View.Paint(canvas, Rect(0, 0, 600, 900));
    EXPECT_EQ(Shapes(canvas, "FillRect", 0xF1EEEC), "");
}

struct TSheetCase {
    const char* Name;
    TCvWindowStyle Style;
    bool Book;
    int Pages, PagePerHorz, CursorPage;
    const char* Paper;
};

class PaintedPages : public ::testing::TestWithParam<TSheetCase> {};

TEST_P(PaintedPages, ShowTheCursorsSheetSideOrRow)
{
    const TSheetCase& c = GetParam();
    TViewedScore t(1400, 800);
    t.Score.Page()->SetBook(c.Book);
    t.View.FStyle = c.Style;
    t.View.SetPagePerHorz(c.PagePerHorz);
    t.SetPages(c.Pages);
    t.View.FCursorPage = c.CursorPage;
    TRecordingCanvas canvas;
    t.View.Paint(canvas, Rect(0, 0, 1400, 800));
    EXPECT_EQ(Shapes(canvas, "Rectangle"), c.Paper);
}

// Book pages are 189 pixels wide, a sheet 378; pages 378 x 302.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaintedPages,
    ::testing::Values(
        TSheetCase{"OuterSideOfTheFirstSheet", wsView, true, 3, 1, 0, "Rectangle(24,24 378x302 $FFFFFF) "},
        TSheetCase{"InnerSideOfTheFirstSheet", wsView, true, 3, 1, 2, "Rectangle(24,326 378x302 $FFFFFF) "},
        TSheetCase{"OuterSideOfTheSecondSheetInThePreview", wsPreview, true, 6, 1, 4,
                   "Rectangle(24,24 378x302 $FFFFFF) "},
        TSheetCase{"EditorShowsBookPagesOneByOne", wsNormal, true, 2, 2, 0,
                   "Rectangle(24,24 189x302 $FFFFFF) Rectangle(213,24 189x302 $FFFFFF) "},
        TSheetCase{"PreviewShowsTheCursorsRow", wsPreview, false, 5, 2, 3,
                   "Rectangle(24,24 378x302 $FFFFFF) Rectangle(402,24 378x302 $FFFFFF) "},
        TSheetCase{"PreviewOfTheShortLastRow", wsPreview, false, 5, 2, 4, "Rectangle(24,24 378x302 $FFFFFF) "}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Paint, PaperTakesThePagesBrushAndNothingInsideAnUpdate)
{
    TViewedScore t(800, 600);
    t.SetPages(1);
    t.Score.Page()->SetBrush({0x00E0FF, bsDiagCross});
    TRecordingCanvas canvas;
    t.View.Paint(canvas, Rect(0, 0, 800, 600));
    const auto paper = canvas.Find("Rectangle");
    ASSERT_EQ(paper.size(), 1u);
    EXPECT_EQ(paper[0]->Brush, (TBrush{0x00E0FF, bsDiagCross}));
    canvas.Clear();
    t.Score.BeginUpdate();
    t.View.PaintPageBackground(canvas);
    EXPECT_TRUE(canvas.Find("Rectangle").empty());
    t.Score.UpdateCount = 0;
}

TEST(Paint, OverlaysComeOffAndBackWithTheCursorCountBalanced)
{
    TViewedScore t;
    t.SetPages(1);
    std::vector<bool> shown;
    t.View.OnCursorChanged = [&](TObject*, bool visible) { shown.push_back(visible); };
    t.View.ShowCursor(false);
    t.View.ShowCursor(true); // shown: count 0
    shown.clear();
    TRecordingCanvas canvas;
    t.View.Paint(canvas, Rect(0, 0, 800, 600));
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(t.View.FCursorShowCount, 0);
    // Preview, printing and export draw no cursor.
    t.View.FStyle = wsPreview;
    shown.clear();
    t.View.Paint(canvas, Rect(0, 0, 800, 600));
    EXPECT_TRUE(shown.empty());
}

} // namespace
