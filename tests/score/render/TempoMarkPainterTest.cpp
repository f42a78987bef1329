// Metronome and rhythm-equivalence marks, measure numbers and rehearsal marks.

#include "PainterFixture.h"
#include "score/model/items/MarkFlags.h"

#include <gtest/gtest.h>

#include <set>

namespace TempoMarkPainterTestCases {

namespace {

constexpr TColor Ink = 0x123456;
const TRect Box{1600, 800, 1760, 848}; // device (200, 100)-(220, 106) at 100 %

struct TMarked {
    TPainterFixture t;
    TCvMark* Mark;
    PCvCalcItem E;

    TMarked(uint8_t Kind, int Value, int Flags = 0, int Word4 = 0)
    {
        Mark = t.Mark(Kind, Value);
        Mark->PutU8(MarkBlock::Flags, static_cast<uint8_t>(Flags));
        Mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(Word4));
        Mark->PutU32(MarkBlock::Color, static_cast<uint32_t>(Ink));
        E = t.Place(Mark, Box);
    }
};

std::vector<TRect> Fills(const TRecordingCanvas& Canvas)
{
    std::vector<TRect> fills;
    for (const TCanvasCall* c : Canvas.Find("FillRect"))
        if (c->Brush.Color == Ink) fills.push_back({c->Args[0], c->Args[1], c->Args[2], c->Args[3]});
    return fills;
}

} // namespace

TEST(TempoMarkPainter, MetronomeNoteSitsHigherForTheFirstCharacter)
{
    // The note stands page u(8) above the box's bottom, n = 0 (no stem)
    // 2 u(8) + u(2); the digits stand level with the note, the same height
    // from its baseline.
    std::set<int> digitsFromNote;
    for (const auto& [n, baseline] : {std::pair{0, 88}, {3, 98}}) {
        TMarked m(6, n, 0, 120);
        const auto canvas = m.t.Paint();
        const auto glyphs = Glyphs(*canvas);
        ASSERT_EQ(glyphs.size(), 1u) << n;
        EXPECT_EQ(glyphs[0].Code, 42 + n);
        EXPECT_EQ(glyphs[0].X, 200);
        EXPECT_EQ(glyphs[0].Baseline, baseline);
        EXPECT_EQ(glyphs[0].Call->Font.Size(), 18);
        EXPECT_EQ(glyphs[0].Call->Font.Color, Ink);
        // "=" and the tempo after the note (12 pixels wide) and page u(1).
        const auto text = canvas->Find("TextOut").back();
        EXPECT_EQ(text->Text, "=120");
        ASSERT_EQ(text->Args.size(), 2u);
        EXPECT_EQ(text->Args[0], 213);
        digitsFromNote.insert(text->Args[1] - baseline);
        EXPECT_EQ(text->Font.Size(), 8);
    }
    EXPECT_EQ(digitsFromNote.size(), 1u);
}

// A metronome mark in parentheses: "(" at the mark's left, the note after
// it, ")" closing the tempo, all in the tempo's size.
TEST(TempoMarkPainter, MetronomeInParenthesesEnclosesNoteAndTempo)
{
    TMarked plain(6, 2, 0, 84), bracketed(6, 2, MarkBlock::TempoBrackets, 84);
    const auto without = plain.t.Paint();
    const auto with = bracketed.t.Paint();
    // The texts in the tempo's size (the note is a glyph of its own).
    auto sized = [](const TRecordingCanvas& Canvas) {
        std::vector<const TCanvasCall*> texts;
        for (const TCanvasCall* c : Canvas.Find("TextOut"))
            if (c->Font.Size() == 8) texts.push_back(c);
        return texts;
    };
    ASSERT_EQ(sized(*without).size(), 1u);
    EXPECT_EQ(sized(*without)[0]->Text, "=84");
    const auto texts = sized(*with);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Text, "(");
    ASSERT_EQ(texts[0]->Args.size(), 2u);
    EXPECT_EQ(texts[0]->Args[0], 200);
    EXPECT_EQ(texts[0]->Args[1], texts[1]->Args[1]); // on the digits' line
    EXPECT_EQ(texts[0]->Font.Size(), 8);
    EXPECT_EQ(texts[1]->Text, "=84)");
    const auto glyphs = Glyphs(*with);
    ASSERT_EQ(glyphs.size(), 1u);
    // The note and the tempo move right by the width of "(".
    const int shift = glyphs[0].X - 200;
    EXPECT_GT(shift, 0);
    EXPECT_EQ(texts[1]->Args[0], sized(*without)[0]->Args[0] + shift);
}

