/*
 * Implements an item of kind 202 that is copied, read and written as one block, sized by
 * LineBlock::Size.
 */
#include "score/model/Line.h"

#include "score/model/Chunk.h"

TCvLine::TCvLine(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(202);
    SetBlockSize(LineBlock::Size);
}

void TCvLine::Assign(const TCvItem& source)
{
    const auto* from = dynamic_cast<const TCvLine*>(&source);
    if (!from) AssignError(source);
    Block() = from->Block();
}

void TCvLine::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] { chunk.ReadBlock(Block()); });
}

void TCvLine::SaveToStream(TStream& stream) const
{
    // The 1 is the section count: the block is the sole section, so writing another means raising
    // it.
    TCvChunkWriter chunk(stream, 1);
    chunk.WriteBlock(Block());
    chunk.Finish();
}
