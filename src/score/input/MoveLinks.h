#pragma once

#include "platform/Geometry.h"
#include "score/model/CalcItem.h"

#include <cstdint>

class TCvItem;
class TCvPart;
class TCvPiece;
struct TCvMeasureLayout;

// The geometry and searches behind the anchor links of a selection move.
namespace CvMoveLinks {

// Start point P on the moved rectangle M and end point Q on the anchor A of a
// link. FromLeft starts at M's left edge where the middle would be taken.
void LinkPoints(const TRect& M, const TRect& A, bool FromLeft, TPoint& P, TPoint& Q);
// The first placed element of Record that is Item's own (role 0); nil when none.
PCvCalcItem FindPlacedElement(const TCvMeasureLayout& Record, const TCvItem* Item);
// The note of Part at Time on VoiceKey's staff among Record's elements, or the
// last stem-down note of the exact voice at that time that follows it without
// a stem-up note or a note at another time of that voice between; nil when none.
PCvCalcItem FindChordNoteElement(const TCvMeasureLayout& Record, const TCvPart* Part, int VoiceKey, int Time);
// The record of Piece that holds tick T of the piece, searched from R's
// measure on, and the tick within it; past the end the last record and its
// last tick. Nil only when the piece has no record.
TCvMeasureLayout* LocateTickInPiece(const TCvPiece& Piece, int64_t T, const TCvMeasureLayout& R, int& Tick);

} // namespace CvMoveLinks
