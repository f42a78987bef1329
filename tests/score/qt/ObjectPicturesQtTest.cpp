// A picture of every graphic-object kind painted headless with the real
// fonts: texts (aligned, turned, being edited), pictures, a metafile and an
// embedded object, lines with each arrowhead, rectangles and ellipses with
// each fill, an arc, a pie and a chord, and a page mark. The PNG goes to the
// test output folder for a person to look at.

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtPictures.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/Score.h"
#include "score/render/ItemPainter.h"
#include "score/render/PageDrawContext.h"
#include "score/render/Window.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ObjectPicturesQtTestCases {

namespace {

// Draws a small picture, 40 x 24 with a dark ellipse on a light ground, and returns it as the
// bytes of a file in the given format. The bytes go through an in-memory buffer, so the test needs
// no picture files on disk.
std::vector<uint8_t> Encoded(const char* Format)
{
    QImage picture(40, 24, QImage::Format_RGB32);
    picture.fill(QColor(250, 220, 120));
    {
        // The painter has a block of its own so that it has finished with the picture before save
        // reads it.
        QPainter p(&picture);
        p.setPen(QPen(Qt::darkBlue, 3));
        p.drawEllipse(4, 4, 32, 16);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, Format);
    return {bytes.begin(), bytes.end()};
}

// A placeable metafile header of 2 x 1 inches: drawn as its framed placeholder.
std::vector<uint8_t> PlaceableMetafile()
{
    std::vector<uint8_t> b(40, 0);
    const uint8_t head[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xC0, 0x03, 0xE0, 0x01, 0xE0, 0x01};
    std::copy(std::begin(head), std::end(head), b.begin());
    b[22] = 1, b[24] = 9, b[26] = 0, b[27] = 3;
    return b;
}

// Holds what a painting call needs: a score, a window on it, and the items and elements made by
// the tests. Items and elements sit behind unique_ptr, so the references and raw pointers handed
// out stay valid while the vectors grow. Elements point at items without owning them; being
// declared last, they are destroyed first.
struct TObjectPage {
    TCvScore Score;
    TCvWindow View;
    std::vector<std::unique_ptr<TCvItem>> Items;
    std::vector<std::unique_ptr<TCvCalcItem>> Elements;

    TObjectPage() { View.SetScore(&Score); }
    // Runs before the members are destroyed, so the window lets go of the score while both still
    // exist.
    ~TObjectPage() { View.SetScore(nullptr); }

