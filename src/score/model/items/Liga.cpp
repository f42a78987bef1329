#include "score/model/items/Liga.h"

TCvLiga::TCvLiga(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(30);
    SetBlockSize(LigaBlock::Size);
}

void TCvLiga::Assign(const TCvItem& source)
{
    AssignBlock<TCvLiga>(source);
}

void TCvLiga::LoadFromStream(TStream& stream)
{
    LoadBlockChunk(stream);
}

void TCvLiga::SaveToStream(TStream& stream) const
{
    SaveBlockChunk(stream);
}
