/*
 * Implements the item of kind 205, whose state is a single fixed-size byte block, copied, loaded
 * and saved as a whole.
 */
#include "score/model/Arc.h"

TCvArc::TCvArc(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(205);
    SetBlockSize(ArcBlock::Size);
}

void TCvArc::Assign(const TCvItem& source)
{
    const auto* from = dynamic_cast<const TCvArc*>(&source);
    if (!from) AssignError(source);
    Block() = from->Block();
}

void TCvArc::LoadFromStream(TStream& stream)
{
    LoadBlockChunk(stream);
}

void TCvArc::SaveToStream(TStream& stream) const
{
    SaveBlockChunk(stream);
}
