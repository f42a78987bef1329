#include "score/model/items/Arc.h"

TCvArc::TCvArc(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(205);
    SetBlockSize(ArcBlock::Size);
}

void TCvArc::Assign(const TCvItem& source)
{
    AssignBlock<TCvArc>(source);
}

void TCvArc::LoadFromStream(TStream& stream)
{
    LoadBlockChunk(stream);
}

void TCvArc::SaveToStream(TStream& stream) const
{
    SaveBlockChunk(stream);
}
