// Brackets, octave lines and the guitar marks of a text and a line.

#include "LineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace BracketPainterTestCases {

namespace {

// Paints one bracket, octave line or guitar mark at a time on a recording canvas and compares the
// recorded strokes, texts, arcs and grips with expected pixels. The tests build a TLine from a
// kind, a sub kind and a rectangle in eighths of a pixel, so 1600 is device 200 at 100 %. Flags,
// drag and selection must be set before painting, because the checks read only the calls that
// painting recorded. Smoothed and plain painting place strokes differently and have their own
// expected values. Widths of texts are not written as numbers but measured on a second recording
// canvas.
const TRect Tall{1600, 800, 1680, 1200}; // device (200, 100)-(210, 150)
// The middle y 105 is the base of most expectations below. A one pixel upright at the right end
// stands at x 299, just inside the edge at 300.
const TRect Wide{1600, 800, 2400, 880};  // device (200, 100)-(300, 110), y0 105

// Where a text was written and how wide it is in its font.
struct TTextAt {
    std::string Text;
    int X, Y, Width, HeightA;
};

// Keeps only texts in the Ink colour, in the order they were written, so an index into the result
// is also the drawing order.
std::vector<TTextAt> TextsAt(const TRecordingCanvas& Canvas)
{
    std::vector<TTextAt> found;
    for (const TCanvasCall* c : Canvas.Find("TextOut")) {
        if (c->Font.Color != Ink) continue;
        // A fresh canvas takes the recorded font, so measuring adds no calls to the canvas under
        // test and the width is that of the font the text was written in.
        TRecordingCanvas measure;
        measure.SetFont(c->Font);
        found.push_back({c->Text, c->Args[0], c->Args[1], measure.TextWidth(c->Text), measure.TextHeight("A")});
    }
    return found;
}

} // namespace

// Segments are compared in drawing order and direction: for kind 112, sub 1 starts with the foot
// at y 149 and runs up, sub 0 starts with the hook at y 101 and runs down.
TEST(BracketPainter, HangAndVerticalBrackets)
{
    struct TCase {
        int Kind, Sub, Mode;
        std::vector<TSeg> Segs;
    };
    const TCase cases[] = {
        {112, 1, 0, {{{203, 149}, {201, 149}, 1}, {{201, 149}, {201, 100}, 1}}},
        {112, 0, 0, {{{203, 101}, {201, 101}, 1}, {{201, 101}, {201, 150}, 1}}},
        {112, 0, 3, {{{203, 101}, {201, 101}, 1}, {{201, 101}, {201, 151}, 1}}}, // the foot dragged down
        {173, 0, 0, {{{203, 101}, {201, 101}, 1}, {{201, 101}, {201, 149}, 1}, {{201, 149}, {203, 149}, 1}}},
    };
    for (const TCase& c : cases) {
        TLine l(c.Kind, c.Sub, Tall);
        l.E->Flags = static_cast<uint8_t>(c.Mode);
        // The one pixel drag is set in each case but shows only in mode 3, where the stem's end
        // and the grip both go from 150 to 151; mode 0 must ignore it.
        l.E->SetDragOffset({0, 1});
        l.t.Select(l.E);
        const auto canvas = l.t.Paint();
        EXPECT_EQ(Segs(*canvas), c.Segs) << c.Kind << " " << c.Sub;
        EXPECT_EQ(GripCentres(*canvas), (std::vector<TPoint>{{205, c.Mode == 3 ? 151 : 150}}));
    }
}

