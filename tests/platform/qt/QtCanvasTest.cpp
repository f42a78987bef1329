/*
 * Checks the Qt canvas by what it leaves behind: pixels of an image, text measurements, or the
 * contents of a PDF. Most tests draw on a TImageCanvas and compare its inked pixels, their
 * bounding box or single colours with values worked out from GDI's rules, such as half-open
 * rectangles and lines without their end pixel. The PDF tests print through TQtPrinter or a
 * QPdfWriter, let pdftoppm turn the pages into images, and map canvas units to raster pixels by
 * the ratio of the page widths; some also inflate the file's streams. Shared contract suites run
 * here too, with Qt canvases and Qt font metrics plugged in.
 */
#include "platform/qt/QtCanvas.h"
#include "platform/Exception.h"
#include "platform/MeasuringCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPrinter.h"
#include "platform/RecordingCanvas.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"

#include "../CanvasContract.h"
#include "QtTestImage.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPdfWriter>
#include <QPixmap>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace QtCanvasTestCases {

// Runs the general canvas contract on three kinds of canvas. The recording and measuring ones get
// their text sizes from TQtFontMetrics, so the contract's text cases run against the same Qt
// metrics without an image. A factory makes a new canvas at each call, so no state passes between
// tests.
INSTANTIATE_TEST_SUITE_P(
    Qt, CanvasContract,
    ::testing::Values(
        TCanvasFactory{"QtImage", [] { return std::make_unique<TImageCanvas>(); }},
        TCanvasFactory{"RecordingWithQtMetrics",
                       [] {
                           return std::make_unique<TRecordingCanvas>(&TQtFontMetrics::Instance(), TSize{200, 200});
                       }},
        TCanvasFactory{"MeasuringWithQtMetrics",
                       [] {
                           return std::make_unique<TMeasuringCanvas>(&TQtFontMetrics::Instance(), TSize{200, 200});
                       }}),
    CanvasFactoryName);

// The pixel contract is given image canvases only, once with default settings and once with a
// pixel ratio of 2, where layout pixels and image pixels differ.
INSTANTIATE_TEST_SUITE_P(Qt, RasterCanvasContract,
                         ::testing::Values(TCanvasFactory{"QtImage", [] { return std::make_unique<TImageCanvas>(); }},
                                           TCanvasFactory{"QtImageAtRatio2",
                                                          [] { return std::make_unique<TImageCanvas>(200, 200, 2); }}),
                         CanvasFactoryName);

namespace {

constexpr TColor Red = clRed, Green = clLime, Blue = clBlue, White = clWhite;

// Reads a pixel at image coordinates, without its alpha, in Qt's channel order. Red is 0xFF0000
// here, but 0x0000FF as a TColor from GetPixel, which also takes logical coordinates. Expected
// values must match the function used.
QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Starts inside out, with Left far to the right of Right, so the first pixel sets all four sides.
// A box that is still inside out means that no ink was found.
struct TBox {
    int Left = 1 << 30, Top = 1 << 30, Right = -(1 << 30), Bottom = -(1 << 30); // half-open
};

// Smallest half-open box round the ink: the + 1 puts the right and bottom sides just past the last
// pixel, so a single pixel at (10, 10) gives (10, 10, 11, 11).
TBox InkBox(const QImage& image)
{
    TBox b;
    for (auto [x, y] : InkedPixels(image)) {
        b.Left = std::min(b.Left, x);
        b.Top = std::min(b.Top, y);
        b.Right = std::max(b.Right, x + 1);
        b.Bottom = std::max(b.Bottom, y + 1);
    }
    return b;
}

} // namespace

TEST(QtCanvas, LinesLeaveOutTheirEndPixel)
{
    struct Case {
        TPoint From, To;
    };
    // Covers both horizontal directions, a vertical, a diagonal, a steep line drawn upwards and a
    // line of no length.
    const Case cases[] = {{{10, 10}, {20, 10}}, {{20, 30}, {10, 30}}, {{40, 10}, {40, 30}},
                          {{50, 10}, {60, 20}}, {{80, 40}, {70, 10}}, {{90, 10}, {90, 10}}};
    for (const Case& c : cases) {
        TImageCanvas canvas;
        canvas.SetPenColor(Red);
        canvas.MoveTo(c.From.X, c.From.Y);
        canvas.LineTo(c.To.X, c.To.Y);
        auto inked = InkedPixels(canvas.Image);
        // A line has one pixel for each step along its longer axis: from (80, 40) to (70, 10) that
        // is 30, the end pixel not counted.
        int length = std::max(std::abs(c.To.X - c.From.X), std::abs(c.To.Y - c.From.Y));
        EXPECT_EQ(static_cast<int>(inked.size()), length) << c.From.X << "," << c.From.Y;
        EXPECT_FALSE(inked.count({c.To.X, c.To.Y})) << c.To.X << "," << c.To.Y;
        // A line that ends where it starts leaves no ink at all, so its start is not asked for.
        if (length) {
            EXPECT_TRUE(inked.count({c.From.X, c.From.Y}));
        }
    }
    TImageCanvas canvas; // a polyline leaves out only its very last pixel
    canvas.Polyline({{10, 10}, {20, 10}, {20, 20}, {30, 20}});
    auto inked = InkedPixels(canvas.Image);
    // Three segments of ten pixels. A corner is left out by the segment that ends there and drawn
    // by the one that starts there, so it counts once.
    EXPECT_EQ(inked.size(), 30u);
    EXPECT_TRUE(inked.count({20, 10}) && inked.count({20, 20}));
    EXPECT_FALSE(inked.count({30, 20}));
}

TEST(QtCanvas, RectanglesAreHalfOpen)
{
    TImageCanvas c;
    c.SetPenColor(Red);
    c.SetBrushColor(Green);
    c.Rectangle(10, 10, 20, 16);
    for (auto [x, y] : {std::pair{10, 10}, {19, 10}, {10, 15}, {19, 15}, {15, 10}, {15, 15}})
        EXPECT_EQ(Rgb(c.Image, x, y), 0xFF0000u) << x << "," << y; // the frame, in QRgb order
    // The inside is 8 by 4, or 32 pixels, and the frame 28, which together make the 10 by 6 = 60
    // counted below.
    for (int y = 11; y < 15; ++y)
        for (int x = 11; x < 19; ++x) ASSERT_EQ(Rgb(c.Image, x, y), 0x00FF00u) << x << "," << y;
    EXPECT_EQ(InkedPixels(c.Image).size(), 60u);

    // Without a pen the filled figure is one pixel smaller, as in GDI.
    TImageCanvas n;
    n.SetPenStyle(psClear);
    n.SetBrushColor(Blue);
    n.Rectangle(10, 10, 20, 16);
    TBox b = InkBox(n.Image);
    EXPECT_EQ((std::vector<int>{b.Left, b.Top, b.Right, b.Bottom}), (std::vector<int>{10, 10, 19, 15}));

    TImageCanvas f; // FillRect covers exactly the half-open rectangle, with no pen
    f.SetBrushColor(Blue);
    f.FillRect({30, 30, 40, 35});
    b = InkBox(f.Image);
    EXPECT_EQ((std::vector<int>{b.Left, b.Top, b.Right, b.Bottom}), (std::vector<int>{30, 30, 40, 35}));
    EXPECT_EQ(InkedPixels(f.Image).size(), 50u);

    TImageCanvas e; // an ellipse keeps inside its box too
    e.Ellipse(50, 50, 71, 61);
    b = InkBox(e.Image);
    EXPECT_EQ((std::vector<int>{b.Left, b.Top, b.Right, b.Bottom}), (std::vector<int>{50, 50, 71, 61}));
}

