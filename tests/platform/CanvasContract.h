/*
 * Checks what a TCanvas must do whichever backend draws: saved state, clipping, origins, pen
 * position, font and text measures, and, for backends with readable pixels, which pixels lines and
 * curves light. SetUp makes a new canvas from the factory given as test parameter, so tests share
 * no canvas. The pixel tests call Clear, draw, then examine the set of coordinates that Lit reads
 * back. A pixel backend needs both suites instantiated, because GoogleTest does not rerun the base
 * fixture's tests for a derived one.
 */
#pragma once

// Behaviour every canvas backend shares. Include in exactly one test file of a
// test program and instantiate CanvasContract with its factories (and
// RasterCanvasContract with those that draw pixels).

#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <utility>

// The size promised by Make is what lets the pixel tests clear and read coordinates 0 to 199
// without checking DeviceSize first.
struct TCanvasFactory {
    const char* Name;
    // A canvas of at least 200 x 200 device pixels.
    std::function<std::unique_ptr<TCanvas>()> Make;
};

class CanvasContract : public ::testing::TestWithParam<TCanvasFactory> {
protected:
    void SetUp() override { C = GetParam().Make(); }
    std::unique_ptr<TCanvas> C;
};

// Meant as the name generator of an instantiation. GoogleTest then needs each factory's Name to be
// unique within it, not empty, and free of spaces and punctuation.
inline std::string CanvasFactoryName(const ::testing::TestParamInfo<TCanvasFactory>& info) { return info.param.Name; }

TEST_P(CanvasContract, RestoreDCBringsBackEveryPieceOfState)
{
    TCanvas& c = *C;
    c.SetPen({0x0000FF, 3, psDash, pmXor});
    c.SetBrush({0x00FF00, bsCross});
    c.SetFontName("Arial");
    c.SetFontSize(12);
    c.SetTextAlign(taRight | taBaseline);
    c.SetAntialias(true);
    // Device = logical - window origin + viewport origin, so these two shift by (4, 4), and the
    // clip set below covers device pixels (4, 4) to (54, 64).
    c.SetViewportOrg({5, 6});
    c.SetWindowOrg({1, 2});
    c.MoveTo(7, 8);
    c.IntersectClipRect({0, 0, 50, 60});
    const TPen pen = c.Pen();
    const TBrush brush = c.Brush();
    const TFont font = c.Font();
    // ClipBox answers in logical units, so the comparison after the restore holds only if both the
    // clip and the origins came back.
    const TRect clip = c.ClipBox();

    // SaveDC returns the new depth, counted from 1. What follows changes every saved item, so that
    // one left out of the saved state shows up as a difference.
    EXPECT_EQ(c.SaveDC(), 1);
    c.SetPen({});
    c.SetBrushStyle(bsClear);
    c.SetFontStyle(fsBold | fsItalic);
    c.SetTextAlign(taLeft | taTop);
    c.SetAntialias(false);
    c.SetViewportOrg({0, 0});
    c.SetWindowOrg({0, 0});
    // Here to move the pen position away from (7, 8); what it draws is not checked.
    c.LineTo(20, 20);
    c.IntersectClipRect({10, 10, 20, 20});
    // A negative argument counts back from the newest save, so -1 undoes the last SaveDC. The test
    // stops here on failure, since the later checks would only repeat it.
    ASSERT_TRUE(c.RestoreDC(-1));

    EXPECT_EQ(c.Pen(), pen);
    EXPECT_EQ(c.Brush(), brush);
    EXPECT_EQ(c.Font(), font);
    EXPECT_EQ(c.TextAlign(), taRight | taBaseline);
    EXPECT_TRUE(c.Antialias());
    EXPECT_EQ(c.ViewportOrg(), (TPoint{5, 6}));
    EXPECT_EQ(c.WindowOrg(), (TPoint{1, 2}));
    EXPECT_EQ(c.PenPos(), (TPoint{7, 8}));
    EXPECT_EQ(c.ClipBox(), clip);
    EXPECT_EQ(c.SaveLevel(), 0);
}

