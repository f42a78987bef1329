/*
 * Keeps the items of a reusable symbol with a small block of its own, and streams both as a
 * two-section chunk.
 */
#include "score/model/items/UserSymbol.h"

#include "score/model/file/Chunk.h"
#include "score/model/Item.h"

// This class is not a TCvItem, so it makes its own block of 8 zero bytes.
TCvUserSymbol::TCvUserSymbol() : FBlock(UserSymbolBlock::Size, 0) {}

TCvUserSymbol::~TCvUserSymbol() { Clear(); }

void TCvUserSymbol::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        chunk.ReadBlock(FBlock);
        if (chunk.Has(2)) ReadItemList(chunk.Stream(), this);
    });
}

void TCvUserSymbol::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 2);
    chunk.WriteBlock(FBlock);
    WriteItemList(Stream, Items());
    chunk.Finish();
}
