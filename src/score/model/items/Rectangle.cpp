#include "score/model/items/Rectangle.h"

TCvRectangle::TCvRectangle(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(203);
    SetBlockSize(RectangleBlock::Size);
}

void TCvRectangle::Assign(const TCvItem& source)
{
    AssignBlock<TCvRectangle>(source);
}

void TCvRectangle::LoadFromStream(TStream& stream)
{
    LoadBlockChunk(stream);
}

void TCvRectangle::SaveToStream(TStream& stream) const
{
    SaveBlockChunk(stream);
}