TEST(BracketPainter, HorizontalBracketOpensUpOrDown)
{
    // K = 10, w = 1, O = 2.
    struct TCase {
        int Sub;
        bool Smooth;
        std::vector<TSeg> Segs;
    };
    const TCase cases[] = {
        {1, true, {{{201, 103}, {201, 107}, 1}, {{201, 107}, {299, 117}, 1}, {{299, 117}, {299, 113}, 1}}},
        {0, true, {{{201, 107}, {201, 103}, 1}, {{201, 103}, {299, 113}, 1}, {{299, 113}, {299, 117}, 1}}},
        {1, false, {{{201, 101}, {201, 109}, 1}, {{201, 109}, {299, 109}, 1}, {{299, 109}, {299, 101}, 1}}},
        {0, false, {{{201, 109}, {201, 101}, 1}, {{201, 101}, {299, 101}, 1}, {{299, 101}, {299, 109}, 1}}},
    };
    for (const TCase& c : cases) {
        // The last argument, 80 eighths, is the 10 pixel drop of the right end. Smoothed, the
        // hooks reach 2 pixels either side of the middle, 103 to 107 on the left and 113 to 117 on
        // the right. Plain painting ignores the drop and uses 101 and 109 at both ends.
        TLine l(118, c.Sub, Wide, 840, 80);
        l.Mark->PutU8(MarkBlock::Extra, 1);
        l.t.Select(l.E);
        const auto canvas = c.Smooth ? l.t.Paint() : l.t.PaintPlain();
        EXPECT_EQ(Segs(*canvas), c.Segs) << c.Sub << " " << c.Smooth;
        for (const TCanvasCall* line : canvas->Find("LineTo")) {
            // Strokes of other colours are skipped, so the pen style is checked on the bracket
            // alone: with Extra 1 it is dashed when smoothed and solid when plain.
            if (line->Pen.Color == Ink) {
                EXPECT_EQ(line->Pen.Style, c.Smooth ? psDash : psSolid);
            }
        }
        // The grips follow the dropped end, 105 + 10 = 115, in plain painting too, although the
        // plain bracket itself stays level.
        EXPECT_EQ(GripCentres(*canvas), (std::vector<TPoint>{{300, 115}, {294, 115}}));
    }
}

TEST(BracketPainter, OctaveLinesLabelAndHook)
{
    // The hook runs from the middle to the bottom edge, 110, for 8va and 15ma and to the top edge,
    // 100, for 8vb and 15mb. Sub kinds 4 and 255, beyond the four listed first, give the same as
    // 2.
    for (const auto& [sub, label, hook] : {std::tuple{0, "8va", 110},
                                           {1, "8vb", 100},
                                           {2, "15ma", 110},
                                           {3, "15mb", 100},
                                           {4, "15ma", 110},
                                           {255, "15ma", 110}}) {
        TLine l(169, sub, Wide);
        const auto canvas = l.t.Paint();
        const auto texts = TextsAt(*canvas);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Text, label);
        EXPECT_EQ(texts[0].Y, 105 - texts[0].HeightA / 2);
        EXPECT_TRUE(canvas->Find("TextOut")[0]->Font.Style & fsItalic);
        // The line leaves one pixel free after the label.
        const int x = 200 + texts[0].Width + 1;
        EXPECT_EQ(Segs(*canvas), (std::vector<TSeg>{{{x, 105}, {299, 105}, 1}, {{299, 105}, {299, hook}, 1}})) << sub;
    }
}

TEST(BracketPainter, PlainOctaveLineIsADottedBandWithASolidHook)
{
    // At 200 %: y0 210, w 2, page u(1) 2; the band's lines lie at offsets 0 and 1.
    for (const auto& [sub, hook] :
         {std::pair{0, TSeg{{598, 209}, {598, 208}, 2}}, {1, TSeg{{598, 211}, {598, 202}, 2}}}) {
        TLine l(169, sub, Wide);
        const auto canvas = l.t.PaintMeasure(200, false);
        const auto segs = Segs(*canvas);
        ASSERT_EQ(segs.size(), 3u);
        // The start depends on the label's width, so it is read from the first line; the second
        // must then begin at the same x.
        const int x = segs[0].A.X;
        EXPECT_EQ(segs[0], (TSeg{{x, 210}, {598, 210}, 1}));
        EXPECT_EQ(segs[1], (TSeg{{x, 211}, {598, 211}, 1}));
        EXPECT_EQ(segs[2], hook) << sub;
        EXPECT_EQ(canvas->Find("LineTo")[0]->Pen.Style, psDot);
    }
}

