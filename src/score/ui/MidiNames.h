#pragma once

#include <array>
#include <string>

// Names the MIDI dialogs show: the notes of an octave by key mod 12, and the
// controllers by number (empty for the numbers without a name).
namespace MidiNames {

extern const std::array<const char*, 12> Notes;
extern const std::array<const char*, 128> Controllers;
// The General MIDI program name of Program 0..127, 128 the percussion, in the
// interface language; empty outside.
std::string Program(int Program);

} // namespace MidiNames
