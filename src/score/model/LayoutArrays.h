#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <vector>

class TCvChunkReader;

// The manual layout adjustments that a piece keeps for the score and a part
// for its own view, 1/8 layout units; an index beyond the end reads as 0.
struct TCvLayoutArrays {
    std::vector<int16_t> StaffOffsets;       // per running staff-row number
    std::vector<int16_t> SystemLeftOffsets;  // per running system number
    std::vector<int16_t> SystemRightOffsets; // per system
    std::vector<int16_t> MeasureOffsets;     // per measure
    std::vector<uint8_t> MeasureAlign;       // per system; bit 7 stretches it
    std::vector<uint8_t> HideEmptyRows;      // per running staff-row number

    // The offsets and the measure alignment, five sections in that order;
    // where the hidden rows go differs between the chunks that store them.
    void WriteOffsets(TStream& Stream) const;
    // Reads those of the five sections that the chunk has, from section First.
    void ReadOffsets(TCvChunkReader& Chunk, unsigned First);
};
