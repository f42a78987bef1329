#pragma once

#include "platform/Bytes.h"

#include <array>
#include <cstdint>
#include <string>

// A notehead style for percussion notes: a glyph of its own font, size and stem
// offsets. A note whose head style is 5 or more uses instrument (style - 5).
// The first 12 bytes are stored as they are; the font name is stored apart.
struct TCvDrumInstrument {
    static constexpr size_t StemOffsetDownAt = 0; // i16, 1/8 layout units
    static constexpr size_t StemOffsetUpAt = 2;   // i16
    static constexpr size_t StyleFlagsAt = 4;     // byte, the drum style's own
    static constexpr size_t HeadCharAt = 6;       // u16, low byte used
    static constexpr size_t HeadSizeAt = 8;       // byte, percent of the normal head
    static constexpr size_t StyleByteAt = 9;      // byte, the drum style's own
    static constexpr size_t StoredSize = 12;

    std::array<uint8_t, StoredSize> Data{};
    std::string HeadFont;

    int16_t StemOffsetDown() const { return Bytes::GetI16(&Data[StemOffsetDownAt]); }
    int16_t StemOffsetUp() const { return Bytes::GetI16(&Data[StemOffsetUpAt]); }
    uint8_t StyleFlags() const { return Data[StyleFlagsAt]; }
    uint16_t HeadChar() const { return Bytes::GetU16(&Data[HeadCharAt]); }
    uint8_t HeadSize() const { return Data[HeadSizeAt]; }
    uint8_t StyleByte() const { return Data[StyleByteAt]; }
};

// One drum of the drum map: its MIDI key, instrument, staff position and
// whether it plays. The first 5 bytes are stored as they are; the name apart.
struct TCvDrumMapEntry {
    static constexpr size_t KeyAt = 0;
    static constexpr size_t DrumInstrumentAt = 1; // 255 or beyond the list: no particular instrument
    static constexpr size_t StaffPositionAt = 2;  // octave * 7 + step + 23
    static constexpr size_t PlayAt = 4;
    static constexpr size_t StoredSize = 5;
    static constexpr uint8_t AnyInstrument = 255;

    std::array<uint8_t, StoredSize> Data{};
    std::string Name;

    uint8_t Key() const { return Data[KeyAt]; }
    uint8_t DrumInstrument() const { return Data[DrumInstrumentAt]; }
    uint8_t StaffPosition() const { return Data[StaffPositionAt]; }
    bool Play() const { return Data[PlayAt] != 0; }
};

namespace CvEditor {

// The MIDI key a staff position stands for (position 23 is key 0), within 0..127.
int StaffPositionToKey(int StaffPosition);

} // namespace CvEditor
