/*
 * Implements an item of kind 30 whose copying, loading and saving each handle one block, sized by
 * LigaBlock::Size.
 */
#include "score/model/Liga.h"

#include "score/model/Chunk.h"

TCvLiga::TCvLiga(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(30);
    SetBlockSize(LigaBlock::Size);
}

void TCvLiga::Assign(const TCvItem& source)
{
    const auto* from = dynamic_cast<const TCvLiga*>(&source);
    // AssignError must not return here: from is null for another class and is dereferenced next.
    if (!from) AssignError(source);
    Block() = from->Block();
}

void TCvLiga::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] { chunk.ReadBlock(Block()); });
}

void TCvLiga::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 1);
    chunk.WriteBlock(Block());
    chunk.Finish();
}