// A positive argument names a level, a negative one counts back from the top. With three saves the
// valid values are 1 to 3 and -1 to -3; 0, 4 and -4 fail.
TEST_P(CanvasContract, RestoreDCTakesLevelsAndCountsBack)
{
    TCanvas& c = *C;
    for (int i = 1; i <= 3; ++i) {
        // Level i stores width i, so the width read after a restore tells which level it came
        // from.
        c.SetPenWidth(i);
        EXPECT_EQ(c.SaveDC(), i);
    }
    c.SetPenWidth(9);
    EXPECT_FALSE(c.RestoreDC(0));
    EXPECT_FALSE(c.RestoreDC(4));
    EXPECT_FALSE(c.RestoreDC(-4));
    EXPECT_EQ(c.Pen().Width, 9); // failed restores change nothing
    EXPECT_TRUE(c.RestoreDC(2)); // back to what level 2 saved; levels 2 and 3 are gone
    EXPECT_EQ(c.Pen().Width, 2);
    EXPECT_EQ(c.SaveLevel(), 1);
    EXPECT_TRUE(c.RestoreDC(-1));
    EXPECT_EQ(c.Pen().Width, 1);
    // Level 1 was used up by the restore before, so nothing is left to go back to.
    EXPECT_FALSE(c.RestoreDC(-1));
}

TEST_P(CanvasContract, ClipIsKeptInDeviceCoordinates)
{
    TCanvas& c = *C;
    const TSize size = c.DeviceSize();
    // With no clip selected, ClipBox gives the whole device rather than an empty rectangle.
    EXPECT_EQ(c.ClipBox(), (TRect{0, 0, size.cx, size.cy}));
    c.SetViewportOrg({10, 10});
    c.IntersectClipRect({0, 0, 50, 50});
    EXPECT_EQ(c.ClipBox(), (TRect{0, 0, 50, 50}));
    EXPECT_EQ(c.DeviceClip(), (TRect{10, 10, 60, 60}));
    c.SetViewportOrg({0, 0}); // moving the origin leaves the clip where it is on the device
    EXPECT_EQ(c.ClipBox(), (TRect{10, 10, 60, 60}));
    // Intersecting can only shrink the clip: left 20 and bottom 30 come from the new rectangle,
    // top 10 and right 60 from the old one.
    c.IntersectClipRect({20, 0, 100, 30});
    EXPECT_EQ(c.ClipBox(), (TRect{20, 10, 60, 30}));
    // SelectClipRect replaces the clip instead of intersecting it; (0, 0) to (5, 5) lies wholly
    // outside the former one.
    c.SelectClipRect({0, 0, 5, 5});
    EXPECT_EQ(c.ClipBox(), (TRect{0, 0, 5, 5}));
    c.IntersectClipRect({100, 100, 120, 120});
    EXPECT_TRUE(c.ClipBox().IsEmpty());
    // An empty clip is still a clip and lets nothing through; only dropping it opens the whole
    // device again.
    c.ResetClip();
    EXPECT_FALSE(c.HasClip());
    EXPECT_EQ(c.ClipBox(), (TRect{0, 0, size.cx, size.cy}));

    // Corners given the other way round make the same rectangle, as GDI's regions take them.
    c.IntersectClipRect({50, 40, 10, 20});
    EXPECT_EQ(c.ClipBox(), (TRect{10, 20, 50, 40}));
    c.SelectClipRect({30, 30, 0, 5});
    EXPECT_EQ(c.ClipBox(), (TRect{0, 5, 30, 30}));
    c.IntersectClipRect({20, 10, 20, 100}); // no width: nothing is left
    EXPECT_TRUE(c.ClipBox().IsEmpty());
}