TEST(QtCanvas, XorDrawnTwiceRestoresTheImage)
{
    TImageCanvas c;
    c.SetBrushColor(0x808080);
    c.FillRect({100, 100, 150, 150}); // a background that is not white
    // copy() takes pixels of its own, so later painting on the canvas cannot change the image
    // compared with.
    const QImage before = c.Image.copy();
    auto draw = [&] {
        // The drawing sets its pen and brush anew at the start because it ends with a solid blue
        // brush; the second run undoes the first only if it draws exactly the same.
        c.SetPen({Green, 1, psSolid, pmXor});
        c.SetBrushStyle(bsClear);
        c.MoveTo(5, 5);
        c.LineTo(60, 30);
        c.Polyline({{5, 40}, {50, 40}, {50, 80}, {90, 60}});
        // This frame crosses the edge of the grey square, so both white and grey pixels have to
        // come back.
        c.Rectangle(90, 90, 160, 120);
        c.Ellipse(20, 100, 80, 140);
        c.SetPenStyle(psDot);
        c.Rectangle(120, 20, 180, 60);
        c.SetPenStyle(psSolid);
        c.SetBrushStyle(bsSolid);
        c.SetBrushColor(Blue);
        c.Rectangle(10, 150, 40, 190);
    };
    draw();
    EXPECT_NE(c.Image, before);
    EXPECT_EQ(Rgb(c.Image, 5, 5), 0xFF00FFu); // green XOR white
    draw();
    EXPECT_EQ(c.Image, before);

    TImageCanvas frame; // every frame pixel flips once, corners included
    frame.SetPen({Green, 1, psSolid, pmXor});
    frame.SetBrushStyle(bsClear);
    frame.Rectangle(10, 10, 30, 20);
    // The frame is 20 by 10. The four corners belong to two sides each, so 60 - 4 = 56 pixels
    // remain; a corner drawn by both sides would flip back to white and be missing.
    EXPECT_EQ(InkedPixels(frame.Image).size(), 2u * (20 + 10) - 4);
    for (auto [x, y] : {std::pair{10, 10}, {29, 10}, {10, 19}, {29, 19}}) EXPECT_EQ(Rgb(frame.Image, x, y), 0xFF00FFu);

    // Outlines of curves too: XOR lights the pixels a plain pen lights.
    struct Figure {
        const char* Name;
        std::function<void(TCanvas&)> Draw;
    };
    // Includes shapes whose outline meets itself: the flat ellipse has its upper and lower edge on
    // one row, and the whole pie has both radii on the same line. Pixels covered twice there would
    // cancel out under XOR.
    const Figure figures[] = {
        {"ellipse", [](TCanvas& k) { k.Ellipse(10, 10, 50, 37); }},
        {"flat ellipse", [](TCanvas& k) { k.Ellipse(10, 10, 50, 11); }},
        {"pie", [](TCanvas& k) { k.Pie(10, 10, 50, 40, 50, 40, 10, 10); }},
        {"whole pie", [](TCanvas& k) { k.Pie(10, 10, 50, 40, 50, 25, 50, 25); }},
        {"chord", [](TCanvas& k) { k.Chord(10, 10, 50, 40, 10, 40, 50, 10); }},
        {"round rect", [](TCanvas& k) { k.RoundRect(10, 10, 50, 40, 14, 10); }},
    };
    for (const Figure& f : figures) {
        TImageCanvas plain, xored;
        plain.SetPenColor(Green);
        xored.SetPen({Green, 1, psSolid, pmXor});
        plain.SetBrushStyle(bsClear);
        xored.SetBrushStyle(bsClear);
        f.Draw(plain);
        f.Draw(xored);
        // Two empty sets would also be equal, so the plain figure must have left ink.
        EXPECT_FALSE(InkedPixels(plain.Image).empty()) << f.Name;
        EXPECT_EQ(InkedPixels(xored.Image), InkedPixels(plain.Image)) << f.Name;
    }
}

TEST(QtCanvas, FiguresFarBeyondTheImageStillDraw)
{
    TImageCanvas c;
    c.SetPenColor(Red);
    // The start lies near the lower limit of a 32-bit int, yet the part inside the image must
    // still be drawn from its left edge.
    c.MoveTo(-2000000000, 50);
    c.LineTo(100, 50);
    EXPECT_EQ(c.GetPixel(0, 50), Red);
    EXPECT_EQ(c.GetPixel(99, 50), Red);
    EXPECT_EQ(c.GetPixel(100, 50), White);
    c.SetBrushColor(Blue);
    // With a radius of a thousand million the outline is far outside, and the image shows nothing
    // but the fill.
    c.Ellipse(-1000000000, -1000000000, 1000000000, 1000000000);
    EXPECT_EQ(c.GetPixel(150, 150), Blue);
    // The ends are 4000000000 apart, more than a 32-bit int can hold, so widths must not be
    // computed in int. All the points have y = 180, which keeps the curve on that row.
    c.PolyBezier({{-2000000000, 180}, {0, 180}, {0, 180}, {2000000000, 180}});
    EXPECT_EQ(c.GetPixel(150, 180), Red);
}

TEST(QtCanvas, HatchBrushesDrawOnlyTheirLines)
{
    struct Case {
        TBrushStyle Style;
        int MinInk, MaxInk;
    };
    // The area has 1600 pixels. Lines eight pixels apart ink about 200 of them, and two crossing
    // sets about 375, so the limits leave room on both sides but rule out a solid or an empty
    // fill.
    const Case cases[] = {{bsHorizontal, 100, 400}, {bsVertical, 100, 400}, {bsFDiagonal, 100, 400},
                          {bsBDiagonal, 100, 400},  {bsCross, 200, 700},    {bsDiagCross, 200, 700}};
    for (const Case& t : cases) {
        TImageCanvas c;
        c.SetBrush({Blue, t.Style});
        c.FillRect({0, 0, 40, 40});
        auto inked = InkedPixels(c.Image);
        EXPECT_GE(static_cast<int>(inked.size()), t.MinInk) << int(t.Style);
        EXPECT_LE(static_cast<int>(inked.size()), t.MaxInk) << int(t.Style);
        for (auto [x, y] : inked) ASSERT_TRUE(x < 40 && y < 40);
        for (auto [x, y] : inked) ASSERT_EQ(Rgb(c.Image, x, y), 0x0000FFu);
        if (t.Style == bsFDiagonal || t.Style == bsBDiagonal) {
            // Forward diagonals fall to the right ("\"), backward ones rise ("/").
            std::set<int> lines;
            // Along a falling diagonal x - y stays the same, along a rising one x + y does. The +
            // 64 keeps the value positive, as x - y goes down to -39: (0, 39) gives 25 % 8 = 1. A
            // single remainder means that the lines run the right way and lie eight pixels apart.
            for (auto [x, y] : inked) lines.insert(t.Style == bsFDiagonal ? (x - y + 64) % 8 : (x + y) % 8);
            EXPECT_EQ(lines.size(), 1u) << int(t.Style);
        }
    }
}

TEST(QtCanvas, ClipAndOriginApplyToDrawing)
{
    TImageCanvas c;
    c.SetBrushColor(Blue);
    c.SaveDC();
    c.SetViewportOrg({50, 60});
    // The clip is given in the moved coordinates and lands at (50, 60, 60, 65) on the image. Both
    // the fill and the line reach beyond it, so the ink box shows whether it holds.
    c.IntersectClipRect({0, 0, 10, 5});
    c.FillRect({-20, -20, 100, 100});
    c.SetPenColor(Red);
    c.MoveTo(-5, 2);
    c.LineTo(30, 2);
    TBox b = InkBox(c.Image);
    EXPECT_EQ((std::vector<int>{b.Left, b.Top, b.Right, b.Bottom}), (std::vector<int>{50, 60, 60, 65}));
    // Image pixel (55, 62) is logical (5, 2), the point that GetPixel reads on the next line.
    EXPECT_EQ(Rgb(c.Image, 55, 62), 0xFF0000u);
    EXPECT_EQ(c.GetPixel(5, 2), Red);
    EXPECT_EQ(c.GetPixel(20, 2), clrInvalid); // outside the clip
    // Gives back the origin, the clip and the blue brush set before SaveDC, so the next fill lands
    // in the corner of the image.
    c.RestoreDC(-1);
    c.FillRect({0, 0, 2, 2});
    EXPECT_EQ(c.GetPixel(1, 1), Blue);
    c.SetBrushColor(clBtnFace); // system colours draw as their RGB value
    c.FillRect({0, 0, 2, 2});
    EXPECT_EQ(c.GetPixel(1, 1), ColorToRGB(clBtnFace));
    // The three bytes differ, so swapped channels would show.
    c.SetPixel(3, 3, 0x123456);
    EXPECT_EQ(c.GetPixel(3, 3), TColor(0x123456));
}

