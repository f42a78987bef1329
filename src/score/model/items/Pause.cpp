#include "score/model/items/Pause.h"

#include "score/model/file/Chunk.h"

TCvPause::TCvPause(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(ikPause);
    SetBlockSize(PauseBlock::Size);
    PutU8(PauseBlock::Byte17, 100);
}

TCvPause::~TCvPause()
{
    ClearItems();
}

void TCvPause::Assign(const TCvItem& source)
{
    const auto* pause = dynamic_cast<const TCvPause*>(&source);
    if (!pause) AssignError(source);
    Block() = pause->Block();
    AppendCopies(pause->Items());
}

void TCvPause::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) ReadItemList(chunk.Stream(), this);
    });
}

void TCvPause::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 2);
    chunk.WriteBlock(Block());
    WriteItemList(stream, Items());
    chunk.Finish();
}
