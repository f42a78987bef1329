// Slanted bars, beat-repeat slashes, measure-repeat signs and multi-measure rests.

#include "PainterFixture.h"

#include <gtest/gtest.h>

namespace RepeatPainterTestCases {

namespace {

// Model coordinates are eighths of a device pixel here: 1600 / 8 = 200 and 896 / 8 = 112, so the
// box is 20 by 12 pixels.
const TRect Box{1600, 800, 1760, 896};  // device (200, 100)-(220, 112)
const TRect Box2{1600, 800, 1920, 896}; // device (200, 100)-(240, 112)

// Keeps the polygons filled with Brush in drawing order, so comparing the result checks order and
// number as well as corners.
std::vector<std::vector<TPoint>> Polygons(const TRecordingCanvas& Canvas, TColor Brush)
{
    std::vector<std::vector<TPoint>> shapes;
    for (const TCanvasCall* c : Canvas.Find("Polygon"))
        if (c->Brush.Color == Brush) shapes.push_back(c->Points);
    return shapes;
}

// The same filter for calls whose geometry is recorded in Args. Nothing found gives an empty list,
// which the beat-slash case below expects for its dots.
std::vector<std::vector<int>> Calls(const TRecordingCanvas& Canvas, const char* Name, TColor Brush)
{
    std::vector<std::vector<int>> args;
    for (const TCanvasCall* c : Canvas.Find(Name))
        if (c->Brush.Color == Brush) args.push_back(c->Args);
    return args;
}

} // namespace

// Each bar climbs 8 pixels over the width of 20 and is G = 3 thick. The second starts at 108 + 4 =
// 112 and so reaches down to 115, past the box's bottom of 112.
TEST(RepeatPainter, SlantedBarsAreBlackWhenSmoothedAndInTheirColourOtherwise)
{
    TPainterFixture t;
    TCvMark* bars = t.Mark(37, 0);
    bars->PutU32(MarkBlock::Color, clBlue);
    t.Place(bars, Box);
    // w = 1, G = 3, rise = 8; the second bar G + w lower.
    const std::vector<std::vector<TPoint>> expected{{{200, 108}, {220, 100}, {220, 103}, {200, 111}},
                                                    {{200, 112}, {220, 104}, {220, 107}, {200, 115}}};
    const auto smooth = t.Paint();
    EXPECT_EQ(Polygons(*smooth, clBlack), expected);
    EXPECT_TRUE(Polygons(*smooth, clBlue).empty());
    EXPECT_TRUE(smooth->Find("Polygon").back()->Antialias);
    const auto plain = t.PaintPlain();
    EXPECT_EQ(Polygons(*plain, clBlue), expected);
    EXPECT_EQ(plain->Find("Polygon").back()->Pen.Style, psClear);
}

TEST(RepeatPainter, SlashesCountFromOneAndMeasureRepeatsHaveTwoDots)
{
    // mid = 106, d = 6, t = 2, h = 6, step = 4.
    auto slash = [](int x) { return std::vector<TPoint>{{x, 112}, {x + 2, 112}, {x + 14, 100}, {x + 12, 100}}; };
    // Count n gives n + 1 slashes, each 4 pixels after the one before. With one more slash the
    // lower dot of kind 41 moves from x 207 to 211, while the upper one stays at 202.
    struct TCase {
        int Kind, Count;
        std::vector<std::vector<TPoint>> Slashes;
        std::vector<std::vector<int>> Dots;
    } cases[] = {
        {41, 0, {slash(200)}, {{202, 100, 206, 104}, {207, 108, 211, 112}}},
        {41, 1, {slash(200), slash(204)}, {{202, 100, 206, 104}, {211, 108, 215, 112}}},
        {40, 2, {slash(200), slash(204), slash(208)}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind * 10 + c.Count);
        TPainterFixture t;
        TCvMark* mark = t.Mark(static_cast<uint8_t>(c.Kind), c.Count);
        mark->PutU32(MarkBlock::Color, clBlue);
        t.Place(mark, Box);
        const auto canvas = t.PaintPlain();
        EXPECT_EQ(Polygons(*canvas, clBlue), c.Slashes);
        EXPECT_EQ(Calls(*canvas, "Ellipse", clBlue), c.Dots);
    }
}

TEST(RepeatPainter, BeatSlashesIgnoreTheVoiceAndMeasureRepeatsTheKeysStaff)
{
    // The cursor stands on staff 0, voice 0.
    struct TCase {
        // The high nibble of VoiceKey is the staff and the low nibble the voice, so 0x10 names
        // staff 1, voice 0.
        int Kind, VoiceKey;
        bool Grey;
    } cases[] = {
        {40, 0x01, false},                    // another voice
        {40, 0x10, true},                     // another staff by the key
        {41, 0x01, true},  {41, 0x10, false}, // the staff is the row's
        {42, 0x01, true},  {42, 0x10, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind * 1000 + c.VoiceKey);
        TPainterFixture t;
        t.View.SetDataStyle(dsActiveVoice);
        TCvMark* mark = t.Mark(static_cast<uint8_t>(c.Kind), 0);
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(c.VoiceKey));
        mark->PutU16(MarkBlock::Length, 2);
        mark->PutU32(MarkBlock::Color, clBlue);
        PCvCalcItem e = t.Place(mark, Box);
        e->Box2 = Box2;
        const auto canvas = t.PaintPlain();
        const TColor expected = c.Grey ? clGray : clBlue;
        // The rest is made of filled rectangles, the slashes of polygons. The last shape is the
        // one examined, so earlier fills do not matter.
        const auto shapes = c.Kind == 42 ? canvas->Find("FillRect") : canvas->Find("Polygon");
        ASSERT_FALSE(shapes.empty());
        EXPECT_EQ(shapes.back()->Brush.Color, expected);
        EXPECT_EQ(shapes.back()->Pen.Color, expected);
    }
}