TEST(QtCanvas, TextMetricsOfLiberationSansAreThoseOfGdiArial)
{
    TImageCanvas c;
    for (const char* face : {"Arial", "Liberation Sans"}) {
        c.SetFontName(face);
        c.SetFontSize(18);
        // 18 points at 96 pixels per inch are 18 * 96 / 72 = 24 pixels; the minus sign means an em
        // height, not a cell height.
        EXPECT_EQ(c.Font().Height, -24);
        const TTextMetric m = c.GetTextMetrics();
        EXPECT_EQ(m.Height, 27) << face;
        EXPECT_EQ(m.Ascent, 22);
        EXPECT_EQ(m.Descent, 5);
        // The height is ascent plus descent, 22 + 5 = 27, and the internal leading is what it has
        // over the em, 27 - 24 = 3. That is why the cell height 27 further down selects the same
        // font.
        EXPECT_EQ(m.InternalLeading, 3);
        EXPECT_EQ(m.ExternalLeading, 1);
        EXPECT_EQ(c.TextWidth("Hello"), 53); // 17 + 13 + 5 + 5 + 13
        EXPECT_EQ(c.TextWidth("W"), 23);
    }
    c.SetFontHeight(27); // a cell height: the same font
    EXPECT_EQ(c.GetTextMetrics().Height, 27);
    EXPECT_EQ(c.TextWidth("Hello"), 53);
    c.SetFontName("No Such Face"); // unknown faces fall back to Liberation Sans, on every machine
    EXPECT_EQ(TQtFontMetrics::FamilyFor("No Such Face"), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(c.TextWidth("Hello"), 53);
    c.SetFontName("Times New Roman");
    c.SetFontStyle(fsBold);
    // Another face and weight must measure differently, or the repeated 53 would say little about
    // which font is in use.
    EXPECT_NE(c.TextWidth("Hello"), 53);
}

// A font given an average character width draws and measures its glyphs
// stretched to it, the height unchanged; its own average width changes nothing.
TEST(QtCanvas, AFontOfAGivenWidthStretchesItsGlyphs)
{
    // Draws three letters on a new canvas and hands back their ink box and the font's average
    // character width; the measured text width goes out through Measured. A Width of 0 stands for
    // the face's natural width, so there is no set value to compare the metrics with.
    auto draw = [](int Width, int& Measured) {
        TImageCanvas c(300, 100);
        c.SetFontName("Arial");
        c.SetFontHeight(-24);
        TFont font = c.Font();
        font.Width = Width;
        c.SetFont(font);
        c.SetBrushStyle(bsClear);
        c.TextOut(10, 20, "HHH");
        Measured = c.TextWidth("HHH");
        if (Width > 0) EXPECT_EQ(c.GetTextMetrics().AveCharWidth, Width);
        return std::make_pair(InkBox(c.Image), c.GetTextMetrics().AveCharWidth);
    };
    int natural = 0, same = 0, wide = 0, narrow = 0;
    const auto [plain, average] = draw(0, natural);
    // The average width found by the natural drawing is the unit for the other three: the same,
    // double and half. The first of them must change nothing, which shows that the width is a
    // target and not a factor.
    const auto [own, ownAverage] = draw(average, same);
    EXPECT_EQ(same, natural);
    EXPECT_EQ(own.Right - own.Left, plain.Right - plain.Left);
    const auto [stretched, twice] = draw(2 * average, wide);
    const auto [squeezed, half] = draw(average / 2, narrow);
    EXPECT_NEAR(wide, 2 * natural, 3);
    EXPECT_NEAR(stretched.Right - stretched.Left, 2 * (plain.Right - plain.Left), 4);
    EXPECT_NEAR(squeezed.Right - squeezed.Left, (plain.Right - plain.Left) / 2, 4);
    // Only the horizontal size may change, so the ink is as high as before.
    EXPECT_EQ(stretched.Bottom - stretched.Top, plain.Bottom - plain.Top);
    EXPECT_NEAR(stretched.Left - 10, 2 * (plain.Left - 10), 1); // the side bearing stretches too
    EXPECT_LT(narrow, natural);
    (void)ownAverage, (void)twice, (void)half;
}

TEST(QtCanvas, TextIsPlacedByItsAlignment)
{
    struct Case {
        TTextAlign Align;
        int Escapement;
        int Left, Top, Right, Bottom;
    }; // ink box relative to (100, 100), slack 2
    TImageCanvas probe;
    probe.SetFontName("Arial");
    probe.SetFontHeight(-24);
    // Width and ascent are measured first, so the expected boxes follow from the font's own
    // metrics. The 17 in the table is the height of a capital H at this size.
    const int w = probe.TextWidth("HHH"), asc = probe.GetTextMetrics().Ascent;
    // The rows follow from where the baseline lies. With taTop it is one ascent below the point,
    // so the letters start at asc - 17; with taBottom it is the descent of 5 above it, so they
    // span -22 to -5. The quarter turn swaps the axes: the width goes upwards and the letter
    // height to the left.
    const Case cases[] = {
        {taLeft | taTop, 0, 0, asc - 17, w, asc},
        {taRight | taBaseline, 0, -w, -17, 0, 0},
        {taCenter | taBottom, 0, -w / 2, -5 - 17, w - w / 2, -5},
        {taLeft | taBaseline, 900, -17, -w, 0, 0}, // turned a quarter to the left: the text runs upwards
    };
    for (const Case& t : cases) {
        TImageCanvas c;
        c.SetFontName("Arial");
        c.SetFontHeight(-24);
        c.SetFontEscapement(t.Escapement);
        c.SetBrushStyle(bsClear);
        c.SetTextAlign(t.Align);
        c.TextOut(100, 100, "HHH");
        TBox b = InkBox(c.Image);
        EXPECT_NEAR(b.Left - 100, t.Left, 2) << t.Align << "/" << t.Escapement;
        EXPECT_NEAR(b.Top - 100, t.Top, 2) << t.Align << "/" << t.Escapement;
        EXPECT_NEAR(b.Right - 100, t.Right, 2) << t.Align << "/" << t.Escapement;
        EXPECT_NEAR(b.Bottom - 100, t.Bottom, 2) << t.Align << "/" << t.Escapement;
    }
}

// Letters the text face lacks (Hangul beside the Latin, Greek and Cyrillic
// of Liberation Sans) are drawn from an installed face that has them, never
// as the one empty box of a missing glyph: two different letters of each
// script give different ink.
TEST(QtCanvas, LettersTheFaceLacksComeFromAFaceThatHasThem)
{
    // Draws one text alone on a new canvas at a fixed place. Whole images can then be compared,
    // and a difference can come only from the glyphs.
    auto ink = [](const char* Utf8) {
        TImageCanvas c;
        c.SetFontName("Arial");
        c.SetFontHeight(-32);
        c.SetBrushStyle(bsClear);
        c.TextOut(40, 40, Utf8);
        EXPECT_GT(c.TextWidth(Utf8), 8) << Utf8;
        return c.Image;
    };
    const std::pair<const char*, const char*> pairs[] = {{"피", "노"}, {"Ж", "Щ"}, {"λ", "Ω"}};
    for (const auto& [a, b] : pairs) {
        const QImage first = ink(a), second = ink(b);
        EXPECT_FALSE(InkedPixels(first).empty()) << a;
        EXPECT_NE(first, second) << a << " " << b;
    }
}

// Letters in a music symbol face (a text set to "Music") are drawn and
// measured from the text face, not as empty boxes; its signs stay its own.
TEST(QtCanvas, LettersOfASymbolFaceComeFromTheTextFace)
{
    // Aligns by the baseline, because two faces may have different ascents; with the tops aligned,
    // equal letters could lie on different rows and the pixel sets would not match.
    auto draw = [](const char* Face, const std::string& Text, int& Width) {
        auto c = std::make_unique<TImageCanvas>(300, 100);
        c->SetFontName(Face);
        c->SetFontHeight(-24);
        c->SetBrushStyle(bsClear);
        c->SetTextAlign(taLeft | taBaseline);
        c->TextOut(10, 60, Text);
        Width = c->TextWidth(Text);
        return InkedPixels(c->Image);
    };
    int symbolWidth = 0, textWidth = 0;
    const auto letters = draw("Brevant Symbols", "Hello, Jq", symbolWidth);
    const auto plain = draw("Arial", "Hello, Jq", textWidth);
    EXPECT_EQ(symbolWidth, textWidth);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(letters, plain);
    // A sign of the face next to letters: the sign is the face's, the letters the text face's.
    int signWidth = 0, mixedWidth = 0;
    const std::string clef = Text::Utf32ToUtf8(std::u32string(1, SymbolFont::SymbolChar(34)));
    const auto sign = draw("Brevant Symbols", clef, signWidth);
    draw("Brevant Symbols", clef + "Hello, Jq", mixedWidth);
    EXPECT_FALSE(sign.empty());
    // The same character in the text face must look different, which shows that the sign comes
    // from the symbol face. textWidth is overwritten here, after its last use.
    EXPECT_NE(sign, draw("Arial", clef, textWidth));
    // The widths simply add up where the face changes, with no space gained or lost between sign
    // and letters.
    EXPECT_EQ(mixedWidth, signWidth + symbolWidth);
}

TEST(QtCanvas, SolidBrushGivesTextAnOpaqueCell)
{
    TImageCanvas c;
    c.SetFontName("Arial");
    c.SetFontHeight(-24);
    c.SetBrushColor(0x00FFFF); // yellow
    c.TextOut(10, 10, "ab");
    const TSize e = c.TextExtent("ab");
    TBox b = InkBox(c.Image);
    // The filled cell is exactly the measured extent from the text's top left point, so the ink
    // box is the extent and not the outline of the letters.
    EXPECT_EQ((std::vector<int>{b.Left, b.Top, b.Right, b.Bottom}), (std::vector<int>{10, 10, 10 + e.cx, 10 + e.cy}));
    EXPECT_EQ(c.GetPixel(10, 10), clYellow);
    c.SetBrushStyle(bsClear);
    c.TextOut(10, 100, "ab");
    EXPECT_EQ(c.GetPixel(10, 100), White);
}

namespace {

// Bytes of an image file in the named format, as StretchDraw takes them. The buffer writes into
// the byte array, which is copied out at the end.
std::vector<uint8_t> Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Four different corners: red and green above, blue and black below. Any swap, mirroring or turn
// changes at least one of the corners tested.
QImage FourColours()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    return image;
}

// A 1 x 1 GIF whose one pixel is red.
const std::vector<uint8_t> RedGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0,  0,
                                     0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, ';'};

} // namespace

