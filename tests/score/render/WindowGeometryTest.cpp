// The score view's page geometry, scroll bars, zoom, invalidation and conversions.

#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace WindowGeometryTestCases {

namespace {

// Checks a score view against a host that records what the view asks of it, comparing exact pixels
// for page placement, scroll ranges, zoom, repaint requests, unit conversion and cursor lookup.
// Tests that need pages build a TViewedScore, fill it through SetPages or a laid-out score, act on
// the view, then read its fields, its bars or the host's log. Setup can add to that log too, so
// several tests clear it just before the step they measure. The pixel numbers come from a 100 x 80
// mm page at 96 dpi, 378 x 302 at zoom 100, and move if the fixture's page changes.
constexpr int Bar = 17;   // scroll-bar thickness
constexpr int Ruler = 24; // ruler width

// A page rectangle in page widths and heights, or none.
struct TSlot {
    int Col, Row;
};

// Slots needs at least Pages entries, because the test indexes it by page without a bounds check.
// Col and Row are multiplied by the page size in pixels, so a case stays valid when that size
// changes.
struct TArrangeCase {
    const char* Name;
    int Pages;
    int PagePerHorz;
    TCvWindowStyle Style;
    bool Book;
    std::vector<TSlot> Slots; // per page, in page widths and heights
    // Expected FPageRows, which is one more than the rows or sheet sides the pages need: three
    // pages two per row fill 2 rows and give 3 / 2 + 1 = 2, while two pages one per row give 2 / 1
    // + 1 = 3.
    int Rows;
    int HorzMax; // in page widths
    // Stays 1 in the preview however many rows there are, since rows there share the same top and
    // leave nothing to scroll to.
    int VertMax; // in page heights
};

class Arrangement : public ::testing::TestWithParam<TArrangeCase> {};

TEST_P(Arrangement, PlacesPagesInRowsAndSizesTheScrollRange)
{
    const TArrangeCase& c = GetParam();
    TViewedScore t;
    // Book mode, style and pages per row are set before SetPages, so the arrangement is worked out
    // with all three in place.
    t.Score.Page()->SetBook(c.Book);
    t.View.FStyle = c.Style;
    t.View.SetPagePerHorz(c.PagePerHorz);
    t.SetPages(c.Pages);
    // Read only after the book flag is set, because a book page is half a sheet wide.
    const int w = t.PageWidth(), h = t.PageHeight();
    ASSERT_GT(w, 0);
    // Fatal on purpose: the loop below indexes FPageRects up to Pages and must not run on a
    // shorter arrangement.
    ASSERT_EQ(t.View.FPageCount, c.Pages);
    for (int i = 0; i < c.Pages; ++i) {
        const TSlot s = c.Slots[i];
        // The parentheses around the braced rectangle keep the preprocessor from taking its commas
        // as separate macro arguments.
        EXPECT_EQ(t.View.FPageRects[i], (TCvPageRect{s.Col * w, s.Row * h, s.Col * w + w, s.Row * h + h}))
            << "page " << i + 1;
    }
    EXPECT_EQ(t.View.FPageRows, c.Rows);
    EXPECT_EQ(t.View.HorzScrollBar().Max(), c.HorzMax * w);
    EXPECT_EQ(t.View.VertScrollBar().Max(), c.VertMax * h);
}

// The last argument turns Name into the test's name, so each Name must be unique in its list and
// hold only characters that are valid in an identifier. The book cases use sheets of four pages,
// two on each side.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arrangement,
    ::testing::Values(
        TArrangeCase{"TwoPerRowThreePages", 3, 2, wsNormal, false, {{0, 0}, {1, 0}, {0, 1}}, 2, 2, 2},
        TArrangeCase{"OnePerRowTwoPages", 2, 1, wsNormal, false, {{0, 0}, {0, 1}}, 3, 1, 2},
        TArrangeCase{"PreviewRowsLieAtTheTop", 3, 1, wsPreview, false, {{0, 0}, {0, 0}, {0, 0}}, 4, 1, 1},
        // 1-based: [4 | 1], [2 | 3], [- | 5], [6 | -].
        TArrangeCase{
            "BookSheetsOfSixPages", 6, 1, wsView, true, {{1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 2}, {0, 3}}, 5, 2, 4},
        TArrangeCase{
            "BookSheetsInThePreview", 6, 1, wsPreview, true, {{1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}}, 5, 2, 1},
        TArrangeCase{"BookOfOnePage", 1, 1, wsView, true, {{1, 0}}, 3, 2, 1},
        // [4 | 1], [2 | 3]: the last page stands above the inner side, which the range still reaches.
        TArrangeCase{"BookSheetOfFourPages", 4, 1, wsView, true, {{1, 0}, {0, 1}, {1, 1}, {0, 0}}, 3, 2, 2},
        // The editing view shows book pages one by one, each half a sheet wide.
        TArrangeCase{"BookPagesInTheEditor", 2, 1, wsNormal, true, {{0, 0}, {0, 1}}, 3, 1, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// The size is rounded from the exact value at the current zoom, not scaled from the rounded one:
// at 150 the height is 453.54, giving 454, where 302 x 1.5 would give 453. The book flag halves
// the width only, 566.93 / 2 = 283.46, giving 283.
TEST(PageGeometry, PageSizeFollowsZoomAndHalvesForBooks)
{
    TViewedScore t;
    // 100 x 80 mm: 377.95 x 302.36 pixels at 96 dpi.
    EXPECT_EQ(t.View.GetPageSize(), Rect(0, 0, 378, 302));
    t.View.SetZoom(150);
    EXPECT_EQ(t.View.GetPageSize(), Rect(0, 0, 567, 454));
    t.Score.Page()->SetBook(true);
    EXPECT_EQ(t.View.GetPageSize(), Rect(0, 0, 283, 454));
    EXPECT_EQ(t.Score.Page()->Metrix(), rmMM); // the unit is switched back
}

TEST(PageGeometry, HugePagesStayInsideTheCoordinateRange)
{
    // The largest page at the largest zoom, thousands of times down the strip.
    TViewedScore t;
    // Both dimensions are asked for far beyond any real page, so the result depends on the limits
    // applied to the page and not on the numbers given here.
    t.Score.Page()->SetDimension(TCvPage::diWidth, 1e9);
    t.Score.Page()->SetDimension(TCvPage::diHeight, 1e9);
    t.View.SetZoom(TCvWindow::MaxZoom);
    t.SetPages(8000);
    // A width or height that overflowed int would show up here as zero or negative.
    const TCvPageRect& first = t.View.FPageRects[0];
    EXPECT_GT(first.Width(), 0);
    EXPECT_GT(first.Height(), 0);
    const TCvPageRect& last = t.View.FPageRects[7999];
    // Page tops stop growing at half the int range instead of wrapping round. That leaves room to
    // add a page height to the top, which the next check relies on for a bottom that is not above
    // it.
    EXPECT_EQ(last.Top, INT_MAX / 2);
    EXPECT_GE(last.Bottom, last.Top);
}

TEST(PageGeometry, ClientAndPageAreasLeaveOutBarsAndRulers)
{
    TViewedScore t(800, 600);
    // The bottom loses one pixel row more than the bar's thickness: 600 - 17 - 1 = 582, while the
    // right edge is 800 - 17 = 783. Other tests depend on this extra row.
    EXPECT_EQ(t.View.GetClientArea(), Rect(0, 0, 800 - Bar, 600 - Bar - 1));
    EXPECT_EQ(t.View.GetPageArea(), Rect(Ruler, Ruler, 800 - Bar, 600 - Bar - 1));
    // Without rulers the page area starts at 0, 0 and equals the client area.
    t.View.Rule().SetVisible(false);
    EXPECT_EQ(t.View.GetPageArea(), Rect(0, 0, 800 - Bar, 600 - Bar - 1));
    // A disabled view hides its bars.
    t.View.CMEnabledChanged(false);
    EXPECT_FALSE(t.View.HorzScrollBar().Visible());
    EXPECT_EQ(t.View.GetClientArea(), Rect(0, 0, 800, 600));
    t.View.CMEnabledChanged(true);
    EXPECT_TRUE(t.View.VertScrollBar().Visible());
}

TEST(PageGeometry, SizeEventPlacesTheBars)
{
    // The odd width shows where the spare pixel goes: 801 / 2 = 400 is the left edge of the
    // horizontal bar, and its width is 801 - 400 - 17 = 384.
    TViewedScore t(801, 600);
    t.View.SetVertOffset(30);
    t.Host.Resize(t.View, 801, 500);
    // The horizontal bar takes the right half of the bottom strip.
    EXPECT_EQ(t.View.HorzScrollBar().BoundsRect(), Bounds(400, 500 - Bar, 801 - 400 - Bar, Bar));
    // The vertical offset moves the top of the bar down and shortens it by the same amount: top
    // 30, height 500 - 17 - 30 = 453.
    EXPECT_EQ(t.View.VertScrollBar().BoundsRect(), Bounds(801 - Bar, 30, Bar, 500 - Bar - 30));
}

// The message belongs to the change from fitting to cut, not to each recalculation. A layout that
// fits again, here with 2 empty pages, rearms it, so the next cut is reported a second time.
TEST(PageGeometry, MusicCutAtThePageLimitIsReportedOnce)
{
    TViewedScore t;
    TCvPart* part = t.Score.AddPiece()->AddPart();
    // One voice and one measure give the layout some music to place after the empty pages.
    part->AddStaff()->AddVoice();
    part->AddMeasure();
    const std::string cut = "The score is too long: only the first 1000 pages are shown.";
    t.Score.SetEmptyPagesBefore(1200);
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Host.Messages, std::vector<std::string>{cut});
    t.Score.Recalculate(0); // still cut: said already
    EXPECT_EQ(t.Host.Messages.size(), 1u);
    t.Score.SetEmptyPagesBefore(2);
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Host.Messages.size(), 1u);
    t.Score.SetEmptyPagesBefore(1200); // cut again
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Host.Messages, (std::vector<std::string>{cut, cut}));
}

