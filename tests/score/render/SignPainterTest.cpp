// Accolades, clefs, key signatures and time signatures.

#include "PainterFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

namespace SignPainterTestCases {

namespace {

const TRect Box{1600, 800, 1760, 848}; // device (200, 100)-(220, 106)

using TGlyphs = std::vector<std::pair<int, TPoint>>; // code at (x, baseline)

TGlyphs Drawn(const TRecordingCanvas& Canvas)
{
    TGlyphs drawn;
    for (const TGlyphCall& g : Glyphs(Canvas)) drawn.push_back({g.Code, {g.X, g.Baseline}});
    return drawn;
}

// Key signatures: y0 = T + u(7) + u(8) = 115, d = 6, steps of u(5).
constexpr int Y0 = 115;

} // namespace

TEST(KeyPainter, SharpsFlatsAndCustomSignsAtTheirPlaces)
{
    struct TCase {
        int Code;
        TGlyphs Expected;
    };
    const std::vector<TCase> cases{
        {3, {{'B', {200, Y0}}, {'B', {205, Y0 + 9}}, {'B', {210, Y0 - 3}}}},
        {12, {{'@', {200, Y0 + 12}}, {'@', {205, Y0 + 3}}}},
        {20, {{'@', {200, Y0 + 5 * 6 - (-1 * 6) / 2}}, {'B', {210, Y0 + 5 * 6 - (10 * 6) / 2}}}},
    };
    for (const TCase& c : cases) {
        TPainterFixture t;
        TCvMark* key = t.Mark(3, c.Code);
        if (c.Code == 20) {
            key->Table().assign(7, 0);
            key->Table()[0] = 0x4601; // B flat below middle C's octave: octave 4, step 6
            key->Table()[2] = 0x6303; // F sharp an octave up
        }
        t.Place(key, Box);
        const auto canvas = t.Paint();
        EXPECT_EQ(Drawn(*canvas), c.Expected) << c.Code;
    }
}

TEST(KeyPainter, AKeyOfNoSignsShowsNaturalsWhereTheReplacedKeyHadItsSigns)
{
    TPainterFixture t;
    TCvMark* key = t.Mark(3, 0);
    key->ReplacedKey = 12;
    t.Place(key, Box);
    const auto canvas = t.Paint();
    EXPECT_EQ(Drawn(*canvas), (TGlyphs{{'D', {200, Y0 + 12}}, {'D', {205, Y0 + 3}}}));
}

TEST(KeyPainter, CancellationsPutOnlyTheNeededNaturalsSideBySide)
{
    // Four sharps to one: the naturals of C, G and D, without gaps.
    TPainterFixture t;
    TCvMark* old = t.Mark(3, 4);
    TCvCalcItem oldPlacement;
    oldPlacement.Item = old;
    TCvMark* key = t.Mark(3, 1);
    t.Place(key, Box)->EditRefs() = {&oldPlacement};
    const auto canvas = t.Paint();
    EXPECT_EQ(Drawn(*canvas), (TGlyphs{{'D', {200, Y0 + 9}}, {'D', {205, Y0 - 3}}, {'D', {210, Y0 + 6}}}));
}

TEST(KeyPainter, NothingAfterAPercussionClef)
{
    TPainterFixture t;
    TCvMark* clef = t.Mark(2, 14);
    PCvCalcItem clefPlacement = t.Place(clef, {1200, 800, 1280, 1000});
    TCvMeasureLayout& record = *t.Piece->MeasureLayouts[0];
    record.Parts.resize(1);
    record.Parts[0].Staves.resize(1);
    record.Parts[0].Staves[0].Clefs = {clefPlacement};
    t.Place(t.Mark(3, 2), Box);
    const auto canvas = t.Paint();
    EXPECT_TRUE(Glyphs(*canvas).empty());
    // The percussion clef itself: a frame of four bars, nothing where the key
    // would stand (the measure's middle holds the empty staff's whole rest).
    EXPECT_EQ(InColumns(*canvas, "FillRect", 100, 300).size(), 4u);
}

TEST(TimePainter, NumbersInTheTextFontAboveAndBelowTheMiddle)
{
    TPainterFixture t;
    TCvMark* time = t.Mark(4, 0);
    time->PutU16(MarkBlock::Length, 0x0202);
    time->PutU8(MarkBlock::Flags, 1); // a symbol only for 4/4
    t.Place(time, Box);
    const auto canvas = t.Paint();
    const auto texts = canvas->Find("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    // 10 points: 13-pixel em, 6-pixel digits, "A" 15 high; s = u(2), mid 103.
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{207, 90}));
    EXPECT_EQ(texts[1]->Args, (std::vector<int>{207, 101}));
    EXPECT_EQ(texts[0]->Font.Name, "Arial");
    EXPECT_EQ(texts[0]->Font.Style, fsBold);
    EXPECT_EQ(texts[0]->Font.Size(), 10);
}

