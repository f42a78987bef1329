/*
 * Holds pictures in memory and writes them as BMP files or as metafiles that wrap one bitmap. Both
 * writers get header, palette and rows from Dib, which calls QuantizeBitmap when 8 bits per pixel
 * are wanted, and they assemble the whole output in memory before a single write to the stream.
 * Drawing on a bitmap, reading pictures and encoding them are left to hooks kept in function-local
 * statics; each setter returns the previous hook, so that a caller can put it back.
 */
#include "platform/Bitmap.h"

#include "platform/Bytes.h"
#include "platform/Exception.h"
#include "platform/Stream.h"

#include <algorithm>
#include <unordered_map>

using namespace Bytes;

TBitmap::TBitmap(int AWidth, int AHeight, uint32_t Fill)
    : Width(std::max(AWidth, 0)),
      Height(std::max(AHeight, 0)),
      Pixels(static_cast<size_t>(Width) * Height, Fill)
{
}

// Negative sides count as 0, and the product is taken in 64 bits so that it cannot overflow. The
// area limit is 268435456 pixels: 20000 x 20000 makes 400000000 and is refused.
bool BitmapSizeAllowed(int Width, int Height)
{
    constexpr int64_t MaxPixels = int64_t(1) << 28;
    return Width <= MaxPictureSide && Height <= MaxPictureSide &&
        int64_t(std::max(Width, 0)) * std::max(Height, 0) <= MaxPixels;
}

