// The graphic-object painter on a recording canvas: pass selection, texts
// (size, alignment, turning, editing highlight), pictures, lines with
// arrowheads, fills, arcs and selection marks.

#include "platform/RecordingCanvas.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/render/ItemPainter.h"
#include "score/render/PageDrawContext.h"
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ObjectPainterTestCases {

namespace {

// Lets a test paint one object directly, with a drawing context filled by hand and no page layout.
// The context keeps pointers to this fixture's own view and canvas, so a copied or moved fixture
// would still draw through the old one.
struct TObjectFixture : TViewedScore {
    TRecordingCanvas Canvas{nullptr, TSize{4000, 4000}};
    PageDrawContext C;

    explicit TObjectFixture(bool Smooth = true)
    {
        SetPages(1);
        C.Window = &View;
        C.Canvas = &Canvas;
        // The graphics pointer is the switch between the two ways of drawing: set means smoothed,
        // null means plain.
        C.Graphics = Smooth ? &Canvas : nullptr;
        // One unit is one pixel here, so u(6) is 6 in the expected figures. These values are
        // fixed: a test that sets ScaleX and ScaleY to 200 leaves them as they are.
        C.U1 = 1, C.U2 = 2, C.U3 = 3, C.U6 = 6, C.U7 = 7;
        C.Mark3D100 = 3, C.Mark6D100 = 6, C.MarkD10 = 10, C.MarkD20 = 5;
    }
    // Behind names the pass being painted. Without an element the object is drawn from the
    // coordinates in its own block; selection, dragging and page mark text need one.
    void Paint(TCvItem& Item, TCvCalcItem* E = nullptr, bool Behind = false)
    {
        CvEditor::PaintObject(&Item, E, 0, Behind, 0, C);
    }
    std::vector<const TCanvasCall*> Drawn(const char* Name) const { return Canvas.Find(Name); }
};

// An element whose box is the device rectangle R at 100 %.
TCvCalcItem Element(TCvItem& Item, TRect R)
{
    TCvCalcItem e;
    e.Item = &Item;
    // Turns device pixels into the eighths that boxes are stored in, for example 50 * 8 = 400. The
    // element just points at the item, which has to outlive it.
    e.Box = {R.Left * 8, R.Top * 8, R.Right * 8, R.Bottom * 8};
    e.Box2 = e.Box;
    return e;
}

// The field offsets are passed in because each object type has its own block layout. Positions are
// signed 16-bit eighths, so 4095 pixels (32760) is the largest that fits; 4096 would wrap to a
// negative number.
void Place(TCvItem& Item, TRect R, size_t X, size_t Y, size_t W, size_t H)
{
    Item.PutI16(X, static_cast<int16_t>(R.Left * 8));
    Item.PutI16(Y, static_cast<int16_t>(R.Top * 8));
    Item.PutU16(W, static_cast<uint16_t>(R.Width() * 8));
    Item.PutU16(H, static_cast<uint16_t>(R.Height() * 8));
}

// Five paints that must draw nothing come first, so one check for an empty canvas covers them
// together. After that each object is painted in its proper pass. Kind 150 is no graphic object
// and stays undrawn in both.
TEST(ObjectPainter, EachObjectIsDrawnInThePassOfItsBehindFlag)
{
    TObjectFixture f;
    TCvRectangle behind(nullptr), front(nullptr);
    behind.PutU8(RectangleBlock::Flags, 1);
    // Fill style 1 draws the outline alone. The default style 0 would add a second Rectangle call
    // for the fill and spoil the count of two below.
    behind.PutU8(RectangleBlock::FillStyle, 1);
    front.PutU8(RectangleBlock::FillStyle, 1);
    TCvLine lineBehind(nullptr); // a triangle at the second point sets bit 0
    lineBehind.PutU8(LineBlock::Arrows, 0x01);
    TCvRectangle other(nullptr);
    other.SetKind(150);
    f.Paint(behind, nullptr, false);
    f.Paint(lineBehind, nullptr, false);
    f.Paint(front, nullptr, true);
    f.Paint(other, nullptr, false);
    f.Paint(other, nullptr, true);
    EXPECT_TRUE(f.Canvas.Calls().empty());
    f.Paint(behind, nullptr, true);
    f.Paint(front, nullptr, false);
    f.Paint(lineBehind, nullptr, true);
    EXPECT_EQ(f.Drawn("Rectangle").size(), 2u);
    EXPECT_EQ(f.Drawn("LineTo").size(), 1u);
}

// At 200 % the box (50, 40)-(200, 80) becomes (100, 80)-(400, 160). Right alignment is worked out
// line by line: each line starts at 400 less its own width, and the second lies one text height
// below 80.
TEST(ObjectPainter, TextSizeAlignmentAndLines)
{
    TObjectFixture f;
    f.C.ScaleX = f.C.ScaleY = 200;
    TCvText text(nullptr);
    text.Lines() = {"Wide line", "ab"};
    text.PutU8(TextBlock::Flags, 0x20); // right-aligned
    text.PutU32(TextBlock::Color, clRed);
    TCvCalcItem e = Element(text, {50, 40, 200, 80});
    f.Paint(text, &e);
    const auto texts = f.Drawn("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Font.Size(), 16); // size byte 0 is 8 points, times ScaleY
    EXPECT_EQ(texts[0]->Font.Name, "Arial");
    EXPECT_EQ(texts[0]->Font.Color, clRed);
    EXPECT_EQ(texts[0]->Font.Escapement, 0);
    const int right = 400;
    // TextWidth measures in the canvas's current font, so the expected positions have to be
    // computed after Paint has set it.
    EXPECT_EQ(texts[0]->Args[0], right - f.Canvas.TextWidth("Wide line"));
    EXPECT_EQ(texts[1]->Args[0], right - f.Canvas.TextWidth("ab"));
    EXPECT_EQ(texts[0]->Args[1], 80);
    EXPECT_EQ(texts[1]->Args[1], 80 + f.Canvas.TextHeight("A"));
    // The painter puts the font style back, so whatever is drawn next does not inherit it.
    EXPECT_EQ(f.Canvas.Font().Style, 0);

    // Centred, in print at the size byte itself.
    f.Canvas.Clear();
    f.View.FStyle = wsPrint;
    text.PutU8(TextBlock::Flags, 0x10);
    // With ScaleY still at 200 the screen rule would give 24; in print the 12 is used unchanged.
    // The position is still scaled: the box begins at 100 and is 300 wide, and the line is centred
    // in it.
    text.PutU8(TextBlock::FontSize, 12);
    f.Paint(text, &e);
    EXPECT_EQ(f.Drawn("TextOut")[1]->Font.Size(), 12);
    EXPECT_EQ(f.Drawn("TextOut")[1]->Args[0], 100 + (300 - f.Canvas.TextWidth("ab")) / 2);
}

// Text turned by 90 degrees runs upwards from its starting point. To stay inside the rectangle it
// has to start below the top edge by the length of the widest line, which is why both lines share
// one y.
TEST(ObjectPainter, TurnedTextStartsInsideItsRectangle)
{
    TObjectFixture f;
    TCvText text(nullptr);
    text.Lines() = {"Turned text", "x"};
    text.PutU16(TextBlock::Angle, 90);
    TCvCalcItem e = Element(text, {100, 100, 200, 300});
    f.Paint(text, &e);
    const auto texts = f.Drawn("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    // The font takes its angle in tenths of a degree: 90 * 10 = 900.
    EXPECT_EQ(texts[0]->Font.Escapement, 900);
    // The line length is wanted along the text, so it is measured with the same font set upright.
    TFont upright = texts[0]->Font;
    upright.Escapement = 0;
    f.Canvas.SetFont(upright);
    const int widest = f.Canvas.TextWidth("Turned text");
    EXPECT_EQ(texts[0]->Args[0], 100);
    EXPECT_EQ(texts[0]->Args[1], 100 + widest);
    // The second line lies one line height to the right.
    EXPECT_EQ(texts[1]->Args[0], 100 + f.Canvas.TextHeight("A"));
    EXPECT_EQ(texts[1]->Args[1], 100 + widest);
}

// While being edited the text is drawn flat despite its angle of 45. Lines and characters count
// from 0 and the end is exclusive: from (0, 2) to (1, 3) selects "rst" and "sec", which splits two
// lines into two runs each.
TEST(ObjectPainter, EditedTextIsUprightWithItsSelectionHighlightedAndNoHandles)
{
    TObjectFixture f;
    TCvText text(nullptr);
    text.Lines() = {"first", "second", "third"};
    text.PutU16(TextBlock::Angle, 45);
    TCvCalcItem e = Element(text, {10, 10, 200, 100});
    f.View.FSelectedObjects.push_back(&e);
    f.View.FTextElement = &e;
    f.View.FTextSelStartLine = 0, f.View.FTextSelStartChar = 2;
    f.View.FTextSelEndLine = 1, f.View.FTextSelEndChar = 3;
    f.Paint(text, &e);
    std::vector<std::string> runs;
    for (const TCanvasCall* c : f.Drawn("TextOut")) {
        EXPECT_EQ(c->Font.Escapement, 0);
        const bool selected = c->Font.Color == clWhite;
        // White letters and the highlight brush must come together: either without the other would
        // make a run hard to read or mark the wrong one.
        EXPECT_EQ(selected, c->Brush.Style == bsSolid && c->Brush.Color == 0xB59284) << c->Text;
        runs.push_back((selected ? "*" : "") + c->Text);
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"fi", "*rst", "*sec", "ond", "third"}));
    const auto texts = f.Drawn("TextOut");
    // The highlighted run continues exactly where the one before it ends, 10 plus the width of
    // "fi".
    EXPECT_EQ(texts[1]->Args[0], 10 + f.Canvas.TextWidth("fi"));
    EXPECT_TRUE(f.Drawn("Rectangle").empty());

    // Not edited: the selected text gets its eight handles.
    f.Canvas.Clear();
    // The element is still in the selection list. Clearing the edited element is what brings the
    // handles back.
    f.View.FTextElement = nullptr;
    f.Paint(text, &e);
    EXPECT_EQ(f.Drawn("Rectangle").size(), 8u);
    // Exported pictures carry no handles.
    f.Canvas.Clear();
    f.View.FStyle = wsExport;
    f.Paint(text, &e);
    EXPECT_TRUE(f.Drawn("Rectangle").empty());
}

// A BMP header of the given size: enough for the size and the format.
std::vector<uint8_t> BmpHeader(int Width, int Height)
{
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 in all. Width is at
    // byte 18 and height at byte 22, little-endian; just the lowest byte is written, so sizes up
    // to 255 work.
    std::vector<uint8_t> bytes(54, 0);
    bytes[0] = 'B', bytes[1] = 'M';
    bytes[18] = static_cast<uint8_t>(Width), bytes[22] = static_cast<uint8_t>(Height);
    return bytes;
}

// The 20 x 10 picture becomes 40 x 20 at 200 %. Flag 0x80 centres it: 100 + (100 - 40) / 2 = 130
// and 100 + (100 - 20) / 2 = 140. Flag 0x40 fills the rectangle, and without either the picture
// sits at the top left corner.
TEST(ObjectPainter, PicturesAtNaturalSizeCentredOrStretched)
{
    struct Case {
        uint8_t Flags;
        TRect Expected;
    };
    // A 20 x 10 picture at 200 %, in the rectangle (100, 100, 200, 200).
    const Case cases[] = {
        {0x00, {100, 100, 140, 120}},
        {0x80, {130, 140, 170, 160}},
        {0x40, {100, 100, 200, 200}},
    };
    for (const Case& c : cases) {
        TObjectFixture f;
        f.C.ScaleX = f.C.ScaleY = 200;
        TCvImage image(nullptr);
        Place(image, {50, 50, 100, 100}, ImageBlock::X, ImageBlock::Y, ImageBlock::Width, ImageBlock::Height);
        image.PutU8(ImageBlock::Flags, c.Flags);
        f.Paint(image);
        EXPECT_TRUE(f.Canvas.Calls().empty()); // nothing without a picture
        image.SetGraphic(gcBitmap, BmpHeader(20, 10));
        f.Paint(image);
        const auto drawn = f.Drawn("StretchDraw");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0]->Args,
                  (std::vector<int>{c.Expected.Left, c.Expected.Top, c.Expected.Right, c.Expected.Bottom}))
            << int(c.Flags);
    }
}

