#include "score/model/items/OleObject.h"

#include "score/model/file/Chunk.h"

TCvOleObject::TCvOleObject(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(161);
    SetBlockSize(OleObjectBlock::Size);
}

void TCvOleObject::Assign(const TCvItem& source)
{
    const auto* object = dynamic_cast<const TCvOleObject*>(&source);
    if (!object) AssignError(source);
    Block() = object->Block();
    FObjectData = object->FObjectData;
}

void TCvOleObject::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        FObjectData.clear();
        if (!chunk.Has(2)) return;
        // The container's own format does not say its length: the section runs to the chunk's end.
        FObjectData = s.ReadBytes(s.Remaining());
    });
}

void TCvOleObject::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 2);
    chunk.WriteBlock(Block());
    stream.WriteBuffer(FObjectData.data(), static_cast<int64_t>(FObjectData.size()));
    chunk.Finish();
}
