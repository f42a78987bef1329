#pragma once

#include <cstdint>

// What the layout computes for one measure index of a piece. The model reads
// the measure's length from it; the layout fills it in.
struct TCvMeasureLayout {
    uint16_t Length = 0; // ticks: numerator * 512 / denominator
};
