#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "score/model/items/Image.h"
#include "score/model/ScoreMessages.h"

namespace {

// A PNG drawn at its natural size onto white and written as a 32-bit BMP. A
// size the header declares beyond the bitmap limit is refused before anything
// is decoded; the pixels made are those of the decoded image.
std::vector<uint8_t> PngAsBmp(const std::vector<uint8_t>& Png)
{
    const TSize size = PictureSize(Png.data(), Png.size());
    if (size.cx <= 0 || size.cy <= 0 || !BitmapSizeAllowed(size.cx, size.cy))
        throw ScoreMessages::Error(ScoreMessages::smUnknownPicture);
    TBitmap bitmap;
    if (!ReadPicture(Png.data(), Png.size(), bitmap)) throw ScoreMessages::Error(ScoreMessages::smUnknownPicture);
    TMemoryStream bmp;
    WriteBmp(bmp, bitmap, false);
    return bmp.TakeBytes();
}

} // namespace

TCvGraphic ReadGraphicFile(const std::string& FileName)
{
    std::vector<uint8_t> data;
    {
        TFileStream file(FileName, TFileMode::fmOpenRead);
        data = file.ReadBytes(file.GetSize());
    }
    switch (DetectPictureFormat(data.data(), data.size())) {
    case TPictureFormat::Bmp: return {gcBitmap, std::move(data)};
    case TPictureFormat::Gif: return {gcGif, std::move(data)};
    case TPictureFormat::Jpeg: return {gcJpeg, std::move(data)};
    case TPictureFormat::Ico: return {gcIcon, std::move(data)};
    case TPictureFormat::Wmf:
    case TPictureFormat::Emf: return {gcMetafile, std::move(data)};
    case TPictureFormat::Png: return {gcBitmap, PngAsBmp(data)};
    case TPictureFormat::Unknown: break;
    }
    throw ScoreMessages::Error(ScoreMessages::smUnknownPicture);
}