TEST(ObjectPainter, PictureSizesFromTheirHeaders)
{
    // GIF sizes follow the 6-byte signature in little-endian order: 0x2C, 0x01 is 0x012C = 300.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0x20, 0x00};
    EXPECT_EQ(PictureSize(gif.data(), gif.size()), (TSize{300, 32}));
    // The size is not at a fixed place in a JPEG. The first segment has length 4, which counts the
    // two length bytes, so the reader must skip it to reach the 0xC0 marker. There height precedes
    // width, both big-endian: 0x0030 = 48, 0x0040 = 64.
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0,    0,   0xFF,
                                       0xC0, 0x00, 0x11, 8,    0x00, 0x30, 0x00, 0x40};
    EXPECT_EQ(PictureSize(jpeg.data(), jpeg.size()), (TSize{64, 48}));
    // An icon stores each dimension in one byte, in which 0 stands for 256.
    const std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 0, 16};
    EXPECT_EQ(PictureSize(ico.data(), ico.size()), (TSize{256, 16}));
    const std::vector<uint8_t> bmp = BmpHeader(20, 10);
    EXPECT_EQ(PictureSize(bmp.data(), bmp.size()), (TSize{20, 10}));
    // The data ends in the middle of the segment length. The reader must stop there and report an
    // empty size instead of reading past the end.
    const std::vector<uint8_t> truncated = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
    EXPECT_EQ(PictureSize(truncated.data(), truncated.size()), (TSize{0, 0}));
}

