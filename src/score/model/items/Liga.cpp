/*
 * Gives a slur its kind and 26-byte block, and leaves loading, saving and copying to shared block
 * routines.
 */
#include "score/model/items/Liga.h"

TCvLiga::TCvLiga(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikSlur);
    SetBlockSize(LigaBlock::Size);
}

void TCvLiga::Assign(const TCvItem& Source) { AssignBlock<TCvLiga>(Source); }

void TCvLiga::LoadFromStream(TStream& Stream) { LoadBlockChunk(Stream); }

void TCvLiga::SaveToStream(TStream& Stream) const { SaveBlockChunk(Stream); }