    // The kind is set apart from the class because one class serves several kinds: TCvRectangle is
    // added as 203 and 204, TCvArc as 205 to 207.
    template <class T> T& Add(uint8_t Kind)
    {
        auto item = std::make_unique<T>(nullptr);
        item->SetKind(Kind);
        T& ref = *item;
        Items.push_back(std::move(item));
        return ref;
    }
    // A rectangle item at (x, y, w, h) in layout pixels.
    template <class T> T& Box(uint8_t Kind, int X, int Y, int W, int H)
    {
        T& item = Add<T>(Kind);
        // Coordinates are stored in eighths of a layout pixel, so 300 becomes 2400. The position
        // is signed and the size unsigned, each in 16 bits; a position above 4095 pixels would no
        // longer fit.
        item.PutI16(0, static_cast<int16_t>(X * 8));
        item.PutI16(2, static_cast<int16_t>(Y * 8));
        item.PutU16(4, static_cast<uint16_t>(W * 8));
        item.PutU16(6, static_cast<uint16_t>(H * 8));
        return item;
    }
    TCvCalcItem* Element(TCvItem& Item, int X, int Y, int W, int H, const std::string& Text = {})
    {
        auto e = std::make_unique<TCvCalcItem>();
        e->Item = &Item;
        // The element keeps edges where the item keeps a width and height: 150 x 40 at (20, 20)
        // becomes left 160, top 160, right 1360, bottom 480.
        e->Box = {X * 8, Y * 8, (X + W) * 8, (Y + H) * 8};
        e->EditText() = Text;
        Elements.push_back(std::move(e));
        return Elements.back().get();
    }
};

constexpr int Zoom = 200;

TEST(ObjectPictures, EveryGraphicObjectKind)
{
    TObjectPage t;
    // Painting follows the order of this list. The element is null for objects that are painted
    // from the item's own coordinates alone.
    std::vector<std::pair<TCvItem*, TCvCalcItem*>> objects;

    // A text item is given no position here; its place comes from the element, with a fixed box of
    // 150 x 40. The element is returned so that a caller can make it the one being edited.
    auto text = [&](int X, int Y, std::vector<std::string> Lines, uint8_t Flags, int Angle, TColor Color) {
        auto& item = t.Add<TCvText>(200);
        item.Lines() = std::move(Lines);
        item.PutU8(TextBlock::Flags, Flags);
        item.PutU8(TextBlock::FontSize, 11);
        item.PutU16(TextBlock::Angle, static_cast<uint16_t>(Angle));
        item.PutU32(TextBlock::Color, Color);
        objects.push_back({&item, t.Element(item, X, Y, 150, 40)});
        return objects.back().second;
    };
    text(20, 20, {"Left aligned", "second line"}, 0x00, 0, clBlack);
    text(190, 20, {"Centred", "text block"}, 0x10, 0, clNavy);
    text(360, 20, {"Right", "aligned text"}, 0x20, 0, clMaroon);
    text(40, 80, {"Turned 30"}, 0x00, 30, clGreen);
    text(240, 70, {"Up 90"}, 0x00, 90, clPurple);
    TCvCalcItem* edited = text(320, 100, {"Being edited", "selection runs"}, 0x00, 45, clBlack);
    t.View.FTextElement = edited;
    // Counted from zero, the selection starts at "edited" in the first line and ends after
    // "selection" in the second, so it crosses a line break in a text turned by 45.
    t.View.FTextSelStartLine = 0, t.View.FTextSelStartChar = 6;
    t.View.FTextSelEndLine = 1, t.View.FTextSelEndChar = 9;

    auto picture = [&](int X, int Y, uint8_t Flags, TCvGraphicClass Class, std::vector<uint8_t> Bytes) {
        auto& item = t.Box<TCvImage>(201, X, Y, 100, 60);
        item.PutU8(ImageBlock::Flags, Flags);
        item.SetGraphic(Class, std::move(Bytes));
        objects.push_back({&item, t.Element(item, X, Y, 100, 60)});
        // The silver frame has the same box as the picture and follows it in the list, so it shows
        // how much of the box the picture takes up.
        auto& frame = t.Box<TCvRectangle>(203, X, Y, 100, 60);
        frame.PutU8(RectangleBlock::FillStyle, 1);
        frame.PutU32(RectangleBlock::LineColor, clSilver);
        objects.push_back({&frame, nullptr});
    };
    picture(20, 170, 0x00, gcBitmap, Encoded("BMP"));
    picture(140, 170, 0x80, gcJpeg, Encoded("JPG"));
    // Bit 6 stretches the picture to its box. The last check of this test samples this picture, so
    // its place and the sample point must change together.
    picture(260, 170, 0x40, gcBitmap, Encoded("BMP"));
    picture(380, 170, 0x00, gcMetafile, PlaceableMetafile());
    auto& ole = t.Box<TCvOleObject>(161, 500, 170, 80, 60);
    objects.push_back({&ole, nullptr});

    for (int k = 0; k < 8; ++k) {
        const int y = 260 + k * 22;
        auto& line = t.Add<TCvLine>(202);
        // Each half of the byte holds one arrow value. The first four lines have equal halves,
        // 0x00 to 0x33; the others mix them: 0x12, 0x23, 0x31 and 0x42.
        const uint8_t arrows = static_cast<uint8_t>(k < 4 ? k << 4 | k : (k - 3) << 4 | ((k - 3) % 3 + 1));
        line.PutI16(LineBlock::X1, static_cast<int16_t>(20 * 8));
        line.PutI16(LineBlock::Y1, static_cast<int16_t>(y * 8));
        line.PutI16(LineBlock::X2, static_cast<int16_t>((200 + k * 10) * 8));
        // Each line falls 3 pixels more than the one before, from level at k = 0 to 21 pixels at k
        // = 7, so arrowheads are also seen on slanted lines.
        line.PutI16(LineBlock::Y2, static_cast<int16_t>((y + k * 3) * 8));
        line.PutU8(LineBlock::Arrows, arrows);
        line.PutU8(LineBlock::Width, static_cast<uint8_t>(1 + k % 3));
        line.PutU8(LineBlock::PenStyle, static_cast<uint8_t>(k % 5));
        line.PutU32(LineBlock::Color, k % 2 ? clBlue : clBlack);
        objects.push_back({&line, nullptr});
    }
    auto& vertical = t.Add<TCvLine>(202);
    vertical.PutI16(LineBlock::X1, 260 * 8), vertical.PutI16(LineBlock::Y1, 260 * 8);
    vertical.PutI16(LineBlock::X2, 260 * 8), vertical.PutI16(LineBlock::Y2, 420 * 8);
    vertical.PutU8(LineBlock::Arrows, 0x32), vertical.PutU8(LineBlock::Width, 2);
    objects.push_back({&vertical, nullptr});

    for (int k = 0; k < 8; ++k) {
        // Four to a row, with the two kinds alternating: k = 5 is kind 204 at (370, 340). The
        // first, with fill style 0 and teal, is the one whose middle is checked below.
        auto& rect = t.Box<TCvRectangle>(k % 2 ? 204 : 203, 300 + (k % 4) * 70, 260 + (k / 4) * 80, 60, 60);
        rect.PutU8(RectangleBlock::FillStyle, static_cast<uint8_t>(k));
        rect.PutU8(RectangleBlock::LineWidth, 2);
        rect.PutU32(RectangleBlock::LineColor, clBlack);
        rect.PutU32(RectangleBlock::FillColor, k % 3 == 0 ? clTeal : clRed);
        objects.push_back({&rect, nullptr});
    }
    for (int k = 0; k < 3; ++k) {
        auto& arc = t.Box<TCvArc>(static_cast<uint8_t>(205 + k), 40 + k * 120, 440, 100, 70);
        const int cx = 40 + k * 120 + 50, cy = 475;
        // Both points lie outside the 100 x 70 box: for k = 0 the centre is (90, 475), the start
        // (150, 465) and the end (70, 415). They give directions from the centre, not points on
        // the curve.
        arc.PutI16(ArcBlock::StartX, static_cast<int16_t>((cx + 60) * 8));
        arc.PutI16(ArcBlock::StartY, static_cast<int16_t>((cy - 10) * 8));
        arc.PutI16(ArcBlock::EndX, static_cast<int16_t>((cx - 20) * 8));
        arc.PutI16(ArcBlock::EndY, static_cast<int16_t>((cy - 60) * 8));
        arc.PutU8(ArcBlock::LineWidth, 2);
        arc.PutU32(ArcBlock::LineColor, clNavy);
        arc.PutU32(ArcBlock::FillColor, clYellow);
        arc.PutU8(ArcBlock::FillStyle, static_cast<uint8_t>(k == 1 ? 5 : 0));
        objects.push_back({&arc, nullptr});
    }
    auto& mark = t.Add<TCvPageMark>(215);
    mark.PutU8(PageMarkBlock::FontSize, 12);
    mark.PutU8(PageMarkBlock::FontStyle, fsItalic);
    mark.PutU32(PageMarkBlock::Color, clGray);
    TCvCalcItem* markElement = t.Element(mark, 420, 460, 60, 20, "- 7 -");
    objects.push_back({&mark, markElement});
    // Puts the mark in the window's selection, so it is painted as a selected object.
    t.View.FSelectedObjects.push_back(markElement);

    QImage image(620 * Zoom / 100, 540 * Zoom / 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas canvas(&image);
        PageDrawContext c;
        c.Window = &t.View;
        c.Canvas = &canvas;
        c.Graphics = &canvas;
        c.ScaleX = c.ScaleY = Zoom;
        c.U1 = 2, c.U2 = 4, c.U3 = 6, c.U6 = 12, c.U7 = 14;
        // Grows at a quarter of the zoom's rate: 200 gives 125, and the whole-number divisions
        // below then give 3, 7, 12 and 6.
        const int d = 100 + (Zoom - 100) / 4;
        c.Mark3D100 = 3 * d / 100, c.Mark6D100 = 6 * d / 100, c.MarkD10 = d / 10, c.MarkD20 = d / 20;
        // The whole list is gone through twice, first with behind set, so that whatever is painted
        // in that pass lies under everything from the second.
        for (bool behind : {true, false})
            for (auto [item, element] : objects) CvEditor::PaintObject(item, element, 0, behind, 0, c);
    }
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/graphic-objects.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path)));

    // Ink where each filled figure lies: the solid rectangle's middle is teal.
    const QColor solid = image.pixelColor((300 + 30) * Zoom / 100, (260 + 30) * Zoom / 100);
    EXPECT_EQ(solid, QColor(0, 128, 128));
    // The stretched picture fills its frame: its middle is the picture's ink or fill.
    const QColor stretched = image.pixelColor((260 + 50) * Zoom / 100, (170 + 5) * Zoom / 100);
    // The point is 50 pixels in from the left, beyond the picture's own width of 40, so without
    // stretching it would miss the picture.
    EXPECT_NE(stretched, QColor(Qt::white));
}

