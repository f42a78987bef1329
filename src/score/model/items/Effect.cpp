#include "score/model/items/Effect.h"

TCvEffect::TCvEffect(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikEffect);
    SetBlockSize(EffectBlock::Size);
    PutU8(EffectBlock::Velocity, 64);
}

void TCvEffect::Assign(const TCvItem& Source) { AssignBlock<TCvEffect>(Source); }

void TCvEffect::LoadFromStream(TStream& Stream) { LoadBlockChunk(Stream); }

void TCvEffect::SaveToStream(TStream& Stream) const
{
    // Stored files say two sections, though only the block follows.
    SaveBlockChunk(Stream, 2);
}
