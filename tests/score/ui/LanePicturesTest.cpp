// Pictures of the velocity and the playback strip under the small lane score,
// shown in their desktop windows; the tests check colours at known places.

#include "LaneFixture.h"
#include "score/ui/PlayBackEditor.h"
#include "score/ui/QtLaneStrip.h"
#include "score/ui/VelocityEditor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace LanePicturesTestCases {

namespace {

const std::string Folder = CV_TEST_OUTPUT_DIR "/score-ui";

// The colour at a client point of the strip's image, as 0xRRGGBB.
uint32_t At(const TQtLaneStrip& W, TPoint P)
{
    const QImage& image = W.Image();
    const qreal ratio = image.devicePixelRatio();
    return image.pixel(static_cast<int>(P.X * ratio), static_cast<int>(P.Y * ratio)) & 0xFFFFFF;
}

// A Windows colour (red in the low byte) as 0xRRGGBB.
uint32_t Rgb(TColor C)
{
    const uint32_t c = static_cast<uint32_t>(ColorToRGB(C));
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

TPoint Inside(const TCvLaneStrip& S, const TRect& Content)
{
    const TRect r = S.ContentToClient(Content);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

void Save(QWidget& W, const std::string& Name)
{
    std::filesystem::create_directories(Folder);
    ASSERT_TRUE(W.grab().save(QString::fromStdString(Folder + "/" + Name)));
}

TEST(LanePictures, VelocityStrip)
{
    TLaneScore<TCvVelocityEditor> t(420, 164);
    TQtLaneStrip w(std::make_unique<TCvVelocityEditor>());
    w.SetBevelOuter(bvNone);
    w.resize(420 + 2 * w.FrameWidth(), 164 + 2 * w.FrameWidth());
    auto& s = static_cast<TCvVelocityEditor&>(w.Strip());
    RefreshLaneStrip(s, t.Score);
    ASSERT_EQ(s.BarCount(), 9);
    w.PaintImage();
    Save(w, "velocity-lane.png");
    EXPECT_EQ(w.FrameWidth(), 1);
    // Unselected bars blue, the focused one grey while the strip lacks the focus.
    EXPECT_EQ(At(w, Inside(s, s.Bar(2).BarRect)), 0x0000FFu);
    ASSERT_EQ(s.FocusedBar(), 1);
    EXPECT_EQ(At(w, Inside(s, s.Bar(1).BarRect)), 0x808080u);
    // The scale panel, the silver line of velocity 64 and the white field.
    const int base = 147 - 10;
    EXPECT_EQ(At(w, {2, base - 20}), Rgb(clBtnFace));
    EXPECT_EQ(At(w, {200, base - 64}), 0xC0C0C0u);
    EXPECT_EQ(At(w, {200, base - 70}), 0xFFFFFFu);
    // The focused bar turns red with the keyboard focus.
    s.WMSetFocus();
    w.PaintImage();
    EXPECT_EQ(At(w, Inside(s, s.Bar(1).BarRect)), 0xFF0000u);
}

TEST(LanePictures, PlaybackStrip)
{
    TLaneScore<TCvPlaybackEditor> t(700, 240);
    TQtLaneStrip w(std::make_unique<TCvPlaybackEditor>());
    w.SetBevelOuter(bvNone);
    w.resize(700 + 2 * w.FrameWidth(), 240 + 2 * w.FrameWidth());
    auto& s = static_cast<TCvPlaybackEditor&>(w.Strip());
    RefreshLaneStrip(s, t.Score);
    ASSERT_EQ(s.BarCount(), 9);
    // C4 plays a little early and short, so that its two parts differ.
    t.Notes[0]->PutI16(NoteBlock::PlayOffset, -16);
    t.Notes[0]->PutU16(NoteBlock::PlayLength, 96);
    s.ComputeBarExtent(0);
    w.PaintImage();
    Save(w, "playback-lane.png");
    const TCvLaneBar& c4 = s.Bar(0);
    EXPECT_EQ(At(w, Inside(s, c4.NotatedRect)), 0x0000FFu);
    EXPECT_EQ(At(w, Inside(s, c4.PlayedRect)), 0x008000u);
    EXPECT_EQ(At(w, Inside(s, s.Bar(5).BarRect)), 0x008000u); // the grace note, one green bar
    EXPECT_EQ(At(w, Inside(s, s.Bar(1).BarRect)), 0x808080u); // focused, no keyboard focus
    // The keyboard: a white key, and the grey line that ends it.
    const TPoint c4Key = Inside(s, Rect(0, c4.BarRect.Top, 32, c4.BarRect.Bottom));
    EXPECT_EQ(At(w, {28, c4Key.Y}), 0xFFFFFFu);
    EXPECT_EQ(At(w, {31, c4Key.Y}), 0x808080u);
}

} // namespace

} // namespace LanePicturesTestCases
