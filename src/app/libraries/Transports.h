#pragma once

#include "libraries/Library.h"
#include "platform/Stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A transposition entry, 32 bits: byte 0 the note it applies to (255 = all
// notes), byte 1 0, bytes 2-3 the signed offset in semitones. Parts,
// instruments and guitar kinds keep lists of them; a list shifts by the sum
// of its offsets.
using TCvTransportEntry = std::array<uint8_t, 4>;

namespace Transport {
constexpr uint8_t AllNotes = 255;
TCvTransportEntry MakeEntry(int16_t Semitones, uint8_t Note = AllNotes);
int16_t EntryOffset(const TCvTransportEntry& Entry);
// The sum of the offsets; 0 without entries.
int Shift(const std::vector<TCvTransportEntry>& Entries);
// Entries := Count entries from Source (none when Count is 0 or no Source is given).
void Assign(std::vector<TCvTransportEntry>& Entries, uint16_t Count, const TCvTransportEntry* Source);
// u16 count n, then n entries, bounded by the data at hand.
std::vector<TCvTransportEntry> ReadEntries(TStream& Stream);
void WriteEntries(TStream& Stream, const std::vector<TCvTransportEntry>& Entries);
} // namespace Transport

// One named transposition of the library.
class TCvTransportDescription {
public:
    std::string Name;

    uint16_t EntryCount() const { return static_cast<uint16_t>(FEntries.size()); }
    // Resizes the entries to Count; new entries are 0 until set.
    void SetEntryCount(uint16_t Count);
    const std::vector<TCvTransportEntry>& Entries() const { return FEntries; }
    std::vector<TCvTransportEntry>& Entries() { return FEntries; }

    // One record of the library file; false when the data hold no record.
    bool ReadFromStream(TStream& Stream);
    void WriteToStream(TStream& Stream) const;

private:
    std::vector<TCvTransportEntry> FEntries;
};

// The user's library of named transpositions: Templates/<Name>.trn.
class TCvTransports : public TCvLibrary<TCvTransportDescription> {
public:
    TCvTransports() : TCvLibrary(Template::TransportFile) {}

    // The index of the first description that has at least Count entries and
    // whose first Count entries equal the given ones byte for byte; -1 when
    // Count is 0 or none does.
    int IndexOfOffsets(uint16_t Count, const TCvTransportEntry* Entries) const;
};
