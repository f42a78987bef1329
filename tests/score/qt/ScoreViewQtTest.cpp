// The score view painted on real pixels: headless into an image, and in its
// Qt window. Both pictures go to the test output folder.

#include "platform/qt/QtCanvas.h"
#include "score/render/ViewFixture.h"
#include "score/ui/QtCvWindow.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>

namespace ScoreViewQtTestCases {

namespace {

constexpr int Width = 1180, Height = 470;

// Two A6 landscape pages: the first with two systems of a staff and a
// tablature staff, the second with one system whose last measure comes
// after the piece's end.
struct TSmallScore : TLaidOutScore {
    TSmallScore() : TLaidOutScore({{}, {6, true, 100}}, 7, Width, Height)
    {
        SetPageSize(148, 105);
        Score.RealMeasures = 6;
        AddSystem(0, 0, 2, 302, 4170, 454);
        AddSystem(0, 2, 2, 302, 4170, 1600);
        AddSystem(1, 4, 3, 302, 4170, 454);
        Piece->MeasureLayouts[6]->Flags = 0;
        View.SetPagePerHorz(2);
        Show();
    }
};

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The view's client area painted through the headless window.
QImage PaintHeadless(TSmallScore& t)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas canvas(&image);
        t.Host.PaintInvalid(t.View, canvas);
    }
    return image;
}

std::string OutputPath(const char* name) { return std::string(CV_TEST_OUTPUT_DIR) + "/" + name; }

} // namespace

TEST(ScoreViewQt, HeadlessRenderingOfTwoPages)
{
    TSmallScore t;
    const QImage image = PaintHeadless(t);
    ASSERT_TRUE(image.save(QString::fromStdString(OutputPath("score-view-headless.png"))));

    // Pages of 559 x 397 pixels from (24, 24), side by side.
    EXPECT_EQ(t.View.FPageRects[1], (TCvPageRect{559, 0, 1118, 397}));
    EXPECT_EQ(Pixel(image, 24, 200), 0x000000u);           // the paper's outline
    EXPECT_EQ(Pixel(image, 300, 380), 0xFFFFFFu);          // paper
    EXPECT_EQ(Pixel(image, 1150, 100), 0x808080u);         // right of the pages
    EXPECT_EQ(Pixel(image, 300, 24 + 397 + 5), 0x808080u); // below them
    // The top line of the first staff, 454 eighths down, and of the first
    // staff on the second page; the auto-fill measure in light grey.
    EXPECT_EQ(Pixel(image, 24 + 200, 24 + 56), 0x808080u);
    EXPECT_EQ(Pixel(image, 24 + 559 + 100, 24 + 56), 0x808080u);
    EXPECT_EQ(Pixel(image, 24 + 559 + 480, 24 + 56), 0xD9D9D9u);
    // The measure start line joins the staff and the tablature below it.
    EXPECT_EQ(Pixel(image, 24 + 37, 24 + 100), 0x808080u);
    // The left ruler: its face, and the light band between the margins.
    EXPECT_NE(Pixel(image, 2, 100), 0xFFFFFFu);
    EXPECT_GE(Pixel(image, 10, 100) & 0xFF, 0xF0u);
}

TEST(ScoreViewQt, WindowShowsWhatTheHeadlessViewPaints)
{
    TSmallScore t;
    const QImage headless = PaintHeadless(t);

    TQtCvWindow window;
    window.resize(Width, Height);
    window.View().SetPagePerHorz(2);
    window.View().SetScore(&t.Score);
    window.show();
    QApplication::processEvents();
    window.PaintInvalid();
    EXPECT_EQ(window.Image().size(), QSize(Width, Height));
    // The corner between the bars belongs to the window's bars.
    QImage shown = window.Image().convertToFormat(QImage::Format_RGB32);
    QImage painted = headless;
    const QRect corner(Width - 17, Height - 18, 17, 18);
    for (QImage* image : {&shown, &painted})
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x) image->setPixel(x, y, 0);
    EXPECT_TRUE(shown == painted);

    // The Qt bars show the view's: placed as the view places them, reaching
    // Max - PageSize.
    const QList<QScrollBar*> bars = window.findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 2);
    QScrollBar* horz = bars[0]->orientation() == Qt::Horizontal ? bars[0] : bars[1];
    QScrollBar* vert = horz == bars[0] ? bars[1] : bars[0];
    const TScrollBar& h = window.View().HorzScrollBar();
    const TScrollBar& v = window.View().VertScrollBar();
    EXPECT_EQ(horz->geometry(), QRect(Width / 2, Height - 17, Width - Width / 2 - 17, 17));
    EXPECT_EQ(vert->geometry(), QRect(Width - 17, 0, 17, Height - 17));
    EXPECT_EQ(horz->maximum(), h.Max() - h.PageSize());
    EXPECT_EQ(vert->maximum(), v.Max() - v.PageSize());

    // A page step on the bar moves the view by its large change and repaints.
    window.View().SetZoom(200);
    QApplication::processEvents();
    ASSERT_GT(vert->maximum(), 0);
    vert->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v.Position(), std::min(v.LargeChange(), v.Max() - v.PageSize()));
    EXPECT_EQ(vert->value(), v.Position());
    window.PaintInvalid();
    ASSERT_TRUE(window.Image().save(QString::fromStdString(OutputPath("score-view-window-zoomed.png"))));
    // Scrolled down: the second system's top line, 400 pixels down the page, moves up.
    EXPECT_EQ(Pixel(window.Image(), 24 + 200, 24 + 400 - v.Position()), 0x808080u);
    EXPECT_EQ(Pixel(window.Image(), 24 + 200, 24 + 400), 0xFFFFFFu);
}

} // namespace ScoreViewQtTestCases
