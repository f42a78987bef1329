#pragma once

#include "score/model/StaffLayout.h"

#include <cstdint>
#include <vector>

class TCvItem;
struct TCvCalcItem;
struct TCvMeasureLayout;

// The layout of one part in one measure record.
struct TCvPartLayout {
    TCvMeasureLayout* Layout = nullptr;  // the owning measure record
    std::vector<TCvItem*> Braces;        // accolades in force
    uint8_t BracesSet = 0;               // an accolade stands in this measure
    TCvCalcItem* KeyPlacement = nullptr; // the key signature in force
    uint8_t KeyNonEmpty = 0;             // a key with accidentals stands here
    std::vector<TCvStaffLayout> Staves;  // by staff index
};
