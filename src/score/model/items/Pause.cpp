/*
 * Builds, copies and streams a rest, whose chunk holds the block first and the list of attached
 * items second.
 */
#include "score/model/items/Pause.h"

#include "score/model/file/Chunk.h"

TCvPause::TCvPause(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikPause);
    SetBlockSize(PauseBlock::Size);
    PutU8(PauseBlock::Byte17, 100);
}

TCvPause::~TCvPause() { ClearItems(); }

void TCvPause::Assign(const TCvItem& Source)
{
    const auto* pause = dynamic_cast<const TCvPause*>(&Source);
    if (!pause) AssignError(Source);
    Block() = pause->Block();
    // The copies go behind items already here while the block is replaced, so assigning to a
    // filled rest keeps its old items.
    AppendCopies(pause->Items());
}

void TCvPause::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) ReadItemList(chunk.Stream(), this);
    });
}

void TCvPause::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 2);
    chunk.WriteBlock(Block());
    WriteItemList(Stream, Items());
    chunk.Finish();
}