// No content is set here, yet a picture of the full rectangle is drawn, unlike an image object,
// which draws nothing until it has data.
TEST(ObjectPainter, EmbeddedObjectIsAFramedPlaceholderOfItsSize)
{
    TObjectFixture f;
    TCvOleObject object(nullptr);
    Place(object, {20, 30, 120, 90}, OleObjectBlock::X, OleObjectBlock::Y, OleObjectBlock::Width,
          OleObjectBlock::Height);
    f.Paint(object);
    const auto drawn = f.Drawn("StretchDraw");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->Args, (std::vector<int>{20, 30, 120, 90}));
}

// The high half of Arrows is the figure at the first point, the low half the one at the second: 1
// is a triangle, 2 an ellipse, 3 a diamond. Bit 0 is also the behind flag, so a triangle or
// diamond at the second point puts the line into the behind pass.
std::unique_ptr<TCvLine> Line(TPoint P1, TPoint P2, uint8_t Arrows, uint8_t Width = 1)
{
    auto line = std::make_unique<TCvLine>(nullptr);
    line->PutI16(LineBlock::X1, static_cast<int16_t>(P1.X * 8));
    line->PutI16(LineBlock::Y1, static_cast<int16_t>(P1.Y * 8));
    line->PutI16(LineBlock::X2, static_cast<int16_t>(P2.X * 8));
    line->PutI16(LineBlock::Y2, static_cast<int16_t>(P2.Y * 8));
    line->PutU8(LineBlock::Arrows, Arrows);
    line->PutU8(LineBlock::Width, Width);
    line->PutU32(LineBlock::Color, clBlue);
    return line;
}

