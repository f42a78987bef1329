// Chord symbols and lyrics: piece sizes and offsets, lyric font sizes,
// alignment, turned lines, the editing highlight and the selection handles.

#include "PainterFixture.h"
#include "platform/Bytes.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Lyric.h"
#include "score/render/PageDrawing.h"

#include <gtest/gtest.h>

namespace TextPainterTestCases {

namespace {

constexpr TColor Ink = 0x123456;
const TRect Box{1600, 800, 1760, 848};  // device (200, 100)-(220, 106) at 100 %
const TRect Box2{1600, 880, 2080, 960}; // device (200, 110)-(260, 120) at 100 %

struct TChordCase {
    int SizeByte;
    bool OwnSize;
    int Zoom;
    TCvWindowStyle Style;
    // Both offsets are eighths of a pixel that grow with the zoom. StartX -16 is 2 pixels left at
    // 100 % (198) and 4 at 200 % (400 becomes 396), while -9 is -1.125 and is cut to -1, giving
    // 199. A positive Level moves the piece down: 40 puts it at 105.
    int StartX, Level; // eighths at 100 %
    // With its own size, a size byte of 12 is expected as 18 points at 100 % and 36 at 200 %. In
    // wsPrint the size ignores the zoom, yet the position still follows it, as the last case shows
    // with X at 400.
    int Points;
    int X, Y;
};

// Size 8 and no own size keep F(8); 12 makes it one and a half times; an own
// size follows the zoom except in print; offsets truncate toward zero.
const TChordCase ChordCases[] = {
    {0, false, 100, wsNormal, 0, 0, 8, 200, 100},    {8, false, 100, wsNormal, -16, 40, 8, 198, 105},
    {12, false, 100, wsNormal, -9, 0, 12, 199, 100}, {12, true, 100, wsNormal, 80, 0, 18, 210, 100},
    {12, true, 200, wsNormal, -16, 0, 36, 396, 200}, {10, true, 200, wsPrint, 0, 16, 12, 400, 204},
};

} // namespace

TEST(ChordPainter, PiecesTakeTheirSizeAndOffset)
{
    for (const TChordCase& c : ChordCases) {
        // A new fixture for each case keeps the chord and window style of one case out of the
        // next.
        TPainterFixture t;
        auto* chord = t.Make<TCvChord>(31, t.Measure());
        chord->PutU8(ChordBlock::FontSize, static_cast<uint8_t>(c.SizeByte));
        chord->PutU32(ChordBlock::Color, static_cast<uint32_t>(Ink));
        TCvChordRecord piece;
        piece.Settings[0] = c.OwnSize;
        piece.Settings[1] = fsItalic;
        piece.Text = "m7";
        piece.StartX = c.StartX;
        piece.LevelOffset = c.Level;
        chord->Records().push_back(piece);
        t.Place(chord, Box);
        t.View.FStyle = c.Style;
        const auto canvas = t.Paint(c.Zoom);
        const auto texts = canvas->Find("TextOut");
        // This has to stop the test on a wrong count, because texts[0] is dereferenced right after
        // it.
        ASSERT_EQ(texts.size(), 1u);
        const TCanvasCall& text = *texts[0];
        EXPECT_EQ(text.Text, "m7");
        EXPECT_EQ(text.Font.Size(), c.Points) << c.SizeByte << " " << c.OwnSize << " " << c.Zoom;
        EXPECT_EQ(text.Font.Style, fsItalic);
        EXPECT_EQ(text.Font.Color, Ink);
        EXPECT_EQ(text.Font.Name, t.Score.TextFont);
        EXPECT_EQ(text.Args, (std::vector<int>{c.X, c.Y})) << c.StartX << " " << c.Level;
    }
}

namespace {

// A page holding one lyric with two boxes: its lines are drawn in Box2, from device y 110, while
// the hyphen and the size handles go by Box, from y 100. The differing tops let a test tell which
// box was used.
struct TLyricPage {
    TPainterFixture t;
    TCvLyric* Lyric;
    PCvCalcItem E;