TEST(GuitarLinePainter, PalmMuteLineAfterItsTextWhenLongEnough)
{
    struct TCase {
        int Sub, Count, Right;
        bool Smooth;
        size_t Lines;
    };
    const TCase cases[] = {
        {0, 0, 2400, true, 2},                         // no text, always a line and its tick
        {1, 0, 2400, true, 0},                         // the text alone
        {1, 1, 2400, true, 2},  {1, 1, 1640, true, 0}, // too short for the line
        {0, 0, 2400, false, 2},                        // a band of one line and the tick
    };
    for (const TCase& c : cases) {
        // The last argument is the case's Count: with a text, 0 gives no line. A right edge of
        // 1640 is device 205, which leaves only 5 pixels for text and line together.
        TLine l(130, c.Sub, {1600, 800, c.Right, 880}, 840, 0, 0, c.Count);
        const auto canvas = c.Smooth ? l.t.Paint() : l.t.PaintPlain();
        const auto segs = Segs(*canvas);
        ASSERT_EQ(segs.size(), c.Lines) << c.Sub << " " << c.Count << " " << c.Right;
        const auto texts = TextsAt(*canvas);
        EXPECT_EQ(texts.size(), c.Sub == 1 ? 1u : 0u);
        // Without segments the checks below would index an empty list.
        if (c.Lines == 0) continue;
        const int tw = texts.empty() ? 0 : texts[0].Width;
        EXPECT_EQ(segs[0].A, (TPoint{201 + tw, c.Smooth ? 105 : 106}));
        const TSeg tick = c.Smooth ? TSeg{{299, 103}, {299, 107}, 1} : TSeg{{299, 103}, {299, 109}, 1};
        EXPECT_EQ(segs[1], tick);
    }
}

TEST(GuitarLinePainter, MutingArcsLeaveAGapForTheLetter)
{
    TLine l(130, 2, Wide, 840, 80, 0, 1);
    const auto canvas = l.t.PaintPlain();
    TRecordingCanvas fresh;
    // The letter is centred between 200 and 300 and measured in the canvas's initial font. With a
    // width of 10, x is 245 and the arcs stop at 237 and 263, 8 pixels clear on either side.
    const int tw = fresh.TextWidth("M"), x = (500 - tw) / 2;
    const auto texts = TextsAt(*canvas);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].X, x);
    const auto arcs = canvas->Find("Arc");
    ASSERT_EQ(arcs.size(), 2u);
    // Both arcs are cut from the same ellipse: the first four numbers are its box, the next two
    // pairs the points where the arc starts and ends.
    EXPECT_EQ(arcs[0]->Args, (std::vector<int>{200, 105, 300, 120, x - 8, 100, 200, 110}));
    EXPECT_EQ(arcs[1]->Args, (std::vector<int>{200, 105, 300, 120, 300, 110, x + tw + 8, 100}));
    EXPECT_EQ(arcs[0]->Pen.Width, 1);
    EXPECT_TRUE(Segs(*canvas).empty());
    TLine smooth(130, 2, Wide, 840, 80, 0, 1);
    // Smoothed, each arc is a stroked path instead of an Arc call, so only their number is
    // compared.
    EXPECT_EQ(smooth.t.Paint()->Find("StrokePath").size(), 2u);
}