TEST(ScrollBars, FitThePagesAndLeaveBarsAloneWithoutPages)
{
    TViewedScore t(800, 600);
    // With no pages there is no size to derive a range from, so the update must leave the values
    // the bars were created with.
    t.View.UpdateScrollBars();
    EXPECT_EQ(t.View.FPageCount, 0);
    EXPECT_EQ(t.View.VertScrollBar().Max(), 100); // as created
    EXPECT_EQ(t.View.VertScrollBar().LargeChange(), 50);

    t.SetPages(3);
    const TRect A = t.View.GetPageArea();
    const TScrollBar& h = t.View.HorzScrollBar();
    const TScrollBar& v = t.View.VertScrollBar();
    EXPECT_EQ(h.Max(), 378);
    // The thumb size is capped at the range. The page area is 759 wide and the page 378, so thumb
    // and range are equal and the bar has nowhere to move.
    EXPECT_EQ(h.PageSize(), std::min(378, A.Width()));
    EXPECT_EQ(h.LargeChange(), 378);
    EXPECT_EQ(v.Max(), 3 * 302);
    EXPECT_EQ(v.PageSize(), A.Height());
    // A page step is two thirds of a page height, 302 - 100 = 202, so a third of a page stays in
    // view as overlap.
    EXPECT_EQ(v.LargeChange(), 302 - 302 / 3);

    // A smaller range pulls the position back inside it.
    t.View.VertScrollBar().SetPosition(v.Max() - v.PageSize());
    t.SetPages(2);
    EXPECT_EQ(v.Position(), 2 * 302 - A.Height());
}

