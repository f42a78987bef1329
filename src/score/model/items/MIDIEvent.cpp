#include "score/model/items/MIDIEvent.h"

#include "score/model/file/Chunk.h"

#include <algorithm>

TCvMIDIEvent::TCvMIDIEvent(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(220);
    SetBlockSize(MIDIEventBlock::Size);
}

void TCvMIDIEvent::SetData(const uint8_t* Bytes, size_t Length)
{
    if (Length > 0xFFFF) throw Exception("MIDI message too long to store (more than 65535 bytes)");
    FData.assign(Bytes, Bytes + Length);
    PutU16(MIDIEventBlock::Length, static_cast<uint16_t>(Length));
}

void TCvMIDIEvent::Assign(const TCvItem& Source)
{
    const auto* event = dynamic_cast<const TCvMIDIEvent*>(&Source);
    if (!event) AssignError(Source);
    Block() = event->Block();
    FData = event->FData;
}

void TCvMIDIEvent::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        // The message holds the bytes actually stored, and the length word says so:
        // a length beyond the chunk keeps what is there.
        uint16_t length = GetU16(MIDIEventBlock::Length);
        std::vector<uint8_t> data;
        if (chunk.Has(2)) data = s.ReadBytes(std::min<int64_t>(length, s.Remaining()));
        FData.swap(data);
        PutU16(MIDIEventBlock::Length, static_cast<uint16_t>(FData.size()));
    });
}

void TCvMIDIEvent::SaveToStream(TStream& Stream) const
{
    // Stored files say three sections, though only the message follows the block.
    TCvChunkWriter chunk(Stream, 3);
    chunk.WriteBlock(Block());
    // As many bytes as the length word says, whatever was done to the block.
    std::vector<uint8_t> message = FData;
    message.resize(GetU16(MIDIEventBlock::Length), 0);
    Stream.WriteBuffer(message.data(), static_cast<int64_t>(message.size()));
    chunk.Finish();
}
