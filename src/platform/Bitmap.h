#pragma once

#include "platform/Canvas.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStream;

// A picture in memory: rows top to bottom, each pixel 0x00RRGGBB.
struct TBitmap {
    TBitmap() = default;
    TBitmap(int AWidth, int AHeight, uint32_t Fill = 0xFFFFFF);

    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    uint32_t Pixel(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};

// Whether a picture of that size may be made: at most 32767 pixels a side and
// 2^28 pixels (1 GiB) in all, so that a damaged page size cannot ask for more
// memory than a machine has.
bool BitmapSizeAllowed(int Width, int Height);

// A canvas that draws into a bitmap (the pixels change as it draws). The
// desktop backend installs the factory; without one there is none (nil).
using TBitmapCanvasFactory = std::function<std::unique_ptr<TCanvas>(TBitmap&)>;
std::unique_ptr<TCanvas> CreateBitmapCanvas(TBitmap& Bitmap);
TBitmapCanvasFactory SetBitmapCanvasFactory(TBitmapCanvasFactory Factory);

// Decodes encoded picture bytes drawn onto white, at the size the decoded
// image has; false when they do not decode or that size is not
// BitmapSizeAllowed (checked before the pixels are made). The desktop backend
// installs the reader; without one nothing decodes.
using TPictureReader = std::function<bool(const uint8_t* Data, size_t Size, TBitmap& Bitmap)>;
bool ReadPicture(const uint8_t* Data, size_t Size, TBitmap& Bitmap);
TPictureReader SetPictureReader(TPictureReader Reader);

// At most 256 colours for a bitmap: its own colours when it has no more,
// otherwise a fixed palette of a colour cube and a grey ramp, each pixel
// taking the nearest entry.
struct TPalettedBitmap {
    std::vector<uint32_t> Palette; // 0x00RRGGBB
    std::vector<uint8_t> Indexes;  // one per pixel, rows top to bottom
};
TPalettedBitmap QuantizeBitmap(const TBitmap& Bitmap);

// Picture files. BMP: bottom-up, 8 bits with a palette or 32 bits, the
// resolution fields 0. WMF: a placeable metafile holding the bitmap as one
// stretched DIB, with Inch units per inch.
void WriteBmp(TStream& Stream, const TBitmap& Bitmap, bool EightBit);
void WriteWmf(TStream& Stream, const TBitmap& Bitmap, int Inch);

// The encoders of the formats whose libraries live in a backend.
class TPictureEncoder {
public:
    virtual ~TPictureEncoder() = default;
    virtual void WriteGif(TStream& Stream, const TBitmap& Bitmap) = 0;
    // A JFIF file; Grey writes one channel.
    virtual void WriteJpeg(TStream& Stream, const TBitmap& Bitmap, bool Grey, int Quality) = 0;
    // A PNG file whose pixels of colour Key (0x00RRGGBB) are transparent.
    virtual void WriteKeyedPng(TStream& Stream, const TBitmap& Bitmap, uint32_t Key) = 0;
};
// The encoder in use (nil until a backend installs one); returns the previous.
TPictureEncoder* PictureEncoder();
TPictureEncoder* SetPictureEncoder(TPictureEncoder* Encoder);
