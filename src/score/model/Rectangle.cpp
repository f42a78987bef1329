#include "score/model/Rectangle.h"

#include "score/model/Chunk.h"

TCvRectangle::TCvRectangle(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(203);
    SetBlockSize(RectangleBlock::Size);
}

void TCvRectangle::Assign(const TCvItem& source)
{
    const auto* from = dynamic_cast<const TCvRectangle*>(&source);
    if (!from) AssignError(source);
    Block() = from->Block();
}

void TCvRectangle::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] { chunk.ReadBlock(Block()); });
}

void TCvRectangle::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 1);
    chunk.WriteBlock(Block());
    chunk.Finish();
}
