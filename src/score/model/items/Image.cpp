/*
 * Keeps a picture as a class and its raw bytes, without decoding them, and stores both in a
 * section after the block. SetGraphic and the loader accept the same range of classes, but
 * SetGraphic throws on others while the loader ends with an empty picture.
 */
#include "score/model/items/Image.h"

#include "score/model/file/Chunk.h"
#include "score/model/ScoreMessages.h"

#include <cstdint>

namespace {

// Picture section: u16 1 when a graphic follows, u16 graphic class, i32 size, the graphic.
constexpr uint16_t GraphicFollows = 1;

bool IsGraphicClass(uint16_t Value) { return Value >= gcBitmap && Value <= gcMetafile; }

} // namespace

TCvImage::TCvImage(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikImage);
    SetBlockSize(ImageBlock::Size);
}

void TCvImage::SetGraphic(TCvGraphicClass GraphicClass, std::vector<uint8_t> Data)
{
    if (GraphicClass == gcNone) {
        ClearGraphic();
        return;
    }
    if (!IsGraphicClass(GraphicClass)) throw ScoreMessages::Error(ScoreMessages::smUnknownPicture);
    // The stored size is an i32, so longer data could not be written. Both checks come before the
    // assignments, so a refused picture leaves the old one in place.
    if (Data.size() > static_cast<size_t>(INT32_MAX)) throw Exception("Picture too large to store");
    FGraphicClass = GraphicClass;
    FGraphicData = std::move(Data);
}

void TCvImage::ClearGraphic()
{
    FGraphicClass = gcNone;
    FGraphicData.clear();
}

void TCvImage::Assign(const TCvItem& Source)
{
    const auto* image = dynamic_cast<const TCvImage*>(&Source);
    if (!image) AssignError(Source);
    Block() = image->Block();
    FGraphicClass = image->FGraphicClass;
    FGraphicData = image->FGraphicData;
}

void TCvImage::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        if (!chunk.Has(2)) return;
        // Clearing first means that a rejected header or a read that throws leaves no picture
        // rather than the old one; without section 2 the old one stays.
        ClearGraphic();
        uint16_t follows = s.ReadU16();
        uint16_t graphicClass = s.ReadU16();
        int32_t size = s.ReadI32();
        if (follows != GraphicFollows || !IsGraphicClass(graphicClass)) return; // an empty picture
        // The size is bounded by the chunk: a larger one marks the section damaged.
        std::vector<uint8_t> data = s.ReadBytes(size);
        // The cast relies on the range check above, and the members change only once the bytes are
        // read.
        FGraphicClass = static_cast<TCvGraphicClass>(graphicClass);
        FGraphicData.swap(data);
    });
}

void TCvImage::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 2);
    chunk.WriteBlock(Block());
    bool has = HasGraphic();
    Stream.WriteU16(has ? GraphicFollows : 0);
    Stream.WriteU16(has ? FGraphicClass : gcNone);
    // The limit in SetGraphic keeps this cast in range. Without a graphic the same eight header
    // bytes are still written, since the loader reads them in either case.
    Stream.WriteI32(has ? static_cast<int32_t>(FGraphicData.size()) : 0);
    if (has) Stream.WriteBuffer(FGraphicData.data(), static_cast<int64_t>(FGraphicData.size()));
    chunk.Finish();
}
