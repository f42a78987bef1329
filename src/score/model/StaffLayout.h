#pragma once

#include <cstdint>
#include <vector>

struct TCvCalcItem;

// The layout of one staff in one measure record.
struct TCvStaffLayout {
    TCvCalcItem* ClefPlacement = nullptr; // the clef in force, carried on
    // Placements of the clefs of the measure, the one carried from the
    // previous measure first; owned by the measure records' element pools.
    std::vector<TCvCalcItem*> Clefs;
    uint8_t ClefAtStart = 0; // a clef stands at position 0
    uint8_t HasNotes = 0;    // bit 0: a note of the staff was formatted
};
