#include "platform/Colors.h"
#include "platform/RecordingCanvas.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <gtest/gtest.h>

namespace {

class TFixedHost : public TCvWindowHost {
public:
    int ClientWidth() const override { return 300; }
    int ClientHeight() const override { return 200; }
    void InvalidateRect(const TRect&, bool) override {}
};

struct TPaintCase {
    const char* Name;
    bool WithScore;
    bool Optimization;
    // The fill expected over the client area; clNone for none.
    TColor Fill;
};

class WindowPaint : public ::testing::TestWithParam<TPaintCase> {};

TEST_P(WindowPaint, FillsTheClientAreaInsideTheAskedRectangle)
{
    const TPaintCase& c = GetParam();
    TFixedHost host;
    TCvScore score;
    TCvWindow view;
    view.SetHost(&host);
    if (c.WithScore) {
        score.SetOptimization(c.Optimization);
        view.SetScore(&score);
    }
    TRecordingCanvas canvas;
    view.Paint(canvas, Rect(10, 20, 110, 70));

    const auto fills = canvas.Find("FillRect");
    if (c.Fill == clNone) {
        EXPECT_TRUE(fills.empty());
    } else {
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0]->Args, (std::vector<int>{0, 0, 300, 200}));
        EXPECT_EQ(fills[0]->Brush.Color, c.Fill);
        EXPECT_EQ(fills[0]->Brush.Style, bsSolid);
        ASSERT_TRUE(fills[0]->Clip.has_value());
        EXPECT_EQ(*fills[0]->Clip, Rect(10, 20, 110, 70));
    }
    // The canvas comes back as it was handed over.
    EXPECT_EQ(canvas.SaveLevel(), 0);
    EXPECT_FALSE(canvas.HasClip());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPaint,
    ::testing::Values(TPaintCase{"NoScoreIsWhite", false, true, clWhite},
                      TPaintCase{"PagesBeyondTheArrangedOnesAreGrey", true, true, clGray},
                      TPaintCase{"WithoutOptimizationThePageAreaIsLeftAlone", true, false, clNone}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
