#pragma once

#include <cstdint>

// One play of a measure in a piece's play order.
struct TCvPlayEntry {
    int32_t Measure = 0;    // measure index in the piece
    uint16_t FirstTick = 0; // written 0
    uint16_t EndTick = 0;   // written 0
    uint8_t Pass = 0;       // pass counter when the entry was made
    double StartTime = 0;   // milliseconds from the start of the score (of a separated piece: of the piece)
};