TEST_P(CanvasContract, OriginsMapLogicalToDevice)
{
    TCanvas& c = *C;
    // Setting an origin returns the one it replaces, which lets a caller put it back later.
    EXPECT_EQ(c.SetViewportOrg({30, 40}), (TPoint{0, 0}));
    EXPECT_EQ(c.SetViewportOrg({100, 200}), (TPoint{30, 40}));
    c.SetWindowOrg({10, 20});
    EXPECT_EQ(c.LPtoDP({10, 20}), (TPoint{100, 200}));
    // The inverse mapping: 0 - 100 + 10 = -90 and 0 - 200 + 20 = -180.
    EXPECT_EQ(c.DPtoLP({0, 0}), (TPoint{-90, -180}));
}

TEST_P(CanvasContract, LinesMoveThePenPolylinesDoNot)
{
    TCanvas& c = *C;
    c.MoveTo(3, 4);
    c.LineTo(10, 12);
    EXPECT_EQ(c.PenPos(), (TPoint{10, 12}));
    c.Polyline({{0, 0}, {50, 50}});
    c.PolyBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(c.PenPos(), (TPoint{10, 12}));
}

TEST_P(CanvasContract, FontSizeFollowsTheFontResolution)
{
    TCanvas& c = *C;
    EXPECT_EQ(c.Font().PixelsPerInch, c.PixelsPerInch());
    c.SetFontSize(18);
    // A point is 1/72 inch, so 18 points at 96 pixels per inch give -24. The minus sign marks a
    // character height, as in Windows fonts, where a positive value is a cell height.
    EXPECT_EQ(c.Font().Height, -MulDiv(18, c.PixelsPerInch(), 72));
    EXPECT_EQ(c.Font().Size(), 18);
}

TEST_P(CanvasContract, TextMeasuresAreSumsOfIntegerAdvances)
{
    TCanvas& c = *C;
    c.SetFontName("Arial");
    c.SetFontHeight(-24);
    const TTextMetric m = c.GetTextMetrics();
    EXPECT_EQ(m.Height, m.Ascent + m.Descent);
    EXPECT_GT(m.Ascent, m.Descent);
    EXPECT_EQ(c.TextHeight("Hg"), m.Height);
    EXPECT_EQ(c.TextExtent("Hello"), (TSize{c.TextWidth("Hello"), m.Height}));
    EXPECT_EQ(c.TextWidth(""), 0);
    // The width of a string must equal the sum of its characters' widths, so a backend may not
    // apply kerning or ligatures or round only the total.
    int sum = 0;
    for (const char* ch : {"H", "e", "l", "l", "o"}) sum += c.TextWidth(ch);
    EXPECT_EQ(c.TextWidth("Hello"), sum);
    EXPECT_EQ(c.TextWidth("\xC3\xA9\xC3\xA9"), 2 * c.TextWidth("\xC3\xA9")); // UTF-8, one advance per character
    c.SetFontHeight(-48);
    EXPECT_GT(c.TextWidth("Hello"), sum);
}

TEST_P(CanvasContract, TextOutMovesThePenToTheEndOfTheText)
{
    TCanvas& c = *C;
    c.SetFontName("Arial");
    c.SetFontHeight(-24);
    c.MoveTo(1, 2);
    c.TextOut(10, 20, "Hello");
    EXPECT_EQ(c.PenPos(), (TPoint{10 + c.TextWidth("Hello"), 20}));
    // A run written from the pen position follows on; alignment and escapement
    // do not change where the pen goes.
    c.SetTextAlign(taRight | taBaseline);
    // Escapement counts tenths of a degree, so this text runs at 90 degrees, yet the pen still
    // moves along x by the plain text width.
    c.SetFontEscapement(900);
    const TPoint end = c.PenPos();
    c.TextOut(end.X, end.Y, "ab");
    EXPECT_EQ(c.PenPos(), (TPoint{end.X + c.TextWidth("ab"), end.Y}));
    // Empty text draws nothing but still takes the pen to the given point.
    c.TextOut(5, 6, "");
    EXPECT_EQ(c.PenPos(), (TPoint{5, 6}));
}

