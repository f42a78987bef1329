// A PNG picture file, which no graphic class holds, is read as a BMP of the
// same pixels through the desktop's bitmap canvas.

#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/qt/QtPictures.h"
#include "platform/Stream.h"
#include "score/model/items/Image.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GraphicFileQtTestCases {

// Checks how a PNG file is read into a graphic: a small picture must come back as a BMP with the
// same size and colours, while oversized or undecodable ones must raise an exception. The pictures
// are written to the test output folder first, since ReadGraphicFile takes a path. Qt encodes the
// real PNGs, and the helpers between the two tests build by hand those whose header declares a
// size their data does not hold.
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
        // The inner scope closes the file before it is read back.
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
    // 10, 200, 30 is 0A, C8, 1E in hex; the mask drops the top byte, which carries no colour here.
    EXPECT_EQ(back.Pixel(0, 0) & 0xFFFFFF, 0x0AC81Eu);
    // The one odd pixel sits in the bottom right corner, so a flipped or shifted picture would
    // fail.
    EXPECT_EQ(back.Pixel(6, 4) & 0xFFFFFF, 0xFA0000u);
}

namespace {

uint32_t Crc32(const uint8_t* Data, size_t Size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < Size; ++i) {
        crc ^= Data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBe32(std::vector<uint8_t>& Bytes, uint32_t Value)
{
    // Highest byte first, as PNG stores its numbers: 7 becomes 0, 0, 0, 7.
    for (int k = 3; k >= 0; --k) Bytes.push_back(static_cast<uint8_t>(Value >> (8 * k)));
}

void PutChunk(std::vector<uint8_t>& Png, const char* Type, const std::vector<uint8_t>& Data)
{
    PutBe32(Png, static_cast<uint32_t>(Data.size()));
    // Taken after the length, because the checksum covers the type and the data but not the
    // length, which itself counts the data alone.
    const size_t start = Png.size();
    Png.insert(Png.end(), Type, Type + 4);
    Png.insert(Png.end(), Data.begin(), Data.end());
    PutBe32(Png, Crc32(Png.data() + start, Png.size() - start));
}

// 68 bytes: a header declaring Width x Height, a few bytes of pixel data that
// do not decode, the end.
std::vector<uint8_t> DeclaringPng(uint32_t Width, uint32_t Height)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBe32(header, Width);
    PutBe32(header, Height);
    // Eight bits per channel, RGB colour, then the standard compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", {0x78, 0x9C, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace

TEST(GraphicFileQt, PngSizesBeyondTheBitmapLimitAreRefusedBeforeTheirPixelsAreMade)
{
    InstallQtPictures();
    // One row of 65537 pixels: the header's low 16 bits alone would say 1.
    QImage wide(65537, 1, QImage::Format_RGB32);
    wide.fill(Qt::black);
    QByteArray widePng;
    QBuffer buffer(&widePng);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"declares-32767-square", DeclaringPng(32767, 32767)},
        {"declares-2^32-1", DeclaringPng(0xFFFFFFFFu, 1)},
        {"declares-16384-square", DeclaringPng(16384, 16384)}, // within the limit: refused as it does not decode
        {"wide", std::vector<uint8_t>(widePng.begin(), widePng.end())},
    };
    // 8 bytes of signature, then 12 bytes of framing per chunk plus its data: 25 + 23 + 12. The
    // first case's sides are each allowed alone; it is their product, over a thousand million
    // pixels, that is too large.
    ASSERT_EQ(cases[0].Bytes.size(), 68u);
    for (const auto& c : cases) {
        const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/GraphicFileQtTest-" + c.Name + ".png";
        {
            TFileStream file(path, fmCreate);
            file.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
        }
        try {
            // A normal return falls through to ADD_FAILURE, which records the case and lets the
            // loop go on to the next.
            ReadGraphicFile(path);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Unknown picture format") << c.Name;
        }
    }
}

} // namespace GraphicFileQtTestCases
