#include "score/model/Arc.h"

#include "score/model/Chunk.h"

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
    TCvChunkReader chunk(stream);
    chunk.Guard([&] { chunk.ReadBlock(Block()); });
}

void TCvArc::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 1);
    chunk.WriteBlock(Block());
    chunk.Finish();
}