TEST(ObjectPainter, VerticalLineWithTrianglesAtBothEndsIsShortenedAtEach)
{
    TObjectFixture f;
    auto line = Line({100, 100}, {100, 200}, 0x11);
    f.Paint(*line, nullptr, true);
    // a2 = u(2) + 1 = 3, a5 = u(6) + 2 = 8; theta = 90 degrees.
    const auto lines = f.Drawn("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    // The line stops 3 pixels short of both points, 100 + 3 and 200 - 3, well inside the 8-pixel
    // heads, so that its blunt end does not stick out past a tip.
    EXPECT_EQ(lines[0]->PenPos, (TPoint{100, 103}));
    EXPECT_EQ(lines[0]->Args, (std::vector<int>{100, 197}));
    EXPECT_EQ(lines[0]->Pen.Width, 1);
    const auto heads = f.Drawn("Polygon");
    ASSERT_EQ(heads.size(), 2u);
    // The tip lies on the end point itself and the base 8 pixels along the line, 3 to either side.
    // The second head is its mirror image.
    EXPECT_EQ(heads[0]->Points, (std::vector<TPoint>{{100, 100}, {103, 108}, {97, 108}}));
    EXPECT_EQ(heads[1]->Points, (std::vector<TPoint>{{100, 200}, {97, 192}, {103, 192}}));
    EXPECT_EQ(heads[0]->Brush, (TBrush{clBlue, bsSolid}));
    EXPECT_EQ(f.Canvas.Pen().Style, psSolid);
}

TEST(ObjectPainter, ArrowheadFigures)
{
    // Smoothed lines are shortened by a2 = 4 at an end with a figure, so they start at 104 or stop
    // at 196. Plain ones keep their full length and run under the figure. The diamond has its tip
    // at 200, its sides at 200 - 5 and its far corner at 200 - 11.
    struct Case {
        uint8_t Arrows;
        bool Smooth;
        const char* Call;
        std::vector<int> Args;      // ellipse box
        std::vector<TPoint> Points; // polygon
        TPoint From, To;            // the line drawn
    };
    // A horizontal line from (100, 50) to (200, 50), width 2: theta = 0, s = 0, c = 1.
    // Smoothed: a1 = 3, a2 = 4, a3 = 5, a4 = 6, a6 = 11. Plain: L 10, W 3, B 6, L' 5.
    const Case cases[] = {
        {0x20, true, "Ellipse", {100, 47, 106, 53}, {}, {104, 50}, {200, 50}},
        {0x03, true, "Polygon", {}, {{200, 50}, {195, 54}, {189, 50}, {195, 46}}, {100, 50}, {196, 50}},
        {0x10, false, "Polygon", {}, {{100, 50}, {110, 47}, {110, 53}}, {100, 50}, {200, 50}},
        {0x02, false, "Ellipse", {194, 47, 200, 53}, {}, {100, 50}, {200, 50}},
    };
    for (const Case& c : cases) {
        TObjectFixture f(c.Smooth);
        auto line = Line({100, 50}, {200, 50}, c.Arrows, 2);
        // The pass has to follow bit 0 of the arrows, or the line would be skipped: 0x03 is
        // painted behind, the other three in front.
        f.Paint(*line, nullptr, c.Arrows & 1);
        const auto figures = f.Drawn(c.Call);
        ASSERT_EQ(figures.size(), 1u) << int(c.Arrows);
        // An empty point list marks an ellipse case, which is compared by its bounding box
        // instead.
        if (c.Points.empty())
            EXPECT_EQ(figures[0]->Args, c.Args) << int(c.Arrows);
        else
            EXPECT_EQ(figures[0]->Points, c.Points) << int(c.Arrows);
        const auto drawn = f.Drawn("LineTo");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0]->PenPos, c.From) << int(c.Arrows);
        EXPECT_EQ(drawn[0]->Args, (std::vector<int>{c.To.X, c.To.Y})) << int(c.Arrows);
    }
}

