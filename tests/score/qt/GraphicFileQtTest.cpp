// A PNG picture file, which no graphic class holds, is read as a BMP of the
// same pixels through the desktop's bitmap canvas.

#include "platform/Bitmap.h"
#include "platform/qt/QtPictures.h"
#include "platform/Stream.h"
#include "score/model/items/Image.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

TEST(GraphicFileQt, PngIsKeptAsABitmapOfTheSamePixels)
{
    InstallQtPictures();
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    picture.setPixel(6, 4, qRgb(250, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/GraphicFileQtTest.png";
    {
        TFileStream file(path, fmCreate);
        file.WriteBuffer(png.constData(), png.size());
    }

    const TCvGraphic graphic = ReadGraphicFile(path);
    EXPECT_EQ(graphic.GraphicClass, gcBitmap);
    ASSERT_EQ(DetectPictureFormat(graphic.Data.data(), graphic.Data.size()), TPictureFormat::Bmp);
    const TSize size = PictureSize(graphic.Data.data(), graphic.Data.size());
    EXPECT_EQ(size.cx, 7);
    EXPECT_EQ(size.cy, 5);
    TBitmap back(7, 5, 0);
    CreateBitmapCanvas(back)->StretchDraw({0, 0, 7, 5}, graphic.Data);
    EXPECT_EQ(back.Pixel(0, 0) & 0xFFFFFF, 0x0AC81Eu);
    EXPECT_EQ(back.Pixel(6, 4) & 0xFFFFFF, 0xFA0000u);
}