TEST(RepeatPainter, MultiMeasureRestBlocksByCount)
{
    // L = 200, T = 100, R = 240, B = 112; d = 6, h = 3, w = 1.
    const std::vector<std::vector<int>> hbar{{200, 100, 201, 112}, {239, 100, 240, 112}, {201, 101, 239, 111}};
    // Counts 2 to 9 split into fours (full height), twos (6 high) and ones (3 high). For 7 = 4 + 2
    // + 1 the blocks start at 200, 206 and 212; all but the last are 3 wide, and the last runs on
    // to R. Without a four the blocks start at y 106 instead of 100.
    struct TCase {
        int Count;
        std::vector<std::vector<int>> Blocks;
    } cases[] = {
        {1, hbar},
        {2, {{200, 106, 240, 112}}},
        {3, {{200, 106, 203, 112}, {206, 106, 240, 109}}},
        {4, {{200, 100, 240, 112}}},
        {5, {{200, 100, 203, 112}, {206, 100, 240, 103}}},
        {6, {{200, 100, 203, 112}, {206, 100, 240, 106}}},
        {7, {{200, 100, 203, 112}, {206, 100, 209, 106}, {212, 100, 240, 103}}},
        {8, {{200, 100, 203, 112}, {206, 100, 240, 112}}},
        {9, {{200, 100, 203, 112}, {206, 100, 209, 112}, {212, 100, 240, 103}}},
        {10, hbar},
        {123, hbar},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Count);
        TPainterFixture t;
        TCvMark* rest = t.Mark(42, 0);
        rest->PutU16(MarkBlock::Length, static_cast<uint16_t>(c.Count));
        rest->PutU32(MarkBlock::Color, clBlue);
        PCvCalcItem e = t.Place(rest, Box);
        e->Box2 = Box2;
        const auto canvas = t.PaintPlain();
        EXPECT_EQ(Calls(*canvas, "FillRect", clBlue), c.Blocks);
        // The number, bold at F(9), centred over the rectangle with "A"'s height above it.
        const auto texts = canvas->Find("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        const TCanvasCall& text = *texts[0];
        EXPECT_EQ(text.Text, std::to_string(c.Count));
        TFixedFontMetrics metrics;
        // 440 is L + R, so a text 10 pixels wide would start at (440 - 10) / 2 = 215 and end at
        // 225, centred on 220.
        EXPECT_EQ(text.Args,
                  (std::vector<int>{(440 - metrics.TextWidth(text.Font, text.Text)) / 2,
                                    100 - metrics.GetTextMetrics(text.Font).Height}));
        EXPECT_EQ(text.Font.Size(), 9);
        EXPECT_EQ(text.Font.Style, fsBold);
        EXPECT_EQ(text.Font.Color, clBlue);
        EXPECT_EQ(text.Brush.Style, bsClear);
        // The bold must not outlast the number, or later text on this canvas would be bold too.
        EXPECT_EQ(canvas->Font().Style, 0);
    }
}

TEST(RepeatPainter, MultiMeasureRestOnAHiddenRowDrawsNothingAndMarksItsBox)
{
    TPainterFixture t;
    TCvMark* rest = t.Mark(42, 0);
    rest->PutU16(MarkBlock::Length, 4);
    PCvCalcItem e = t.Place(rest, Box);
    e->Box2 = Box2;
    t.Select(e);
    const auto shown = t.PaintPlain();
    // Corner marks on Box (200, 100)-(220, 112), not on Box2.
    const auto marks = shown->Find("Polyline");
    ASSERT_EQ(marks.size(), 4u);
    // Each corner is one polyline; index 1 is the upper right, with legs of 2 pixels. Measured on
    // Box2, its corner would be at x 240.
    EXPECT_EQ(marks[1]->Points, (std::vector<TPoint>{{218, 100}, {220, 100}, {220, 102}}));
    // The same layout is painted again with the row's flag cleared: even the selection marks must
    // go.
    t.Row()->Flags &= ~lrShown;
    const auto hidden = t.PaintPlain();
    EXPECT_TRUE(hidden->Calls().empty());
}

} // namespace RepeatPainterTestCases
