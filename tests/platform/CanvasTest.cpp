#include "platform/Canvas.h"
#include "platform/FixedFontMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace CanvasTestCases {

TEST(Canvas, FontSizeAndHeightConvertThroughTheResolution)
{
    TFont f;
    EXPECT_EQ(f.Size(), 8); // the VCL default: 8 points, height -11 at 96 pixels per inch
    struct Case {
        int ppi, points, height;
    };
    const Case cases[] = {{96, 18, -24}, {96, 10, -13}, {96, 144, -192}, {600, 18, -150}, {96, 0, 0}, {96, -12, 16}};
    for (const Case& c : cases) {
        f.PixelsPerInch = c.ppi;
        f.SetSize(c.points);
        EXPECT_EQ(f.Height, c.height) << c.ppi << " " << c.points;
        EXPECT_EQ(f.Size(), c.points);
    }
    f.PixelsPerInch = 96;
    f.Height = -11;
    EXPECT_EQ(f.Size(), 8);
    f.Height = 20; // a cell height reads back as a negative size, as in the VCL
    EXPECT_EQ(f.Size(), -15);
}

TEST(Canvas, WindowsFacesAreSubstituted)
{
    EXPECT_EQ(SubstituteFontFace("Arial"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontFace("arial"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontFace("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontFace("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(SubstituteFontFace("Courier New"), "Liberation Mono");
    EXPECT_EQ(SubstituteFontFace("Brevant Symbols"), "Brevant Symbols");
    EXPECT_EQ(SubstituteFontFace("Arial Black"), "Arial Black");
}

TEST(Canvas, PathsListTheirFigures)
{
    TCanvasPath p;
    p.MoveTo(1, 2);
    p.LineTo(3.5, 4);
    p.BezierTo(5, 6, 7, 8, 9, 10);
    p.CloseFigure();
    p.CloseFigure(); // a second close adds nothing
    EXPECT_EQ(p.ToString(), "M 1,2 L 3.5,4 C 5,6 7,8 9,10 Z");
    TCanvasPath q;
    q.AddPolygon({{0, 0}, {4, 0}, {4, 4}});
    q.FillMode = TFillMode::Winding;
    EXPECT_EQ(q.ToString(), "M 0,0 L 4,0 L 4,4 Z winding");
}

TEST(Canvas, PictureFormatsAreKnownByTheirSignature)
{
    struct Case {
        std::vector<uint8_t> bytes;
        TPictureFormat format;
    };
    auto padded = [](std::vector<uint8_t> head, size_t size) {
        head.resize(size, 0);
        return head;
    };
    std::vector<uint8_t> emf = padded({1, 0, 0, 0}, 48);
    emf[40] = ' ';
    emf[41] = 'E';
    emf[42] = 'M';
    emf[43] = 'F';
    const Case cases[] = {
        {padded({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 40), TPictureFormat::Png},
        {padded({0xFF, 0xD8, 0xFF, 0xE0}, 20), TPictureFormat::Jpeg},
        {padded({'G', 'I', 'F', '8', '9', 'a'}, 20), TPictureFormat::Gif},
        {padded({'B', 'M'}, 60), TPictureFormat::Bmp},
        {padded({0, 0, 1, 0, 1, 0}, 30), TPictureFormat::Ico},
        {padded({0xD7, 0xCD, 0xC6, 0x9A}, 30), TPictureFormat::Wmf},
        {padded({1, 0, 9, 0, 0, 3}, 30), TPictureFormat::Wmf},
        {emf, TPictureFormat::Emf},
        {{'B', 'M'}, TPictureFormat::Unknown},                     // too short for a header
        {padded({0, 0, 1, 0, 0, 0}, 30), TPictureFormat::Unknown}, // icon directory without images
        {{0x89, 'P', 'N'}, TPictureFormat::Unknown},
        {{}, TPictureFormat::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectPictureFormat(c.bytes.data(), c.bytes.size()), c.format) << PictureFormatName(c.format);
    EXPECT_EQ(DetectPictureFormat(nullptr, 10), TPictureFormat::Unknown);
}

// Every header field is read in 64 bits and each side held to the maximum,
// whatever the header declares; a header cut short is never read past its end.
TEST(Canvas, PictureSizesAreBoundedWhateverTheHeaderSays)
{
    auto le32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    auto be32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * (3 - k)));
    };
    std::vector<uint8_t> bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    le32(bmp, 18, 0x80000000u); // -2^31
    le32(bmp, 22, 0xFFFFFFF6u); // -10: rows top down
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    png.resize(33, 0);
    be32(png, 16, 100000);
    be32(png, 20, 3);
    std::vector<uint8_t> wmf(22, 0);
    le32(wmf, 0, 0x9AC6CDD7u);
    wmf[6] = 0x00, wmf[7] = 0x80;   // left -32768
    wmf[10] = 0xFF, wmf[11] = 0x7F; // right 32767
    wmf[12] = 5;                    // bottom 5
    wmf[14] = 1;                    // one unit an inch
    std::vector<uint8_t> emf(48, 0);
    emf[0] = 1;
    std::copy_n(" EMF", 4, emf.begin() + 40);
    le32(emf, 24, 0x80000000u);
    le32(emf, 32, 0x7FFFFFFFu);
    le32(emf, 36, 2540);
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        TSize Size;
    } cases[] = {
        {"icon of 6 bytes", {0, 0, 1, 0, 1, 0}, {0, 0}},
        {"icon of 7 bytes", {0, 0, 1, 0, 1, 0, 16}, {0, 0}},
        {"icon of 8 bytes", {0, 0, 1, 0, 1, 0, 16, 0}, {16, 256}},
        {"BMP of width -2^31", bmp, {MaxPictureSide, 10}},
        {"PNG of width 100000", png, {MaxPictureSide, 3}},
        {"placeable metafile of 64K units an inch", wmf, {MaxPictureSide, 480}},
        {"enhanced metafile of 2^32 hundredths", emf, {MaxPictureSide, 96}},
    };
    for (const auto& c : cases) {
        // A heap block of exactly the picture's size, so that a read past it is seen.
        const std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.Bytes.size()]);
        std::copy(c.Bytes.begin(), c.Bytes.end(), bytes.get());
        EXPECT_EQ(PictureSize(bytes.get(), c.Bytes.size()), c.Size) << c.Name;
    }
}

