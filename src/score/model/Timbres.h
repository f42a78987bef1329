#pragma once

// Names of the MIDI timbres.
namespace CvTypes {

// The General MIDI program names by program number 0..127, then entry 128
// "Percussion".
constexpr int TimbreCount = 129;
extern const char* const TimbreNames[TimbreCount];

} // namespace CvTypes
