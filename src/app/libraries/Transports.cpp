/*
 * Builds, sums, stores and looks up lists of four-byte transposition entries. A description writes
 * its name and its entry list as one record, and reading takes them back in the same order. Lookup
 * compares raw entry bytes, so the note byte counts as well as the offset.
 */
#include "libraries/Transports.h"

#include "platform/Bytes.h"

#include <algorithm>

namespace Transport {

TCvTransportEntry MakeEntry(int16_t Semitones, uint8_t Note)
{
    TCvTransportEntry entry{Note, 0, 0, 0};
    Bytes::PutI16(&entry[2], Semitones);
    return entry;
}

int16_t EntryOffset(const TCvTransportEntry& Entry) { return Bytes::GetI16(&Entry[2]); }

int Shift(const std::vector<TCvTransportEntry>& Entries)
{
    int sum = 0;
    // The note byte plays no part here: offsets of 12 and -2 give 10 whichever notes they apply
    // to.
    for (const TCvTransportEntry& entry : Entries) sum += EntryOffset(entry);
    return sum;
}

void Assign(std::vector<TCvTransportEntry>& Entries, uint16_t Count, const TCvTransportEntry* Source)
{
    // Source must hold at least Count entries and must not point into Entries, since a vector
    // cannot be assigned from its own range.
    if (Count == 0 || !Source)
        Entries.clear();
    else
        Entries.assign(Source, Source + Count);
}

std::vector<TCvTransportEntry> ReadEntries(TStream& Stream)
{
    const uint16_t count = Stream.ReadU16();
    // Checked before the vector is sized, so a false count cannot reserve memory for entries that
    // the data do not hold.
    Stream.RequireAvailable(int64_t{count} * 4);
    std::vector<TCvTransportEntry> entries(count);
    for (TCvTransportEntry& entry : entries) Stream.ReadBuffer(entry.data(), 4);
    return entries;
}

void WriteEntries(TStream& Stream, const std::vector<TCvTransportEntry>& Entries)
{
    // The stored count has 16 bits: 65536 entries would be written as 0.
    if (Entries.size() > 0xFFFF) throw Exception("Too many transposition entries to store");
    Stream.WriteU16(static_cast<uint16_t>(Entries.size()));
    for (const TCvTransportEntry& entry : Entries) Stream.WriteBuffer(entry.data(), 4);
}

} // namespace Transport

void TCvTransportDescription::SetEntryCount(uint16_t Count)
{
    if (Count != FEntries.size()) FEntries.resize(Count, TCvTransportEntry{});
}

bool TCvTransportDescription::ReadFromStream(TStream& Stream)
{
    return Template::ReadRecord(Stream, [&](uint16_t FieldCount) {
        if (FieldCount >= 1) Name = Template::ReadStoredString(Stream);
        if (FieldCount >= 2) FEntries = Transport::ReadEntries(Stream);
    });
}

void TCvTransportDescription::WriteToStream(TStream& Stream) const
{
    Template::WriteRecord(Stream, 2, [&] {
        Template::WriteStoredString(Stream, Name);
        Transport::WriteEntries(Stream, FEntries);
    });
}

int TCvTransports::IndexOfOffsets(uint16_t Count, const TCvTransportEntry* Entries) const
{
    if (Count == 0 || !Entries) return -1;
    // The parameter Count hides the method of that name, hence this->.
    for (int i = 0; i < this->Count(); ++i) {
        const auto& own = Get(i)->Entries();
        // The size test comes first because std::equal would otherwise read past the end of a
        // shorter list.
        if (own.size() >= Count && std::equal(Entries, Entries + Count, own.begin())) return i;
    }
    return -1;
}