TEST(QtCanvas, PicturesAreStretchedIntoTheirRectangle)
{
    for (const char* format : {"PNG", "BMP", "ICO"}) {
        TImageCanvas c;
        EXPECT_TRUE(c.StretchDraw({10, 10, 50, 50}, Encode(FourColours(), format))) << format;
        // A source pixel covers 20 by 20 canvas pixels. The points read lie five pixels in from
        // the outer corners, well away from the seams in the middle.
        EXPECT_EQ(c.GetPixel(15, 15), Red) << format;
        EXPECT_EQ(c.GetPixel(45, 15), Green) << format;
        EXPECT_EQ(c.GetPixel(15, 45), Blue) << format;
        EXPECT_EQ(c.GetPixel(45, 45), clBlack) << format;
        EXPECT_EQ(c.GetPixel(50, 50), White) << format;
        TBox b = InkBox(c.Image);
        EXPECT_EQ((std::vector<int>{b.Left, b.Top, b.Right, b.Bottom}), (std::vector<int>{10, 10, 50, 50})) << format;
    }
    TImageCanvas j; // JPEG: lossy, so only roughly
    EXPECT_TRUE(j.StretchDraw({0, 0, 64, 64}, Encode(QImage(8, 8, QImage::Format_RGB32), "JPEG")));
    TImageCanvas g;
    EXPECT_TRUE(g.StretchDraw({0, 0, 10, 10}, RedGif));
    EXPECT_EQ(g.GetPixel(5, 5), Red);
    TImageCanvas m; // reversed corners mirror
    // The left side is given as 50 and the right as 10, so the picture's left edge lies at the
    // right, and green, its top right corner, appears at (15, 15).
    m.StretchDraw({50, 10, 10, 50}, Encode(FourColours(), "PNG"));
    EXPECT_EQ(m.GetPixel(15, 15), Green);
}

TEST(QtCanvas, MetafilesAndBrokenPicturesGetAPlaceholder)
{
    std::vector<uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A};
    wmf.resize(64, 0);
    std::vector<uint8_t> broken = Encode(FourColours(), "PNG");
    // Twenty bytes keep the PNG signature but cut off the first chunk, so the format can be
    // recognised while the picture cannot be read.
    broken.resize(20);
    // A metafile, a damaged picture and no bytes at all are treated alike: the call returns false,
    // and the placeholder fills the target rectangle up to its edges.
    for (const auto& bytes : {wmf, broken, std::vector<uint8_t>{}}) {
        TImageCanvas c;
        EXPECT_FALSE(c.StretchDraw({10, 10, 50, 40}, bytes));
        TBox b = InkBox(c.Image);
        EXPECT_EQ((std::vector<int>{b.Left, b.Top, b.Right, b.Bottom}), (std::vector<int>{10, 10, 50, 40}));
        EXPECT_EQ(c.GetPixel(10, 10), clGray);
    }
}

TEST(QtCanvas, FontsAreRegisteredOnce)
{
    const QStringList first = RegisterApplicationFonts();
    // Calling again must give the same list of families. The loop then asks Qt's font database
    // too, since a family in the list is of use only if Qt can find it.
    EXPECT_EQ(RegisterApplicationFonts(), first);
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono"}) {
        EXPECT_TRUE(first.contains(family)) << family;
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family;
    }
}

