// The angle dial: angles from points, the marks of its face, the caption
// turned along the ray, the mouse, and the rotated font.

#include "palettes/Orientation.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace OrientationTestCases {

namespace {

void Mouse(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons)
{
    QMouseEvent event(Type, QPointF(P), W->mapToGlobal(QPointF(P)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(W, &event);
}

bool IsRed(QRgb C) { return qRed(C) > 200 && qGreen(C) < 60 && qBlue(C) < 60; }
bool IsBlack(QRgb C) { return qRed(C) < 60 && qGreen(C) < 60 && qBlue(C) < 60; }

int Ink(const QImage& Image, const QRect& R)
{
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (qGray(Image.pixel(x, y)) < 128) ++n;
    return n;
}

TEST(Orientation, AngleOfAPoint)
{
    TOrientation dial;
    dial.resize(126, 126);
    const struct {
        int X, Y, Angle;
    } cases[] = {
        {63, 63, 90},   // the centre
        {63, 100, 270}, // straight below
        {20, 63, 180},  // straight left
        {63, 20, 90},   {110, 63, 0},    {100, 26, 45},  {26, 26, 135},
        {26, 100, 225}, {100, 100, 315}, {64, 0, 89}, // atan(63) = 89.09
        {64, 126, 271},                               // below, a pixel right: -89.09 + 360
        {0, 62, 179},   {0, 64, 181},    {120, 64, 359},
    };
    for (const auto& c : cases) EXPECT_EQ(dial.AngleAt(c.X, c.Y), c.Angle) << c.X << "," << c.Y;
}

// A 126 x 126 dial has its 24 marks on a circle of radius 53 around (63, 63);
// the mark of the angle is filled red, all others black; an angle between
// marks leaves every mark black.
TEST(Orientation, MarksOfTheFace)
{
    TOrientation dial;
    dial.resize(126, 126);
    EXPECT_EQ(dial.Centre(), (TPoint{63, 63}));
    EXPECT_EQ(dial.DialPoint(53, 0, 0), (TPoint{116, 63}));
    EXPECT_EQ(dial.DialPoint(53, 0, 90), (TPoint{63, 10}));
    EXPECT_EQ(dial.DialPoint(53, 0, 180), (TPoint{10, 63}));
    EXPECT_EQ(dial.DialPoint(53, 0, 270), (TPoint{63, 116}));
    EXPECT_EQ(dial.DialPoint(53, 0, 30), (TPoint{109, 37}));
    for (const int angle : {0, 45, 30, 345, 50, 7}) {
        dial.SetAngle(angle);
        const QImage& face = dial.BackBuffer();
        ASSERT_EQ(face.size(), QSize(126, 126));
        EXPECT_TRUE(IsBlack(face.pixel(0, 0)) && IsBlack(face.pixel(125, 125))) << "frame";
        EXPECT_EQ(face.pixel(63, 63), qRgb(255, 255, 255));
        for (int degrees = 0; degrees < 360; degrees += 15) {
            const TPoint p = dial.DialPoint(53, 0, degrees);
            const QRgb centre = face.pixel(p.X, p.Y);
            if (degrees == angle)
                EXPECT_TRUE(IsRed(centre)) << angle << " mark " << degrees;
            else
                EXPECT_TRUE(IsBlack(centre)) << angle << " mark " << degrees;
            // Diamonds reach 3 pixels out; squares 1.
            const int reach = degrees % 45 == 0 ? 3 : 1;
            EXPECT_TRUE(IsBlack(face.pixel(p.X + reach, p.Y))) << degrees;
            EXPECT_EQ(face.pixel(p.X + reach + 1, p.Y), qRgb(255, 255, 255)) << degrees;
        }
    }
}

// The caption runs outward from the centre along the ray of the angle; the
// red point sits 12 pixels inside the radius.
TEST(Orientation, CaptionFollowsTheRay)
{
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/palettes");
    TOrientation dial;
    dial.resize(126, 126);
    const struct {
        int Angle;
        QRect Text, Empty; // where the caption is and where it is not
        QPoint Tip;
        const char* File;
    } cases[] = {
        {0, QRect(66, 56, 40, 14), QRect(16, 56, 40, 14), QPoint(114, 63), "orientation-0.png"},
        {90, QRect(56, 18, 14, 40), QRect(56, 68, 14, 40), QPoint(63, 12), "orientation-90.png"},
        {180, QRect(20, 56, 40, 14), QRect(68, 56, 40, 14), QPoint(12, 63), "orientation-180.png"},
        {225, QRect(30, 70, 24, 24), QRect(72, 30, 24, 24), QPoint(27, 99), "orientation-225.png"},
    };
    for (const auto& c : cases) {
        dial.SetAngle(c.Angle);
        const QImage image = dial.grab().toImage();
        ASSERT_TRUE(image.save(QString(CV_TEST_OUTPUT_DIR "/palettes/") + c.File));
        EXPECT_GT(Ink(image, c.Text), 20) << c.Angle;
        EXPECT_EQ(Ink(image, c.Empty), 0) << c.Angle;
        EXPECT_TRUE(IsRed(image.pixel(c.Tip))) << c.Angle;
    }
}

// Any button pressed, or a move with the left button held, sets the angle
// and reports; a move without the left button and a set from code do not.
TEST(Orientation, MouseSetsTheAngleAndReports)
{
    TOrientation dial;
    dial.resize(126, 126);
    std::vector<int> reported;
    dial.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &dial);
        reported.push_back(dial.Angle());
    };
    dial.SetAngle(200);
    Mouse(&dial, QEvent::MouseButtonPress, {110, 63}, Qt::LeftButton, Qt::LeftButton);
    Mouse(&dial, QEvent::MouseMove, {63, 20}, Qt::NoButton, Qt::LeftButton);
    Mouse(&dial, QEvent::MouseButtonRelease, {63, 20}, Qt::LeftButton, Qt::NoButton);
    Mouse(&dial, QEvent::MouseMove, {20, 63}, Qt::NoButton, Qt::NoButton);
    Mouse(&dial, QEvent::MouseMove, {20, 63}, Qt::NoButton, Qt::RightButton);
    Mouse(&dial, QEvent::MouseButtonPress, {63, 100}, Qt::RightButton, Qt::RightButton);
    Mouse(&dial, QEvent::MouseButtonPress, {63, 100}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(reported, (std::vector<int>{0, 90, 270, 270}));
    EXPECT_EQ(dial.Angle(), 270);
}

TEST(Orientation, RotatedFontKeepsTheFaceAndTurns)
{
    const struct {
        const char* Name;
        int Points, PixelsPerInch;
        TFontStyles Style;
        int Degrees;
        int Height, Escapement;
    } cases[] = {
        {"Arial", 8, 96, 0, 0, -11, 0},
        {"Arial", 8, 96, fsBold, 45, -11, 450},
        {"Times New Roman", 12, 96, fsItalic | fsUnderline | fsStrikeOut, 359, -16, 3590},
        {"Arial", 10, 120, fsBold | fsItalic, 90, -17, 900},
    };
    for (const auto& c : cases) {
        TFont font;
        font.Name = c.Name;
        font.PixelsPerInch = c.PixelsPerInch;
        font.SetSize(c.Points);
        font.Style = c.Style;
        font.Quality = fqAntialiased;
        font.Escapement = 100;
        const TFont rotated = CreateRotatedFont(font, c.Degrees);
        EXPECT_EQ(rotated.Name, c.Name);
        EXPECT_EQ(rotated.Height, c.Height) << c.Name << c.Points;
        EXPECT_EQ(rotated.Style, c.Style);
        EXPECT_EQ(rotated.Escapement, c.Escapement);
        EXPECT_EQ(rotated.Quality, fqDefault);
    }
}

} // namespace

} // namespace OrientationTestCases
