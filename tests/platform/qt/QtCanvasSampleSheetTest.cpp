/*
 * Draws lines, shapes, text, XOR figures and pictures onto one 960 by 680 image through a
 * TQtCanvas, saves it as a PNG and reads it back. The test calls four section functions in turn on
 * the same canvas, and pen, brush and font settings made in one carry over into the next, so a
 * section sets its own before drawing. Captions and reference crosses save and restore the canvas
 * state, so they can stand between other steps. The closing checks look at the file, its size and
 * the amount of ink, not at single figures.
 */
#include "platform/qt/QtCanvas.h"
#include "platform/SymbolFont.h"

#include "QtTestImage.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

namespace QtCanvasSampleSheetTestCases {

// Renders every primitive into one picture for a person to look at:
// test-output/platform/canvas-sample-sheet.png.

namespace {

// Encodes a 16 by 16 test pattern as the bytes of an image file. Red rises with x, green with y,
// and blue alternates like a chessboard: pixel (15, 0) is (240, 0, 255), as 15 + 0 is odd. A
// flipped or badly scaled picture is therefore easy to see.
std::vector<uint8_t> Picture(const char* format)
{
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.setPixel(x, y, qRgb(x * 16, y * 16, (x + y) % 2 ? 255 : 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Writes a caption in 8 point Arial. It starts from a fresh TFont, so the caller's style or
// escapement does not show in the caption, and a clear brush keeps the text from painting a
// background cell.
void Label(TCanvas& c, int x, int y, const std::string& text)
{
    c.SaveDC();
    c.SetFont(TFont{});
    c.SetFontName("Arial");
    c.SetFontSize(8);
    c.SetBrushStyle(bsClear);
    c.SetTextAlign(taLeft | taTop);
    c.TextOut(x, y, text);
    c.RestoreDC(-1);
}

// Marks a reference point. LineTo leaves out its end pixel, so the + 6 gives arms of five pixels
// on both sides: x - 5 to x + 5.
void Cross(TCanvas& c, int x, int y)
{
    c.SaveDC();
    c.SetPen({0x0000FF, 1, psSolid, pmCopy});
    c.MoveTo(x - 5, y);
    c.LineTo(x + 6, y);
    c.MoveTo(x, y - 5);
    c.LineTo(x, y + 6);
    c.RestoreDC(-1);
}

void Lines(TCanvas& c)
{
    Label(c, 10, 5,
          "Pens: solid, dash, dot, dash-dot, dash-dot-dot, clear, width 3, width 6 (GDI); dash over a solid brush");
    const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear};
    int y = 25;
    for (TPenStyle s : styles) {
        c.SetPen({0x000000, 1, s, pmCopy});
        c.SetBrushStyle(bsClear);
        c.MoveTo(10, y);
        c.LineTo(300, y);
        // Six styles from y = 25 in steps of 8 end at 73, so the thick lines below lie at 77 and
        // 89 and the last dashed one at 101.
        y += 8;
    }
    for (int w : {3, 6}) {
        c.SetPen({0x800000, w, psSolid, pmCopy});
        c.MoveTo(10, y + 4);
        c.LineTo(300, y + 4);
        y += 12;
    }
    // With a solid brush the gaps of a dashed pen are filled in the brush colour, here yellow,
    // since TColor holds red in its low byte.
    c.SetPen({0x000000, 1, psDash, pmCopy});
    c.SetBrush({0x00FFFF, bsSolid});
    c.MoveTo(10, y + 4);
    c.LineTo(300, y + 4);
    // Fan of one-pixel lines from a centre; each leaves out its end point.
    c.SetPen({0x008000, 1, psSolid, pmCopy});
    // The table holds 40 times the cosine in steps of 22.5 degrees. Reading it four entries on
    // gives the y offset: a = 0 ends at (410, 60), a = 4 at (370, 20), so the fan turns
    // counter-clockwise.
    for (int a = 0; a < 16; ++a) {
        static const int dx[] = {40, 37, 28, 15, 0, -15, -28, -37, -40, -37, -28, -15, 0, 15, 28, 37};
        c.MoveTo(370, 60);
        c.LineTo(370 + dx[a], 60 + dx[(a + 4) % 16]);
    }
    Label(c, 330, 105, "line fan, polyline");
    c.SetPen({0x000080, 2, psSolid, pmCopy});
    c.Polyline({{420, 25}, {460, 95}, {500, 25}, {540, 95}});
}

void Shapes(TCanvas& c)
{
    Label(c, 10, 125, "Brushes: solid, horizontal, vertical, fdiagonal, bdiagonal, cross, diagcross, clear");
    const TBrushStyle brushes[] = {bsSolid,     bsHorizontal, bsVertical,  bsFDiagonal,
                                   bsBDiagonal, bsCross,      bsDiagCross, bsClear};
    int x = 10;
    for (TBrushStyle b : brushes) {
        c.SetPen({0x000000, 1, psSolid, pmCopy});
        c.SetBrush({0xC06000, b});
        c.Rectangle(x, 145, x + 50, 195);
        x += 60;
    }
    c.SetBrush({0x80FF80, bsSolid});
    c.RoundRect(500, 145, 580, 195, 20, 20);
    c.Ellipse(590, 145, 680, 195);
    // The clear pen stays selected after this rectangle, so a solid one must be set again before
    // the arcs.
    c.SetPenStyle(psClear);
    c.Rectangle(690, 145, 740, 195);
    Label(c, 500, 197, "round rect, ellipse, rectangle without pen");

    Label(c, 10, 215,
          "Arc, pie, chord (counter-clockwise from the first radial), polygon (alternate fill), Bezier, paths");
    c.SetPen({0x000000, 1, psSolid, pmCopy});
    c.SetBrush({0xFFC0C0, bsSolid});
    // The first radial goes through the top right corner and the second through the top left, so
    // the arc runs over the top. The cross marks where it starts.
    c.Arc(10, 235, 90, 295, 90, 235, 10, 235);
    Cross(c, 90, 235);
    c.Pie(100, 235, 180, 295, 180, 265, 140, 235);
    c.Chord(190, 235, 270, 295, 270, 295, 190, 235);
    c.SetBrush({0x4080FF, bsSolid});
    // The corners are joined in star order, so the lines cross and the middle is enclosed twice;
    // alternate filling leaves it empty.
    c.Polygon({{320, 235}, {338, 295}, {290, 258}, {350, 258}, {302, 295}});
    c.SetPen({0x800080, 2, psSolid, pmCopy});
    c.PolyBezier({{370, 295}, {380, 225}, {430, 305}, {450, 235}});
    c.SetPen({0x000000, 1, psSolid, pmCopy});
    TCanvasPath path;
    path.MoveTo(470, 295);
    path.BezierTo(470, 235, 530, 235, 530, 265);
    path.LineTo(560, 295);
    path.CloseFigure();
    c.SetBrush({0x00C0FF, bsSolid});
    c.StrokeAndFillPath(path);
    c.SaveDC();
    c.SetAntialias(true);
    // Logical x = -110 now falls on the left edge, which moves everything 110 pixels to the right:
    // the same path, from 470 to 560 before, appears at 580 to 670. RestoreDC ends the shift
    // before the caption is drawn.
    c.SetWindowOrg({-110, 0});
    c.SetPen({0x000000, 2, psSolid, pmCopy});
    c.StrokeAndFillPath(path);
    c.SetBrushStyle(bsClear);
    c.Ellipse(600, 235, 680, 295);
    c.SetPenStyle(psDash);
    c.MoveTo(600, 300);
    c.LineTo(680, 300);
    c.RestoreDC(-1);
    Label(c, 580, 305, "anti-aliased (GDI+): path, ellipse, dash");
}

void Texts(TCanvas& c)
{
    Label(c, 10, 325, "Text 18 pt: faces and styles; the red crosses are the reference points");
    int y = 345;
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "MS Sans Serif"}) {
        c.SetFont(TFont{});
        c.SetFontName(face);
        c.SetFontSize(18);
        c.SetBrushStyle(bsClear);
        // The escapes are the UTF-8 bytes of two accented letters and the euro sign.
        c.TextOut(10, y, std::string(face) + " \xC3\xA9\xC3\xA8 \xE2\x82\xAC");
        Cross(c, 10, y);
        y += 30;
    }
    c.SetFont(TFont{});
    c.SetFontName("Arial");
    c.SetFontSize(14);
    const TFontStyles styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut, fsBold | fsItalic};
    const char* names[] = {"bold", "italic", "underline", "strike-out", "bold italic"};
    int x = 10;
    for (int i = 0; i < 5; ++i) {
        c.SetFontStyle(styles[i]);
        c.TextOut(x, y + 5, names[i]);
        // Steps by the measured width, so the words stay apart whatever their style.
        x += c.TextWidth(names[i]) + 15;
    }
    c.SetFontStyle(0);