TEST(QtCanvas, PrinterCanvasMeasuresAsTheScreen)
{
    const QString file = QStringLiteral(CV_TEST_OUTPUT_DIR "/platform-canvas-printer.pdf");
    TImageCanvas screen;
    screen.SetFontName("Arial");
    screen.SetFontSize(18);
    {
        // The block destroys the canvas before the writer and finishes the file, which is then
        // read back from disk.
        QPdfWriter writer(file);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The device has 600 pixels per inch, but the canvas is told to work at 96. Sizes and text
        // measures then agree with the screen's, so a layout made for the screen fits the paper.
        TQtCanvas at96(&writer, 96);
        EXPECT_EQ(at96.PixelsPerInch(), 96);
        EXPECT_NEAR(at96.DeviceSize().cx, 794, 2); // 210 mm at 96 pixels per inch
        at96.SetFontName("Arial");
        at96.SetFontSize(18);
        EXPECT_EQ(at96.Font().Height, -24);
        EXPECT_EQ(at96.GetTextMetrics(), screen.GetTextMetrics());
        EXPECT_EQ(at96.TextWidth("Hello"), screen.TextWidth("Hello"));
        at96.Rectangle(96, 96, 192, 192);
        at96.TextOut(96, 200, "Hello");
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    { // a device that cannot be painted on: the canvas measures and draws nothing
        QPdfWriter unwritable(QStringLiteral("/nonexistent-folder/x.pdf"));
        TQtCanvas c(&unwritable, 96);
        c.Rectangle(0, 0, 10, 10);
        c.TextOut(0, 0, "x");
        EXPECT_FALSE(c.StretchDraw({0, 0, 5, 5}, std::vector<uint8_t>{}));
        EXPECT_EQ(c.GetPixel(1, 1), clrInvalid);
        c.SetFontName("Arial");
        c.SetFontSize(18);
        // Fonts can still be selected and measured here; the measuring does not depend on a
        // working painter.
        EXPECT_EQ(c.TextWidth("Hello"), 53);
    }

    QPdfWriter native(QStringLiteral(CV_TEST_OUTPUT_DIR "/platform-canvas-printer-native.pdf"));
    native.setResolution(600);
    TQtCanvas device(&native); // the device's own resolution, as a printer DC
    EXPECT_EQ(device.PixelsPerInch(), 600);
    EXPECT_EQ(device.Font().PixelsPerInch, 600);
    // Without a given resolution the canvas takes the device's: 18 points are 18 * 600 / 72 = 150
    // pixels.
    device.SetFontSize(18);
    EXPECT_EQ(device.Font().Height, -150);
}

namespace {

// A PDF of the printer's canvas that Paint draws (it may begin new pages);
// the canvas's pixels per inch and page width.
struct TPdfPrint {
    int Inch = 0, Width = 0;
};

// Prints one document to a PDF. The canvas is asked for after BeginDoc, and its resolution and
// width are read while the document is open; callers need both afterwards to find canvas positions
// in the rasterised page. Paint gets the printer as well, so that it can begin new pages.
template <class TPaint> TPdfPrint PrintPdf(const std::string& Pdf, TPaint Paint)
{
    TQtPrinter printer(TQtPrinter::PdfPrinterName, Pdf);
    printer.BeginDoc();
    TCanvas& c = printer.Canvas();
    const TPdfPrint print{c.PixelsPerInch(), c.DeviceSize().cx};
    Paint(printer, c, print.Inch);
    printer.EndDoc();
    return print;
}

} // namespace

// The printer's PDF takes consecutive text as one run: a fill drawn after the
// text still covers it, and the text stays on its own page and in the file.
TEST(QtCanvas, PdfTextKeepsItsOrderAndPage)
{
    // The page can be judged only as pixels, and those come from an external program, so a machine
    // without it skips the test and does not fail it.
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const std::string pdf = CV_TEST_OUTPUT_DIR "/platform-canvas-text-run.pdf";
    TRect first, second;
    const auto [inch, width] = PrintPdf(pdf, [&](TQtPrinter& printer, TCanvas& c, int inch) {
        c.SetFontName("Arial");
        // An em of one inch lets all positions and sizes be counted in inches.
        c.SetFontHeight(-inch);
        c.SetBrushStyle(bsClear);
        const int w = c.TextWidth("H");
        // Two letters side by side make one run of text. The white fill covers the first only; the
        // second is there to show that the run was written.
        c.TextOut(inch, inch, "H");
        c.TextOut(inch + w, inch, "H");
        first = {inch, inch, inch + w, inch * 2};
        second = {inch + w, inch, inch + 2 * w, inch * 2};
        c.SetBrushStyle(bsSolid);
        c.SetBrushColor(clWhite);
        // The text held back so far has to be written before this fill, or the first letter would
        // come out on top of the white.
        c.FillRect(first);
        c.SetBrushStyle(bsClear);
        c.TextOut(inch, inch * 3, "H"); // held until the page ends
        printer.NewPage();
        c.TextOut(inch, inch * 5, "H"); // held until the document ends
    });
    const std::string prefix = CV_TEST_OUTPUT_DIR "/platform-canvas-text-run";
    // pdftoppm adds the page number to the prefix, which gives the two names read next. At 40
    // pixels per inch a letter is still large enough to leave dark pixels.
    ASSERT_EQ(std::system(("pdftoppm -r 40 -png '" + pdf + "' '" + prefix + "' >/dev/null 2>&1").c_str()), 0);
    const QImage page1(QString::fromStdString(prefix + "-1.png")), page2(QString::fromStdString(prefix + "-2.png"));
    ASSERT_FALSE(page1.isNull());
    ASSERT_FALSE(page2.isNull());
    // Dark pixels of the raster in a canvas rectangle moved down by `down` inches.
    auto ink = [&](const QImage& page, TRect r, int down) {
        // Raster pixels per canvas unit, taken from the widths of the same page in both.
        const double k = static_cast<double>(page.width()) / width;
        int dark = 0;
        for (int y = static_cast<int>((r.Top + down * inch) * k); y < static_cast<int>((r.Bottom + down * inch) * k);
             ++y)
            for (int x = static_cast<int>(r.Left * k); x < static_cast<int>(r.Right * k); ++x)
                if (page.valid(x, y) && qGray(page.pixel(x, y)) < 128) ++dark;
        return dark;
    };
    EXPECT_EQ(ink(page1, first, 0), 0);
    EXPECT_GT(ink(page1, second, 0), 0);
    // Two inches below the first letter is the one drawn at three inches, just before the page
    // break. It must be on page 1 and, by the next check, not on page 2, whose own letter is four
    // inches down.
    EXPECT_GT(ink(page1, first, 2), 0);
    EXPECT_EQ(ink(page2, first, 2), 0);
    EXPECT_GT(ink(page2, first, 4), 0);
}

namespace {

// The first two bytes of what zlib's deflate makes of some text at a level
// (the second tells the level: 0x01 fastest, 0x9C default, 0xDA best).
int DeflateHeader(int Level)
{
    // Zeroed fields make zlib use its own memory functions.
    z_stream s{};
    if (deflateInit(&s, Level) != Z_OK) return -1;
    std::string text(4096, 'a');
    unsigned char out[64];
    s.next_in = reinterpret_cast<Bytef*>(text.data());
    s.avail_in = static_cast<uInt>(text.size());
    s.next_out = out;
    // The text is one repeated letter and shrinks to far less than 64 bytes; only the two header
    // bytes are read anyway.
    s.avail_out = sizeof out;
    deflate(&s, Z_FINISH);
    deflateEnd(&s);
    // Joins the two bytes with the first one high: 0x78 and 0x9C give 0x789C.
    return out[0] << 8 | out[1];
}

// A PDF file's zlib streams: each one's header and what it inflates to.
struct TPdfStream {
    int Header = 0;
    std::string Content;
};

std::vector<TPdfStream> PdfStreams(const std::string& Pdf)
{
    QFile file(QString::fromStdString(Pdf));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    std::vector<TPdfStream> streams;
    // Finds the streams by their text markers, without parsing the PDF. The marker is ten
    // characters long, hence the + 10 to reach the first byte of data.
    for (qsizetype at = data.indexOf(">>\nstream\n"); at >= 0; at = data.indexOf(">>\nstream\n", at + 1)) {
        const qsizetype begin = at + 10, end = data.indexOf("endstream", begin);
        // A stream without an end marker, or too short for a two-byte header, is passed over.
        if (end < 0 || end - begin < 2) continue;
        z_stream s{};
        if (inflateInit(&s) != Z_OK) continue;
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + begin));
        // The input may include the line break before the end marker; inflate stops at the end of
        // the zlib data and ignores what follows.
        s.avail_in = static_cast<uInt>(end - begin);
        std::string content;
        int rc = Z_OK;
        // Inflates in pieces of 16 KB until the data ends or turns out not to be zlib data; both
        // give a result other than Z_OK.
        while (rc == Z_OK) {
            char chunk[16384];
            s.next_out = reinterpret_cast<Bytef*>(chunk);
            s.avail_out = sizeof chunk;
            rc = inflate(&s, Z_NO_FLUSH);
            content.append(chunk, sizeof chunk - s.avail_out);
        }
        inflateEnd(&s);
        // Keeps only streams that inflated to their end, so uncompressed or damaged ones do not
        // appear in the list.
        if (rc == Z_STREAM_END)
            streams.push_back(
                {static_cast<unsigned char>(data[begin]) << 8 | static_cast<unsigned char>(data[begin + 1]),
                 std::move(content)});
    }
    return streams;
}

} // namespace

