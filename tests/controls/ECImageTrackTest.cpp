#include "controls/ECImageTrack.h"
#include "controls/Picture.h"

#include "ControlTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace TestInput;

namespace ECImageTrackTestCases {

namespace {

const QColor Key(255, 0, 255);

// A thumb strip of frames 11 wide and 19 high: an opaque block in the middle
// of each frame (x 3..7), the rest the transparent key; frame k is coloured k.
QImage ThumbStrip(int frames)
{
    QImage strip(11 * frames, 19, QImage::Format_RGB32);
    strip.fill(Key);
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < 19; ++y)
            for (int x = 3; x < 8; ++x) strip.setPixel(k * 11 + x, y, qRgb(10 * (k + 1), 0, 0));
    return strip;
}

TEST(ImageTrack, VerticalTrackMapsPositionsToItsTravel)
{
    TECImageTrack track;
    track.SetOrientation(toVertical);
    track.resize(20, 61);
    track.SetMin(-127);
    track.SetMax(127);
    track.SetLeftOffset(6);
    track.SetRightOffset(6);
    track.SetButtonHeight(11);
    track.SetPosition(-127);
    EXPECT_EQ(track.ThumbCenter(), 6);
    track.SetPosition(127);
    EXPECT_EQ(track.ThumbCenter(), 55);
    EXPECT_EQ(track.ThumbRect(), (TRect{0, 55 - 5 - 1, 20, 55 + 5 + 1})); // no picture: the offsets across
    Press(&track, 10, 6);
    EXPECT_EQ(track.Position(), -127);
    Release(&track, 10, 6);
    Press(&track, 10, 30);
    EXPECT_EQ(track.Position(), 255 * 24 / 49 - 127);
    Release(&track, 10, 30);
}

TEST(ImageTrack, PositionStaysWithinMinAndMax)
{
    TECImageTrack track;
    int changes = 0;
    track.OnChange = [&](TObject*) { ++changes; };
    track.SetPosition(150);
    EXPECT_EQ(track.Position(), 100);
    EXPECT_EQ(changes, 1);
    track.SetPosition(180);
    EXPECT_EQ(changes, 1);
    track.SetPosition(-5);
    EXPECT_EQ(track.Position(), 0);
    EXPECT_EQ(changes, 2);

    track.SetMin(100); // not below Max
    EXPECT_EQ(track.Min(), 0);
    track.SetMax(0);
    EXPECT_EQ(track.Max(), 100);
    track.SetMin(20); // raises the position
    EXPECT_EQ(track.Position(), 20);
    track.SetPosition(90);
    track.SetMax(50); // lowers it
    EXPECT_EQ(track.Position(), 50);
}

class ThumbTrack : public ::testing::Test {
protected:
    ThumbTrack()
    {
        Track.resize(111, 25);
        Track.SetButtonWidth(11);
        Track.ButtonPicture().SetImage(ThumbStrip(4));
        Track.show();
    }
    TECImageTrack Track;
};

TEST_F(ThumbTrack, OnlyOpaquePixelsOfTheThumbAreHit)
{
    Track.SetPosition(50);
    const TRect r = Track.ThumbRect();
    EXPECT_EQ(Track.ThumbCenter(), 55);
    EXPECT_EQ(r, (TRect{55 - 5 - 1, 3, 55 + 5 + 1, 22})); // centred across with the picture's height
    // The hit test reads the frame from the rectangle's left edge.
    struct {
        int X, Y;
        bool Hit;
    } points[] = {{r.Left + 3, 10, true},
                  {r.Left + 7, 10, true},
                  {r.Left + 2, 10, false},
                  {r.Left + 8, 10, false},
                  {r.Left + 5, 2, false}};
    for (const auto& p : points) EXPECT_EQ(Track.IsOverThumb(p.X, p.Y), p.Hit) << p.X << "," << p.Y;

    // A thumb opaque only at its left: a press moves the thumb under the pointer,
    // where the picture is transparent, and starts no drag.
    QImage left(11, 19, QImage::Format_RGB32);
    left.fill(Key);
    for (int y = 0; y < 18; ++y)
        for (int x = 1; x < 4; ++x) left.setPixel(x, y, qRgb(10, 0, 0));
    Track.ButtonPicture().SetImage(left);
    Press(&Track, 80, 10);
    EXPECT_EQ(Track.Position(), 101 * 80 / 111);
    EXPECT_FALSE(Track.Dragging());
    Release(&Track, 80, 10);
}

TEST_F(ThumbTrack, DraggingFollowsThePointer)
{
    Track.SetPosition(0);
    // Pressing at x 4 puts the thumb there; its opaque middle is then under the pointer.
    Press(&Track, 4, 10);
    EXPECT_EQ(Track.Position(), 101 * 4 / 111);
    ASSERT_TRUE(Track.Dragging());
    const TRect grabbed = Track.ThumbRect();
    Move(&Track, 54, 10, Qt::LeftButton);
    EXPECT_EQ(Track.Position(), 101 * (54 + grabbed.Left - 4) / 111);
    EXPECT_EQ(Track.HotState(), 1);
    Release(&Track, 54, 10);
    EXPECT_FALSE(Track.Dragging());
}

TEST_F(ThumbTrack, ControlOfTheThumbsSizeNeverDrags)
{
    Track.resize(11, 19);
    Track.SetButtonHeight(19);
    Track.SetPosition(50);
    const int before = Track.Position();
    Press(&Track, 5, 10);
    const int pressed = Track.Position();
    Move(&Track, 9, 10, Qt::LeftButton);
    EXPECT_EQ(Track.Position(), pressed);
    Release(&Track, 9, 10);
    (void)before;
    // Offsets that leave no room for the thumb's travel: a press points at no position.
    Track.SetStyle(itsTrack);
    Track.SetLeftOffset(6);
    Track.SetRightOffset(6);
    Track.SetPosition(30);
    Press(&Track, 2, 10);
    Release(&Track, 2, 10);
    EXPECT_EQ(Track.Position(), 30);
}

TEST_F(ThumbTrack, FramesByState)
{
    struct {
        int Frames;
        bool Enabled;
        bool Hot;
        int Red; // the frame's colour
    } cases[] = {
        {4, true, false, 10}, {4, true, true, 20}, {4, false, false, 40}, {1, true, true, 10}, {3, false, false, 10}};
    for (const auto& c : cases) {
        Track.ButtonPicture().SetImage(ThumbStrip(c.Frames));
        Track.setEnabled(c.Enabled);
        Track.SetPosition(50);
        if (c.Hot) {
            const TRect r = Track.ThumbRect();
            Enter(&Track, r.Left + 5, 10);
            Move(&Track, r.Left + 5, 10);
        }
        EXPECT_EQ(Track.HotState(), c.Hot ? 1 : 0);
        const QImage frame = Track.DrawThumbFrame();
        EXPECT_EQ(frame.size(), QSize(11, 19));
        EXPECT_EQ(qRed(frame.pixel(5, 5)), c.Red) << c.Frames << c.Enabled << c.Hot;
        Leave(&Track);
    }
}

TEST_F(ThumbTrack, PaintsTrackAndThumb)
{
    QImage first(4, 7, QImage::Format_RGB32), centre(8, 7, QImage::Format_RGB32), last(4, 7, QImage::Format_RGB32);
    first.fill(Qt::blue);
    centre.fill(Qt::green);
    last.fill(Qt::yellow);
    for (QImage* piece : {&first, &centre, &last}) piece->setPixel(0, 6, Key.rgb()); // keyed corner
    Track.FirstTrackPicture().SetImage(first);
    Track.CenterTrackPicture().SetImage(centre);
    Track.LastTrackPicture().SetImage(last);
    Track.SetColor(clWhite);
    Track.SetPosition(50);
    const QImage image = Track.PaintImage({0, 0, 111, 25});
    const int mid = (25 - 7) / 2 + 3;
    EXPECT_EQ(PixelOf(image, 1, mid), clBlue);
    EXPECT_EQ(PixelOf(image, 4 + 9, mid), clLime);
    EXPECT_EQ(PixelOf(image, 109, mid), clYellow);
    EXPECT_EQ(PixelOf(image, 0, (25 - 7) / 2 + 6), clWhite); // the key colour stays out
    EXPECT_EQ(PixelOf(image, 55, 12), RGB(10, 0, 0));        // frame 0 at c - 11 div 2
    EXPECT_EQ(PixelOf(image, 55 - 5, 12), clLime);           // its keyed edge shows the track
    EXPECT_EQ(PixelOf(image, 55 - 5, 4), clWhite);
    // Scroll style: the hit rectangle stands at the position itself, the
    // thumb is painted at the scaled position all the same.
    Track.SetStyle(itsScroll);
    Track.SetPosition(40);
    EXPECT_EQ(Track.ThumbCenter(), 40);
    const QImage scrolled = Track.PaintImage({0, 0, 111, 25});
    EXPECT_EQ(PixelOf(scrolled, 111 * 40 / 100, 12), RGB(10, 0, 0));
    EXPECT_NE(PixelOf(scrolled, 40 - 1, 12), RGB(10, 0, 0));

    // Min and Max never meet: each setter refuses to reach the other.
    Track.SetMin(100);
    Track.SetMax(0);
    EXPECT_LT(Track.Min(), Track.Max());
}

TEST(ImageTrackPicture, HorizontalAndVerticalTracks)
{
    QWidget window;
    window.resize(260, 140);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(210, 216, 238));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    struct TTrack {
        TECImageTrack* Track;
        bool Vertical;
        int Position;
        bool Enabled;
    };
    std::vector<TTrack> tracks;
    for (int i = 0; i < 3; ++i) tracks.push_back({new TECImageTrack(&window), false, 20 + 30 * i, i != 2});
    tracks.push_back({new TECImageTrack(&window), true, -60, true});
    for (size_t i = 0; i < tracks.size(); ++i) {
        TECImageTrack* t = tracks[i].Track;
        const QString prefix = tracks[i].Vertical ? "V" : "";
        t->FirstTrackPicture().SetImage(ControlPicture(prefix + "TRACKFIRST"));
        t->CenterTrackPicture().SetImage(ControlPicture(prefix + "TRACKCENTER"));
        t->LastTrackPicture().SetImage(ControlPicture(prefix + "TRACKLAST"));
        t->ButtonPicture().SetImage(ControlPicture(prefix + "TRACKTHUMB"));
        t->SetColor(RGB(238, 216, 210));
        if (tracks[i].Vertical) {
            t->SetOrientation(toVertical);
            t->setGeometry(210, 10, 25, 120);
            t->SetMin(-127);
            t->SetMax(127);
            t->SetButtonWidth(t->ButtonPicture().Width());
            t->SetButtonHeight(t->ButtonPicture().Height());
        } else {
            t->setGeometry(10, 10 + 40 * static_cast<int>(i), 180, 25);
            t->SetButtonWidth(11);
        }
        t->SetLeftOffset(6);
        t->SetRightOffset(6);
        t->SetPosition(tracks[i].Position);
        t->setEnabled(tracks[i].Enabled);
        ASSERT_FALSE(t->ButtonPicture().Empty());
    }
    window.show();
    Enter(tracks[1].Track, tracks[1].Track->ThumbRect().Left + 5, 12); // hot
    Move(tracks[1].Track, tracks[1].Track->ThumbRect().Left + 5, 12);
    const QImage shot = Render(&window);
    EXPECT_TRUE(shot.save(QString::fromStdString(TestPicturePath("image-track.png"))));
    EXPECT_EQ(tracks[1].Track->HotState(), 1);
}

} // namespace

} // namespace ECImageTrackTestCases
