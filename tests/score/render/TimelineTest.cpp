// The navigator time line: scale, labels, bands, cursor mark, clicks, and the
// minutes-and-seconds text.

#include "ViewFixture.h"

#include "platform/RecordingCanvas.h"
#include "score/model/items/Mark.h"
#include "score/render/Timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TimelineTestCases {

namespace {

// A panel whose canvases record into one list.
class TRecordingPanel : public TCvTimelinePanel {
public:
    explicit TRecordingPanel(int Width) : FWidth(Width) {}
    int ClientWidth() const override { return FWidth; }
    std::unique_ptr<TCanvas> Canvas() override { return std::make_unique<TSink>(*this); }

    std::vector<TCanvasCall> Calls;
    int Canvases = 0;

private:
    struct TSink : TRecordingCanvas {
        explicit TSink(TRecordingPanel& Owner) : FOwner(Owner) { ++Owner.Canvases; }
        ~TSink() override { FOwner.Calls.insert(FOwner.Calls.end(), Calls().begin(), Calls().end()); }
        TRecordingPanel& FOwner;
    };
    int FWidth;
};

std::vector<const TCanvasCall*> Named(const TRecordingPanel& Panel, const std::string& Name)
{
    std::vector<const TCanvasCall*> found;
    for (const TCanvasCall& c : Panel.Calls)
        if (c.Name == Name) found.push_back(&c);
    return found;
}

// A score of Measures measures in one system on one page, numbered from 1.
struct TTimelineScore : TLaidOutScore {
    explicit TTimelineScore(int Measures) : TLaidOutScore({{}}, Measures)
    {
        AddSystem(0, 0, Measures, 80, 2400, 400);
        Page(0).MeasureCount = static_cast<uint16_t>(Measures);
        for (int m = 0; m < Measures; ++m) Piece->MeasureLayouts[m]->Number = static_cast<uint16_t>(m + 1);
        Score.LaidOutMeasures = Measures;
        Show();
    }
};

std::vector<std::string> Texts(const TRecordingPanel& Panel, int Y)
{
    std::vector<std::string> texts;
    for (const TCanvasCall* c : Named(Panel, "TextOut"))
        if (c->Args[1] == Y) texts.push_back(c->Text);
    return texts;
}

TEST(FormatMinutesSeconds, MinutesAndSecondsWithHoursWhenLonger)
{
    struct {
        int Ms;
        const char* Text;
    } cases[] = {{0, "00:00"},         {999, "00:00"},       {125000, "02:05"},      {3599999, "59:59"},
                 {3600000, "1:00:00"}, {3725000, "1:02:05"}, {36000000, "10:00:00"}, {-5, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(CvEditor::FormatMinutesSeconds(c.Ms), c.Text) << c.Ms;
}

TEST(Timeline, EveryTenthNumberOnAHundredMeasures)
{
    TTimelineScore t(100);
    TRecordingPanel panel(1020);
    t.View.PaintTimeline(panel);
    EXPECT_DOUBLE_EQ(t.Score.TimelinePixelsPerMeasure, 10.0);
    EXPECT_EQ(t.Score.NavigatorPanel, &panel);
    EXPECT_EQ(Texts(panel, 26), (std::vector<std::string>{"1", "11", "21", "31", "41", "51", "61", "71", "81", "91"}));
    // The real music as a black bar, and the line's ends.
    const auto rects = Named(panel, "Rectangle");
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0]->Args, (std::vector<int>{10, 20, 1010, 24}));
    EXPECT_EQ(rects[0]->Brush.Color, clBlack);
}

TEST(Timeline, LabelStepFollowsTheMeasureWidth)
{
    struct {
        int Width, Measures, Numbers, SmallTicks;
    } cases[] = {
        {320, 200, 4, 200 - 4}, // p = 1.5: step 50
        {620, 2000, 20, 0},     // p = 0.3: step 100, no one-pixel ticks
        {520, 2000, 2, 0},      // p = 0.25: step 1000
    };
    for (const auto& c : cases) {
        TTimelineScore t(c.Measures);
        TRecordingPanel panel(c.Width);
        t.View.PaintTimeline(panel);
        EXPECT_EQ(static_cast<int>(Texts(panel, 26).size()), c.Numbers) << c.Width;
        int small = 0;
        for (const TCanvasCall* l : Named(panel, "LineTo"))
            if (l->PenPos.Y == 37 && l->Args[1] == 38) ++small;
        EXPECT_EQ(small, c.SmallTicks) << c.Width;
    }
}

TEST(Timeline, RehearsalMarkStandsAtItsMeasure)
{
    TTimelineScore t(20);
    TCvMark mark(nullptr);
    t.Piece->MeasureLayouts[12]->RehearsalItem = &mark;
    t.Piece->MeasureLayouts[12]->Rehearsal = 3;
    TRecordingPanel panel(220);
    t.View.PaintTimeline(panel);
    // p = 10: measure 12 at x 120; letters for the default style.
    bool found = false;
    for (const TCanvasCall* c : Named(panel, "TextOut"))
        if (c->Text == "C") {
            found = true;
            EXPECT_EQ(c->Args[0], 120 + 13);
            EXPECT_EQ(c->Args[1], 7);
        }
    EXPECT_TRUE(found);
}

TEST(Timeline, CursorMarkDrawnOnceAfterTheFirstHide)
{
    TTimelineScore t(10);
    TRecordingPanel panel(120);
    t.View.PaintTimeline(panel);
    // Paint hid (starting the count) and showed: one mark.
    auto marks = [&] {
        int n = 0;
        for (const TCanvasCall* c : Named(panel, "LineTo"))
            if (c->Pen.Mode == pmXor && c->Pen.Color == clYellow) ++n;
        return n;
    };
    EXPECT_EQ(marks(), 1);
    EXPECT_EQ(t.Score.TimelineCursorCount, 0);
    t.View.DrawTimelineCursor(false);
    t.View.DrawTimelineCursor(false);
    t.View.DrawTimelineCursor(true);
    EXPECT_EQ(marks(), 2); // only the outermost hide erases
    t.View.DrawTimelineCursor(true);
    EXPECT_EQ(marks(), 3);
}

TEST(Timeline, ClicksPickTheMeasureUnderThePointer)
{
    TTimelineScore t(10);
    TRecordingPanel panel(120); // p = 10
    t.View.TimelineClick(30);   // before the first paint: nothing
    EXPECT_EQ(t.View.FCursorMeasure, 0);
    t.View.PaintTimeline(panel);
    // Measured from x 10, where the first measure and the cursor mark are drawn.
    const struct {
        int X, Measure;
    } clicks[] = {
        {10 + 35, 3},  {10 + 29, 2}, // the fourth measure's mark is drawn at 10 + 32.5: x 39 is still the third
        {10 - 1, 2},                 // left of the line: nothing
        {10 + 100, 2},               // past the last measure: nothing
        {10, 0},       {10 + 99, 9},
    };
    for (const auto& c : clicks) {
        t.View.TimelineClick(c.X);
        EXPECT_EQ(t.View.FCursorMeasure, c.Measure) << c.X;
    }
}

} // namespace

} // namespace TimelineTestCases
