// The score window after Stop: the note lit red while it sounded shows in its
// own colour again, and the window equals a full repaint of the view.

#include "platform/Stream.h"
#include "score/model/Score.h"
#include "score/ui/QtCvWindow.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace StopRepaintTestCases {

namespace {

// A type-0 MIDI file of one whole note at the slowest tempo a file can hold
// (a quarter of 16.7 seconds): it sounds for more than a minute.
std::string OneLongNote()
{
    const unsigned char track[] = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 0x3C,
                                   0x64, 0x8F, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    std::string file("MThd\0\0\0\6\0\0\0\1\1\xE0", 14);
    file += "MTrk";
    file += std::string("\0\0\0", 3) + static_cast<char>(sizeof track);
    file.append(reinterpret_cast<const char*>(track), sizeof track);
    return file;
}

int RedPixels(const QImage& Image)
{
    int red = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QRgb p = Image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++red;
        }
    return red;
}

TEST(StopRepaint, TheWindowAfterStopEqualsAFullRepaint)
{
    TCvScore score;
    const std::string bytes = OneLongNote();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), bytes.size());
    stream.SetPosition(0);
    score.LoadFromStream(stream, "long.mid");

    TQtCvWindow window;
    window.resize(700, 500);
    TCvWindow& view = window.View();
    view.SetScore(&score);
    std::atomic<bool> sounding{false};
    view.OnPlayShort = [&](TObject*, uint8_t Status, uint8_t, uint8_t Data2, int, bool) {
        if ((Status & 0xF0) == 0x90 && Data2 > 0) sounding = true;
    };
    view.OnPlayLong = [](TObject*, const void*, uint16_t, int) {};
    window.show();
    QApplication::processEvents();
    window.PaintInvalid();
    ASSERT_EQ(RedPixels(window.Image()), 0);

    view.Play();
    for (int i = 0; i < 10000 && !sounding; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(sounding.load());
    // The window follows the play position: the sounding note is red.
    view.FollowPlayPosition();
    window.PaintInvalid();
    EXPECT_GT(RedPixels(window.Image()), 20);

    // Stop as the program stops: the view ends the run, then the window runs
    // what the play thread posted and paints what is invalid.
    view.Stop();
    view.ProcessPosted();
    window.PaintInvalid();
    const QImage afterStop = window.Image().copy();
    EXPECT_EQ(RedPixels(afterStop), 0);
    view.InvalidatePages();
    window.PaintInvalid();
    EXPECT_TRUE(window.Image() == afterStop);
    view.SetScore(nullptr);
}

} // namespace

} // namespace StopRepaintTestCases