namespace {

TBitmapCanvasFactory& Factory()
{
    static TBitmapCanvasFactory factory;
    return factory;
}

TPictureEncoder*& Encoder()
{
    static TPictureEncoder* encoder = nullptr;
    return encoder;
}

// BITMAPINFOHEADER and the file header around it.
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;

// Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 9 bytes, and (72 + 31) / 32
// * 4 gives 12.
int RowBytes(int Width, int Bits) { return (Width * Bits + 31) / 32 * 4; }

// Appends the low Bytes bytes of Value, lowest first, whatever the byte order of the machine; with
// 3 the top byte is dropped.
void Put(std::vector<uint8_t>& Out, uint32_t Value, int Bytes)
{
    for (int i = 0; i < Bytes; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

void PutInfoHeader(std::vector<uint8_t>& Out, const TBitmap& Bitmap, int Bits, int Colors)
{
    Put(Out, InfoHeaderSize, 4);
    Put(Out, static_cast<uint32_t>(Bitmap.Width), 4);
    Put(Out, static_cast<uint32_t>(Bitmap.Height), 4); // bottom-up
    Put(Out, 1, 2);
    Put(Out, static_cast<uint32_t>(Bits), 2);
    Put(Out, 0, 4); // BI_RGB
    Put(Out, static_cast<uint32_t>(RowBytes(Bitmap.Width, Bits)) * Bitmap.Height, 4);
    Put(Out, 0, 4); // pixels per metre, set by whoever knows the resolution
    Put(Out, 0, 4);
    Put(Out, static_cast<uint32_t>(Colors), 4);
    Put(Out, 0, 4);
}

// Header, palette and bottom-up rows of a device-independent bitmap.
std::vector<uint8_t> Dib(const TBitmap& Bitmap, int Bits)
{
    std::vector<uint8_t> out;
    const int row = RowBytes(Bitmap.Width, Bits);
    if (Bits == 8) {
        const TPalettedBitmap p = QuantizeBitmap(Bitmap);
        PutInfoHeader(out, Bitmap, 8, 256);
        // The palette is filled up with black to 256 entries even when fewer colours are used, as
        // the header announces 256 and WriteBmp counts on that size for the offset of the pixels.
        for (int i = 0; i < 256; ++i) Put(out, i < static_cast<int>(p.Palette.size()) ? p.Palette[i] : 0, 4);
        for (int y = Bitmap.Height - 1; y >= 0; --y) {
            const uint8_t* src = p.Indexes.data() + static_cast<size_t>(y) * Bitmap.Width;
            out.insert(out.end(), src, src + Bitmap.Width);
            out.resize(out.size() + row - Bitmap.Width, 0);
        }
        return out;
    }
    PutInfoHeader(out, Bitmap, Bits, 0);
    const int bytes = Bits / 8;
    for (int y = Bitmap.Height - 1; y >= 0; --y) {
        for (int x = 0; x < Bitmap.Width; ++x)
            Put(out, Bitmap.Pixel(x, y) & 0xFFFFFF, bytes); // blue, green, red (and the reserved zero byte)
        out.resize(out.size() + row - Bitmap.Width * bytes, 0);
    }
    return out;
}

// Metafile coordinates are 16-bit.
void CheckWmfExtent(const TBitmap& Bitmap)
{
    if (Bitmap.Width > 32767 || Bitmap.Height > 32767) throw Exception("The picture is too large for a metafile");
}

} // namespace

// Gives null while no factory is set, so callers must check the result.
std::unique_ptr<TCanvas> CreateBitmapCanvas(TBitmap& Bitmap) { return Factory() ? Factory()(Bitmap) : nullptr; }

TBitmapCanvasFactory SetBitmapCanvasFactory(TBitmapCanvasFactory F)
{
    TBitmapCanvasFactory previous = std::move(Factory());
    Factory() = std::move(F);
    return previous;
}

namespace {

TPictureReader& Reader()
{
    static TPictureReader reader;
    return reader;
}

} // namespace

// Without a reader every picture counts as unreadable and the result is false.
bool ReadPicture(const uint8_t* Data, size_t Size, TBitmap& Bitmap) { return Reader() && Reader()(Data, Size, Bitmap); }

TPictureReader SetPictureReader(TPictureReader R)
{
    TPictureReader previous = std::move(Reader());
    Reader() = std::move(R);
    return previous;
}

TPictureEncoder* PictureEncoder() { return Encoder(); }

// Keeps the bare pointer and never deletes it: the encoder stays the caller's and must live until
// it is replaced here.
TPictureEncoder* SetPictureEncoder(TPictureEncoder* E)
{
    TPictureEncoder* previous = Encoder();
    Encoder() = E;
    return previous;
}

// Up to 256 different colours are kept exactly, in the order they first appear; with more, a fixed
// palette is used and each pixel takes its nearest entry. The top byte of a pixel is ignored
// throughout.
TPalettedBitmap QuantizeBitmap(const TBitmap& Bitmap)
{
    TPalettedBitmap out;
    out.Indexes.resize(Bitmap.Pixels.size());
    std::unordered_map<uint32_t, uint8_t> index;
    bool fits = true;
    for (uint32_t c : Bitmap.Pixels) {
        c &= 0xFFFFFF;
        if (index.count(c)) continue;
        // The 257th different colour ends the count; the palette gathered so far is then thrown
        // away.
        if (index.size() == 256) {
            fits = false;
            break;
        }
        index.emplace(c, static_cast<uint8_t>(index.size()));
        out.Palette.push_back(c);
    }
    if (fits) {
        for (size_t i = 0; i < Bitmap.Pixels.size(); ++i) out.Indexes[i] = index[Bitmap.Pixels[i] & 0xFFFFFF];
        return out;
    }
    // A 6 x 6 x 6 colour cube and 40 greys between its steps.
    out.Palette.clear();
    // The cube fills entries 0 to 215, with blue changing fastest, and the greys fill 216 to 255,
    // so an index always fits a byte.
    static const int cube[6] = {0, 51, 102, 153, 204, 255};
    for (int r : cube)
        for (int g : cube)
            for (int b : cube) out.Palette.push_back(static_cast<uint32_t>(r << 16 | g << 8 | b));
    for (int i = 0; i < 40; ++i) {
        // Runs from 3 at i = 0 to 3 + 249 = 252 at i = 39, as the cube already has black and
        // white.
        const int v = 3 + i * 249 / 39;
        out.Palette.push_back(static_cast<uint32_t>(v << 16 | v << 8 | v));
    }
    // Remembers the entry found for each colour, so that the search through all 256 entries runs
    // once per different colour and not once per pixel.
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (size_t i = 0; i < Bitmap.Pixels.size(); ++i) {
        const uint32_t c = Bitmap.Pixels[i] & 0xFFFFFF;
        auto it = nearest.find(c);
        if (it == nearest.end()) {
            const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            int best = 0;
            long bestDistance = -1;
            for (int k = 0; k < 256; ++k) {
                const uint32_t p = out.Palette[k];
                const long dr = r - static_cast<int>(p >> 16 & 0xFF), dg = g - static_cast<int>(p >> 8 & 0xFF),
                           db = b - static_cast<int>(p & 0xFF);
                // Squared distance with green weighing most and blue least. For 0x808080 the grey
                // 130 at entry 236 wins: each channel differs by 2, which gives 12 + 16 + 8 = 36.
                // On a tie the lower entry stays.
                const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            it = nearest.emplace(c, static_cast<uint8_t>(best)).first;
        }
        out.Indexes[i] = it->second;
    }
    return out;
}

void WriteBmp(TStream& Stream, const TBitmap& Bitmap, bool EightBit)
{
    const std::vector<uint8_t> dib = Dib(Bitmap, EightBit ? 8 : 32);
    std::vector<uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    Put(file, static_cast<uint32_t>(FileHeaderSize + dib.size()), 4);
    Put(file, 0, 4);
    // Offset of the first pixel row from the start of the file: 14 + 40 = 54 for 32 bits, 1078
    // with the 1024 bytes of palette.
    Put(file, FileHeaderSize + InfoHeaderSize + (EightBit ? 256 * 4 : 0), 4);
    file.insert(file.end(), dib.begin(), dib.end());
    Stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
}

void WriteWmf(TStream& Stream, const TBitmap& Bitmap, int Inch)
{
    CheckWmfExtent(Bitmap);
    const int16_t w = static_cast<int16_t>(Bitmap.Width), h = static_cast<int16_t>(Bitmap.Height);
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    std::vector<uint8_t> out;
    Put(out, 0x9AC6CDD7, 4);
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, static_cast<uint16_t>(w), 2);
    Put(out, static_cast<uint16_t>(h), 2);
    Put(out, static_cast<uint16_t>(Inch), 2);
    Put(out, 0, 4);
    uint16_t checksum = 0;
    // The checksum is the exclusive or of the ten 16-bit words before it, so it has to come after
    // all the other fields of this header.
    for (size_t i = 0; i < 20; i += 2) checksum ^= GetU16(out.data() + i);
    Put(out, checksum, 2);

    const std::vector<uint8_t> dib = Dib(Bitmap, 24);
    std::vector<uint8_t> records;
    uint32_t maxRecord = 0;
    // Appends one record and tracks the largest. Sizes count 16-bit words: two for the size
    // itself, one for the function, then the parameters and the tail, so a record with two
    // parameters and no tail has size 5.
    auto record = [&](uint16_t Function, const std::vector<uint16_t>& Words, const std::vector<uint8_t>& Tail) {
        const uint32_t size = static_cast<uint32_t>(3 + Words.size() + (Tail.size() + 1) / 2);
        maxRecord = std::max(maxRecord, size);
        Put(records, size, 4);
        Put(records, Function, 2);
        for (uint16_t v : Words) Put(records, v, 2);
        records.insert(records.end(), Tail.begin(), Tail.end());
        if (Tail.size() % 2) records.push_back(0);
    };
    record(0x020B, {0, 0}, {});                                               // SETWINDOWORG (y, x)
    record(0x020C, {static_cast<uint16_t>(h), static_cast<uint16_t>(w)}, {}); // SETWINDOWEXT (y, x)
    // STRETCHDIB: SRCCOPY, DIB_RGB_COLORS, source and destination extents (last parameter first).
    record(0x0F43,
           {0x0020, 0x00CC, 0, static_cast<uint16_t>(h), static_cast<uint16_t>(w), 0, 0, static_cast<uint16_t>(h),
            static_cast<uint16_t>(w), 0, 0},
           dib);
    record(0x0000, {}, {}); // end of file
    // Standard header: memory metafile, 9 words, version 3.0, size in words,
    // no objects, largest record, no parameters.
    std::vector<uint8_t> header;
    // Built after the records because it needs their total length and the largest size, yet it
    // goes out before them.
    Put(header, 1, 2);
    Put(header, 9, 2);
    Put(header, 0x0300, 2);
    // The 18 bytes of this header count towards the size, but the 22 bytes of the placeable header
    // do not.
    Put(header, static_cast<uint32_t>((18 + records.size()) / 2), 4);
    Put(header, 0, 2);
    Put(header, maxRecord, 4);
    Put(header, 0, 2);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), records.begin(), records.end());
    Stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}
