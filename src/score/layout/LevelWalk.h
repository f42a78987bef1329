#pragma once

#include <vector>

class TCvPiece;
class TCvMeasure;
struct TCvDynamicEntry;

// The dynamic levels of one part of a piece, asked measure after measure:
// what TCvPiece::VelocityAt answers, without walking back over the earlier
// records for every note. Measures asked in rising order cost one pass over
// the records; a lower measure starts the pass again.
class TCvLevelWalk {
public:
    TCvLevelWalk(const TCvPiece& Piece, int PartIndex);

    int At(int MeasureIndex, int Time);

private:
    const TCvPiece& FPiece;
    int FPart;
    int FRecords;
    int FFolded = 0; // records before this one are folded into the entry in force
    int FDeciding = -1;
    const TCvDynamicEntry* FEntry = nullptr;
};