TEST(TempoMarkPainter, SwingMarkPairsBeamsAndBracket)
{
    struct TCase {
        int Side; // 0: triplet figure on the left
        int Value;
        std::vector<TRect> Fills;
        bool Flag;
        int CloseX;
    };
    // At 100 %: "(" 6 wide, note heads 9 wide, stems from y0 = 107 down 16.
    const TCase cases[] = {
        {0,
         32,
         {{214, 107, 215, 123},
          {227, 107, 228, 123},
          {215, 107, 228, 110},
          {222, 111, 228, 114}, // triplet: short beam
          {212, 103, 216, 104},
          {212, 103, 213, 105},
          {225, 103, 229, 104},
          {228, 103, 229, 105}, // bracket
          {246, 107, 247, 123},
          {259, 107, 260, 123},
          {247, 107, 260, 110},
          {247, 111, 260, 114}}, // double beam
         false,
         262},
        {1,
         64,
         {{214, 107, 215, 123},
          {227, 107, 228, 123},
          {215, 107, 228, 110}, // straight eighths: one beam
          {246, 107, 247, 123},
          {259, 107, 260, 123}, // quarter and flagged eighth
          {244, 103, 248, 104},
          {244, 103, 245, 105},
          {257, 103, 261, 104},
          {260, 103, 261, 105}},
         true,
         266},
    };
    for (const TCase& c : cases) {
        TMarked m(8, c.Side, 0, c.Value);
        const auto canvas = m.t.Paint();
        EXPECT_EQ(Fills(*canvas), c.Fills) << c.Value;
        const auto glyphs = Glyphs(*canvas);
        ASSERT_EQ(glyphs.size(), c.Flag ? 5u : 4u);
        EXPECT_EQ(glyphs[0].X, 206);
        EXPECT_EQ(glyphs[0].Baseline, 123);
        if (c.Flag) {
            EXPECT_EQ(glyphs.back().Code, '6');
            EXPECT_EQ(glyphs.back().X, 259);
            EXPECT_EQ(glyphs.back().Baseline, 107);
        }
        const auto texts = canvas->Find("TextOut");
        for (const TCanvasCall* t : texts)
            EXPECT_EQ(t->Brush.Style, bsClear) << t->Text; // no background box behind a glyph
        const TCanvasCall* close = texts.back();
        EXPECT_EQ(close->Text, ")");
        EXPECT_EQ(close->Args, (std::vector<int>{c.CloseX, 111}));
        for (const TCanvasCall* t : texts)
            if (t->Text == "=")
                EXPECT_EQ(t->Args, (std::vector<int>{232, 115}));
            else if (t->Text == "3")
                EXPECT_EQ(t->Args[1], 100);
    }
}

TEST(TempoMarkPainter, MeasureNumbersHideInPrintedStylesUnlessPrinted)
{
    struct TCase {
        TCvWindowStyle Style;
        bool Print;
        bool Drawn;
    };
    const TCase cases[] = {
        {wsNormal, false, true}, {wsView, false, true},    {wsPreview, false, false},
        {wsPrint, false, false}, {wsExport, false, false}, {wsPreview, true, true},
    };
    for (const TCase& c : cases) {
        TMarked m(27, 0);
        m.t.Piece->MeasureLayouts[0]->Number = 17;
        m.t.Score.Settings()[TCvScore::TSettings::PrintMeasureNumbers] = c.Print;
        m.t.View.FStyle = c.Style;
        const auto canvas = m.t.Paint();
        EXPECT_EQ(Texts(*canvas), c.Drawn ? std::vector<std::string>{"17"} : std::vector<std::string>{})
            << int(c.Style) << c.Print;
    }
}

TEST(TempoMarkPainter, MeasureNumbersAreAntialiasedAtEveryZoom)
{
    for (const int zoom : {30, 100}) {
        TMarked m(27, 0);
        m.t.Piece->MeasureLayouts[0]->Number = 5;
        const auto canvas = m.t.Paint(zoom);
        const auto texts = canvas->Find("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Font.Quality, fqAntialiased) << zoom;
        EXPECT_EQ(texts[0]->Font.Color, Ink);
    }
    TMarked m(27, 0);
    const auto canvas = m.t.Paint();
    const auto text = canvas->Find("TextOut")[0];
    // The text's baseline page u(8) below the top, in the text font at F(7).
    EXPECT_EQ(text->Args[1] + TFixedFontMetrics().GetTextMetrics(text->Font).Ascent, 108);
    EXPECT_EQ(text->Font.Name, m.t.Score.TextFont);
}

TEST(TempoMarkPainter, RehearsalMarksCountInLettersOrNumbersInTheirFrame)
{
    struct TCase {
        int Counter;
        int Flags;
        const char* Text;
        const char* Frame;
    };
    const TCase cases[] = {
        {1, 0x00, "A", nullptr},   {26, 0x00, "Z", nullptr},  {27, 0x00, "AA", nullptr},   {27, 0x80, "27", nullptr},
        {27, 0x40, "AA", nullptr}, {3, 0x08, "C", "Ellipse"}, {3, 0x04, "C", "Rectangle"}, {3, 0x0C, "C", "Rectangle"},
        {0, 0x00, "", nullptr}, // a counter not yet started shows no letter
    };
    for (const TCase& c : cases) {
        TMarked m(28, 0, c.Flags);
        m.t.Piece->MeasureLayouts[0]->Rehearsal = static_cast<uint16_t>(c.Counter);
        const auto canvas = m.t.Paint();
        const auto texts = canvas->Find("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Text, c.Text) << c.Counter << " " << c.Flags;
        // Centred in the box, u(1) below its top; F(10) is 6 pixels a character.
        const int width = 6 * static_cast<int>(std::string(c.Text).size());
        EXPECT_EQ(texts[0]->Args, (std::vector<int>{(420 - width) / 2, 101}));
        std::vector<const TCanvasCall*> frames = WithPen(*canvas, "Ellipse", Ink);
        for (const TCanvasCall* call : WithPen(*canvas, "Rectangle", Ink)) frames.push_back(call);
        ASSERT_EQ(frames.size(), c.Frame ? 1u : 0u);
        if (c.Frame) {
            const TCanvasCall* frame = frames[0];
            EXPECT_EQ(frame->Name, c.Frame);
            EXPECT_EQ(frame->Args, (std::vector<int>{201, 101, 219, 105}));
            EXPECT_EQ(frame->Pen.Color, Ink);
            EXPECT_EQ(frame->Brush.Style, bsClear);
        }
    }
}

} // namespace TempoMarkPainterTestCases
