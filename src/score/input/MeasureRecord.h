#pragma once

#include "score/model/Item.h"
#include "score/model/MeasureLayout.h"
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
    case ikNote:
        Position = Item.GetU16(2);
        Key = Item.GetU8(13);
        return true;
    case ikPause:
        Position = Item.GetU16(0);
        Key = Item.GetU8(6);
        return true;
    case ikSlash:
        Position = Item.GetU16(2);
        Key = Item.GetU8(14);
        return true;
    default: return false;
    }
}

// The staff steps of the clef in force at a tick of a measure of a piece:
// the last of the record's clefs for the staff that does not stand after the
// tick (the first counts as tick 0) or that stands in an earlier measure.
int ClefOffsetAt(const TCvPiece& Piece, int Part, int Staff, int Measure, int Time);

} // namespace CvInput