// The drag moves just the second point, (50 + 5, 30 - 5) = (55, 25), and its handle goes with it.
// Handles reach 3 pixels around their point, and a line has two of them, not the eight of a box.
TEST(ObjectPainter, SelectedLineHasAHandleAtEachEndAndFollowsItsDrag)
{
    TObjectFixture f;
    auto line = Line({10, 10}, {50, 30}, 0);
    TCvCalcItem e = Element(*line, {10, 10, 50, 30});
    e.Flags = 3; // the second point dragged
    e.SetDragOffset({5, -5});
    f.View.FSelectedObjects.push_back(&e);
    f.Paint(*line, &e);
    EXPECT_EQ(f.Drawn("LineTo")[0]->Args, (std::vector<int>{55, 25}));
    const auto handles = f.Drawn("Rectangle");
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0]->Args, (std::vector<int>{7, 7, 13, 13}));
    EXPECT_EQ(handles[1]->Args, (std::vector<int>{52, 22, 58, 28}));
}

TEST(ObjectPainter, RectangleFillStyles)
{
    TObjectFixture f;
    TCvRectangle rect(nullptr);
    Place(rect, {10, 10, 60, 40}, RectangleBlock::X, RectangleBlock::Y, RectangleBlock::Width, RectangleBlock::Height);
    rect.PutU32(RectangleBlock::LineColor, clBlack);
    rect.PutU32(RectangleBlock::FillColor, clGreen);
    rect.PutU8(RectangleBlock::LineWidth, 3);
    rect.PutU8(RectangleBlock::PenStyle, psDash);
    // Repaints the rectangle with the given fill style and returns the brushes in drawing order.
    // The canvas is cleared first so that calls from an earlier style are not counted.
    auto brushes = [&](uint8_t Style) {
        f.Canvas.Clear();
        rect.PutU8(RectangleBlock::FillStyle, Style);
        f.Paint(rect);
        std::vector<TBrush> list;
        for (const TCanvasCall* c : f.Drawn("Rectangle")) {
            EXPECT_EQ(c->Args, (std::vector<int>{10, 10, 60, 40}));
            list.push_back(c->Brush);
        }
        // The outline comes last, on top of the fill, and is the one figure checked for the
        // rectangle's own pen. Every style has it, so the list is never empty here.
        const TCanvasCall* outline = f.Drawn("Rectangle").back();
        EXPECT_EQ(outline->Pen, (TPen{clBlack, 3, psDash, pmCopy}));
        EXPECT_EQ(f.Canvas.Pen().Style, psSolid);
        return list;
    };
    EXPECT_EQ(brushes(1), (std::vector<TBrush>{{clGreen, bsClear}}));
    EXPECT_EQ(brushes(0), (std::vector<TBrush>{{clGreen, bsSolid}, {clGreen, bsClear}}));
    // A hatch leaves gaps, so a white figure goes underneath first; then come the hatch and the
    // outline with a clear brush.
    EXPECT_EQ(brushes(7), (std::vector<TBrush>{{clWhite, bsSolid}, {clGreen, bsDiagCross}, {clGreen, bsClear}}));

    // Plain drawing: one figure with the fill style as the brush, pen width u(1).
    TObjectFixture plain(false);
    // The rectangle keeps its line width of 3 from above, so the pen width of 1 below shows that
    // plain drawing ignores it. Kind 204 makes the same block an ellipse.
    rect.SetKind(204);
    rect.PutU8(RectangleBlock::FillStyle, 4);
    plain.Paint(rect);
    const auto drawn = plain.Drawn("Ellipse");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->Brush, (TBrush{clGreen, bsFDiagonal}));
    EXPECT_EQ(drawn[0]->Pen, (TPen{clBlack, 1, psDash, pmCopy}));
}

