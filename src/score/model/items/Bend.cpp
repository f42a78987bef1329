/*
 * Sets up a bend item with byte 19 of its block at 100; copying, loading and saving go through the
 * inherited block helpers.
 */
#include "score/model/items/Bend.h"

TCvBend::TCvBend(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikBend);
    SetBlockSize(BendBlock::Size);
    PutU8(BendBlock::Byte19, 100);
}

void TCvBend::Assign(const TCvItem& Source) { AssignBlock<TCvBend>(Source); }

void TCvBend::LoadFromStream(TStream& Stream) { LoadBlockChunk(Stream); }

void TCvBend::SaveToStream(TStream& Stream) const { SaveBlockChunk(Stream); }