    explicit TLyricPage(std::vector<std::string> Lines, int Kind = 33, int SizeByte = 8, int Angle = 0)
    {
        Lyric = t.Make<TCvLyric>(static_cast<uint8_t>(Kind), t.Measure());
        Lyric->Lines() = std::move(Lines);
        Lyric->PutU8(LyricBlock::FontSize, static_cast<uint8_t>(SizeByte));
        Lyric->PutU16(LyricBlock::Rotation, static_cast<uint16_t>(Angle));
        Lyric->PutU32(LyricBlock::Color, static_cast<uint32_t>(Ink));
        E = t.Place(Lyric, Box);
        E->Box2 = Box2;
    }
    // Makes the lyric the one being edited. Lines and columns count from 0 and the end column is
    // exclusive, so (0, 2, 1, 3) on "hello", "world" selects "llo" and "wor". Equal start and end
    // give an empty selection. Call it before Paint, which reads this state.
    void Edit(int StartLine, int StartColumn, int EndLine, int EndColumn)
    {
        TCvWindow& v = t.View;
        v.FTextElement = E;
        v.FTextSelStartLine = StartLine, v.FTextSelStartChar = StartColumn;
        v.FTextSelEndLine = EndLine, v.FTextSelEndChar = EndColumn;
    }
};

} // namespace

TEST(LyricPainter, FontSizeFollowsTheVerticalZoomButNotTheScoreScale)
{
    struct TCase {
        int SizeByte, Zoom, Scale;
        TCvWindowStyle Style;
        int Points;
    };
    // Size 10 at 200 % gives 20 points, and a score scale of 150 leaves it at 20 instead of 30. A
    // size byte of 0 falls back to 8, and print keeps 10 whatever the zoom.
    const TCase cases[] = {
        {10, 200, 100, wsNormal, 20}, {10, 200, 150, wsNormal, 20}, {0, 100, 100, wsNormal, 8},
        {10, 150, 100, wsNormal, 15}, {10, 200, 100, wsPrint, 10},
    };
    for (const TCase& c : cases) {
        TLyricPage p({"la"}, 33, c.SizeByte);
        Bytes::PutI32(&p.t.Score.Settings()[TCvScore::TSettings::Scale], c.Scale);
        p.t.View.FStyle = c.Style;
        const auto canvas = p.t.Paint(c.Zoom);
        const auto texts = canvas->Find("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Font.Size(), c.Points) << c.SizeByte << " " << c.Zoom << " " << c.Scale;
        EXPECT_EQ(texts[0]->Font.Name, "Arial");
    }
}

TEST(LyricPainter, LinesAreAlignedInTheirBoxAndStacked)
{
    // "abcd" is 20 pixels wide in 8 points, lines 13 pixels apart; the box is 60 wide.
    for (const auto& [flags, x] : {std::pair{0x00, 200}, {0x10, 220}, {0x20, 240}, {0x30, 200}}) {
        TLyricPage p({"abcd", "ab"});
        // Bits 0x10 and 0x20 choose the alignment. 0x10 centres: 200 + (60 - 20) / 2 = 220. 0x20
        // aligns right: 260 - 20 = 240. Both bits together fall back to the left edge.
        p.Lyric->PutU8(LyricBlock::Byte3, static_cast<uint8_t>(flags));
        const auto canvas = p.t.Paint();
        const auto texts = canvas->Find("TextOut");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->Args, (std::vector<int>{x, 110})) << flags;
        // "ab" is 10 pixels wide, half of "abcd", so it starts 5 pixels further right when centred
        // (225) and 10 further when aligned right (250).
        const int second = flags == 0x10 ? x + 5 : flags == 0x20 ? x + 10 : x;
        EXPECT_EQ(texts[1]->Args, (std::vector<int>{second, 123})) << flags;
    }
}

TEST(LyricPainter, TurnedLinesShiftIntoTheirBox)
{
    struct TCase {
        // Degrees counterclockwise. The start point moves so that the turned block still begins at
        // Box2's corner (200, 110): at 90 the text runs upward from 110 + 100 = 210, at 180 it
        // starts at (200 + 100, 110 + 26), and at 270 at x 200 + 26 = 226.
        int Angle;
        std::vector<int> First, Second;
    };
    // The widest line is 100 pixels, two lines 26 high.
    const TCase cases[] = {
        {0, {200, 110}, {200, 123}},
        {90, {200, 210}, {213, 210}},
        {180, {300, 136}, {300, 123}},
        {270, {226, 110}, {213, 110}},
    };
    for (const TCase& c : cases) {
        // The short second line shows that the shift comes from the widest line: at 90 degrees "b"
        // also starts at y 210, not at its own length below the top.
        TLyricPage p({std::string(20, 'a'), "b"}, 33, 8, c.Angle);
        const auto canvas = p.t.Paint();
        const auto texts = canvas->Find("TextOut");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->Args, c.First) << c.Angle;
        EXPECT_EQ(texts[1]->Args, c.Second) << c.Angle;
        // Escapement counts tenths of a degree, so 90 degrees is 900.
        EXPECT_EQ(texts[0]->Font.Escapement, c.Angle * 10);
        // The painter must leave the canvas font upright again, or text drawn later would come out
        // turned.
        EXPECT_EQ(canvas->Font().Escapement, 0);
    }
}

