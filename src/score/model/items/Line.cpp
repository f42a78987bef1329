/*
 * Gives a line its kind and 20-byte block, and leaves loading, saving and copying to shared block
 * routines.
 */
#include "score/model/items/Line.h"

TCvLine::TCvLine(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikLine);
    SetBlockSize(LineBlock::Size);
}

void TCvLine::Assign(const TCvItem& Source) { AssignBlock<TCvLine>(Source); }

void TCvLine::LoadFromStream(TStream& Stream) { LoadBlockChunk(Stream); }

void TCvLine::SaveToStream(TStream& Stream) const { SaveBlockChunk(Stream); }
