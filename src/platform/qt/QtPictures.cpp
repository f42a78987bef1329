/*
 * Connects the bitmap code to Qt, giflib and libjpeg through one installing function, which hands
 * over a canvas factory, a picture reader and an encoder. Reading goes through a temporary bitmap,
 * so the caller's changes only on success. The GIF and JPEG writers first get their library's
 * function table, which is resolved once and kept, and throw when there is none. The JPEG and PNG
 * writers encode in memory and write to the stream at the end, while the GIF writer sends its
 * bytes through a callback as they are made.
 */
#include "platform/qt/QtPictures.h"

#include "platform/Exception.h"
#include "platform/qt/LoadedLibrary.h"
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
    // The base gets the raw pointer before the member takes ownership; moving the unique_ptr does
    // not move the image.
    explicit TBitmapCanvas(std::unique_ptr<QImage> Image) : TQtCanvas(Image.get()), FImage(std::move(Image)) {}
    // Painting must end here: FImage is destroyed after this body but before the base class, whose
    // painter would otherwise still be active on a deleted image.
    ~TBitmapCanvas() override { Painter().end(); }

private:
    std::unique_ptr<QImage> FImage; // outlives the painter: members go after the base
};

std::unique_ptr<TCanvas> BitmapCanvas(TBitmap& Bitmap)
{
    if (Bitmap.Width <= 0 || Bitmap.Height <= 0) return nullptr;
    // The image wraps the pixels without copying them, so the bitmap must outlive the canvas and
    // its pixel storage must not be reallocated meanwhile. A row is Width * 4 bytes, with no
    // padding.
    auto image = std::make_unique<QImage>(reinterpret_cast<uchar*>(Bitmap.Pixels.data()), Bitmap.Width, Bitmap.Height,
                                          Bitmap.Width * 4, QImage::Format_RGB32);
    return std::make_unique<TBitmapCanvas>(std::move(image));
}

bool ReadPictureBytes(const uint8_t* Data, size_t Size, TBitmap& Bitmap)
{
    if (!Data || Size > static_cast<size_t>(INT_MAX)) return false;
    // fromRawData does not copy, so Data has to stay valid until the reader is done; the length
    // was checked above to fit an int.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<int>(Size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size in the picture's header is checked before decoding, so that an oversized picture is
    // refused before its pixels are allocated. Not every format tells its size in advance, hence
    // the second check on the decoded image.
    const QSize declared = reader.size();
    if (declared.isValid() && !BitmapSizeAllowed(declared.width(), declared.height())) return false;
    QImage image;
    if (!reader.read(&image) || image.isNull() || !BitmapSizeAllowed(image.width(), image.height())) return false;
    TBitmap decoded(image.width(), image.height());
    {
        QImage target(reinterpret_cast<uchar*>(decoded.Pixels.data()), decoded.Width, decoded.Height, decoded.Width * 4,
                      QImage::Format_RGB32);
        // Drawing converts whatever pixel format the reader chose to 32-bit RGB, straight into the
        // bitmap's storage. The block ends the painter before the pixels are touched directly.
        QPainter painter(&target);
        painter.drawImage(0, 0, image);
    }
    // Format_RGB32 keeps 0xFF in the top byte; clearing it leaves plain 0xRRGGBB values, so
    // 0xFF102030 becomes 0x102030.
    for (uint32_t& pixel : decoded.Pixels) pixel &= 0xFFFFFF;
    Bitmap = std::move(decoded);
    return true;
}

// libgif and libjpeg are loaded at the first picture written in their format,
// not at every start of the program and of every export.

struct TGifLibrary {
    // The types come from the header through decltype alone, which makes no link-time reference to
    // the library.
    decltype(&::EGifOpen) Open;
    decltype(&::GifMakeMapObject) MakeMapObject;
    decltype(&::GifFreeMapObject) FreeMapObject;
    decltype(&::EGifPutScreenDesc) PutScreenDesc;
    decltype(&::EGifPutImageDesc) PutImageDesc;
    decltype(&::EGifPutLine) PutLine;
    decltype(&::EGifCloseFile) CloseFile;
};

