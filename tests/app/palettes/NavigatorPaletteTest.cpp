// The Navigator palette: the time line the active view draws on its strip
// and the presses that move the view's cursor, with its picture. (The view's
// header and the control headers do not go together: the strip is reached
// as a widget.)
#include "PaletteTestSupport.h"

#include "palettes/Navigator.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <functional>

using namespace PaletteTest;

namespace NavigatorPaletteTestCases {

namespace {

void PressAt(QWidget* Widget, int X, Qt::MouseButton Button)
{
    const QPointF at(X, Widget->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, Widget->mapToGlobal(at), Button, Button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Widget->mapToGlobal(at), Button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Widget, &press);
    QApplication::sendEvent(Widget, &release);
}

class NavigatorPalette : public TPaletteFixture {
protected:
    TFNavigator& Nav() { return *Main->NavigatorPalette(); }
    QWidget* Strip() { return Nav().PClient->findChild<QWidget*>("PNavigator"); }
    // Floating, at its own size.
    QImage Paint()
    {
        Main->SetAttached(TFProgramModule::tpNavigator, false);
        Nav().show();
        return Strip()->grab().toImage();
    }
    // Floating and wide enough for six pixels a measure: a new document
    // fills its first page with empty measures.
    QImage PaintWide(TFFileEditor& Editor)
    {
        Paint();
        const int strip = 20 + 6 * Editor.CvScore.LaidOutMeasures;
        Nav().resize(std::max(Nav().width(), Nav().width() - Strip()->width() + strip), Nav().height());
        Editor.CvScore.Recalculate(0);
        return Paint();
    }
};

TEST_F(NavigatorPalette, WithoutADocumentTheStripStaysEmptyAndPressesDoNothing)
{
    const QImage picture = Paint();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 22), QColor(236, 238, 241));
    PressAt(Strip(), 100, Qt::LeftButton);
}

TEST_F(NavigatorPalette, PressesMoveTheCursorToTheMeasureUnderThePointer)
{
    TFFileEditor& editor = NewDocument();
    TCvWindow& view = editor.CvWindow();
    const QImage picture = PaintWide(editor);
    EXPECT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "navigator-palette.png").string())));
    const double p = editor.CvScore.TimelinePixelsPerMeasure;
    ASSERT_GT(p, 4);
    ASSERT_GE(editor.CvScore.LaidOutMeasures, 3);
    // The base line and the labels.
    EXPECT_LT(qGray(picture.pixel(30, 38)), 60);
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 80;
    EXPECT_GT(ink, 300);
    const struct {
        const char* Case;
        double X; // in measures from the line's start at 10
        Qt::MouseButton Button;
        int Measure;
    } rows[] = {
        {"third measure, left button", 2.5, Qt::LeftButton, 2},
        {"second measure, right button", 1.5, Qt::RightButton, 1},
        {"just right of the start", 0.1, Qt::LeftButton, 0},
        {"past the last measure", editor.CvScore.LaidOutMeasures + 0.5, Qt::LeftButton, 0},
        {"left of the line", -0.5, Qt::LeftButton, 0},
        {"the second measure, middle button", 1.4, Qt::MiddleButton, 1},
    };
    for (const auto& r : rows) {
        PressAt(Strip(), static_cast<int>(10 + r.X * p), r.Button);
        EXPECT_EQ(view.FCursorMeasure, r.Measure) << r.Case;
    }
}

TEST_F(NavigatorPalette, TheStripIsDrawnAgainAfterARecalculation)
{
    TFFileEditor& editor = NewDocument();
    Paint();
    const double before = editor.CvScore.TimelinePixelsPerMeasure;
    Nav().resize(Nav().width() + 200, Nav().height());
    editor.CvScore.Recalculate(0);
    Paint();
    EXPECT_GT(editor.CvScore.TimelinePixelsPerMeasure, before);
}

} // namespace

namespace {

// The cursor's mark on the strip, a yellow line drawn exclusive-or (blue on
// the light strip, yellow on the black bar): the x of the first column it
// fills; -1 when there is none.
int MarkColumn(const QImage& Picture)
{
    for (int x = 0; x < Picture.width(); ++x) {
        int yellow = 0;
        for (int y = 0; y < Picture.height(); ++y) {
            const QColor c = Picture.pixelColor(x, y);
            yellow += (c.blue() > 150 && c.red() < 100 && c.green() < 100) ||
                (c.red() > 200 && c.green() > 200 && c.blue() < 60);
        }
        if (yellow >= 8) return x;
    }
    return -1;
}

// The mark follows the cursor however it moves, also after the strip was drawn again.
TEST_F(NavigatorPalette, TheCursorMarkFollowsTheCursor)
{
    TFFileEditor& editor = NewDocument();
    TCvWindow& view = editor.CvWindow();
    PaintWide(editor);
    const double p = editor.CvScore.TimelinePixelsPerMeasure;
    ASSERT_GT(p, 4);
    auto expected = [&] { return 10 + static_cast<int>(view.FCursorMeasure * p + p / 4); };
    auto settle = [&] {
        QApplication::processEvents();
        return Strip()->grab().toImage();
    };
    EXPECT_NEAR(MarkColumn(settle()), expected(), 2);
    struct {
        const char* Case;
        std::function<void()> Move;
    } moves[] = {
        {"a click on the strip", [&] { PressAt(Strip(), static_cast<int>(10 + 2.5 * p), Qt::LeftButton); }},
        {"the cursor keys",
         [&] {
             view.CursorLeft(false);
             view.CursorRight(false);
             view.SetCursorMeasure(3, 0, false);
         }},
        {"a repaint", [&] { Strip()->update(); }},
        {"a repaint with the cursor hidden",
         [&] {
             view.ShowCursor(false);
             Strip()->repaint();
             view.ShowCursor(true);
         }},
        {"back to the start", [&] { view.SetCursorMeasure(0, 0, false); }},
    };
    for (const auto& m : moves) {
        m.Move();
        EXPECT_NEAR(MarkColumn(settle()), expected(), 2) << m.Case;
    }
}

} // namespace

} // namespace NavigatorPaletteTestCases
