/*
 * Renders score pages, or the selected rectangle of one page, into an off-screen bitmap and hands
 * that out as a picture: to a stream as BMP, GIF, JPEG or WMF, or to the clipboard as BMP. Both
 * paths check the bitmap size before allocating, hold the window in wsExport while painting, and
 * draw through PaintPage. In a page export FZoom serves as the dots per inch. For BMP and JPEG
 * that resolution is patched into the header after encoding, so the stream must be readable and
 * seekable.
 */
#include "platform/Bitmap.h"
#include "platform/Bytes.h"
#include "platform/Clipboard.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Where the picture formats keep their resolution.
constexpr int BmpInfoHeaderAt = 14;
constexpr int BmpInfoHeaderSize = 40;
// Counted from the start of the info header, not of the file.
constexpr int BmpPelsPerMeterX = 24, BmpPelsPerMeterY = 28;
constexpr int JfifSearch = 50;
// Counted from the J of the JFIF marker, wherever the search finds it.
constexpr int JfifUnits = 7, JfifDensityX = 8, JfifDensityY = 10;

// The view's style for the duration of an operation.
class TStyleScope {
public:
    TStyleScope(TCvWindowStyle& Style, TCvWindowStyle During) : FStyle(Style) { FStyle = During; }
    // Runs on exceptions too, so wsExport does not outlast a failed paint.
    ~TStyleScope() { FStyle = wsNormal; }

private:
    TCvWindowStyle& FStyle;
};

std::vector<uint8_t> ReadAt(TStream& Stream, int64_t At, int Count)
{
    std::vector<uint8_t> bytes(Count);
    Stream.SetPosition(At);
    // Shrinks to what was really read, with a negative result counted as nothing; callers must
    // check the size before patching.
    bytes.resize(static_cast<size_t>(std::max<int64_t>(Stream.Read(bytes.data(), Count), 0)));
    return bytes;
}

void WriteAt(TStream& Stream, int64_t At, const std::vector<uint8_t>& Bytes)
{
    Stream.SetPosition(At);
    Stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// JFIF stores its densities high byte first: 300 becomes 0x01, 0x2C.
void PutBigEndian16(uint8_t* P, int Value)
{
    P[0] = static_cast<uint8_t>(Value >> 8);
    P[1] = static_cast<uint8_t>(Value);
}

} // namespace

TSize TCvWindow::ExportSize() const
{
    if (!FScore) return {};
    const TCvPage& page = *FScore->Page();
    // Multiplies before dividing to keep precision: 800 pixels at 96 per inch with FZoom 300 give
    // 2500.
    return {page.PixelWidth() * FZoom / FPixelsPerInch, page.PixelHeight() * FZoom / FPixelsPerInch};
}