// Null where libgif (giflib 5's ABI) cannot be loaded.
const TGifLibrary* GifLibrary()
{
    // Runs once, at the first call, and a failure is remembered as well. One name not found makes
    // the whole table unusable. The pointers are used after h is gone, so the library has to stay
    // loaded.
    static const TGifLibrary* library = []() -> const TGifLibrary* {
        const TLoadedLibrary h("libgif.so.7");
        static TGifLibrary g;
        const bool found = h.Find("EGifOpen", g.Open) && h.Find("GifMakeMapObject", g.MakeMapObject) &&
            h.Find("GifFreeMapObject", g.FreeMapObject) && h.Find("EGifPutScreenDesc", g.PutScreenDesc) &&
            h.Find("EGifPutImageDesc", g.PutImageDesc) && h.Find("EGifPutLine", g.PutLine) &&
            h.Find("EGifCloseFile", g.CloseFile);
        return found ? &g : nullptr;
    }();
    return library;
}

struct TJpegLibrary {
    decltype(&::jpeg_std_error) StdError;
    decltype(&::jpeg_CreateCompress) CreateCompress;
    decltype(&::jpeg_mem_dest) MemDest;
    decltype(&::jpeg_set_defaults) SetDefaults;
    decltype(&::jpeg_set_quality) SetQuality;
    decltype(&::jpeg_start_compress) StartCompress;
    decltype(&::jpeg_write_scanlines) WriteScanlines;
    decltype(&::jpeg_finish_compress) FinishCompress;
    decltype(&::jpeg_destroy_compress) DestroyCompress;
};

// Null where libjpeg (the ABI of the header's JPEG_LIB_VERSION) cannot be loaded.
const TJpegLibrary* JpegLibrary()
{
    static_assert(JPEG_LIB_VERSION == 62, "the library's name below is libjpeg 6.2's");
    static const TJpegLibrary* library = []() -> const TJpegLibrary* {
        const TLoadedLibrary h("libjpeg.so.62");
        static TJpegLibrary j;
        const bool found = h.Find("jpeg_std_error", j.StdError) && h.Find("jpeg_CreateCompress", j.CreateCompress) &&
            h.Find("jpeg_mem_dest", j.MemDest) && h.Find("jpeg_set_defaults", j.SetDefaults) &&
            h.Find("jpeg_set_quality", j.SetQuality) && h.Find("jpeg_start_compress", j.StartCompress) &&
            h.Find("jpeg_write_scanlines", j.WriteScanlines) && h.Find("jpeg_finish_compress", j.FinishCompress) &&
            h.Find("jpeg_destroy_compress", j.DestroyCompress);
        return found ? &j : nullptr;
    }();
    return library;
}

// The callback giflib writes through: UserData is the stream given to Open, and a returned count
// short of Count tells giflib that the write failed.
int GifOutput(GifFileType* Gif, const GifByteType* Bytes, int Count)
{
    auto* stream = static_cast<TStream*>(Gif->UserData);
    return static_cast<int>(stream->Write(Bytes, Count));
}

class TCodecs : public TPictureEncoder {
public:
    void WriteGif(TStream& Stream, const TBitmap& Bitmap) override
    {
        const TGifLibrary* lib = GifLibrary();
        if (!lib) throw Exception("GIF writer failed");
        const TPalettedBitmap p = QuantizeBitmap(Bitmap);
        int error = 0;
        GifFileType* gif = lib->Open(&Stream, GifOutput, &error);
        if (!gif) throw Exception("GIF writer failed");
        // A GIF colour table holds a power of two of entries, at least two: 5 colours give 3 bits
        // and a table of 8, whose last three entries stay zero.
        int bits = 1;
        while ((1 << bits) < static_cast<int>(p.Palette.size())) ++bits;
        std::vector<GifColorType> colors(1u << bits);
        for (size_t i = 0; i < p.Palette.size(); ++i)
            colors[i] = {static_cast<GifByteType>(p.Palette[i] >> 16), static_cast<GifByteType>(p.Palette[i] >> 8),
                         static_cast<GifByteType>(p.Palette[i])};
        ColorMapObject* map = lib->MakeMapObject(1 << bits, colors.data());
        bool ok = map && lib->PutScreenDesc(gif, Bitmap.Width, Bitmap.Height, bits, 0, map) == GIF_OK &&
            lib->PutImageDesc(gif, 0, 0, Bitmap.Width, Bitmap.Height, false, nullptr) == GIF_OK;
        // Indexes holds one byte per pixel, row after row; the first failed line stops the loop.
        for (int y = 0; ok && y < Bitmap.Height; ++y)
            ok = lib->PutLine(gif, const_cast<GifPixelType*>(p.Indexes.data() + static_cast<size_t>(y) * Bitmap.Width),
                              Bitmap.Width) == GIF_OK;
        lib->FreeMapObject(map);
        // CloseFile stands first in the condition so that it runs even after an earlier failure,
        // since it also releases gif.
        if (lib->CloseFile(gif, &error) != GIF_OK || !ok) throw Exception("GIF writer failed");
    }