TEST(Canvas, FixedMetricsAreKnownInAdvance)
{
    TFixedFontMetrics metrics(50);
    TFont f;
    f.Height = -20;
    const TTextMetric m = metrics.GetTextMetrics(f);
    EXPECT_EQ(m, (TTextMetric{24, 20, 4, 4, 0, 10, 10}));
    EXPECT_EQ(metrics.TextWidth(f, "abc"), 30);
    EXPECT_EQ(metrics.TextWidth(f, "\xE2\x99\xAF\xF0\x9D\x84\x9E"), 20); // two characters, whatever their bytes
    f.Height = 24;                                                       // a cell height holds the em and a fifth of it
    EXPECT_EQ(metrics.GetTextMetrics(f).Height, 24);
    f.Height = 0;
    EXPECT_EQ(TFixedFontMetrics::EmPixels(f), 12);
    f.Height = -1;
    EXPECT_EQ(metrics.TextWidth(f, "ab"), 2);        // never less than a pixel per character
    for (int height : {INT_MIN, -100000, INT_MAX}) { // heights beyond any font take the largest em
        f.Height = height;
        EXPECT_EQ(TFixedFontMetrics::EmPixels(f), 16384) << height;
        EXPECT_EQ(metrics.TextWidth(f, "ab"), 16384) << height;
        EXPECT_EQ(metrics.GetTextMetrics(f).Ascent, 16384) << height;
    }
}

} // namespace CanvasTestCases
