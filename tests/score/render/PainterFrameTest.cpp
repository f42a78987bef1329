// What every branch of the item painter shares: box conversion, zoom-dependent
// sizes and qualities, selection marks, drag modes and the active-voice colours.

#include "PainterFixture.h"
#include "score/model/items/Pause.h"
#include "score/render/PageDrawing.h"

#include <gtest/gtest.h>

namespace PainterFrameTestCases {

namespace {

// In eighths of a pixel: at 100 % it covers (200, 100)-(220, 106), its top on the row's top line.
const TRect Box{1600, 800, 1760, 848};

// Selection corners are recorded as polylines, so the pen colour tells them from other ink; the
// grip of a stem is a Rectangle and is not found here.
std::vector<const TCanvasCall*> RedLines(const TRecordingCanvas& Canvas)
{
    std::vector<const TCanvasCall*> marks;
    for (const TCanvasCall* c : Canvas.Find("Polyline"))
        if (c->Pen.Color == clRed) marks.push_back(c);
    return marks;
}

TCvItem* QuarterRest(TPainterFixture& t)
{
    TCvItem* rest = t.Make(ikPause, t.Measure());
    rest->PutI16(PauseBlock::Length, 128);
    return rest;
}

} // namespace

TEST(PainterFrame, BoxesTruncateTowardZeroAtBothDivisions)
{
    PageDrawContext c;
    c.ScaleX = 100, c.ScaleY = 150;
    // The y scale is applied first: 17 * 150 / 100 gives 25, and 25 / 8 gives 3. On the negative
    // side -9 / 8 must give -1, where an arithmetic shift by three would give -2.
    EXPECT_EQ(PageDraw::ElementRect(c, {-9, -9, 9, 17}), (TRect{-1, -1, 1, 3}));
    c.ObjectScale = 50;
    // The object scale halves the result once more: 800 becomes 1200, then 600, then 75 pixels,
    // while 16 becomes 24, then 12, and 12 / 8 drops its fraction to 1.
    EXPECT_EQ(PageDraw::ObjectRect(c, {-32, 16, 64, 800}), (TRect{-2, 1, 4, 75}));
}

TEST(PainterFrame, GlyphsAreSmoothFromThreeQuartersZoom)
{
    // 74 and 75 sit on either side of the threshold; a new fixture per zoom keeps placements from
    // piling up in the measure.
    for (const auto& [zoom, quality] : {std::pair{74, fqDefault}, {75, fqAntialiased}, {200, fqAntialiased}}) {
        TPainterFixture t;
        t.Place(QuarterRest(t), Box);
        const auto canvas = t.Paint(zoom);
        const auto glyphs = Glyphs(*canvas);
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].Call->Font.Quality, quality) << zoom;
    }
}

TEST(PainterFrame, PrintedFontSizesIgnoreTheResolution)
{
    TPainterFixture t;
    t.Place(QuarterRest(t), Box);
    t.View.FStyle = wsPrint;
    // 100 % stands for 96 dpi, so 600 dpi is 625 %. The size stays 18 points because a printed
    // page keeps the font's own resolution, while the screen is fixed at 96 and has to scale the
    // size itself, to 36 at 200 %.
    const auto printed = t.Paint(625); // a 600 dpi printer
    ASSERT_EQ(Glyphs(*printed).size(), 1u);
    EXPECT_EQ(Glyphs(*printed)[0].Call->Font.Size(), 18);
    t.View.FStyle = wsNormal;
    const auto shown = t.Paint(200);
    EXPECT_EQ(Glyphs(*shown)[0].Call->Font.Size(), 36);
}

TEST(PainterFrame, StaffSizeScalesFontsAndUnits)
{
    // A half-size staff: F(18) = 9, u(6) = 3 below the box top for the dynamic.
    TPainterFixture t({{5, false, 50}});
    // Place copies the staff's scale of 50 into the element, but the box is in page coordinates
    // and is not halved: its top stays at pixel 100, from which the baseline of 103 is measured.
    t.Place(t.Mark(110, 6), Box);
    const auto canvas = t.Paint();
    const auto glyphs = Glyphs(*canvas);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].Call->Font.Size(), 9);
    EXPECT_EQ(glyphs[0].Baseline, 103);
}

