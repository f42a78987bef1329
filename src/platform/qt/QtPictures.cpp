#include "platform/qt/QtPictures.h"

#include "platform/Exception.h"
#include "platform/qt/QtCanvas.h"
#include "platform/Stream.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <climits>
#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>

#include <vector>

namespace {

// A canvas on a QImage that shares the bitmap's pixels.
class TBitmapCanvas : public TQtCanvas {
public:
    explicit TBitmapCanvas(std::unique_ptr<QImage> Image) : TQtCanvas(Image.get()), FImage(std::move(Image)) {}
    ~TBitmapCanvas() override { Painter().end(); }

private:
    std::unique_ptr<QImage> FImage; // outlives the painter: members go after the base
};

std::unique_ptr<TCanvas> BitmapCanvas(TBitmap& Bitmap)
{
    if (Bitmap.Width <= 0 || Bitmap.Height <= 0) return nullptr;
    auto image = std::make_unique<QImage>(reinterpret_cast<uchar*>(Bitmap.Pixels.data()), Bitmap.Width, Bitmap.Height,
                                          Bitmap.Width * 4, QImage::Format_RGB32);
    return std::make_unique<TBitmapCanvas>(std::move(image));
}

bool ReadPictureBytes(const uint8_t* Data, size_t Size, TBitmap& Bitmap)
{
    if (!Data || Size > static_cast<size_t>(INT_MAX)) return false;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<int>(Size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid() && !BitmapSizeAllowed(declared.width(), declared.height())) return false;
    QImage image;
    if (!reader.read(&image) || image.isNull() || !BitmapSizeAllowed(image.width(), image.height())) return false;
    TBitmap decoded(image.width(), image.height());
    {
        QImage target(reinterpret_cast<uchar*>(decoded.Pixels.data()), decoded.Width, decoded.Height, decoded.Width * 4,
                      QImage::Format_RGB32);
        QPainter painter(&target);
        painter.drawImage(0, 0, image);
    }
    for (uint32_t& pixel : decoded.Pixels) pixel &= 0xFFFFFF;
    Bitmap = std::move(decoded);
    return true;
}

int GifOutput(GifFileType* Gif, const GifByteType* Bytes, int Count)
{
    auto* stream = static_cast<TStream*>(Gif->UserData);
    return static_cast<int>(stream->Write(Bytes, Count));
}

class TCodecs : public TPictureEncoder {
public:
    void WriteGif(TStream& Stream, const TBitmap& Bitmap) override
    {
        const TPalettedBitmap p = QuantizeBitmap(Bitmap);
        int error = 0;
        GifFileType* gif = EGifOpen(&Stream, GifOutput, &error);
        if (!gif) throw Exception("GIF writer failed");
        int bits = 1;
        while ((1 << bits) < static_cast<int>(p.Palette.size())) ++bits;
        std::vector<GifColorType> colors(1u << bits);
        for (size_t i = 0; i < p.Palette.size(); ++i)
            colors[i] = {static_cast<GifByteType>(p.Palette[i] >> 16), static_cast<GifByteType>(p.Palette[i] >> 8),
                         static_cast<GifByteType>(p.Palette[i])};
        ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
        bool ok = map && EGifPutScreenDesc(gif, Bitmap.Width, Bitmap.Height, bits, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, Bitmap.Width, Bitmap.Height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < Bitmap.Height; ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(p.Indexes.data() + static_cast<size_t>(y) * Bitmap.Width),
                             Bitmap.Width) == GIF_OK;
        GifFreeMapObject(map);
        if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw Exception("GIF writer failed");
    }

    void WriteJpeg(TStream& Stream, const TBitmap& Bitmap, bool Grey, int Quality) override
    {
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        errors.error_exit = [](j_common_ptr) { throw Exception("JPEG writer failed"); };
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        try {
            jpeg_create_compress(&info);
            jpeg_mem_dest(&info, &buffer, &size);
            info.image_width = static_cast<JDIMENSION>(Bitmap.Width);
            info.image_height = static_cast<JDIMENSION>(Bitmap.Height);
            info.input_components = Grey ? 1 : 3;
            info.in_color_space = Grey ? JCS_GRAYSCALE : JCS_RGB;
            jpeg_set_defaults(&info);
            jpeg_set_quality(&info, std::clamp(Quality, 1, 100), TRUE);
            jpeg_start_compress(&info, TRUE);
            std::vector<JSAMPLE> row(static_cast<size_t>(Bitmap.Width) * info.input_components);
            for (int y = 0; y < Bitmap.Height; ++y) {
                for (int x = 0; x < Bitmap.Width; ++x) {
                    const uint32_t c = Bitmap.Pixel(x, y);
                    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                    if (Grey) {
                        row[x] = static_cast<JSAMPLE>((r * 299 + g * 587 + b * 114 + 500) / 1000);
                    } else {
                        row[3 * x] = static_cast<JSAMPLE>(r);
                        row[3 * x + 1] = static_cast<JSAMPLE>(g);
                        row[3 * x + 2] = static_cast<JSAMPLE>(b);
                    }
                }
                JSAMPROW rows[1] = {row.data()};
                jpeg_write_scanlines(&info, rows, 1);
            }
            jpeg_finish_compress(&info);
        } catch (...) {
            jpeg_destroy_compress(&info);
            std::free(buffer);
            throw;
        }
        jpeg_destroy_compress(&info);
        TryFinally([&] { Stream.WriteBuffer(buffer, static_cast<int64_t>(size)); }, [&] { std::free(buffer); });
    }
};

} // namespace

void InstallQtPictures()
{
    static TCodecs codecs;
    SetPictureEncoder(&codecs);
    SetBitmapCanvasFactory(BitmapCanvas);
    SetPictureReader(ReadPictureBytes);
}
