/*
 * Stores an embedded object as its fixed block followed by raw bytes, which loading, saving and
 * copying carry along without interpreting them.
 */
#include "score/model/items/OleObject.h"

#include "score/model/file/Chunk.h"

TCvOleObject::TCvOleObject(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikOleObject);
    SetBlockSize(OleObjectBlock::Size);
}

void TCvOleObject::Assign(const TCvItem& Source)
{
    const auto* object = dynamic_cast<const TCvOleObject*>(&Source);
    // AssignError must not return: object is null here and the next line dereferences it.
    if (!object) AssignError(Source);
    Block() = object->Block();
    FObjectData = object->FObjectData;
}

void TCvOleObject::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        // Cleared before the test, so a chunk without a second section leaves no bytes from an
        // earlier load.
        FObjectData.clear();
        if (!chunk.Has(2)) return;
        // The container's own format does not say its length: the section runs to the chunk's end.
        FObjectData = s.ReadBytes(s.Remaining());
    });
}

void TCvOleObject::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 2);
    chunk.WriteBlock(Block());
    Stream.WriteBuffer(FObjectData.data(), static_cast<int64_t>(FObjectData.size()));
    chunk.Finish();
}