TEST(LyricPainter, TheLyricBeingEditedIsUprightWithItsSelectionRuns)
{
    // The lyric is turned by 90 degrees so that the zero escapement checked for each run proves
    // that editing overrides the rotation.
    TLyricPage p({"hello", "world", "again"}, 33, 8, 90);
    p.t.View.SetDataStyle(dsActiveVoice);
    p.t.View.FCursorVoice = 3; // the lyric itself would be grey
    p.Edit(0, 2, 1, 3);
    // Selecting the item would normally bring up the red size handles; the last check needs this
    // to show that editing suppresses them.
    p.t.Select(p.E);
    const auto canvas = p.t.Paint();
    struct TRun {
        const char* Text;
        int X, Y;
        TColor Color;
        bool Solid;
    };
    // Each line is split where the selection begins or ends, and a run starts where the one before
    // it stops. At 5 pixels a character "he" puts "llo" at 210, and "wor" puts "ld" at 215.
    const TRun runs[] = {
        {"he", 200, 110, Ink, false}, {"llo", 210, 110, clWhite, true}, {"wor", 200, 123, clWhite, true},
        {"ld", 215, 123, Ink, false}, {"again", 200, 136, Ink, false},
    };
    const auto texts = canvas->Find("TextOut");
    ASSERT_EQ(texts.size(), std::size(runs));
    for (size_t k = 0; k < texts.size(); ++k) {
        EXPECT_EQ(texts[k]->Text, runs[k].Text);
        EXPECT_EQ(texts[k]->Args, (std::vector<int>{runs[k].X, runs[k].Y})) << runs[k].Text;
        EXPECT_EQ(texts[k]->Font.Color, runs[k].Color) << runs[k].Text;
        EXPECT_EQ(texts[k]->Font.Escapement, 0);
        EXPECT_EQ(texts[k]->Brush.Style, runs[k].Solid ? bsSolid : bsClear) << runs[k].Text;
        if (runs[k].Solid) EXPECT_EQ(texts[k]->Brush.Color, TColor{11899524});
    }
    EXPECT_TRUE(WithPen(*canvas, "Rectangle", clRed).empty());
}

TEST(LyricPainter, EditedWithoutSelectionAndNotEditedColours)
{
    struct TCase {
        bool Edited;
        // Used only when Edited is set. The selection starts at column 2, so 2 makes it empty.
        int EndColumn;
        bool Playing;
        // Sounding paints the lyric red, but one whose own colour is already clRed gets 128
        // instead, so playing still changes its look.
        TColor Own, Drawn;
    };
    // The cursor is in another voice: a lyric not being edited is grey.
    const TCase cases[] = {
        {true, 2, false, Ink, Ink},     // empty selection: the own colour
        {false, 4, false, Ink, clGray}, // not edited: the colour rule
        {false, 4, true, Ink, clRed},   // sounding
        {false, 4, true, clRed, TColor{128}},
    };
    for (const TCase& c : cases) {
        TLyricPage p({"hello"});
        p.Lyric->PutU32(LyricBlock::Color, static_cast<uint32_t>(c.Own));
        p.t.View.SetDataStyle(dsActiveVoice);
        p.t.View.FCursorVoice = 3;
        if (c.Edited) p.Edit(0, 2, 0, c.EndColumn);
        if (c.Playing) {
            // The sounding colour is tested with both the view playing and the item marked as lit.
            p.t.View.FPlay.FPlaying = true;
            p.Lyric->SetState(isPlayLit);
        }
        const auto canvas = p.t.Paint();
        // Reset before the ASSERT below, whose early return would otherwise destroy the page with
        // the view still marked as playing.
        p.t.View.FPlay.FPlaying = false;
        const auto texts = canvas->Find("TextOut");
        // An empty selection must not split the line at the cursor, so "hello" stays one text when
        // edited too.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Text, "hello");
        EXPECT_EQ(texts[0]->Font.Color, c.Drawn) << c.Edited << c.Playing;
    }
}

TEST(LyricPainter, HyphenPlaceholderHiddenPartsAndHandles)
{
    {
        // A lyric without lines shows the placeholder "Empty" at Box2's corner, while bit 0x01 of
        // Byte3 adds the hyphen at Box's corner.
        TLyricPage p({}, 33);
        p.Lyric->PutU8(LyricBlock::Byte3, 0x01);
        p.t.Select(p.E);
        const auto canvas = p.t.Paint();
        EXPECT_EQ(Texts(*canvas), (std::vector<std::string>{"-", "Empty"}));
        EXPECT_EQ(canvas->Find("TextOut")[0]->Args, (std::vector<int>{200, 100}));
        EXPECT_EQ(canvas->Find("TextOut")[1]->Args, (std::vector<int>{200, 110}));
        // Eight size handles on Box.
        const auto handles = WithPen(*canvas, "Rectangle", clRed);
        ASSERT_EQ(handles.size(), 8u);
        // Handles are 6 pixels square, and the first sits in the top left corner of Box.
        EXPECT_EQ(handles[0]->Args, (std::vector<int>{200, 100, 206, 106}));
    }
    {
        // Only kind 33 carries the hyphen.
        TLyricPage p({"x"}, 35);
        p.Lyric->PutU8(LyricBlock::Byte3, 0x01);
        EXPECT_EQ(Texts(*p.t.Paint()), (std::vector<std::string>{"x"}));
        // The same page has just drawn "x", so the empty result that follows comes from this flag.
        p.t.Row()->SystemPart->Flags = 0x01; // every row of the part hidden
        EXPECT_TRUE(Texts(*p.t.Paint()).empty());
    }
}

} // namespace TextPainterTestCases