struct TScrollCase {
    const char* Name;
    bool Vertical;
    // From must already lie inside the range, because the test sets it directly and compares
    // against it later. To may lie outside, which is how the clamp is reached.
    int From, To; // positions
    int Expected; // position after the clamp
    bool Batch;
};

class Scrolling : public ::testing::TestWithParam<TScrollCase> {};

TEST_P(Scrolling, ClampsRepaintsTheUncoveredSideAndNamesThePage)
{
    const TScrollCase& c = GetParam();
    TViewedScore t(800, 600);
    t.SetPages(4); // 1208 pixels high, 378 wide
    // Hiding the rulers and shrinking the view gives a page area of 283 x 382, smaller than the
    // pages in both directions, so both bars can move: down to 1208 - 382 = 826 and across to 378
    // - 283 = 95.
    t.View.Rule().SetVisible(false);
    t.Host.Resize(t.View, 300, 400);
    TScrollBar& bar = c.Vertical ? t.View.VertScrollBar() : t.View.HorzScrollBar();
    bar.SetPosition(c.From);
    t.View.FBatchScroll = c.Batch;
    // Cleared after the starting position is set, so the log holds only what the scroll itself
    // asks for.
    t.Host.ClearLog();
    bar.Scroll(scTrack, c.To);
    EXPECT_EQ(bar.Position(), c.Expected);
    const TRect A = t.View.GetPageArea();
    // A target that clamps back to the starting position, such as -5 from 0, must cost no repaint
    // at all.
    if (c.Expected == c.From) {
        EXPECT_EQ(t.Host.Invalidations, 0);
    } else {
        ASSERT_EQ(t.Host.Log.size(), 1u);
        EXPECT_FALSE(t.Host.Log[0].Erase);
        // The expected area spans the whole page area rather than a strip as wide as the move.
        // Scrolling right also takes in the one pixel row between the page area and the bar:
        // bottom 383, against 382 when scrolling left.
        TRect expected;
        if (!c.Vertical)
            expected = c.Expected > c.From ? Rect(0, 0, 300 - Bar, 400 - Bar) : Rect(A.Left, 0, A.Right, A.Bottom);
        else
            expected = c.Expected > c.From ? Rect(0, A.Top, 300 - Bar, A.Bottom) : Rect(0, A.Top, A.Right, A.Bottom);
        EXPECT_EQ(t.Host.Log[0].R, expected);
        // In a batch the area is still marked for repaint, but the immediate update is left out.
        EXPECT_EQ(t.Host.Updates, c.Batch ? 0 : 1);
    }
    if (c.Vertical) {
        // The first page whose bottom lies below the new top, shown while the thumb moves.
        const int page = c.Expected / 302 + 1;
        EXPECT_EQ(bar.Hint(), std::to_string(page));
        EXPECT_TRUE(bar.ShowHint());
        EXPECT_EQ(t.Host.ShownHints, std::vector<std::string>{std::to_string(page)});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Scrolling,
                         ::testing::Values(TScrollCase{"Down", true, 0, 310, 310, false},
                                           TScrollCase{"UpInBatch", true, 600, 302, 302, true},
                                           TScrollCase{"PastTheEnd", true, 0, 5000, 4 * 302 - (400 - Bar - 1), false},
                                           TScrollCase{"Nowhere", true, 0, -5, 0, false},
                                           TScrollCase{"Right", false, 0, 40, 40, false},
                                           TScrollCase{"Left", false, 50, 10, 10, false},
                                           TScrollCase{"PastTheRight", false, 0, 900, 378 - (300 - Bar), false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each step starts from the position the one before left: 0, 10, 10 + 202 = 212, then the end at
// 1812 - 558 = 1254, and back to 0. The order of the calls matters.
TEST(Scrolling, StepsAndPagesMoveByTheBarsChanges)
{
    TViewedScore t(800, 600);
    t.SetPages(6);
    TScrollBar& v = t.View.VertScrollBar();
    v.Scroll(scLineDown);
    EXPECT_EQ(v.Position(), 10);
    v.Scroll(scPageDown);
    EXPECT_EQ(v.Position(), 10 + 302 - 302 / 3);
    v.Scroll(scBottom);
    EXPECT_EQ(v.Position(), v.Max() - v.PageSize());
    v.Scroll(scTop);
    EXPECT_EQ(v.Position(), 0);
    // A press on a bar gives the view the focus.
    v.OnMouseDown(&v);
    EXPECT_EQ(t.Host.FocusRequests, 1);
}

// The view has neither host nor score here, so SetZoom has to work on a bare view. Both limits are
// tried on the limit itself and one step beyond it.
TEST(Zoom, ClampsTo25Through975)
{
    const std::pair<int, int> cases[] = {{10, 25}, {24, 25}, {25, 25}, {975, 975}, {976, 975}, {2000, 975}, {150, 150}};
    for (auto [asked, stored] : cases) {
        TCvWindow view;
        view.SetZoom(asked);
        EXPECT_EQ(view.Zoom(), stored) << asked;
    }
}

TEST(Zoom, KeepsTheScrollFractionAndFiresTheEvent)
{
    TViewedScore t(800, 600);
    t.SetPages(5);
    int events = 0;
    t.View.OnZoomChanged = [&](TObject* s) {
        EXPECT_EQ(s, &t.View);
        ++events;
    };
    TScrollBar& v = t.View.VertScrollBar();
    TScrollBar& h = t.View.HorzScrollBar();
    v.SetPosition(500);
    // The movable range is Max less PageSize, here 1510 - 558 = 952. The fraction kept across a
    // zoom is the position over this range, not over Max.
    const int oldRange = v.Max() - v.PageSize();
    // The pages fit across: the horizontal position goes to 0.
    ASSERT_EQ(h.Max(), h.PageSize());
    t.Host.ClearLog();
    t.View.SetZoom(300);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(v.Max(), 5 * t.PageHeight());
    // At zoom 300 a page is 907 high, so the new range is 4535 - 558 = 3977 and the position 3977
    // x 500 / 952 = 2088, truncated.
    EXPECT_EQ(v.Position(), (v.Max() - v.PageSize()) * 500 / oldRange);
    EXPECT_EQ(h.Position(), 0);
    EXPECT_EQ(t.View.FPageRects[1].Top, t.PageHeight());
    // The client area less the bars is repainted, erased.
    ASSERT_FALSE(t.Host.Log.empty());
    EXPECT_EQ(t.Host.Log[0].R, t.View.GetClientArea());
    EXPECT_TRUE(t.Host.Log[0].Erase);
    // The cursor is hidden and shown again: the count is balanced.
    EXPECT_EQ(t.View.FCursorShowCount, 0);

    // A scrolled-across page keeps its share too.
    h.SetPosition(h.Max() - h.PageSize());
    t.View.SetZoom(600);
    EXPECT_EQ(h.Position(), h.Max() - h.PageSize());
}

// The new zoom is stored before the handler runs, so it survives the exception. The cursor count
// must be restored while the stack unwinds, or the cursor would stay hidden for good.
TEST(Zoom, AHandlerThatRaisesStillShowsTheCursor)
{
    TViewedScore t;
    t.SetPages(1);
    t.View.OnZoomChanged = [](TObject*) { throw std::runtime_error("handler"); };
    EXPECT_THROW(t.View.SetZoom(200), std::runtime_error);
    EXPECT_EQ(t.View.Zoom(), 200);
    EXPECT_EQ(t.View.FCursorShowCount, 0);
}

TEST(Zoom, ToPageWidthAndHeight)
{
    // Only the bar's thickness is taken off, not the rulers and not the extra pixel row. The
    // result is rounded to the nearest percent, which is why 192.8 gives 193.
    TViewedScore t(800, 600);
    // (800 - 17) x 100 / 377.95 = 207.2; (600 - 17) x 100 / 302.36 = 192.8.
    t.View.ZoomToPageWidth();
    EXPECT_EQ(t.View.Zoom(), 207);
    t.View.ZoomToPageHeight();
    EXPECT_EQ(t.View.Zoom(), 193);
    // The sheet's width counts, book or not; the result is clamped.
    t.Score.Page()->SetBook(true);
    t.View.ZoomToPageWidth();
    EXPECT_EQ(t.View.Zoom(), 207);
    t.Host.Resize(t.View, 10000, 600);
    t.View.ZoomToPageWidth();
    EXPECT_EQ(t.View.Zoom(), 975);
}

// At zoom 100 and 96 dpi a model unit is one pixel and a model8 unit an eighth of one. Thus -12 /
// 8 = -1.5 becomes -1, where rounding down would give -2.
TEST(Conversions, TruncateTowardZeroWith64BitIntermediates)
{
    TCvWindow view;
    EXPECT_EQ(view.Model8ToScreen(-12), -1);
    EXPECT_EQ(view.Model8ToScreen(12), 1);
    for (int x : {-37, 0, 1, 999}) EXPECT_EQ(view.ModelToScreen(x), x);
    EXPECT_EQ(view.ScreenToModel8(10), 80);
    EXPECT_EQ(view.ScreenToModel(-7), -7);
    // Products past 32 bits.
    view.SetZoom(975);
    // The product 100000 x 975 x 96 is about 9.4 billion, well past 32 bits, though the quotient
    // by 76800 is only 121875.
    EXPECT_EQ(view.Model8ToScreen(100000), 121875);
    EXPECT_EQ(view.ModelToScreen(30000), 292500);
    view.SetZoom(25);
    EXPECT_EQ(view.ScreenToModel8(30000), 960000);
    EXPECT_EQ(view.ScreenToModel(300000), 1200000);
    view.FPixelsPerInch = 144;
    EXPECT_EQ(view.ModelToScreen(96), 36); // 96 x 25 x 144 / 9600
}

// The box is in eighths of a model unit, so at zoom 200 each side is divided by 8 and doubled: 40
// becomes 10 and -24 becomes -6.
TEST(Conversions, ElementRectanglesScaleWithTheirRow)
{
    TCvWindow view;
    view.SetZoom(200);
    TCvLayoutRow row;
    row.TopLine = 800;
    row.LineSpace = 48;
    row.PaintedLineSpace = 15;
    TCvCalcItem e;
    e.Row = &row;
    const TRect box = Rect(40, -24, 80, 96);
    // Unscaled: every side through Model8ToScreen.
    EXPECT_EQ(view.ElementToScreenRect(&e, box), Rect(10, -6, 20, 24));
    // The update rectangle is the element's own grown by 8 pixels on each side.
    EXPECT_EQ(view.ElementUpdateRect(&e, box), Rect(2, -14, 28, 32));
    // Relative to the row: heights at the painted line spacing, below the row's top line.
    e.RowFlags = rfRowScaled;
    // Heights go through the row's ratio of 15 painted pixels to 48 units, with no zoom factor,
    // and are then moved down by the top line, 800 / 8 x 2 = 200. The top is -360 / 48 = -7,
    // truncated toward zero, so 193, and the bottom 30 + 200 = 230. The horizontal sides stay as
    // in the unscaled case.
    EXPECT_EQ(view.ElementToScreenRect(&e, box), Rect(10, -24 * 15 / 48 + 200, 20, 96 * 15 / 48 + 200));
    // The margin above and below grows from 8 to 32 pixels for an element scaled with its row,
    // while the sides keep 8.
    EXPECT_EQ(view.ElementUpdateRect(&e, box), Rect(2, -7 + 200 - 32, 28, 30 + 200 + 32));
    // A row without line spacing (a separated piece) is not scaled.
    row.LineSpace = 0;
    EXPECT_EQ(view.ElementToScreenRect(&e, box), Rect(10, -6, 20, 24));
}

// A setter given the stored value asks for nothing and fires nothing; given
// another one it stores it.
struct TSetterCase {
    const char* Name;
    // Called with false it must pass the value a new view already holds, such as zoom 100 or one
    // page per row. If such a default changes, the case has to change with it.
    std::function<void(TCvWindow&, TCvScore&, bool)> Set; // bool: the other value
    // Has to be false after the first call and true after the second, so it must test something
    // the other value alone brings about.
    std::function<bool(const TViewedScore&)> Applied;
};

class SameValue : public ::testing::TestWithParam<TSetterCase> {};

TEST_P(SameValue, FiresNothing)
{
    const TSetterCase& c = GetParam();
    TViewedScore t;
    t.SetPages(2);
    int events = 0;
    t.View.OnZoomChanged = [&](TObject*) { ++events; };
    t.View.OnCursorChanged = [&](TObject*, bool) { ++events; };
    // Hiding and showing once settles the cursor count before it is recorded. The events this may
    // fire are then dropped by resetting the counter.
    t.View.ShowCursor(false);
    t.View.ShowCursor(true);
    events = 0;
    t.Host.ClearLog();
    const int count = t.View.FCursorShowCount;
    c.Set(t.View, t.Score, false);
    EXPECT_EQ(t.Host.Invalidations + t.Host.BarChanges, 0);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(t.View.FCursorShowCount, count);
    EXPECT_TRUE(t.Host.ShowHint);
    EXPECT_FALSE(c.Applied(t));

    c.Set(t.View, t.Score, true);
    EXPECT_TRUE(c.Applied(t));
    EXPECT_EQ(t.View.FCursorShowCount, count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameValue,
    ::testing::Values(
        TSetterCase{"Score",
                    [](TCvWindow& v, TCvScore& s, bool other) {
                        if (other) {
                            // The score is detached first, since setting the same pointer again
                            // would be the case that does nothing. PageCount is written while no
                            // view is attached, so a count of 3 shows that the view reads it when
                            // it is attached.
                            v.SetScore(nullptr);
                            s.PageCount = 3;
                        }
                        v.SetScore(&s);
                    },
                    [](const TViewedScore& t) { return t.View.FPageCount == 3 && t.Host.BarChanges > 0; }},
        TSetterCase{"Zoom", [](TCvWindow& v, TCvScore&, bool other) { v.SetZoom(other ? 125 : 100); },
                    [](const TViewedScore& t) { return t.View.Zoom() == 125 && t.Host.Invalidations > 0; }},
        TSetterCase{"PagePerHorz", [](TCvWindow& v, TCvScore&, bool other) { v.SetPagePerHorz(other ? 2 : 1); },
                    [](const TViewedScore& t) { return t.View.FPageRects[1].Top == 0 && t.Host.Invalidations > 0; }},
        TSetterCase{"CursorType",
                    [](TCvWindow& v, TCvScore&, bool other) { v.SetCursorType(other ? ctPiece : ctStaff); },
                    [](const TViewedScore& t) { return t.View.CursorType() == ctPiece; }},
        TSetterCase{"CursorColor",
                    [](TCvWindow& v, TCvScore&, bool other) { v.SetCursorColor(other ? clRed : clYellow); },
                    [](const TViewedScore& t) { return t.View.CursorColor() == clRed; }},
        TSetterCase{"ButtonsOffset", [](TCvWindow& v, TCvScore&, bool other) { v.SetButtonsOffset(other ? 40 : 0); },
                    [](const TViewedScore& t) { return t.View.ButtonsOffset() == 40; }},
        TSetterCase{"VertOffset", [](TCvWindow& v, TCvScore&, bool other) { v.SetVertOffset(other ? 20 : 0); },
                    [](const TViewedScore& t) {
                        return t.View.VertScrollBar().Top() == 20 && t.Host.Last == Rect(0, 0, 800, 600);
                    }},
        TSetterCase{
            "DataStyle", [](TCvWindow& v, TCvScore&, bool other) { v.SetDataStyle(other ? dsActiveVoice : dsAll); },
            [](const TViewedScore& t) { return t.View.DataStyle() == dsActiveVoice && t.Host.Invalidations > 0; }},
        TSetterCase{"InsertKind",
                    [](TCvWindow& v, TCvScore&, bool other) {
                        v.SetInsertKind(other ? 20 : 0);
                        if (other) v.SetInsertKind(0); // back to none: hints off
                    },
                    [](const TViewedScore& t) { return !t.Host.ShowHint; }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Requests made inside the bracket only raise flags. EndUpdate turns them into repaints in a fixed
// order, page area, top ruler, left ruler, and clears the flags, so nothing is asked for twice.
TEST(Invalidation, WaitsForTheScoresUpdateBracket)
{
    TViewedScore t(800, 600);
    t.Score.BeginUpdate();
    t.View.InvalidatePages();
    t.View.InvalidateRules();
    EXPECT_TRUE(t.View.FPagesInvalid);
    EXPECT_TRUE(t.View.FRulesInvalid);
    EXPECT_EQ(t.Host.Invalidations, 0);
    t.Score.EndUpdate();
    EXPECT_FALSE(t.View.FPagesInvalid);
    EXPECT_FALSE(t.View.FRulesInvalid);
    ASSERT_EQ(t.Host.Log.size(), 3u);
    EXPECT_EQ(t.Host.Log[0].R, t.View.GetPageArea());
    EXPECT_EQ(t.Host.Log[1].R, Rect(0, 0, 800 - Bar, Ruler));
    EXPECT_EQ(t.Host.Log[2].R, Rect(0, 0, Ruler, 600 - Bar));
    for (const auto& i : t.Host.Log) EXPECT_TRUE(i.Erase);

    // Hidden rulers ask for nothing; the indicator strip is the bottom left half.
    t.Host.ClearLog();
    // Done after the log is cleared, so the single entry expected below also shows that hiding the
    // rulers sends no request to the host.
    t.View.Rule().SetVisible(false);
    t.View.InvalidateRules();
    t.View.InvalidateAddState();
    ASSERT_EQ(t.Host.Log.size(), 1u);
    EXPECT_EQ(t.Host.Log[0].R, Rect(0, 600 - Bar, 400, 600));
}

// The marker is a strip 10 pixels high around level / 8 + FRuleStaffTop, with the level truncated
// toward zero: -140 gives -17 and rows 78 to 88, -60 gives -7 and rows 88 to 98. The old strip
// must come first, or the old marker would be left on the ruler.
TEST(Invalidation, ObjectLevelRepaintsTheMarkerStripBeforeAndAfter)
{
    TViewedScore t;
    t.View.FRuleStaffTop = 100;
    t.View.SetObjectLevel(-140 + 80); // from -140 (at creation)
    EXPECT_EQ(t.View.FObjectLevel, -60);
    ASSERT_EQ(t.Host.Log.size(), 2u);
    EXPECT_EQ(t.Host.Log[0].R, Rect(2, -17 + 100 - 5, Ruler, -17 + 100 + 5));
    EXPECT_EQ(t.Host.Log[1].R, Rect(2, -7 + 100 - 5, Ruler, -7 + 100 + 5));
    EXPECT_FALSE(t.Host.Log[0].Erase);
}

TEST(ViewEvents, FocusMakesTheViewActiveAndBalancesTheCursor)
{
    TViewedScore t;
    // A second view on the same score is made active first, so the focus event has something to
    // take over.
    TCvWindow other;
    other.SetScore(&t.Score);
    t.Score.SetActiveWindow(&other);
    int focusEvents = 0;
    t.View.OnSetFocus = [&](TObject* s) {
        EXPECT_EQ(s, &t.View);
        ++focusEvents;
    };
    t.View.WMSetFocus();
    EXPECT_EQ(t.Score.ActiveWindow(), &t.View);
    EXPECT_TRUE(t.View.FFocused);
    EXPECT_EQ(focusEvents, 1);
    t.View.WMKillFocus();
    EXPECT_FALSE(t.View.FFocused);
    EXPECT_EQ(t.View.FCursorShowCount, 0);
    t.View.FMouseInside = true;
    t.View.CMMouseLeave();
    EXPECT_FALSE(t.View.FMouseInside);
    // Detached by hand while the score is still alive; other is declared after t and so is
    // destroyed before it.
    other.SetScore(nullptr);
}

// Two systems of three rows hold measures 0 to 1 and 2 to 3. Measure 3 in part 2 is therefore row
// 3 + 2 = 5, whose number was set to 40 + 5 = 45.
TEST(CursorInLayout, RowSlotAndSystemOfTheCursor)
{
    TLaidOutScore t({{}, {}, {}}, 4);
    TCvLayoutSystem& first = t.AddSystem(0, 0, 2, 0, 2000, 800);
    TCvLayoutSystem& second = t.AddSystem(0, 2, 2, 0, 2000, 3000);
    second.SystemNumber = 7;
    for (int r = 0; r < t.Page(0).RowCount; ++r) t.Page(0).Rows[r]->RowNumber = static_cast<uint16_t>(40 + r);
    t.Show();
    (void)first;
    t.View.FCursorMeasure = 3;
    t.View.FCursorPart = 2;
    t.View.FCursorStaff = 0;
    EXPECT_EQ(t.View.CursorRowIndex(), 5);
    EXPECT_EQ(t.View.CursorStaffSlot(), 45);
    EXPECT_EQ(t.View.CursorSystemIndex(), 7);

    // Whatever is missing gives 0.
    t.View.FCursorPage = 1;
    EXPECT_EQ(t.View.CursorStaffSlot(), 0);
    t.View.FCursorPage = 0;
    t.View.FCursorPart = 3;
    EXPECT_EQ(t.View.CursorRowIndex(), 0);
    EXPECT_EQ(t.View.CursorSystemIndex(), 0);
    t.View.FCursorPart = 0;
    t.Piece->MeasureCount = 3; // the cursor measure has no valid record
    EXPECT_EQ(t.View.CursorRowIndex(), 0);
    EXPECT_EQ(t.View.CursorSystemIndex(), 0);
    t.Piece->MeasureCount = 4;
    // Separated staves have no common system, so the system index becomes 0 while the row is still
    // found: part 0 of the second system is row 3.
    t.Piece->Block()[TCvPiece::TSettings::SeparatedStaves] = 1;
    EXPECT_EQ(t.View.CursorSystemIndex(), 0);
    EXPECT_EQ(t.View.CursorRowIndex(), 3);
}

// A selection record is found by the identity of its owner, and a null owner matches none. With
// nothing selected in either record there is no OLE object to return.
TEST(Selection, FindsThePieceSelectionAndTheFirstOleObject)
{
    TCvWindow view;
    TObject a, b;
    for (TObject* owner : {&a, &b}) {
        view.FSelection.push_back(std::make_unique<TCvSelPiece>());
        view.FSelection.back()->Owner = owner;
    }
    EXPECT_EQ(view.FindSelPiece(&b), view.FSelection[1].get());
    EXPECT_EQ(view.FindSelPiece(nullptr), nullptr);
    EXPECT_EQ(view.SelectedOleObject(), nullptr);
    view.ClearSelection();
    EXPECT_EQ(view.FSelection.size(), 2u); // emptied, kept for their pieces
}

} // namespace

} // namespace WindowGeometryTestCases
