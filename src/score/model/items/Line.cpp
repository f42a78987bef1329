#include "score/model/items/Line.h"

TCvLine::TCvLine(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(202);
    SetBlockSize(LineBlock::Size);
}

void TCvLine::Assign(const TCvItem& source)
{
    AssignBlock<TCvLine>(source);
}

void TCvLine::LoadFromStream(TStream& stream)
{
    LoadBlockChunk(stream);
}

void TCvLine::SaveToStream(TStream& stream) const
{
    SaveBlockChunk(stream);
}
