#pragma once

#include <vector>

struct TCvCalcItem;

// The layout of one staff in one measure record.
struct TCvStaffLayout {
    // Placements of the clefs of the measure, the one carried from the
    // previous measure first; owned by the measure records' element pools.
    std::vector<TCvCalcItem*> Clefs;
};