// The printer's PDF deflates its pages at zlib's fastest level, only while it
// writes them: the pages hold what a PDF writer deflating at the default
// level holds, and render the same; zlib's other callers keep their levels.
TEST(QtCanvas, PdfPagesDeflateFastestWhileThePrinterWritesThem)
{
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const int fastest = 0x7801, standard = 0x789C, best = 0x78DA;
    // Confirms first which header this zlib writes for each level, as the comparisons below rest
    // on these three values.
    EXPECT_EQ(DeflateHeader(Z_DEFAULT_COMPRESSION), standard);
    EXPECT_EQ(DeflateHeader(Z_BEST_SPEED), fastest);
    EXPECT_EQ(DeflateHeader(Z_BEST_COMPRESSION), best);
    // Both PDFs get their pages from this one function. Measures are fractions of an inch in whole
    // pixels, so the two canvases must have the same resolution for equal content. The page number
    // changes slopes, ellipse and text, so mixed-up pages would be noticed.
    auto paint = [](TCanvas& c, int inch, int page) {
        c.SetPen(TPen{clBlack, inch / 50, psSolid, pmCopy});
        for (int k = 0; k < 40; ++k) {
            c.MoveTo(inch, inch + k * inch / 8);
            c.LineTo(inch * 7, inch + k * inch / 8 + page * inch / 16);
        }
        c.SetBrush(TBrush{clBlue, bsSolid});
        c.Ellipse(inch * 2, inch * 7, inch * 4, inch * 8 + page * inch);
        c.SetFontName("Arial");
        c.SetFontHeight(-inch / 3);
        c.SetBrushStyle(bsClear);
        c.TextOut(inch, inch * 9, page == 0 ? "First page" : "Second page");
    };
    const std::string fast = CV_TEST_OUTPUT_DIR "/platform-canvas-deflate-fast.pdf";
    int during = 0;
    PrintPdf(fast, [&](TQtPrinter& printer, TCanvas& c, int inch) {
        paint(c, inch, 0);
        printer.NewPage();
        // Asked in the middle of the document, after the page break: other users of zlib must
        // still get the default level while the printer is between writes.
        during = DeflateHeader(Z_DEFAULT_COMPRESSION); // the printer is not writing
        paint(c, inch, 1);
    });
    EXPECT_EQ(during, standard);
    EXPECT_EQ(DeflateHeader(Z_DEFAULT_COMPRESSION), standard);

    // The same drawing on Qt's PDF writer as the printer sets it up, without the printer.
    const std::string usual = CV_TEST_OUTPUT_DIR "/platform-canvas-deflate-usual.pdf";
    {
        QPdfWriter writer(QString::fromStdString(usual));
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        // Canvas, painter and writer are destroyed in this order at the end of the block, so the
        // file is complete before PdfStreams reads it.
        QPainter painter(&writer);
        TQtCanvas c(&painter);
        paint(c, c.PixelsPerInch(), 0);
        // The canvas holds text back, and newPage is called on the writer, which knows nothing of
        // it. Without this call the first page's text would end up on the second page.
        c.FlushText();
        writer.newPage();
        paint(c, c.PixelsPerInch(), 1);
    }
    const std::vector<TPdfStream> fastStreams = PdfStreams(fast), usualStreams = PdfStreams(usual);
    ASSERT_GE(fastStreams.size(), 2u); // the pages, and what the writer adds at the end
    ASSERT_EQ(fastStreams.size(), usualStreams.size());
    // Compares stream by stream: the header tells the level and must differ, while the inflated
    // content must be the same to the byte.
    for (size_t i = 0; i < fastStreams.size(); ++i) {
        EXPECT_EQ(fastStreams[i].Header, fastest) << "stream " << i;
        EXPECT_EQ(usualStreams[i].Header, standard) << "stream " << i;
        EXPECT_EQ(fastStreams[i].Content, usualStreams[i].Content) << "stream " << i;
    }

    // The whole PDF name is the prefix, so the images end in .pdf-1.png and .pdf-2.png and those
    // of the two files stay apart.
    for (const std::string& pdf : {fast, usual})
        ASSERT_EQ(std::system(("pdftoppm -r 30 -png '" + pdf + "' '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
    for (const char* page : {"-1.png", "-2.png"}) {
        const QImage a(QString::fromStdString(fast + page)), b(QString::fromStdString(usual + page));
        ASSERT_FALSE(a.isNull());
        // Two blank pages would be equal as well, so one of them has to show ink.
        EXPECT_FALSE(InkedPixels(a).empty()) << page;
        EXPECT_TRUE(a == b) << page;
    }
}

// The printer's PDF writes filled figures open, as a fill closes them
// itself: a polygon, a smoothed figure with a hole and a curved figure keep
// their ink without their closing lines.
TEST(QtCanvas, PdfFillsLeaveOutTheirClosingLines)
{
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const std::string pdf = CV_TEST_OUTPUT_DIR "/platform-canvas-pdf-open.pdf";
    const auto [inch, width] = PrintPdf(pdf, [](TQtPrinter&, TCanvas& c, int inch) {
        // With a clear pen the page holds fills and no outlines, so the operators counted below
        // belong to the fills.
        c.SetPen(TPen{clBlack, 1, psClear, pmCopy});
        c.SetBrush(TBrush{clBlack, bsSolid});
        c.Polygon({{inch, inch}, {inch * 3, inch}, {inch, inch * 3}});
        c.SetAntialias(true);
        TCanvasPath ring;
        ring.AddPolygon({{inch * 4, inch}, {inch * 7, inch}, {inch * 7, inch * 4}, {inch * 4, inch * 4}});
        // Both squares run in the same direction, so the inner one becomes a hole only under the
        // alternate fill rule; a winding fill would cover it.
        ring.AddPolygon({{inch * 5, inch * 2}, {inch * 6, inch * 2}, {inch * 6, inch * 3}, {inch * 5, inch * 3}});
        c.FillPath(ring);
        TCanvasPath lens;
        lens.MoveTo(inch, inch * 5);
        lens.BezierTo(inch * 2, inch * 4, inch * 3, inch * 4, inch * 4, inch * 5);
        lens.BezierTo(inch * 3, inch * 6, inch * 2, inch * 6, inch, inch * 5);
        lens.CloseFigure();
        c.FillPath(lens);
    });
    std::string page;
    // The page's content is recognised by a PDF move operator at the end of a line; font and other
    // streams are not expected to have one.
    for (const TPdfStream& s : PdfStreams(pdf))
        if (s.Content.find(" m\n") != std::string::npos) page = s.Content;
    auto count = [&](const std::string& op) {
        int n = 0;
        for (size_t at = page.find(op); at != std::string::npos; at = page.find(op, at + 1)) ++n;
        return n;
    };
    // One starting point for the triangle, two for the ring's squares and one for the lens.
    EXPECT_EQ(count(" m\n"), 4);
    EXPECT_EQ(count(" l\n"), 2 + 3 + 3); // the triangle's and the squares' sides but their last
    EXPECT_EQ(count(" c\n"), 2);

    const std::string prefix = CV_TEST_OUTPUT_DIR "/platform-canvas-pdf-open";
    ASSERT_EQ(std::system(("pdftoppm -r 30 -png -singlefile '" + pdf + "' '" + prefix + "' >/dev/null 2>&1").c_str()),
              0);
    const QImage image(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(image.isNull());
    const double k = static_cast<double>(image.width()) / width;
    // Takes a position in inches and tells whether the raster is dark there.
    auto dark = [&](double x, double y) {
        return qGray(image.pixel(static_cast<int>(x * inch * k), static_cast<int>(y * inch * k))) < 128;
    };
    EXPECT_TRUE(dark(1.5, 1.5));  // the triangle
    // The long side is the line x + y = 4. The point before, (1.5, 1.5), adds up to 3 and lies
    // inside; this one adds up to 5.2.
    EXPECT_FALSE(dark(2.6, 2.6)); // beyond its long side
    EXPECT_TRUE(dark(4.5, 1.5));  // the ring
    EXPECT_TRUE(dark(6.5, 3.5));  // its last side
    EXPECT_FALSE(dark(5.5, 2.5)); // its hole
    EXPECT_TRUE(dark(2.5, 5.0));  // the lens
    // The lower curve's control points lie at y = 6, so in the middle it reaches three quarters of
    // the way from 5, which is 5.75.
    EXPECT_FALSE(dark(2.5, 5.9)); // below its lower curve
}

// Without the print system, which the program installs, "PDF" is the only
// printer, and one named otherwise fails to begin.
TEST(QtCanvas, PrintersWithoutThePrintSystem)
{
    EXPECT_EQ(TQtPrinter::InstalledPrinters(), std::vector<std::string>{TQtPrinter::PdfPrinterName});
    // The constructor accepts any name. The failure comes from BeginDoc, and Canvas throws too
    // while no document is open.
    TQtPrinter printer("Office Laser");
    EXPECT_EQ(printer.Name(), "Office Laser");
    EXPECT_THROW(printer.BeginDoc(), Exception);
    EXPECT_THROW(printer.Canvas(), Exception);
}

// The printer's PDF keeps one brush and transform across shapes: every shape
// still takes its own colour, after text, strokes, smoothing and other fills.
TEST(QtCanvas, PdfShapesKeepTheirColours)
{
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const std::string pdf = CV_TEST_OUTPUT_DIR "/platform-canvas-pdf-fills.pdf";
    // A drawn shape's place in canvas units and the colour expected at its centre.
    struct TShape {
        TRect Box;
        TColor Color;
    };
    std::vector<TShape> shapes;
    const auto [inch, width] = PrintPdf(pdf, [&](TQtPrinter&, TCanvas& c, int inch) {
        // One-inch squares on a grid with an inch between them: column 2, row 1 starts 5 inches
        // across and 3 down.
        auto box = [&](int column, int row) {
            return TRect{inch * (1 + 2 * column), inch * (1 + 2 * row), inch * (2 + 2 * column), inch * (2 + 2 * row)};
        };
        auto polygon = [&](const TRect& r) {
            c.Polygon({{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
        };
        c.SetPen(TPen{clBlack, 1, psClear, pmCopy});
        c.SetBrush(TBrush{clRed, bsSolid});
        shapes.push_back({box(0, 0), clRed});
        polygon(shapes.back().Box);
        c.SetFontName("Arial");
        c.SetFontHeight(-inch / 2);
        c.SetFontColor(clBlack);
        c.SetBrushStyle(bsClear);
        c.TextOut(inch, inch * 2, "H");
        // The same red as before the text. Text is drawn with other painter settings, so the
        // canvas must not take the fill for still being set.
        c.SetBrush(TBrush{clRed, bsSolid});
        shapes.push_back({box(1, 0), clRed});
        polygon(shapes.back().Box);
        c.SetAntialias(true);
        shapes.push_back({box(2, 0), clRed});
        polygon(shapes.back().Box);
        // The thick blue stroke runs at seven inches, below the last row, so it can change the
        // settings but not cover a centre that is read later.
        c.SetPen(TPen{clBlue, inch / 10, psSolid, pmCopy});
        c.MoveTo(inch, inch * 7);
        c.LineTo(inch * 6, inch * 7);
        c.SetPen(TPen{clBlack, 1, psClear, pmCopy});
        shapes.push_back({box(0, 1), clRed});
        c.FillRect(shapes.back().Box);
        c.SetBrush(TBrush{clLime, bsSolid});
        shapes.push_back({box(1, 1), clLime});
        c.FillRect(shapes.back().Box);
        // Switching the smoothing off while the brush stays lime checks that the colour outlives
        // the change.
        c.SetAntialias(false);
        shapes.push_back({box(2, 1), clLime});
        polygon(shapes.back().Box);
        c.SetBrush(TBrush{clRed, bsSolid});
        shapes.push_back({box(0, 2), clRed});
        c.Ellipse(shapes.back().Box.Left, shapes.back().Box.Top, shapes.back().Box.Right, shapes.back().Box.Bottom);
        // The last shape has an outline too, so stroke and fill alternate within a single call.
        c.SetPen(TPen{clBlue, 1, psSolid, pmCopy});
        shapes.push_back({box(1, 2), clRed});
        polygon(shapes.back().Box);
    });
    const std::string prefix = CV_TEST_OUTPUT_DIR "/platform-canvas-pdf-fills";
    ASSERT_EQ(std::system(("pdftoppm -r 20 -png -singlefile '" + pdf + "' '" + prefix + "' >/dev/null 2>&1").c_str()),
              0);
    const QImage page(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(page.isNull());
    const double k = static_cast<double>(page.width()) / width;
    // Reads the middle of each shape, far from the edges, where the raster mixes colours. RGB puts
    // Qt's channels into TColor order for the comparison.
    for (size_t i = 0; i < shapes.size(); ++i) {
        const TRect& r = shapes[i].Box;
        const QRgb p =
            page.pixel(static_cast<int>((r.Left + r.Right) / 2 * k), static_cast<int>((r.Top + r.Bottom) / 2 * k));
        EXPECT_EQ(RGB(qRed(p), qGreen(p), qBlue(p)), shapes[i].Color) << "shape " << i;
    }
}

TEST(QtCanvas, UnderlineAndStrikeOutSpanTheText)
{
    for (TFontStyles style : {fsUnderline, fsStrikeOut}) {
        TImageCanvas c;
        c.SetFontName("Arial");
        c.SetFontHeight(-24);
        c.SetFontStyle(style);
        c.SetBrushStyle(bsClear);
        // Two thin letters with a gap between them cannot ink a whole row themselves, so a row
        // without white must be the line, and it must cross the spaces as well.
        c.TextOut(10, 10, "i  i");
        const int w = c.TextWidth("i  i"), h = c.GetTextMetrics().Height;
        int fullRows = 0;
        for (int y = 10; y < 10 + h; ++y) {
            bool full = true;
            for (int x = 10; x < 10 + w && full; ++x) full = Rgb(c.Image, x, y) != 0xFFFFFFu;
            fullRows += full;
        }
        EXPECT_GE(fullRows, 1) << int(style);
        // At mid height, the first column after the measured width is still white.
        EXPECT_EQ(Rgb(c.Image, 10 + w, 10 + h / 2), 0xFFFFFFu);
    }
}

TEST(QtCanvas, ArcsRunCounterClockwiseFromTheFirstRadial)
{
    // Quadrants of the box (0, 0, 101, 101) around its centre (50, 50): which ones a pie fills.
    struct Case {
        // Start and End only give directions from the centre; the pie's edge lies where these
        // radials meet the ellipse.
        TPoint Start, End;
        bool TopRight, TopLeft, BottomLeft, BottomRight;
    };
    const Case cases[] = {
        {{100, 50}, {50, 0}, true, false, false, false},    // east to north: a quarter
        {{50, 0}, {100, 50}, false, true, true, true},      // north to east: three quarters
        {{0, 50}, {100, 50}, false, false, true, true},     // west to east: the lower half
        {{100, 0}, {100, 0}, true, true, true, true},       // the same radial: the whole ellipse
        {{200, 50}, {50, -300}, true, false, false, false}, // radial points may lie outside the box
    };
    for (const Case& t : cases) {
        TImageCanvas c;
        c.SetPenStyle(psClear);
        c.SetBrushColor(Blue);
        c.Pie(0, 0, 101, 101, t.Start.X, t.Start.Y, t.End.X, t.End.Y);
        // The four points read lie 25 pixels from the centre in x and y, about 35 away, which is
        // inside the radius of 50 and in the middle of a quadrant.
        EXPECT_EQ(c.GetPixel(75, 25) == Blue, t.TopRight) << t.Start.X << "," << t.Start.Y;
        EXPECT_EQ(c.GetPixel(25, 25) == Blue, t.TopLeft) << t.Start.X << "," << t.Start.Y;
        EXPECT_EQ(c.GetPixel(25, 75) == Blue, t.BottomLeft) << t.Start.X << "," << t.Start.Y;
        EXPECT_EQ(c.GetPixel(75, 75) == Blue, t.BottomRight) << t.Start.X << "," << t.Start.Y;
    }
    TImageCanvas chord; // a chord fills the segment between the arc and its string only
    chord.SetPenStyle(psClear);
    chord.SetBrushColor(Blue);
    chord.Chord(0, 0, 101, 101, 100, 50, 50, 0);
    // The string runs along x - y = 50. This point has 60 and lies in the segment; the next has
    // 20, on the centre's side, where a pie would be filled but a chord is not.
    EXPECT_EQ(chord.GetPixel(80, 20), Blue);
    EXPECT_EQ(chord.GetPixel(60, 40), White);
}

TEST(QtCanvas, HighDensityImagesKeepLayoutPixels)
{
    TTestImage image(200, 200);
    image.Image.setDevicePixelRatio(2);
    TQtCanvas c(&image.Image);
    // 200 image pixels at a ratio of 2 are 100 layout pixels, the unit used by the canvas for
    // sizes and drawing.
    EXPECT_EQ(c.DeviceSize(), (TSize{100, 100}));
    c.SetBrushColor(Blue);
    c.FillRect({10, 10, 20, 20});
    EXPECT_EQ(c.GetPixel(19, 19), Blue);
    EXPECT_EQ(c.GetPixel(20, 20), White);
    EXPECT_EQ(InkedPixels(image.Image).size(), 400u); // ten by ten layout pixels, twenty by twenty on the image

    QPixmap pixmap(200, 100);
    pixmap.setDevicePixelRatio(2);
    EXPECT_EQ(TQtCanvas(&pixmap).DeviceSize(), (TSize{100, 50}));

    // One-pixel pens cover whole layout pixels: a frame meets its fill with no gap,
    // lines keep their width and leave out their end pixel.
    for (double ratio : {2.0, 1.5}) {
        // At 1.5 a layout pixel does not cover a whole number of image pixels, so gaps and uneven
        // lines would show up here first.
        TTestImage framed(200, 200);
        framed.Image.setDevicePixelRatio(ratio);
        TQtCanvas f(&framed.Image);
        f.SetPenColor(Red);
        f.SetBrushColor(Green);
        f.Rectangle(10, 10, 20, 16);
        // Drawn from right to left, so the pixel left out is the one at x = 30.
        f.MoveTo(40, 10);
        f.LineTo(30, 10);
        f.SetPenStyle(psDot);
        f.MoveTo(30, 20);
        f.LineTo(40, 20);
        for (int y = 10; y < 16; ++y)
            for (int x = 10; x < 20; ++x) {
                bool frame = x == 10 || x == 19 || y == 10 || y == 15;
                ASSERT_EQ(f.GetPixel(x, y), frame ? Red : Green) << ratio << ": " << x << "," << y;
            }
        // Reads an image pixel at a layout position. The offset of 0.6 goes past the middle of the
        // layout pixel: at a ratio of 2, 10.6 gives image pixel 21, the second of the pair, which
        // a pen only one image pixel wide would miss.
        const auto at = [&](double x, double y) { return Rgb(framed.Image, int(x * ratio), int(y * ratio)); };
        for (int x = 30; x <= 40; ++x)
            EXPECT_EQ(at(x + 0.6, 10.6), x > 30 ? 0xFF0000u : 0xFFFFFFu) << ratio << ": " << x;
        EXPECT_EQ(at(20, 20.6), 0xFFFFFFu) << ratio;   // right of the frame
        EXPECT_EQ(at(32.5, 20.6), 0xFF0000u) << ratio; // a dot three layout pixels long
        EXPECT_EQ(at(33.5, 20.6), 0x00FF00u) << ratio; // its gap in the brush colour
        EXPECT_EQ(at(40.5, 20.6), 0xFFFFFFu) << ratio;
    }

    TTestImage xored(200, 200); // XOR flips each device pixel of the frame once
    xored.Image.setDevicePixelRatio(2);
    TQtCanvas x(&xored.Image);
    x.SetPen({Green, 1, psSolid, pmXor});
    x.SetBrushStyle(bsClear);
    x.Rectangle(10, 10, 30, 20);
    // The frame has 56 layout pixels, and each is 2 by 2 on the image, which makes 224.
    EXPECT_EQ(InkedPixels(xored.Image).size(), 4u * (2 * (20 + 10) - 4));
    x.Rectangle(10, 10, 30, 20);
    EXPECT_TRUE(InkedPixels(xored.Image).empty());
}

TEST(QtCanvas, ABorrowedPainterGetsItsStateBack)
{
    TTestImage image;
    QPainter painter(&image.Image);
    painter.translate(5, 5);
    painter.setPen(QColor(1, 2, 3));
    {
        TQtCanvas c(&painter);
        c.SetViewportOrg({10, 10});
        c.IntersectClipRect({0, 0, 5, 5});
        // Pen, dash pattern, clip and XOR mode all change settings of the borrowed painter, which
        // the checks after the block expect to find restored.
        c.SetPen({Red, 3, psDash, pmXor});
        c.Rectangle(0, 0, 50, 50);
        c.SetBrushColor(Blue);
        c.FillRect({0, 0, 2, 2});
        EXPECT_EQ(c.GetPixel(1, 1), Blue); // the painter's own translation stays under the canvas
        // The painter's translation of 5, the viewport origin of 10 and the logical 1 add up to
        // 16. The colour is plain blue, as FillRect does not take the pen's XOR mode.
        EXPECT_EQ(Rgb(image.Image, 16, 16), 0x0000FFu);
    }
    // Checked only after the block, when the canvas is gone and has handed the painter back.
    EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(5, 5));
    EXPECT_EQ(painter.pen().color(), QColor(1, 2, 3));
    EXPECT_FALSE(painter.hasClipping());
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
}

TEST(QtCanvas, MirrorSymmetricCurvesGiveMirrorSymmetricPixels)
{
    // An arch and a wave, each the mirror image of itself about x = 40 (or
    // of the other): the pixels are mirror images too, the left-out end pixel aside.
    struct TCase {
        std::vector<TPoint> Points;
    };
    const TCase cases[] = {
        {{{10, 100}, {10, 60}, {70, 60}, {70, 100}}},
        {{{10, 100}, {30, 20}, {50, 20}, {70, 100}}},
        {{{10, 100}, {25, 150}, {55, 150}, {70, 100}}},
        {{{12, 90}, {20, 40}, {60, 40}, {68, 90}}},
    };
    for (const TCase& c : cases) {
        TImageCanvas canvas;
        canvas.SetPen(TPen{clBlack, 1, psSolid, pmCopy});
        canvas.PolyBezier(c.Points);
        std::set<std::pair<int, int>> pixels = InkedPixels(canvas.Image);
        // Twice the axis, which keeps the sum in whole numbers: with ends at 10 and 70 it is 80,
        // and the mirror of x is 80 - x.
        const int axis2 = c.Points.front().X + c.Points.back().X;
        const std::pair<int, int> last{c.Points.back().X, c.Points.back().Y};
        const std::pair<int, int> first{c.Points.front().X, c.Points.front().Y};
        // The first pixel's mirror image is the end pixel, which a curve leaves out, so it is
        // taken from the set before the comparison.
        pixels.erase(first);
        EXPECT_FALSE(pixels.count(last));
        for (auto [x, y] : pixels) EXPECT_TRUE(pixels.count({axis2 - x, y})) << x << "," << y << " from " << axis2;
        if (&c == &cases[1]) canvas.Image.save(CV_TEST_OUTPUT_DIR "/platform/bezier-mirror.png");
    }
}

TEST(QtCanvas, StateKeptBetweenCallsDrawsAsAFreshCanvasDoes)
{
    // Each step sets all it draws with; one canvas runs them all, keeping the
    // painter's settings between calls, while another image gets a new canvas
    // per step. Text moves the painter's transform, a pixel changes the
    // composition, origins, clips, smoothing and XOR alternate.
    using TStep = std::function<void(TCanvas&)>;
    // Puts the whole state in place, so a step does not depend on the one before. The origin is
    // set first, because the clip is given in its coordinates; without a clip rectangle the
    // drawing stays unclipped.
    auto set = [](TCanvas& c, TPoint origin, const std::optional<TRect>& clip, bool smooth) {
        c.SetViewportOrg(origin);
        c.ResetClip();
        if (clip) c.IntersectClipRect(*clip);
        c.SetAntialias(smooth);
        c.SetPen({clBlack, 1, psSolid, pmCopy});
        c.SetBrush({White, bsClear});
        TFont font;
        font.Name = "Arial";
        font.Height = -14;
        c.SetFont(font);
        c.SetTextAlign(taLeft | taTop);
    };
    const std::vector<TStep> steps = {
        [&](TCanvas& c) {
            set(c, {10, 10}, TRect{0, 0, 120, 80}, false);
            c.SetBrush({Blue, bsSolid});
            c.TextOut(5, 5, "Ab 12");
        },
        [&](TCanvas& c) {
            set(c, {10, 10}, TRect{0, 0, 120, 80}, false);
            c.MoveTo(0, 30);
            c.LineTo(100, 34);
        },
        [&](TCanvas& c) {
            set(c, {10, 10}, TRect{0, 0, 120, 80}, false);
            c.SetFontEscapement(450);
            c.TextOut(40, 70, "turned");
            // Follows turned text directly: these lines come out skewed if the text's rotation is
            // still in the painter.
            c.Polyline({{0, 40}, {60, 60}, {90, 20}});
        },
        [&](TCanvas& c) {
            set(c, {0, 100}, std::nullopt, true);
            c.SetPen({Red, 3, psSolid, pmCopy});
            c.SetBrush({Green, bsSolid});
            c.Ellipse(10, 10, 70, 50);
            c.Arc(80, 10, 150, 60, 150, 30, 80, 30);
        },
        [&](TCanvas& c) {
            set(c, {0, 100}, std::nullopt, false);
            // The hatched rectangle after the pixel must again be drawn in the ordinary way,
            // although a pixel is set with another composition.
            c.SetPixel(5, 5, 0x123456);
            c.SetBrush({Blue, bsDiagCross});
            c.Rectangle(20, 60, 90, 95);
        },
        [&](TCanvas& c) {
            set(c, {0, 100}, TRect{0, 0, 200, 50}, false);
            c.SetPen({Red, 1, psDot, pmXor});
            c.MoveTo(0, 20);
            c.LineTo(190, 25);
            c.SetTextAlign(taCenter | taBaseline);
            c.TextOut(100, 45, "centre");
        },
        [&](TCanvas& c) {
            set(c, {10, 10}, TRect{0, 0, 120, 80}, false);
            c.SetBrush({Green, bsSolid});
            // Goes on to y = 120 while the clip ends at 80, so a clip left over from the step
            // before, or a missing one, changes the image.
            c.FillRect({50, 0, 60, 120});
            TCanvasPath path;
            path.MoveTo(0, 0);
            path.LineTo(30, 15);
            path.LineTo(0, 30);
            path.CloseFigure();
            c.StrokeAndFillPath(path);
        },
    };
    TImageCanvas kept;
    for (const TStep& step : steps) step(kept);
    TTestImage fresh;
    for (const TStep& step : steps) {
        // A new canvas for each step on the same image: the drawing adds up, but no painter
        // settings are carried over.
        TQtCanvas c(&fresh.Image);
        step(c);
    }
    // Guards against two images that match because they are almost empty.
    EXPECT_GT(InkedPixels(fresh.Image).size(), 2000u);
    // Compares size and all pixels, so both images must have the same default dimensions.
    EXPECT_TRUE(kept.Image == fresh.Image);
}

} // namespace QtCanvasTestCases
