/*
 * A rectangle item whose whole content is its data block, which is copied, loaded and saved as
 * one.
 */
#include "score/model/Rectangle.h"

TCvRectangle::TCvRectangle(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(203);
    SetBlockSize(RectangleBlock::Size);
}

void TCvRectangle::Assign(const TCvItem& source)
{
    const auto* from = dynamic_cast<const TCvRectangle*>(&source);
    // from is null here, so AssignError must not return.
    if (!from) AssignError(source);
    Block() = from->Block();
}

void TCvRectangle::LoadFromStream(TStream& stream)
{
    LoadBlockChunk(stream);
}

void TCvRectangle::SaveToStream(TStream& stream) const
{
    SaveBlockChunk(stream);
}