    void WriteJpeg(TStream& Stream, const TBitmap& Bitmap, bool Grey, int Quality) override
    {
        const TJpegLibrary* lib = JpegLibrary();
        if (!lib) throw Exception("JPEG writer failed");
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = lib->StdError(&errors);
        // libjpeg's own handler ends the process, and a replacement must not return to the
        // library, so it throws.
        errors.error_exit = [](j_common_ptr) { throw Exception("JPEG writer failed"); };
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        try {
            lib->CreateCompress(&info, JPEG_LIB_VERSION, sizeof(info));
            // With a null buffer and size 0 libjpeg allocates the output itself, and the caller
            // has to free it.
            lib->MemDest(&info, &buffer, &size);
            info.image_width = static_cast<JDIMENSION>(Bitmap.Width);
            info.image_height = static_cast<JDIMENSION>(Bitmap.Height);
            info.input_components = Grey ? 1 : 3;
            info.in_color_space = Grey ? JCS_GRAYSCALE : JCS_RGB;
            // The defaults depend on in_color_space, so it is set before this call, and the
            // quality after it, as the defaults would overwrite it.
            lib->SetDefaults(&info);
            lib->SetQuality(&info, std::clamp(Quality, 1, 100), TRUE);
            lib->StartCompress(&info, TRUE);
            std::vector<JSAMPLE> row(static_cast<size_t>(Bitmap.Width) * info.input_components);
            for (int y = 0; y < Bitmap.Height; ++y) {
                for (int x = 0; x < Bitmap.Width; ++x) {
                    const uint32_t c = Bitmap.Pixel(x, y);
                    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                    if (Grey) {
                        // The weights add up to 1000 and the 500 rounds to nearest: pure red gives
                        // (76245 + 500) / 1000 = 76, and white stays 255.
                        row[x] = static_cast<JSAMPLE>((r * 299 + g * 587 + b * 114 + 500) / 1000);
                    } else {
                        row[3 * x] = static_cast<JSAMPLE>(r);
                        row[3 * x + 1] = static_cast<JSAMPLE>(g);
                        row[3 * x + 2] = static_cast<JSAMPLE>(b);
                    }
                }
                JSAMPROW rows[1] = {row.data()};
                lib->WriteScanlines(&info, rows, 1);
            }
            lib->FinishCompress(&info);
        } catch (...) {
            lib->DestroyCompress(&info);
            std::free(buffer);
            throw;
        }
        lib->DestroyCompress(&info);
        // Only a finished picture reaches the stream, and the buffer is freed even when the write
        // throws.
        TryFinally([&] { Stream.WriteBuffer(buffer, static_cast<int64_t>(size)); }, [&] { std::free(buffer); });
    }

    void WriteKeyedPng(TStream& Stream, const TBitmap& Bitmap, uint32_t Key) override
    {
        QImage image(Bitmap.Width, Bitmap.Height, QImage::Format_ARGB32);
        if (image.isNull()) throw Exception("PNG writer failed");
        for (int y = 0; y < Bitmap.Height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < Bitmap.Width; ++x) {
                const uint32_t c = Bitmap.Pixel(x, y) & 0xFFFFFF;
                // Pixels of the key colour become fully transparent and the others opaque:
                // 0x123456 is stored as 0xFF123456. The top byte of both pixel and key is ignored
                // in the comparison.
                line[x] = c == (Key & 0xFFFFFF) ? 0 : 0xFF000000 | c;
            }
        }
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // Encoding into memory first means a failed save leaves the stream untouched.
        if (!image.save(&buffer, "PNG")) throw Exception("PNG writer failed");
        Stream.WriteBuffer(data.constData(), data.size());
    }
};

} // namespace

void InstallQtPictures()
{
    // Static, so that the pointer handed over stays valid after this function returns.
    static TCodecs codecs;
    SetPictureEncoder(&codecs);
    SetBitmapCanvasFactory(BitmapCanvas);
    SetPictureReader(ReadPictureBytes);
}
