/*
 * Gives access to the seven accidental entries of a key signature and stores the signature as one
 * length-prefixed record. An index outside 0 to 6 reads as 0 and is ignored on writing.
 */
#include "libraries/Tones.h"

#include "platform/Bytes.h"

uint16_t TCvToneDescription::GetEntry(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(ToneEntry::Count)
        ? Bytes::GetU16(&Accidentals[static_cast<size_t>(2 * Index)])
        : 0;
}

void TCvToneDescription::SetEntry(int Index, uint16_t Entry)
{
    if (Index >= 0 && Index < static_cast<int>(ToneEntry::Count))
        Bytes::PutU16(&Accidentals[static_cast<size_t>(2 * Index)], Entry);
}

bool TCvToneDescription::ReadFromStream(TStream& Stream)
{
    return Template::ReadRecord(Stream, [&](uint16_t FieldCount) {
        // Each test admits one more field, so a record with a count of 2 sets MajorName and leaves
        // the rest untouched.
        if (FieldCount >= 1) Stream.ReadU16(); // reserved
        if (FieldCount >= 2) MajorName = Template::ReadStoredString(Stream);
        if (FieldCount >= 3) {
            // Read into a local block first, so data that end inside it leave Accidentals
            // unchanged.
            std::array<uint8_t, ToneEntry::BlockSize> block{};
            Stream.ReadBuffer(block.data(), ToneEntry::BlockSize);
            Accidentals = block;
        }
        if (FieldCount >= 4) MinorName = Template::ReadStoredString(Stream);
    });
}

void TCvToneDescription::WriteToStream(TStream& Stream) const
{
    Template::WriteRecord(Stream, 4, [&] {
        Stream.WriteU16(0);
        Template::WriteStoredString(Stream, MajorName);
        Stream.WriteBuffer(Accidentals.data(), ToneEntry::BlockSize);
        Template::WriteStoredString(Stream, MinorName);
    });
}
