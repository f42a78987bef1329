/*
 * Keeps a chord symbol as a block, text records, chord data and a font name, and stores them as
 * four sections in that order. The loader tests for each section after the block, so a chunk with
 * fewer leaves the matching members as they were. Chord data passes through the CvElements
 * helpers, which keep it at least as long as its two counts say.
 */
#include "score/model/items/Chord.h"

#include "score/model/file/Chunk.h"
#include "score/model/items/ChordData.h"
#include "score/model/Routins.h"

#include <algorithm>

TCvChord::TCvChord(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikChordSymbol);
    SetBlockSize(ChordBlock::Size);
}

void TCvChord::SetData(const uint8_t* Data, size_t Available) { FData = CvElements::CopyChordData(Data, Available); }

// Cutting below the counted length only zeroes the tail: with counts 3 and 1, a size of 4 is
// padded back to 6. Size 0 leaves the buffer empty.
void TCvChord::SetDataSize(size_t Size)
{
    FData.resize(Size, 0);
    CvElements::NormalizeChordData(FData);
}

void TCvChord::Assign(const TCvItem& Source)
{
    const auto* chord = dynamic_cast<const TCvChord*>(&Source);
    if (!chord) AssignError(Source);
    Block() = chord->Block();
    FRecords = chord->FRecords;
    FData = chord->FData;
    FText = chord->FText;
}

void TCvChord::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) {
            uint16_t count = s.ReadU16();
            for (unsigned i = 0; i < count; ++i) {
                TCvChordRecord record;
                uint16_t size = s.ReadU16();
                // Settings start as zeros, so a stored size of 3 leaves the level bytes 0; a size
                // of 8 takes 5 and skips 3.
                uint16_t take = std::min(size, TCvChordRecord::SettingsSize);
                s.ReadBuffer(record.Settings.data(), take);
                s.Skip(size - take);
                CvRoutins::ReadString(s, record.Text);
                FRecords.push_back(std::move(record));
            }
        }
        if (chunk.Has(3)) CvElements::ReadChordData(s, FData);
        if (chunk.Has(4)) CvRoutins::ReadString(s, FText);
    });
}

void TCvChord::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 4);
    chunk.WriteBlock(Block());
    CvRoutins::WriteCount(Stream, FRecords.size());
    for (const TCvChordRecord& record : FRecords) {
        Stream.WriteU16(TCvChordRecord::SettingsSize);
        Stream.WriteBuffer(record.Settings.data(), TCvChordRecord::SettingsSize);
        CvRoutins::WriteString(Stream, record.Text);
    }
    CvElements::WriteChordData(Stream, FData);
    CvRoutins::WriteString(Stream, FText);
    chunk.Finish();
}