// The texts come in the order numerator, denominator, letter, numeral, with absent ones left out;
// flags 0x06 and 0x0F give a single 1 without a denominator.
TEST(GuitarLinePainter, BarreFractionLetterAndNumeral)
{
    struct TCase {
        int Flags;
        std::vector<std::string> Texts;
    };
    const TCase cases[] = {
        {0x03, {"1", "2", "V"}}, {0x05, {"2", "6", "V"}}, {0x01, {"1", "6", "V"}}, {0x02, {"1", "3", "V"}},
        {0x04, {"2", "3", "V"}}, {0x06, {"1", "V"}},      {0x0F, {"1", "V"}},      {0x10, {"B", "V"}},
        {0x20, {"C", "V"}},      {0x00, {"V"}},
    };
    for (const TCase& c : cases) {
        TLine l(170, 5, Wide, 840, 0, c.Flags);
        const auto canvas = l.t.Paint();
        std::vector<std::string> texts;
        for (const TTextAt& t : TextsAt(*canvas)) texts.push_back(t.Text);
        EXPECT_EQ(texts, c.Texts) << c.Flags;
    }
    {
        // The fraction line, then the numeral u(4) + u(2) on.
        TLine l(170, 5, Wide, 840, 0, 0x03);
        const auto canvas = l.t.Paint();
        EXPECT_EQ(Segs(*canvas), (std::vector<TSeg>{{{201, 105}, {204, 105}, 1}}));
        const auto texts = TextsAt(*canvas);
        // The numerator stands on the fraction line at 105 and the denominator hangs from it.
        EXPECT_EQ(texts[0].Y, 105 - texts[0].HeightA);
        EXPECT_EQ(texts[1].Y, 105);
        EXPECT_EQ(texts[2].X, 206);
    }
    {
        // "C" advances by the width of "B"; the line then runs on with its end tick.
        TLine l(170, 5, Wide, 840, 80, 0xA0, 1);
        const auto canvas = l.t.Paint();
        const auto texts = TextsAt(*canvas);
        ASSERT_EQ(texts.size(), 2u);
        TRecordingCanvas measure;
        measure.SetFont(canvas->Find("TextOut")[0]->Font);
        EXPECT_EQ(texts[1].X, 200 + measure.TextWidth("B"));
        // Here the line starts right at the numeral's end, without a free pixel, and drops 10 to
        // 115 before its 2 pixel tick.
        const int x = texts[1].X + texts[1].Width;
        EXPECT_EQ(Segs(*canvas), (std::vector<TSeg>{{{x, 105}, {299, 115}, 1}, {{299, 115}, {299, 117}, 1}}));
    }
}

TEST(GuitarLinePainter, HarmonicAndStringNumberTexts)
{
    // The numeral counts from zero, so sub 2 is III, whereas the barre's sub 5 is V. Flag 1 drops
    // the FL. prefix, and the line has no end tick.
    for (const auto& [sub, flags, text] : {std::tuple{0, 0, "FL.I"}, {2, 0, "FL.III"}, {0, 1, "I"}}) {
        TLine l(172, sub, Wide, 840, 80, flags, 1);
        const auto canvas = l.t.Paint();
        const auto texts = TextsAt(*canvas);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Text, text);
        EXPECT_EQ(Segs(*canvas), (std::vector<TSeg>{{{200 + texts[0].Width, 105}, {299, 115}, 1}}));
    }
    TLine l(123, 3, Wide, 840, 80, 0, 1);
    const auto canvas = l.t.PaintPlain();
    const auto glyphs = Glyphs(*canvas);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].Code, 150);
    EXPECT_EQ(glyphs[0].Baseline, 105);
    TRecordingCanvas measure;
    measure.SetFont(glyphs[0].Call->Font);
    // Unsmoothed: one line of the band at the rectangle's middle, offset 1.
    EXPECT_EQ(Segs(*canvas),
              (std::vector<TSeg>{{{200 + measure.TextWidth(SymbolFont::SymbolText(150)), 106}, {299, 106}, 1}}));
}

TEST(GuitarLinePainter, ThinPenFollowsZoomScoreScaleAndStaffSize)
{
    // 80 000 % x score 200 % x staff 150 % exceeds 32 bits: t = 1200.
    TLine l(172, 0, {16, 8, 24, 16}, 8, 0, 0, 1, {{.Size = 150}});
    l.t.Score.SetScale(200);
    const auto canvas = l.t.PaintMeasure(80000, false);
    const auto segs = Segs(*canvas);
    // The plain band is drawn as one segment for each pixel of thickness, so 1200 segments span
    // 1199 from first to last.
    ASSERT_EQ(segs.size(), 1200u);
    EXPECT_EQ(segs.back().A.Y - segs.front().A.Y, 1199);
}

} // namespace BracketPainterTestCases
