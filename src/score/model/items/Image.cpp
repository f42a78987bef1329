#include "score/model/items/Image.h"

#include "score/model/file/Chunk.h"

#include <cstdint>

namespace {

// Picture section: u16 1 when a graphic follows, u16 graphic class, i32 size, the graphic.
constexpr uint16_t GraphicFollows = 1;

bool IsGraphicClass(uint16_t value)
{
    return value >= gcBitmap && value <= gcMetafile;
}

} // namespace

TCvImage::TCvImage(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(201);
    SetBlockSize(ImageBlock::Size);
}

void TCvImage::SetGraphic(TCvGraphicClass graphicClass, std::vector<uint8_t> data)
{
    if (graphicClass == gcNone) {
        ClearGraphic();
        return;
    }
    if (!IsGraphicClass(graphicClass)) throw Exception("Unknown picture format");
    if (data.size() > static_cast<size_t>(INT32_MAX)) throw Exception("Picture too large to store");
    FGraphicClass = graphicClass;
    FGraphicData = std::move(data);
}

void TCvImage::ClearGraphic()
{
    FGraphicClass = gcNone;
    FGraphicData.clear();
}

void TCvImage::Assign(const TCvItem& source)
{
    const auto* image = dynamic_cast<const TCvImage*>(&source);
    if (!image) AssignError(source);
    Block() = image->Block();
    FGraphicClass = image->FGraphicClass;
    FGraphicData = image->FGraphicData;
}

void TCvImage::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        if (!chunk.Has(2)) return;
        ClearGraphic();
        uint16_t follows = s.ReadU16();
        uint16_t graphicClass = s.ReadU16();
        int32_t size = s.ReadI32();
        if (follows != GraphicFollows || !IsGraphicClass(graphicClass)) return; // an empty picture
        // The size is bounded by the chunk: a larger one marks the section damaged.
        std::vector<uint8_t> data = s.ReadBytes(size);
        FGraphicClass = static_cast<TCvGraphicClass>(graphicClass);
        FGraphicData.swap(data);
    });
}

void TCvImage::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 2);
    chunk.WriteBlock(Block());
    bool has = HasGraphic();
    stream.WriteU16(has ? GraphicFollows : 0);
    stream.WriteU16(has ? FGraphicClass : gcNone);
    stream.WriteI32(has ? static_cast<int32_t>(FGraphicData.size()) : 0);
    if (has) stream.WriteBuffer(FGraphicData.data(), static_cast<int64_t>(FGraphicData.size()));
    chunk.Finish();
}