// A transparent picture leaves out the pixels of its bottom-left pixel's
// colour, so the page shows through them; its other pixels, and every pixel of
// the same picture without the flag, are drawn.
TEST(ObjectPictures, TransparentPictureLeavesItsKeyColourOut)
{
    InstallQtPictures();
    QImage picture(20, 10, QImage::Format_RGB32);
    // Blue fills the bottom-left pixel and so becomes the key colour; the black block covers the
    // centre but no edge.
    picture.fill(QColor(0, 0, 255));
    for (int y = 3; y < 7; ++y)
        for (int x = 6; x < 14; ++x) picture.setPixel(x, y, qRgb(0, 0, 0));
    // Both formats keep colours exactly, which matching a key colour depends on.
    for (const char* format : {"BMP", "PNG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        for (uint8_t flags : {0x20, 0x00, 0x60}) {
            // The cast makes the flags print as a number; a uint8_t would print as a character.
            SCOPED_TRACE(testing::Message() << format << " flags " << int(flags));
            TObjectPage t;
            auto& item = t.Box<TCvImage>(201, 10, 10, 40, 20);
            item.PutU8(ImageBlock::Flags, flags);
            item.SetGraphic(gcBitmap, {bytes.begin(), bytes.end()});
            TCvCalcItem* element = t.Element(item, 10, 10, 40, 20);
            QImage page(120, 80, QImage::Format_RGB32);
            // Red occurs nowhere in the picture, so red at a sampled point can only be the page.
            page.fill(QColor(255, 0, 0));
            {
                TQtCanvas canvas(&page);
                PageDrawContext c;
                c.Window = &t.View;
                c.Canvas = &canvas;
                c.Graphics = &canvas;
                // At 100 a layout pixel is one image pixel, so the points below can be worked out
                // directly.
                c.ScaleX = c.ScaleY = 100;
                CvEditor::PaintObject(&item, element, 0, false, 0, c);
            }
            // Natural size at the top-left, or stretched into 40 x 20 with bit 6.
            const int sx = flags & 0x40 ? 2 : 1;
            const QColor corner = page.pixelColor(10 + 1, 10 + 1);
            // Both sizes sample picture pixel (10, 5), inside the black block: page point (20, 15)
            // at natural size, (30, 20) when stretched.
            const QColor middle = page.pixelColor(10 + 10 * sx, 10 + 5 * sx);
            EXPECT_EQ(middle, QColor(0, 0, 0));
            EXPECT_EQ(corner, flags & 0x20 ? QColor(255, 0, 0) : QColor(0, 0, 255));
        }
    }
}

} // namespace

} // namespace ObjectPicturesQtTestCases