// The box has its centre at (150, 150). S and E just give directions from there and need not lie
// on the curve. Fill style 1 leaves the inside empty, so an arc or pie records a StrokePath alone.
std::unique_ptr<TCvArc> Arc(uint8_t Kind, TPoint S, TPoint E)
{
    auto arc = std::make_unique<TCvArc>(nullptr);
    arc->SetKind(Kind);
    Place(*arc, {100, 100, 200, 200}, ArcBlock::X, ArcBlock::Y, ArcBlock::Width, ArcBlock::Height);
    arc->PutI16(ArcBlock::StartX, static_cast<int16_t>(S.X * 8));
    arc->PutI16(ArcBlock::StartY, static_cast<int16_t>(S.Y * 8));
    arc->PutI16(ArcBlock::EndX, static_cast<int16_t>(E.X * 8));
    arc->PutI16(ArcBlock::EndY, static_cast<int16_t>(E.Y * 8));
    arc->PutU8(ArcBlock::LineWidth, 1);
    arc->PutU8(ArcBlock::FillStyle, 1);
    return arc;
}

// Counts the curve pieces by the letter C that begins each of them in the path's text form.
int Beziers(const std::string& Path) { return static_cast<int>(std::count(Path.begin(), Path.end(), 'C')); }

TEST(ObjectPainter, ArcsRunFromStartCounterClockwiseToEnd)
{
    // From the right (0 degrees) back to the top (270): a quarter through the
    // upper right, one Bézier piece from the top to the right.
    TObjectFixture f;
    auto arc = Arc(205, {250, 150}, {150, 50});
    f.Paint(*arc);
    const auto paths = f.Drawn("StrokePath");
    ASSERT_EQ(paths.size(), 1u);
    // Checking both ends of the text fixes the direction: the path begins at the top, (150, 100),
    // and finishes at the right, (200, 150). The other way round would describe the same curve but
    // fail here.
    EXPECT_EQ(paths[0]->Text.substr(0, 9), "M 150,100") << paths[0]->Text;
    EXPECT_EQ(Beziers(paths[0]->Text), 1);
    EXPECT_EQ(paths[0]->Text.substr(paths[0]->Text.size() - 7), "200,150") << paths[0]->Text;

    // A pie whose two points lie in one direction sweeps nothing.
    f.Canvas.Clear();
    // Seen from the centre both points lie at 0 degrees, although their distances differ. The
    // sweep must come out as zero and not as a full turn, and the pie's path is still stroked.
    auto pie = Arc(206, {250, 150}, {300, 150});
    f.Paint(*pie);
    const auto pies = f.Drawn("StrokePath");
    ASSERT_EQ(pies.size(), 1u);
    EXPECT_EQ(Beziers(pies[0]->Text), 0);

    // The chord always takes the plain call with both points.
    f.Canvas.Clear();
    auto chord = Arc(207, {250, 150}, {150, 50});
    f.Paint(*chord);
    ASSERT_EQ(f.Drawn("Chord").size(), 1u);
    // The arguments are the box followed by the two points as stored, not moved onto the ellipse.
    // Smoothing is on in this fixture and makes no difference to a chord.
    EXPECT_EQ(f.Drawn("Chord")[0]->Args, (std::vector<int>{100, 100, 200, 200, 250, 150, 150, 50}));
}

