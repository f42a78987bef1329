#pragma once

#include "score/layout/StaffLayout.h"

#include <vector>

struct TCvMeasureLayout;

// The layout of one part in one measure record.
struct TCvPartLayout {
    TCvMeasureLayout* Layout = nullptr; // the owning measure record
    std::vector<TCvStaffLayout> Staves; // by staff index
};
