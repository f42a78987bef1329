#include "score/model/items/Chord.h"

#include "score/model/file/Chunk.h"
#include "score/model/items/ChordData.h"
#include "score/model/Routins.h"

#include <algorithm>

TCvChord::TCvChord(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(31);
    SetBlockSize(ChordBlock::Size);
}

void TCvChord::SetData(const uint8_t* data, size_t available)
{
    FData = CvElements::CopyChordData(data, available);
}

void TCvChord::SetDataSize(size_t size)
{
    FData.resize(size, 0);
    CvElements::NormalizeChordData(FData);
}

void TCvChord::Assign(const TCvItem& source)
{
    const auto* chord = dynamic_cast<const TCvChord*>(&source);
    if (!chord) AssignError(source);
    Block() = chord->Block();
    FRecords = chord->FRecords;
    FData = chord->FData;
    FText = chord->FText;
}

void TCvChord::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) {
            uint16_t count = s.ReadU16();
            for (unsigned i = 0; i < count; ++i) {
                TCvChordRecord record;
                uint16_t size = s.ReadU16();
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

void TCvChord::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 4);
    chunk.WriteBlock(Block());
    CvRoutins::WriteCount(stream, FRecords.size());
    for (const TCvChordRecord& record : FRecords) {
        stream.WriteU16(TCvChordRecord::SettingsSize);
        stream.WriteBuffer(record.Settings.data(), TCvChordRecord::SettingsSize);
        CvRoutins::WriteString(stream, record.Text);
    }
    CvElements::WriteChordData(stream, FData);
    CvRoutins::WriteString(stream, FText);
    chunk.Finish();
}