// Cut time is its sign in 2/2 as in 4/4 and 2/4; the common sign only in 4/4.
TEST(TimePainter, CutTimeSignInTwoTwoFourFourAndTwoFour)
{
    for (const auto& [word, flags, sign] :
         {std::tuple{0x0202, 2, true}, std::tuple{0x0404, 2, true}, std::tuple{0x0204, 2, true},
          std::tuple{0x0202, 1, false}, std::tuple{0x0304, 2, false}}) {
        TPainterFixture t;
        TCvMark* time = t.Mark(4, 0);
        time->PutU16(MarkBlock::Length, static_cast<uint16_t>(word));
        time->PutU8(MarkBlock::Flags, static_cast<uint8_t>(flags));
        t.Place(time, Box);
        const auto canvas = t.Paint();
        const auto glyphs = Glyphs(*canvas);
        EXPECT_EQ(glyphs.size(), sign ? 1u : 0u) << word << " " << flags;
        if (sign && !glyphs.empty()) EXPECT_EQ(glyphs[0].Code, '(');
    }
}

TEST(ClefPainter, CodeZeroDrawsNothingButCanBeSelected)
{
    TPainterFixture t;
    t.Select(t.Place(t.Mark(2, 0), Box));
    const auto canvas = t.Paint();
    EXPECT_TRUE(canvas->Find("TextOut").empty());
    EXPECT_EQ(canvas->Find("Polyline").size(), 4u);
}

TEST(ClefPainter, OctaveFiguresInItalicsOrThroughTheGlyphRoutine)
{
    TPainterFixture t;
    t.Place(t.Mark(2, 5), Box);
    t.Place(t.Mark(2, 6), {2400, 800, 2560, 848});
    const auto canvas = t.Paint();
    std::vector<const TCanvasCall*> eights;
    for (const TCanvasCall* c : canvas->Find("TextOut"))
        if (c->Text == "8") eights.push_back(c);
    ASSERT_EQ(eights.size(), 2u);
    // Below the treble clef: (L + c6 + c8, T + 3 c6 + 2 c8), italic.
    EXPECT_EQ(eights[0]->Args, (std::vector<int>{214, 134}));
    EXPECT_EQ(eights[0]->Font.Style, fsItalic);
    EXPECT_EQ(eights[0]->Font.Size(), 8);
    // Beside the bass clef, upright, baseline at T + 2 c6 + 2 c8.
    EXPECT_EQ(eights[1]->Font.Style, 0);
    EXPECT_EQ(eights[1]->Args[1] + 11, 128);
}

TEST(AccoladePainter, BracketHooksScaleWithTheStaffAndTheSquareBracketDoesNot)
{
    for (const auto& [size, shape, first] :
         {std::tuple{100, 1, TPoint{207, 98}}, {50, 1, TPoint{203, 99}}, {50, 2, TPoint{205, 100}}}) {
        TPainterFixture t({{5, false, size}});
        TCvMark* accolade = t.Mark(1, shape);
        t.Place(accolade, {1600, 800, 1680, 1600});
        const auto canvas = t.Paint();
        const auto polygons = canvas->Find("Polygon");
        ASSERT_EQ(polygons.size(), 1u);
        EXPECT_EQ(polygons[0]->Points.front(), first) << size << " " << shape;
    }
}

TEST(AccoladePainter, BraceIsTheBraceGlyphAsTallAsTheGroup)
{
    TPainterFixture t;
    t.Place(t.Mark(1, 0), {1600, 800, 1680, 1600}); // device 200..210, 100..200
    const auto canvas = t.Paint();
    const auto glyphs = Glyphs(*canvas);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].Code, '!');
    EXPECT_EQ(glyphs[0].Call->Font.Height, 200);
    EXPECT_EQ(glyphs[0].X, 202);
    EXPECT_EQ(glyphs[0].Baseline, 150);
}

// The brace's font is as wide on average as the staff's size and the scale
// at the zoom give: 30 pixels at 100, in proportion otherwise.
TEST(AccoladePainter, BraceWidthFollowsTheStaffSizeAndTheScale)
{
    for (const auto& [size, scale, width] : {std::tuple{100, 100, 30}, {50, 100, 15}, {100, 200, 60}, {75, 50, 11}}) {
        TPainterFixture t({{5, false, size}});
        t.Place(t.Mark(1, 0), {1600, 800, 1680, 1600});
        const auto canvas = t.PaintMeasure(scale, false);
        const auto glyphs = Glyphs(*canvas);
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].Call->Font.Width, width) << size << " " << scale;
    }
}

} // namespace SignPainterTestCases