TEST(PainterFrame, SelectionMarksAreRedCornersExceptInExports)
{
    TPainterFixture t;
    t.Select(t.Place(QuarterRest(t), Box));
    const auto canvas = t.Paint();
    const auto marks = RedLines(*canvas);
    ASSERT_EQ(marks.size(), 4u);
    // Arms of page u(2) along the edges of (200, 100)-(220, 106).
    EXPECT_EQ(marks[0]->Points, (std::vector<TPoint>{{200, 102}, {200, 100}, {202, 100}}));
    // The corner diagonally opposite the first, so its arms run back up and to the left.
    EXPECT_EQ(marks[2]->Points, (std::vector<TPoint>{{220, 104}, {220, 106}, {218, 106}}));
    // The selection stays in the view; only the style changes between the two paintings.
    t.View.FStyle = wsExport;
    const auto exported = t.Paint();
    EXPECT_TRUE(RedLines(*exported).empty());
}

TEST(PainterFrame, GripMarksUseTheDampedZoom)
{
    // At 300 % the damped zoom is 150: the grip is 4 pixels either side.
    TPainterFixture t;
    TCvNote* n = t.Note(128, 4);
    // The stem role is what brings the grip: the same selection on a prItem placement gives
    // corners.
    t.Select(t.Place(n, Box, 0, prStem));
    const auto canvas = t.Paint(300);
    const auto squares = canvas->Find("Rectangle");
    ASSERT_EQ(squares.size(), 1u);
    const std::vector<int>& a = squares[0]->Args;
    EXPECT_EQ(a[2] - a[0], 8);
    EXPECT_EQ(squares[0]->Pen.Color, clRed);
}

TEST(PainterFrame, OnlyNamedDragModesMoveAnElement)
{
    for (const auto& [mode, dx] : {std::pair{0, 0}, {1, 4}, {12, 0}}) {
        TPainterFixture t;
        PCvCalcItem e = t.Place(t.Mark(110, 6), Box);
        e->Flags = static_cast<uint8_t>(mode);
        // The offset is in pixels, not eighths: 4 moves the glyph from 200 to 204 in mode 1. The
        // other two modes carry the same offset and must ignore it.
        e->SetDragOffset({4, 0});
        const auto canvas = t.Paint();
        const auto glyphs = Glyphs(*canvas);
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].X, 200 + dx) << "mode " << mode;
    }
}

TEST(PainterFrame, ActiveVoiceGreysOtherVoicesAndLedgerLinesFollowTheStaff)
{
    TPainterFixture t;
    t.View.SetDataStyle(dsActiveVoice);
    // The fixture stores the position in 16 unsigned bits, so -4 is held as 65532 and still has to
    // place the head above the staff.
    TCvNote* mine = t.Note(128, -4);
    TCvNote* other = t.Note(128, -4);
    other->PutU8(NoteBlock::VoiceKey, 0x01);
    // Both notes get the same colour, so a grey one can only come from the voice.
    for (TCvNote* n : {mine, other}) n->PutU32(NoteBlock::Color, 0x0000AA);
    t.Place(mine, Box);
    t.Place(mine, {1600, 600, 1608, 800}, 0, prStem);
    t.Place(other, {2000, 800, 2160, 848});
    t.Place(other, {2000, 600, 2008, 800}, 0, prStem);
    const auto canvas = t.Paint();
    const auto glyphs = Glyphs(*canvas);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].Call->Font.Color, 0x0000AAu);
    EXPECT_EQ(glyphs[1].Call->Font.Color, clGray);
    const auto stems = canvas->Find("FillRect");
    // Whole rests of empty staves are FillRects too; the notes placed in this measure keep one
    // from being added to the two stems.
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(stems[0]->Brush.Color, 0x0000AAu);
    EXPECT_EQ(stems[1]->Brush.Color, clGray);
    // Two ledger lines above each head, grey on screen whatever the voice.
    const auto lines = canvas->Find("LineTo");
    int ledgers = 0;
    // The staff lines start at y 100 and the measure start line ends below it, so lines ending
    // above 100 are ledger lines.
    for (const TCanvasCall* c : lines)
        if (c->Args[1] < 100) {
            ++ledgers;
            EXPECT_EQ(c->Pen.Color, clGray);
        }
    EXPECT_EQ(ledgers, 4);
    t.View.FStyle = wsPrint;
    const auto printed = t.Paint();
    for (const TCanvasCall* c : printed->Find("LineTo"))
        if (c->Args[1] < 100) EXPECT_EQ(c->Pen.Color, clBlack);
}

} // namespace PainterFrameTestCases
