#include "score/model/items/UserSymbol.h"

#include "score/model/file/Chunk.h"
#include "score/model/Item.h"

TCvUserSymbol::TCvUserSymbol() : FBlock(UserSymbolBlock::Size, 0) {}

TCvUserSymbol::~TCvUserSymbol()
{
    Clear();
}

void TCvUserSymbol::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        chunk.ReadBlock(FBlock);
        if (chunk.Has(2)) ReadItemList(chunk.Stream(), this);
    });
}

void TCvUserSymbol::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 2);
    chunk.WriteBlock(FBlock);
    WriteItemList(stream, Items());
    chunk.Finish();
}
