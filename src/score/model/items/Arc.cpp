/*
 * Gives an item the arc's kind and block size; copying, loading and saving go through the
 * inherited block helpers.
 */
#include "score/model/items/Arc.h"

TCvArc::TCvArc(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikArc);
    SetBlockSize(ArcBlock::Size);
}

void TCvArc::Assign(const TCvItem& Source) { AssignBlock<TCvArc>(Source); }

void TCvArc::LoadFromStream(TStream& Stream) { LoadBlockChunk(Stream); }

void TCvArc::SaveToStream(TStream& Stream) const { SaveBlockChunk(Stream); }
