#include "score/model/items/Effect.h"

TCvEffect::TCvEffect(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(22);
    SetBlockSize(EffectBlock::Size);
    PutU8(EffectBlock::Velocity, 64);
}

void TCvEffect::Assign(const TCvItem& source)
{
    AssignBlock<TCvEffect>(source);
}

void TCvEffect::LoadFromStream(TStream& stream)
{
    LoadBlockChunk(stream);
}

void TCvEffect::SaveToStream(TStream& stream) const
{
    // Stored files say two sections, though only the block follows.
    SaveBlockChunk(stream, 2);
}