// Pixel rules of a one-pixel pen without smoothing, for the backends that draw
// pixels (GetPixel reads back what was drawn). Instantiate with their factories.
class RasterCanvasContract : public CanvasContract {
protected:
    // Clears the canvas to white and selects a black one-pixel pen and no brush.
    void Clear()
    {
        // FillRect paints with the current brush, so white has to be selected before it and the
        // brush cleared after it. Otherwise later ellipses and round rectangles would fill their
        // inside and Lit would return more than the outline.
        C->SetBrush({clWhite, bsSolid});
        C->FillRect({0, 0, 200, 200});
        C->SetPen({clBlack, 1, psSolid, pmCopy});
        C->SetBrushStyle(bsClear);
    }
    // Returns the coordinates in the area that are not white. Right and Bottom are exclusive, as
    // in the other rectangles here.
    std::set<std::pair<int, int>> Lit(const TRect& area)
    {
        std::set<std::pair<int, int>> lit;
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                if (C->GetPixel(x, y) != clWhite) lit.insert({x, y});
        return lit;
    }
};

TEST_P(RasterCanvasContract, SlopedLinesLightTheNearestPixelOfEachStep)
{
    // One pixel per column (or row) along the longer axis, the one whose centre
    // lies nearest the line; the first pixel is drawn, the last left out.
    struct Case {
        TPoint From, To;
    };
    // The first eight lines cover the eight octants, with steps of 11 and 4; then come one line
    // drawn in both directions and two longer ones.
    const Case cases[] = {
        {{100, 100}, {111, 104}}, {{100, 100}, {104, 111}}, {{100, 100}, {96, 111}}, {{100, 100}, {89, 104}},
        {{100, 100}, {89, 96}},   {{100, 100}, {96, 89}},   {{100, 100}, {104, 89}}, {{100, 100}, {111, 96}},
        {{20, 10}, {10, 14}},     {{10, 14}, {20, 10}},     {{30, 150}, {67, 141}},  {{150, 30}, {137, 42}},
    };
    for (const Case& t : cases) {
        Clear();
        C->MoveTo(t.From.X, t.From.Y);
        C->LineTo(t.To.X, t.To.Y);
        const int dx = t.To.X - t.From.X, dy = t.To.Y - t.From.Y;
        const int major = std::max(std::abs(dx), std::abs(dy)), minor = std::min(std::abs(dx), std::abs(dy));
        // Rounds k * d / major to the nearest integer. With major 11 and d 4, step 2 gives
        // floor(27 / 22) = 1; with d -4 it gives floor(-5 / 22) = -1, where integer division would
        // cut to 0. Along the longer axis the result is simply k or -k.
        auto nearest = [&](int k, int d) {
            return static_cast<int>(std::floor((2.0 * k * d + major) / (2.0 * major)));
        };
        std::set<std::pair<int, int>> expected;
        for (int k = 0; k < major; ++k) {
            ASSERT_NE(2 * k * minor % (2 * major), major) << "a step half-way between two pixels";
            expected.insert({t.From.X + nearest(k, dx), t.From.Y + nearest(k, dy)});
        }
        // Two pixels of margin all round, so that stray pixels beside the line or past its end are
        // caught too.
        const TRect area{std::min(t.From.X, t.To.X) - 2, std::min(t.From.Y, t.To.Y) - 2, std::max(t.From.X, t.To.X) + 3,
                         std::max(t.From.Y, t.To.Y) + 3};
        EXPECT_EQ(Lit(area), expected) << t.From.X << "," << t.From.Y << " to " << t.To.X << "," << t.To.Y;
    }
}

