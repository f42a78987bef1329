#pragma once

#include <array>

namespace CvTypes {

// Clef names by clef code minus 1.
extern const std::array<const char*, 15> ClefNames;
// Key names by key-signature code 0..17; codes 8 to 10 are empty.
extern const std::array<const char*, 18> MajorKeyNames;
extern const std::array<const char*, 18> MinorKeyNames;

} // namespace CvTypes
