// The view cursor on real pixels: XOR into the window's image, blue on white
// paper for the yellow cursor, gone again when drawn twice. The picture goes
// to the test output folder.

#include "platform/qt/QtCanvas.h"
#include "score/input/InputFixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace CursorQtTestCases {

namespace {

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

} // namespace

TEST(CursorQt, XorCursorOnAPage)
{
    TViewedLayout t(2, 2);
    for (int m = 0; m < 8; ++m) {
        t.Note(m, 0, 128, 35 + m % 4);
        t.Note(m, 128, 128, 37);
        t.Rest(m, 256, 256);
        t.Rest(m, 0, 512, 0x01);
        t.Rest(m, 0, 512, 0x10);
    }
    t.Lay();
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    TQtCanvas canvas(&image);
    t.Host.WindowCanvas = &canvas;
    t.Host.PaintInvalid(t.View, canvas);
    t.View.WMSetFocus();
    t.View.SetCursorStep(66);
    t.View.SetCursorTime(128);
    // What the moves invalidated (the page buttons' corner) is painted, as the window would.
    t.Host.PaintInvalid(t.View, canvas);
    ASSERT_EQ(t.View.FCursorShowCount, 0);
    ASSERT_TRUE(image.save(QString::fromStdString(std::string(CV_TEST_OUTPUT_DIR) + "/cursor-on-page.png")));

    // The line at the time's x, one line space above the staff for voice 0.
    TCvWindow::TCursorShape s;
    ASSERT_TRUE(t.View.CursorShape(s));
    const TRect area = t.View.GetPageArea();
    const int x = s.X + area.Left, y1 = s.Y1 + s.B + area.Top, y2 = s.Y2 + s.B + area.Top;
    EXPECT_EQ(Pixel(image, x, y1 + 1), 0x0000FFu); // yellow XOR white paper
    EXPECT_EQ(Pixel(image, x, y2 - 1), 0x0000FFu);
    EXPECT_EQ(Pixel(image, x + 10, y1 + 1), 0xFFFFFFu);
    EXPECT_EQ(Pixel(image, x - 3, s.TickY + area.Top), 0x7F7F80u); // the tick on the middle line: grey XOR yellow

    // Hidden, the window shows the page alone; shown again, the same cursor.
    const QImage shown = image.copy();
    t.View.ShowCursor(false);
    EXPECT_EQ(Pixel(image, x, y1 + 1), 0xFFFFFFu);
    t.View.ShowCursor(true);
    EXPECT_TRUE(image == shown);
    // A repaint leaves it as it was.
    t.Host.Invalid = Rect(0, 0, 800, 600);
    t.Host.PaintInvalid(t.View, canvas);
    EXPECT_TRUE(image == shown);
    // Moved, it leaves nothing behind.
    t.View.SetCursorTime(0);
    EXPECT_EQ(Pixel(image, x, y1 + 1), 0xFFFFFFu);
}

} // namespace CursorQtTestCases
