#pragma once

#include <cstdint>

// One page of the last layout: where a recalculation from this page starts.
struct TCvLayoutPage {
    uint16_t PageIndex = 0;
    uint16_t RestartPiece = 0; // piece from which a recalculation re-formats
    uint16_t PieceIndex = 0;   // piece being laid out when the page ended
    uint16_t FirstMeasure = 0; // first measure index of the page
};
