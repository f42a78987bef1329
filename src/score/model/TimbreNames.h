#pragma once

#include <array>
#include <string>

namespace CvTypes {

// The General MIDI program names by program number 0..127, entry 128 "Percussion".
extern const std::array<const char*, 129> TimbreNames;
// The entry at Program; empty outside the table.
std::string TimbreName(int Program);

} // namespace CvTypes
