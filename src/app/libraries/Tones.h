#pragma once

#include "libraries/Library.h"

#include <array>
#include <cstdint>
#include <string>

// A user key signature's accidental entry, 16 bits: bits 0-7 the accidental
// (0 none, 1 flat, 2 double flat, 3 sharp, 4 double sharp, 5 natural), bits
// 8-11 the step (0 C .. 6 B), bits 12-15 the octave of its staff place.
namespace ToneEntry {
constexpr size_t Count = 7;
constexpr size_t BlockSize = 2 * Count;
constexpr uint16_t Make(uint8_t Accidental, uint8_t Step, uint8_t Octave)
{
    return static_cast<uint16_t>(Accidental | (Step & 0x0F) << 8 | (Octave & 0x0F) << 12);
}
// Key codes: 0-19 the built-in keys, FirstUserCode + i entry i of the library.
constexpr int FirstUserCode = 20;
} // namespace ToneEntry

// One user key signature: a name for the major and for the minor reading and
// seven accidental entries, drawn in block order.
class TCvToneDescription {
public:
    std::string MajorName;
    std::string MinorName;
    // Seven little-endian 16-bit entries, as the score's key-signature mark keeps them.
    std::array<uint8_t, ToneEntry::BlockSize> Accidentals{};

    uint16_t GetEntry(int Index) const;
    void SetEntry(int Index, uint16_t Entry);

    // One record of the library file; false when the data hold no record.
    bool ReadFromStream(TStream& Stream);
    void WriteToStream(TStream& Stream) const;
};

// The user's library of key signatures: Templates/<Name>.ton.
class TCvTones : public TCvLibrary<TCvToneDescription> {
public:
    TCvTones() : TCvLibrary(Template::ToneFile) {}
};
