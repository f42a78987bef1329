// Guitar chord frames: grid, nut, fingers as pills, string marks and the
// starting fret, in both orientations that draw a diagram.

#include "PainterFixture.h"
#include "score/model/items/Frame.h"

#include <gtest/gtest.h>

namespace FramePainterTestCases {

namespace {

constexpr TColor Ink = 0x123456;
const TRect Box{1600, 800, 2400, 1600}; // device (400, 200) at 200 %
constexpr uint8_t X = 255;

// Six strings, four fret rows, painted at 200 %: b = 12, w = 2, h = 1,
// u(2) = 4, u(4) = 8, u(5) = 10; the marks 8 pixels a character, 19 high.
struct TFramePage {
    TPainterFixture t;
    TCvFrame* Frame;
    PCvCalcItem E;

    // Per string: finger (0 open, X muted) and fret row.
    TFramePage(int StartFret, std::vector<std::pair<int, int>> Strings, int BarreRow = 0,
               TCvFrameOrientation Orientation = foTop)
    {
        Frame = t.Make<TCvFrame>(36, t.Measure());
        Frame->SetStringCount(static_cast<uint8_t>(Strings.size()));
        Frame->SetFretCount(4);
        Frame->PutU8(FrameBlock::Byte11, static_cast<uint8_t>(StartFret));
        Frame->PutU32(FrameBlock::Color, static_cast<uint32_t>(Ink));
        for (size_t i = 0; i < Strings.size(); ++i)
            Frame->SetStringMark(static_cast<int>(i),
                                 {0, static_cast<uint8_t>(Strings[i].first), static_cast<uint8_t>(Strings[i].second)});
        if (BarreRow) Frame->SetFretFlag(BarreRow - 1, 1);
        t.Score.FrameOrientation = Orientation;
        E = t.Place(Frame, Box);
    }
};

using TRects = std::vector<std::vector<int>>;

TRects Inked(const TRecordingCanvas& Canvas, const char* Name)
{
    TRects calls;
    for (const TCanvasCall* c : WithPen(Canvas, Name, Ink)) calls.push_back(c->Args);
    return calls;
}

std::vector<std::pair<std::string, std::vector<int>>> Marks(const TRecordingCanvas& Canvas)
{
    std::vector<std::pair<std::string, std::vector<int>>> marks;
    for (const TCanvasCall* c : Canvas.Find("TextOut")) marks.push_back({c->Text, c->Args});
    return marks;
}

const std::vector<std::pair<int, int>> Chord{{X, 0}, {3, 3}, {2, 2}, {0, 0}, {1, 1}, {1, 1}};

} // namespace

TEST(FramePainter, GridWithTheNutOrTheStartingFret)
{
    {
        TFramePage p(0, Chord);
        const auto canvas = p.t.Paint(200);
        const TRects grid = Inked(*canvas, "Rectangle");
        // The nut, then the grid u(2) lower: outline, five strings, three frets.
        const TRects first{{406, 216, 468, 218}, {406, 220, 466, 222}, {406, 220, 408, 270},
                           {406, 268, 466, 270}, {466, 220, 468, 270}, {406, 220, 408, 270}};
        ASSERT_EQ(grid.size(), 1u + 4 + 5 + 3);
        EXPECT_EQ(TRects(grid.begin(), grid.begin() + 6), first);
        EXPECT_EQ(grid.back(), (std::vector<int>{406, 256, 468, 258}));
        // Marks centred on the strings two string distances above the grid.
        const auto marks = Marks(*canvas);
        const decltype(marks) expected{{"X", {403, 196}}, {"3", {415, 196}}, {"2", {427, 196}},
                                       {"0", {439, 196}}, {"1", {451, 196}}, {"1", {463, 196}}};
        EXPECT_EQ(marks, expected);
    }
    {
        // From the fifth fret: "V" beside the grid, which moves right by its width; no nut.
        TFramePage p(4, Chord);
        const auto canvas = p.t.Paint(200);
        const TRects grid = Inked(*canvas, "Rectangle");
        ASSERT_EQ(grid.size(), 4u + 5 + 3);
        EXPECT_EQ(grid[0], (std::vector<int>{414, 216, 474, 218}));
        const auto marks = Marks(*canvas);
        ASSERT_EQ(marks.size(), 7u);
        EXPECT_EQ(marks[0], (std::pair<std::string, std::vector<int>>{"X", {411, 196}}));
        EXPECT_EQ(marks.back(), (std::pair<std::string, std::vector<int>>{"V", {400, 216}}));
    }
}

TEST(FramePainter, FingersArePillsJoinedByFingerAndRow)
{
    struct TCase {
        std::vector<std::pair<int, int>> Strings;
        int Barre;
        TRects Pills;
    };
    const TCase cases[] = {
        // The same finger on the same row joins strings 4 and 5.
        {Chord, 0, {{415, 248, 423, 254}, {427, 236, 435, 242}, {451, 224, 471, 230}, {463, 224, 471, 230}}},
        // Different fingers on one row: a pill each.
        {{{0, 0}, {0, 0}, {2, 1}, {0, 0}, {1, 1}, {0, 0}}, 0, {{427, 224, 435, 230}, {451, 224, 459, 230}}},
        // A barre row runs from its first fingered string to the last string.
        {{{X, 0}, {1, 1}, {3, 3}, {0, 0}, {0, 0}, {0, 0}}, 1, {{415, 224, 470, 230}, {427, 248, 435, 254}}},
    };
    for (const TCase& c : cases) {
        TFramePage p(0, c.Strings, c.Barre);
        const auto canvas = p.t.Paint(200);
        TRects pills;
        for (auto r : c.Pills) {
            r.insert(r.end(), {8, 8});
            pills.push_back(r);
        }
        EXPECT_EQ(Inked(*canvas, "RoundRect"), pills) << c.Barre;
        for (const TCanvasCall* pill : canvas->Find("RoundRect")) EXPECT_EQ(pill->Pen.Width, 2);
    }
}

TEST(FramePainter, StringsRunAcrossWhenTheNutIsAtTheLeft)
{
    TFramePage p(0, Chord, 0, foLeft);
    const auto canvas = p.t.Paint(200);
    const TRects grid = Inked(*canvas, "Rectangle");
    ASSERT_EQ(grid.size(), 1u + 4 + 5 + 3);
    const TRects first{{416, 206, 418, 268}, {420, 206, 422, 266}, {420, 206, 470, 208},
                       {420, 266, 470, 268}, {468, 206, 470, 268}, {420, 206, 470, 208}};
    EXPECT_EQ(TRects(grid.begin(), grid.begin() + 6), first);
    EXPECT_EQ(grid.back(), (std::vector<int>{456, 206, 458, 268}));
    const TRects pills = Inked(*canvas, "RoundRect");
    ASSERT_EQ(pills.size(), 4u);
    EXPECT_EQ(pills[2], (std::vector<int>{424, 251, 430, 271, 8, 8}));
    // Marks left of the nut, centred on their strings.
    const auto marks = Marks(*canvas);
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks[0].second, (std::vector<int>{404, 198}));
    EXPECT_EQ(marks[5].second, (std::vector<int>{404, 258}));
}

TEST(FramePainter, OtherOrientationsShowOnlyTheSelectionMarks)
{
    for (const TCvFrameOrientation orientation : {foBottom, foRight}) {
        TFramePage p(0, Chord, 0, orientation);
        p.t.Select(p.E);
        const auto canvas = p.t.Paint(200);
        EXPECT_TRUE(Inked(*canvas, "Rectangle").empty());
        EXPECT_TRUE(canvas->Find("RoundRect").empty());
        EXPECT_TRUE(canvas->Find("TextOut").empty());
        EXPECT_EQ(WithPen(*canvas, "Polyline", clRed).size(), 4u);
    }
}

} // namespace FramePainterTestCases
