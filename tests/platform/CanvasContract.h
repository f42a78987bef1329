#pragma once

// Behaviour every canvas backend shares. Include in exactly one test file of a
// test program and instantiate CanvasContract with its factories.

#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

inline std::string CanvasFactoryName(const ::testing::TestParamInfo<TCanvasFactory>& info)
{
    return info.param.Name;
}

TEST_P(CanvasContract, RestoreDCBringsBackEveryPieceOfState)
{
    TCanvas& c = *C;
    c.SetPen({0x0000FF, 3, psDash, pmXor});
    c.SetBrush({0x00FF00, bsCross});
    c.SetFontName("Arial");
    c.SetFontSize(12);
    c.SetTextAlign(taRight | taBaseline);
    c.SetAntialias(true);
    c.SetViewportOrg({5, 6});
    c.SetWindowOrg({1, 2});
    c.MoveTo(7, 8);
    c.IntersectClipRect({0, 0, 50, 60});
    const TPen pen = c.Pen();
    const TBrush brush = c.Brush();
    const TFont font = c.Font();
    const TRect clip = c.ClipBox();

    EXPECT_EQ(c.SaveDC(), 1);
    c.SetPen({});
    c.SetBrushStyle(bsClear);
    c.SetFontStyle(fsBold | fsItalic);
    c.SetTextAlign(taLeft | taTop);
    c.SetAntialias(false);
    c.SetViewportOrg({0, 0});
    c.SetWindowOrg({0, 0});
    c.LineTo(20, 20);
    c.IntersectClipRect({10, 10, 20, 20});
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

TEST_P(CanvasContract, RestoreDCTakesLevelsAndCountsBack)
{
    TCanvas& c = *C;
    for (int i = 1; i <= 3; ++i) {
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
    EXPECT_FALSE(c.RestoreDC(-1));
}

TEST_P(CanvasContract, ClipIsKeptInDeviceCoordinates)
{
    TCanvas& c = *C;
    const TSize size = c.DeviceSize();
    EXPECT_EQ(c.ClipBox(), (TRect{0, 0, size.cx, size.cy}));
    c.SetViewportOrg({10, 10});
    c.IntersectClipRect({0, 0, 50, 50});
    EXPECT_EQ(c.ClipBox(), (TRect{0, 0, 50, 50}));
    EXPECT_EQ(c.DeviceClip(), (TRect{10, 10, 60, 60}));
    c.SetViewportOrg({0, 0}); // moving the origin leaves the clip where it is on the device
    EXPECT_EQ(c.ClipBox(), (TRect{10, 10, 60, 60}));
    c.IntersectClipRect({20, 0, 100, 30});
    EXPECT_EQ(c.ClipBox(), (TRect{20, 10, 60, 30}));
    c.SelectClipRect({0, 0, 5, 5});
    EXPECT_EQ(c.ClipBox(), (TRect{0, 0, 5, 5}));
    c.IntersectClipRect({100, 100, 120, 120});
    EXPECT_TRUE(c.ClipBox().IsEmpty());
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
    EXPECT_EQ(c.SetViewportOrg({30, 40}), (TPoint{0, 0}));
    EXPECT_EQ(c.SetViewportOrg({100, 200}), (TPoint{30, 40}));
    c.SetWindowOrg({10, 20});
    EXPECT_EQ(c.LPtoDP({10, 20}), (TPoint{100, 200}));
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
    int sum = 0;
    for (const char* ch : {"H", "e", "l", "l", "o"}) sum += c.TextWidth(ch);
    EXPECT_EQ(c.TextWidth("Hello"), sum);
    EXPECT_EQ(c.TextWidth("\xC3\xA9\xC3\xA9"), 2 * c.TextWidth("\xC3\xA9")); // UTF-8, one advance per character
    c.SetFontHeight(-48);
    EXPECT_GT(c.TextWidth("Hello"), sum);
}
