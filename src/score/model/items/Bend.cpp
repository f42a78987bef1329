#include "score/model/items/Bend.h"

TCvBend::TCvBend(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(119);
    SetBlockSize(BendBlock::Size);
    PutU8(BendBlock::Byte19, 100);
}

void TCvBend::Assign(const TCvItem& source)
{
    AssignBlock<TCvBend>(source);
}

void TCvBend::LoadFromStream(TStream& stream)
{
    LoadBlockChunk(stream);
}

void TCvBend::SaveToStream(TStream& stream) const
{
    SaveBlockChunk(stream);
}
