/*
 * Checks image lists, the links that listen to them, pictures and the control pictures found by
 * name. Drawing is checked in two ways: a recording canvas keeps each call with its coordinates,
 * and a Qt canvas over a small image gives real pixels. Changes are counted by lambdas that hold a
 * local counter by reference, so the counter has to live as long as calls can reach it.
 */
#include "controls/ImageList.h"

#include "platform/qt/QtCanvas.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace ImageListTestCases {

TEST(ImageList, StripsSplitIntoFramesAndDrawByIndex)
{
    // A strip 40 pixels wide holds 40 / 16 = 2 whole frames, and the 8 columns left over make
    // none.
    TCustomImageList list(nullptr, 16, 16);
    QImage strip(40, 16, QImage::Format_ARGB32);
    strip.fill(Qt::red);
    EXPECT_EQ(list.Add(strip), 0);
    EXPECT_EQ(list.Count(), 2); // a partial third frame is not taken
    TRecordingCanvas canvas;
    // Frame 1 goes to 5, 6 and ends at 5 + 16 = 21 and 6 + 16 = 22. Indexes 2 and -1 have no frame
    // and must draw nothing, which leaves one logged call.
    list.Draw(canvas, 5, 6, 1);
    list.Draw(canvas, 5, 6, 2);
    list.Draw(canvas, 5, 6, -1);
    ASSERT_EQ(canvas.Log("StretchDraw").size(), 1u);
    EXPECT_EQ(canvas.Find("StretchDraw")[0]->Args, (std::vector<int>{5, 6, 21, 22}));
}

TEST(ImageList, LinksHearChangesAndForgetAFreedList)
{
    auto list = std::make_unique<TCustomImageList>(nullptr);
    int changes = 0;
    TChangeLink link;
    link.OnChange = [&](TObject*) { ++changes; };
    list->RegisterChanges(&link);
    list->Add(QImage(16, 16, QImage::Format_ARGB32));
    list->Clear();
    EXPECT_EQ(changes, 2);
    list.reset();
    EXPECT_EQ(link.Sender(), nullptr);

    // A link that goes first leaves the list.
    TCustomImageList other(nullptr);
    {
        TChangeLink shortLived;
        shortLived.OnChange = [&](TObject*) { ++changes; };
        other.RegisterChanges(&shortLived);
    }
    other.Clear();
    EXPECT_EQ(changes, 2);
}

TEST(Picture, TransparentDrawingLeavesOutTheLowerLeftColour)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(qRgb(255, 0, 255));
    // The lower left pixel (0, 1) stays magenta, so magenta is left out when transparent and the
    // white ground shows there. Black has to survive both passes.
    image.setPixel(1, 0, qRgb(0, 0, 0));
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.SetImage(image);
    EXPECT_EQ(changes, 1);

    for (bool transparent : {false, true}) {
        QImage out(2, 2, QImage::Format_ARGB32);
        out.fill(Qt::white);
        {
            TQtCanvas canvas(&out);
            picture.Draw(canvas, 0, 0, transparent);
        }
        EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 0));
        EXPECT_EQ(out.pixel(0, 0), transparent ? qRgb(255, 255, 255) : qRgb(255, 0, 255)) << transparent;
    }
}

TEST(Picture, TheSpiralPicturesHaveTheirSizes)
{
    const struct {
        const char* Name;
        int Width, Height;
    } cases[] = {{"LEFT", 17, 10}, {"LEFTHOLE", 17, 7}, {"RIGHT", 14, 11},  {"RIGHTHOLE", 17, 7},
                 {"TOP", 10, 18},  {"TOPHOLE", 7, 18},  {"BOTTOM", 10, 14}, {"BOTTOMHOLE", 7, 17}};
    for (const auto& c : cases) {
        QImage image = ControlPicture(c.Name);
        EXPECT_EQ(image.size(), QSize(c.Width, c.Height)) << c.Name;
    }
}

} // namespace ImageListTestCases
