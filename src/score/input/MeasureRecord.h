#pragma once

#include "score/layout/MeasureLayout.h"
#include "score/model/Item.h"
#include "score/model/Piece.h"

#include <algorithm>

namespace CvInput {

// The layout record of a measure of a piece while it is valid; nil otherwise.
inline TCvMeasureLayout* MeasureRecord(const TCvPiece& Piece, int Measure)
{
    const int count = std::min<int>(Piece.MeasureCount, static_cast<int>(Piece.MeasureLayouts.size()));
    return Measure >= 0 && Measure < count ? Piece.MeasureLayouts[Measure].get() : nullptr;
}

// The position and voice key of a note, rest or slash; false for other items.
inline bool EventOf(const TCvItem& Item, int& Position, int& Key)
{
    switch (Item.Kind()) {
    case ikNote: Position = Item.GetU16(2); Key = Item.GetU8(13); return true;
    case ikPause: Position = Item.GetU16(0); Key = Item.GetU8(6); return true;
    case ikSlash: Position = Item.GetU16(2); Key = Item.GetU8(14); return true;
    default: return false;
    }
}

} // namespace CvInput