    // Alignment: each text at the same reference point.
    struct {
        TTextAlign Align;
        const char* Text;
        int X, Y;
    } aligned[] = {{taLeft | taTop, "left top", 420, 360},
                   {taRight | taBaseline, "right baseline", 700, 360},
                   {taCenter | taBottom, "centre bottom", 560, 420}};
    for (const auto& a : aligned) {
        c.SetTextAlign(a.Align);
        c.TextOut(a.X, a.Y, a.Text);
        Cross(c, a.X, a.Y);
    }
    c.SetTextAlign(taLeft | taTop);
    c.SetBrush({0x00FFFF, bsSolid});
    c.TextOut(420, 440, "opaque background");
    c.SetBrushStyle(bsClear);
    // Escapement counts tenths of a degree, counter-clockwise when positive, so 450 is captioned
    // 45. The three texts turn about the same point.
    for (int esc : {450, 900, -300}) {
        c.SetFontEscapement(esc);
        c.TextOut(800, 420, "turned " + std::to_string(esc / 10));
    }
    Cross(c, 800, 420);
    c.SetFontEscapement(0);
    // Music signs of the symbol font on a staff (a staff space is a quarter of the em).
    c.SetFont(TFont{});
    c.SetFontName(SymbolFont::SymbolsFamily);
    // An em of 32 pixels makes a staff space 8, which is the distance between the lines drawn
    // below, from 570 up to 538.
    c.SetFontHeight(-32);
    c.SetTextAlign(taLeft | taBaseline);
    c.SetPen({clBlack, 1, psSolid, pmCopy});
    for (int i = 0; i < 5; ++i) {
        c.MoveTo(10, 570 - i * 8);
        c.LineTo(220, 570 - i * 8);
    }
    int gx = 14;
    for (int code : {34, 64, 41, 52, 77, 105}) {
        c.TextOut(gx, code == 34 ? 562 : 558, SymbolFont::SymbolText(code));
        gx += c.TextWidth(SymbolFont::SymbolText(code)) + 12;
    }
    c.SetTextAlign(taLeft | taTop);
    Label(c, 10, 505, "music symbol font");
}

void Rest(TCanvas& c)
{
    Label(c, 230, 500, "XOR: once; inner frame twice");
    for (int i = 0; i < 4; ++i) {
        static const TColor colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
        c.SetBrush({colours[i], bsSolid});
        c.FillRect({230 + i * 40, 520, 270 + i * 40, 580});
    }
    // The yellow pen, 0x00FFFF, flips what it crosses: red turns green, green turns red, blue
    // turns white and black turns yellow.
    c.SetPen({0x00FFFF, 1, psSolid, pmXor});
    c.SetBrushStyle(bsClear);
    c.Rectangle(240, 530, 380, 570);
    c.MoveTo(230, 575);
    c.LineTo(390, 525);
    c.Rectangle(250, 540, 300, 560);
    // The second drawing undoes the first, so the bands and the slanted line show here as if no
    // inner frame had been drawn.
    c.Rectangle(250, 540, 300, 560);
    c.SetPen({});

    Label(c, 430, 500, "pictures: PNG, BMP, ICO, JPEG, GIF, WMF placeholder");
    int x = 430;
    for (const char* format : {"PNG", "BMP", "ICO", "JPEG"}) {
        c.StretchDraw({x, 520, x + 40, 560}, Picture(format));
        x += 50;
    }
    // Qt reads GIF but does not write it, so Picture cannot supply these bytes.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0,  0,
                                      0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, ';'};
    c.StretchDraw({x, 520, x + 40, 560}, gif);
    x += 50;
    std::vector<uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A};
    wmf.resize(40);
    c.StretchDraw({x, 520, x + 60, 560}, wmf);

    Label(c, 10, 595, "clip + origin: an ellipse clipped to a rectangle, drawn at a moved viewport origin");
    c.SaveDC();
    // The origin comes before the clip because the clip is given in logical coordinates: (10, 5,
    // 90, 35) becomes (20, 620, 100, 650) on the sheet. The dotted frame drawn after RestoreDC
    // traces that area.
    c.SetViewportOrg({10, 615});
    c.IntersectClipRect({10, 5, 90, 35});
    c.SetPen({0x000000, 1, psSolid, pmCopy});
    c.SetBrush({0x0080FF, bsSolid});
    c.Ellipse(0, 0, 120, 40);
    c.RestoreDC(-1);
    c.SetBrush({0x000000, bsClear});
    c.SetPen({0x808080, 1, psDot, pmCopy});
    c.Rectangle(20, 620, 100, 650);
    for (int i = 0; i < 40; ++i) c.SetPixel(140 + i, 625 + (i % 5) * 5, 0x0000FF);
    Label(c, 140, 650, "pixels");
}

} // namespace

TEST(QtCanvasSampleSheet, RendersEveryPrimitive)
{
    TTestImage sheet(960, 680);
    {
        // The inner block ends the canvas, and with it the painting, before the image is saved.
        TQtCanvas c(&sheet.Image);
        Lines(c);
        Shapes(c);
        Texts(c);
        Rest(c);
    }
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/platform");
    const QString file = CV_TEST_OUTPUT_DIR "/platform/canvas-sample-sheet.png";
    ASSERT_TRUE(sheet.Image.save(file));
    QImage back(file);
    EXPECT_EQ(back.size(), sheet.Image.size());
    // A twentieth of the sheet is 32640 pixels. This catches an empty or nearly empty sheet, not a
    // wrong figure.
    EXPECT_GT(InkedPixels(back).size(), 960u * 680 / 20);
}

} // namespace QtCanvasSampleSheetTestCases
