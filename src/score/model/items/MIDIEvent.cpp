#include "score/model/items/MIDIEvent.h"

#include "score/model/file/Chunk.h"

#include <algorithm>

TCvMIDIEvent::TCvMIDIEvent(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikMIDIEvent);
    SetBlockSize(MIDIEventBlock::Size);
}

void TCvMIDIEvent::SetData(const uint8_t* Bytes, size_t Length)
{
    if (Length > 0xFFFF) throw Exception("MIDI message too long to store (more than 65535 bytes)");
    FData.assign(Bytes, Bytes + Length);
    PutU16(MIDIEventBlock::Length, static_cast<uint16_t>(Length));
}

std::vector<uint8_t> TCvMIDIEvent::ParseHex(const std::string& Text)
{
    auto digit = [](char C) {
        if (C >= '0' && C <= '9') return C - '0';
        if (C >= 'A' && C <= 'F') return C - 'A' + 10;
        if (C >= 'a' && C <= 'f') return C - 'a' + 10;
        return -1;
    };
    if (Text.size() % 2 != 0) throw Exception("The MIDI event needs two hexadecimal digits for each byte");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < Text.size(); i += 2) {
        const int high = digit(Text[i]), low = digit(Text[i + 1]);
        if (high < 0 || low < 0) throw Exception("The MIDI event may hold hexadecimal digits only (0-9, A-F)");
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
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
