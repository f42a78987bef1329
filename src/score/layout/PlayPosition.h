#pragma once

#include <cstdint>
#include <vector>

class TCvItem;

// A note, effect note or portamento mark that sounds, or a lyric that is lit,
// with the ticks it has left.
struct TCvSounding {
    TCvItem* Item;
    int32_t Remaining;
};

// Where a performance stands: piece, play-order entry and tick within the
// entry's measure, the milliseconds per tick, and what sounds.
struct TCvPlayPosition {
    int32_t FPlayPiece = 0;
    int32_t FPlayEntry = 0;
    int32_t FPlayTick = 0;
    double FTickPeriod = 0;
    std::vector<TCvSounding> FSounding;
};