TEST_P(RasterCanvasContract, CurvesAreSymmetricAboutTheCentreOfTheirBox)
{
    enum TKind { kEllipse, kRoundRect, kArc };
    struct Case {
        TKind Kind;
        TRect Box;
    };
    // Odd and even sides are both present: with an odd side the axis of symmetry runs through a
    // pixel, with an even one between two.
    const Case cases[] = {
        {kEllipse, {10, 10, 15, 15}},   {kEllipse, {20, 10, 26, 16}}, {kEllipse, {30, 10, 37, 17}},
        {kEllipse, {60, 60, 141, 141}}, {kEllipse, {10, 30, 41, 50}}, {kRoundRect, {10, 150, 50, 174}},
        {kArc, {150, 10, 170, 21}},
    };
    for (const Case& t : cases) {
        Clear();
        const TRect& b = t.Box;
        switch (t.Kind) {
        case kEllipse: C->Ellipse(b); break;
        case kRoundRect: C->RoundRect(b.Left, b.Top, b.Right, b.Bottom, 12, 8); break;
        case kArc: C->Arc(b.Left, b.Top, b.Right, b.Bottom, b.Right, b.Top, b.Right, b.Top); break; // the whole ellipse
        }
        const auto lit = Lit({b.Left - 2, b.Top - 2, b.Right + 2, b.Bottom + 2});
        auto mapped = [&](auto f) {
            std::set<std::pair<int, int>> m;
            for (auto [x, y] : lit) m.insert(f(x, y));
            return m;
        };
        // Mirroring takes x to sx - x. For a box from 10 to 15 sx is 24, so columns 10 and 14
        // change places and 12 stays.
        const int sx = b.Left + b.Right - 1, sy = b.Top + b.Bottom - 1;
        EXPECT_EQ(mapped([&](int x, int y) { return std::pair{sx - x, y}; }), lit) << b.Left << "," << b.Top;
        EXPECT_EQ(mapped([&](int x, int y) { return std::pair{x, sy - y}; }), lit) << b.Left << "," << b.Top;
        // Only a square box can also be mirrored about its diagonal, which swaps the offsets from
        // Left and Top.
        if (b.Width() == b.Height()) {
            EXPECT_EQ(mapped([&](int x, int y) {
                          return std::pair{b.Left + y - b.Top, b.Top + x - b.Left};
                      }),
                      lit)
                << b.Left << "," << b.Top;
        }
        // An empty set would pass the symmetry checks above, but it leaves these start values in
        // place and fails the comparison with the box.
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (auto [x, y] : lit) {
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
        }
        EXPECT_EQ((TRect{left, top, right, bottom}), b) << b.Left << "," << b.Top; // touches each side, stays inside
    }
}

TEST_P(RasterCanvasContract, CurvesLeaveOutTheirEndPixelWhicheverWayTheyRun)
{
    // Looks at the 3 x 3 block around p. As p itself has just been checked to be white, a hit
    // means that the curve stops right beside its end point.
    auto neighbourLit = [&](TPoint p) { return Lit({p.X - 1, p.Y - 1, p.X + 2, p.Y + 2}).size() > 0; };
    // Two curves, each followed by the same points in reverse, so the pixel left out must change
    // ends with the direction.
    const std::vector<std::vector<TPoint>> beziers = {
        {{20, 100}, {40, 60}, {80, 60}, {100, 100}},
        {{100, 100}, {80, 60}, {40, 60}, {20, 100}},
        {{150, 20}, {190, 40}, {190, 80}, {150, 100}},
        {{150, 100}, {190, 80}, {190, 40}, {150, 20}},
    };
    for (const auto& points : beziers) {
        Clear();
        C->PolyBezier(points);
        const TPoint first = points.front(), last = points.back();
        EXPECT_NE(C->GetPixel(first.X, first.Y), clWhite) << first.X << "," << first.Y;
        EXPECT_EQ(C->GetPixel(last.X, last.Y), clWhite) << last.X << "," << last.Y;
        EXPECT_TRUE(neighbourLit(last)) << last.X << "," << last.Y;
    }
    // Arcs run counter-clockwise: east to north is a quarter, north to east three quarters.
    const TPoint east{120, 80}, north{80, 40};
    for (auto [from, to] : {std::pair{east, north}, {north, east}}) {
        Clear();
        C->Arc(40, 40, 121, 121, from.X, from.Y, to.X, to.Y);
        EXPECT_NE(C->GetPixel(from.X, from.Y), clWhite) << from.X << "," << from.Y;
        EXPECT_EQ(C->GetPixel(to.X, to.Y), clWhite) << to.X << "," << to.Y;
        EXPECT_TRUE(neighbourLit(to)) << to.X << "," << to.Y;
    }
}