// The painted text belongs to the element, not to the mark, so one page mark can show a different
// text through each element. Selection appears as four corner Polylines instead of handles, and
// bold is taken off the canvas font afterwards.
TEST(ObjectPainter, PageMarkWritesTheElementTextWithCornerMarksWhenSelected)
{
    TObjectFixture f;
    f.C.ObjectScale = 50; // page marks ignore the object scale
    TCvPageMark mark(nullptr);
    mark.PutU8(PageMarkBlock::FontSize, 10);
    mark.PutU8(PageMarkBlock::FontStyle, fsBold);
    mark.PutU32(PageMarkBlock::Color, clNavy);
    TCvCalcItem e = Element(mark, {300, 20, 340, 40});
    e.EditText() = "- 3 -";
    f.View.FSelectedObjects.push_back(&e);
    f.Paint(mark, &e);
    const auto texts = f.Drawn("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text, "- 3 -");
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{300, 20}));
    EXPECT_EQ(texts[0]->Font.Style, fsBold);
    EXPECT_EQ(texts[0]->Font.Size(), 10);
    EXPECT_EQ(f.Drawn("Polyline").size(), 4u);
    EXPECT_EQ(f.Canvas.Font().Style, 0);
}

} // namespace

} // namespace ObjectPainterTestCases
