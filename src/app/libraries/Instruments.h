#pragma once

#include "libraries/Library.h"
#include "libraries/Transports.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Offsets of an instrument's 16-byte settings block, stored unchanged.
namespace InstrumentBlock {
constexpr size_t Timbre = 0;
constexpr size_t Reserved1 = 1;
constexpr size_t AccoladeStyle = 2; // 0 brace, 1 and 2 brackets, 255 none
constexpr size_t StaffCount = 3;
constexpr size_t LineCount = 4;
constexpr size_t Reserved5 = 5;
constexpr size_t TransposeCount = 6; // u16
constexpr size_t Tablature = 8;
constexpr size_t Order = 9;
constexpr size_t AccoladeMode = 10; // 0 none, 1 one instrument, 2 the group
constexpr size_t Reserved11 = 11;
constexpr size_t Bank = 12; // u16: bit 15 controller 0 with bits 8-14, bit 7 controller 32 with bits 0-6
constexpr size_t Reserved14 = 14;
constexpr size_t Size = 16;
} // namespace InstrumentBlock

// One instrument template of the library.
class TCvInstrumentDescription {
public:
    TCvInstrumentDescription();

    std::string Name;
    std::string Abbreviation;
    std::string Group;

    const std::array<uint8_t, InstrumentBlock::Size>& Block() const { return FBlock; }
    uint8_t Timbre() const { return FBlock[InstrumentBlock::Timbre]; }
    void SetTimbre(uint8_t V) { FBlock[InstrumentBlock::Timbre] = V; }
    uint8_t AccoladeStyle() const { return FBlock[InstrumentBlock::AccoladeStyle]; }
    void SetAccoladeStyle(uint8_t V) { FBlock[InstrumentBlock::AccoladeStyle] = V; }
    uint8_t StaffCount() const { return FBlock[InstrumentBlock::StaffCount]; }
    // Resizes the clefs to Count (new ones clef code 0).
    void SetStaffCount(uint8_t Count);
    uint8_t LineCount() const { return FBlock[InstrumentBlock::LineCount]; }
    void SetLineCount(uint8_t V) { FBlock[InstrumentBlock::LineCount] = V; }
    bool Tablature() const { return FBlock[InstrumentBlock::Tablature] == 1; }
    void SetTablature(bool V) { FBlock[InstrumentBlock::Tablature] = V ? 1 : 0; }
    uint8_t Order() const { return FBlock[InstrumentBlock::Order]; }
    void SetOrder(uint8_t V) { FBlock[InstrumentBlock::Order] = V; }
    uint8_t AccoladeMode() const { return FBlock[InstrumentBlock::AccoladeMode]; }
    void SetAccoladeMode(uint8_t V) { FBlock[InstrumentBlock::AccoladeMode] = V; }
    uint16_t Bank() const;
    void SetBank(uint16_t V);

    // The clef code of staff Index; 0 outside the staves.
    uint8_t GetClef(int Index) const;
    // Ignored outside the staves.
    void SetClef(int Index, uint8_t Clef);
    const std::vector<uint8_t>& Clefs() const { return FClefs; }

    uint16_t TransposeCount() const { return static_cast<uint16_t>(FTransposition.size()); }
    const std::vector<TCvTransportEntry>& Transposition() const { return FTransposition; }
    // Copies Count entries; Count 0 or no entries clears them.
    void SetTransposition(uint16_t Count, const TCvTransportEntry* Entries);

    // Copies all but the reserved bytes 5, 11 and 14-15.
    void Assign(const TCvInstrumentDescription& Source);

    // One record of the library file; false when the data hold no record.
    bool ReadFromStream(TStream& Stream);
    void WriteToStream(TStream& Stream) const;

private:
    std::array<uint8_t, InstrumentBlock::Size> FBlock{};
    std::vector<uint8_t> FClefs;
    std::vector<TCvTransportEntry> FTransposition;
};

namespace Instrument {
// Same name and abbreviation (letters a-z without case), timbre, first
// reserved byte, staff count, line count and clefs.
bool SameInstrument(const TCvInstrumentDescription& A, const TCvInstrumentDescription& B);
} // namespace Instrument

// The user's library of instrument templates: Templates/<Name>.int.
class TCvInstruments : public TCvLibrary<TCvInstrumentDescription> {
public:
    TCvInstruments() : TCvLibrary(Template::InstrumentFile) {}

    // The first entry that is the same instrument; nil when none is.
    TCvInstrumentDescription* FindEqual(const TCvInstrumentDescription& Description) const;
    // The first entry of that timbre; nil when none has it.
    TCvInstrumentDescription* FindByTimbre(uint8_t Timbre) const;
};