void TCvWindow::ExportPage(TStream& Stream, uint8_t Format, int FirstPage, int LastPage, int PixelFormat,
                           uint8_t Quality, bool DoublePage)
{
    if (!FScore) return;
    const TSize size = ExportSize();
    // The pages of the range one under the other, or for a double page two
    // side by side (as an open book shows them), row under row.
    const int pages = std::max(FScore->PageCount, 1);
    // Page numbers count from 1. A first page of 0 becomes 1, and a last page before the first
    // yields just the first; the minimum of one page above keeps the clamp bounds in order.
    const int first = std::clamp(FirstPage, 1, pages);
    const int last = std::clamp(LastPage, first, pages);
    const int count = last - first + 1;
    const int columns = DoublePage && count > 1 ? 2 : 1;
    // Rounds up, so three pages in two columns take two rows, the third page at the lower left.
    const int rows = (count + columns - 1) / columns;
    // Computed in 64 bits so that a long page range cannot overflow before the limits are checked;
    // only then are the casts to int harmless.
    const int64_t width = int64_t{size.cx} * columns, height = int64_t{size.cy} * rows;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max() ||
        !BitmapSizeAllowed(static_cast<int>(width), static_cast<int>(height)))
        throw ScoreMessages::Error(ScoreMessages::smPictureTooLarge);
    TStyleScope style(FStyle, wsExport);
    // Zoom in percent, where 96 dots per inch is 100; 300 gives 312.
    const int z = FZoom * 100 / 96;
    TBitmap bitmap(static_cast<int>(width), static_cast<int>(height));
    {
        std::unique_ptr<TCanvas> canvas = CreateBitmapCanvas(bitmap);
        if (!canvas) throw Exception("No picture can be drawn here");
        canvas->SetAntialias(true);
        for (int k = 0; k < count; ++k) {
            const int x = (k % columns) * size.cx, y = (k / columns) * size.cy;
            // Saved and restored around each page, so one page's origin and drawing state do not
            // carry over to the next.
            const int saved = canvas->SaveDC();
            canvas->SetViewportOrg({x, y});
            PaintPage(first - 1 + k, *canvas, z, z, x, y);
            canvas->RestoreDC(saved);
        }
    }
    // The picture may begin in the middle of the stream, so header offsets are taken from here.
    const int64_t start = Stream.GetPosition();
    switch (Format) {
    case pfBmp: {
        WriteBmp(Stream, bitmap, PixelFormat == 0);
        const int64_t end = Stream.GetPosition();
        std::vector<uint8_t> header = ReadAt(Stream, start + BmpInfoHeaderAt, BmpInfoHeaderSize);
        if (header.size() == BmpInfoHeaderSize) {
            // 315 / 8 is 39.375, close to the inches in a metre: 96 dots per inch become 3780.
            const int32_t perMetre = FZoom * 315 / 8;
            Bytes::PutI32(header.data() + BmpPelsPerMeterX, perMetre);
            Bytes::PutI32(header.data() + BmpPelsPerMeterY, perMetre);
            WriteAt(Stream, start + BmpInfoHeaderAt, header);
        }
        // Patching moved the position back into the header; the caller must find it after the
        // picture.
        Stream.SetPosition(end);
        break;
    }
    case pfGif:
    case pfJpeg: {
        TPictureEncoder* encoder = PictureEncoder();
        if (!encoder) throw Exception("No picture encoder is installed");
        if (Format == pfGif) {
            encoder->WriteGif(Stream, bitmap);
            break;
        }
        encoder->WriteJpeg(Stream, bitmap, PixelFormat == 0, Quality);
        const int64_t end = Stream.GetPosition();
        std::vector<uint8_t> head = ReadAt(Stream, start, JfifSearch);
        // The five bytes compared include the marker's terminating zero. Without a marker, or with
        // one cut off by the end of the block, the encoder's own density stays.
        for (size_t k = 0; k + 5 <= head.size(); ++k) {
            if (std::memcmp(head.data() + k, "JFIF", 5) != 0) continue;
            if (k + JfifDensityY + 2 <= head.size()) {
                head[k + JfifUnits] = 1; // dots per inch
                PutBigEndian16(head.data() + k + JfifDensityX, FZoom);
                PutBigEndian16(head.data() + k + JfifDensityY, FZoom);
                WriteAt(Stream, start, head);
            }
            break;
        }
        Stream.SetPosition(end);
        break;
    }
    case pfWmf: WriteWmf(Stream, bitmap, FZoom); break;
    default: break;
    }
}

void TCvWindow::CopySelectionPicture()
{
    // An empty selection has no area to draw, so the clipboard keeps its content.
    if (FStyle == wsPreview || FSelLeft == FSelRight || FSelTop == FSelBottom || !FScore) return;
    const int width = ModelToScreen(FSelRight - FSelLeft), height = ModelToScreen(FSelBottom - FSelTop);
    if (!BitmapSizeAllowed(width, height)) throw ScoreMessages::Error(ScoreMessages::smPictureTooLarge);
    TBitmap bitmap(width, height);
    {
        TStyleScope style(FStyle, wsExport);
        std::unique_ptr<TCanvas> canvas = CreateBitmapCanvas(bitmap);
        if (!canvas) return;
        canvas->SetAntialias(true);
        const int scale = FZoom * FPixelsPerInch / 96;
        // Shifts the page so that the selection's top left corner falls on the bitmap's origin;
        // the bitmap's edges crop the rest.
        const int x = -ModelToScreen(FSelLeft), y = -ModelToScreen(FSelTop);
        canvas->SetViewportOrg({x, y});
        PaintPage(FCursorPage, *canvas, scale, scale, x, y);
    }
    TMemoryStream bmp;
    // The picture is complete in memory before the clipboard is opened, so a failure while drawing
    // or encoding leaves it untouched.
    WriteBmp(bmp, bitmap, false);
    TClipboard& clipboard = *Clipboard();
    clipboard.Open();
    clipboard.SetBuffer(RegisterClipboardFormat(ClipboardBitmapFormat), bmp.Memory(),
                        static_cast<size_t>(bmp.GetSize()));
    clipboard.Close();
}
