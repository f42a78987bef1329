#pragma once

#include "score/layout/PartLayout.h"

#include <cstdint>
#include <vector>

// What the layout computes for one measure index of a piece. The model reads
// the measure's length, time signature and clefs in force from it; the layout
// fills it in.
struct TCvMeasureLayout {
    uint16_t Index = 0;         // the measure index
    uint16_t TimeSignature = 0; // numerator * 256 + denominator
    uint16_t Length = 0;        // ticks: numerator * 512 / denominator
    uint16_t NextSignature = 0; // what the next measure inherits
    uint16_t NextLength = 0;
    uint8_t Flags = 0;          // bit 0: placed in a system by the page layout
    std::vector<TCvPartLayout> Parts; // by part index
};
