/*
 * Implements the item of kind 119, whose state is a byte block stored as a chunk with one section.
 */
#include "score/model/Bend.h"

#include "score/model/Chunk.h"

TCvBend::TCvBend(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(119);
    SetBlockSize(BendBlock::Size);
    // The block needs its size first, since PutU8 ignores offsets beyond its end.
    PutU8(BendBlock::Byte19, 100);
}

void TCvBend::Assign(const TCvItem& source)
{
    const auto* from = dynamic_cast<const TCvBend*>(&source);
    if (!from) AssignError(source);
    Block() = from->Block();
}

void TCvBend::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] { chunk.ReadBlock(Block()); });
}

void TCvBend::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 1);
    chunk.WriteBlock(Block());
    chunk.Finish();
}
