/*
 * Holds one raw MIDI message and keeps the length word in its block in step with the bytes. Typed
 * text can go through ParseHex, IsCompleteMessage and then SetData, but SetData itself checks only
 * the length, not whether the bytes form a message. Loading corrects the length word to the bytes
 * found, while saving fits the bytes to the length word.
 */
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
    // The length word has 16 bits, so the check comes before anything is changed. Bytes must not
    // point into FData, because vector::assign does not accept a range of its own elements.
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
    // Each pair gives high * 16 + low: "3C" is 3 * 16 + 12 = 60. Empty text gives no bytes and
    // raises nothing.
    for (size_t i = 0; i < Text.size(); i += 2) {
        const int high = digit(Text[i]), low = digit(Text[i + 1]);
        if (high < 0 || low < 0) throw Exception("The MIDI event may hold hexadecimal digits only (0-9, A-F)");
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

bool TCvMIDIEvent::IsCompleteMessage(const std::vector<uint8_t>& Bytes)
{
    if (Bytes.empty() || Bytes[0] < 0x80) return false;
    const uint8_t status = Bytes[0];
    auto dataBelow80 = [&](size_t From, size_t To) {
        return std::all_of(Bytes.begin() + static_cast<std::ptrdiff_t>(From),
                           Bytes.begin() + static_cast<std::ptrdiff_t>(To), [](uint8_t B) { return B < 0x80; });
    };
    if (status < 0xF0) {
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two. So 90 3C 64 is whole at three bytes, while C0 needs exactly two.
        const size_t data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        return Bytes.size() == 1 + data && dataBelow80(1, Bytes.size());
    }
    switch (status) {
    case 0xF0: return Bytes.size() >= 2 && Bytes.back() == 0xF7 && dataBelow80(1, Bytes.size() - 1);
    case 0xF1:
    case 0xF3: return Bytes.size() == 2 && Bytes[1] < 0x80;
    case 0xF2: return Bytes.size() == 3 && dataBelow80(1, 3);
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE: return Bytes.size() == 1;
    case 0xFF: {
        if (Bytes.size() < 3 || Bytes[1] >= 0x80) return false;
        // The length as a variable-length quantity of at most four bytes.
        uint32_t length = 0;
        // The length starts after the status and type bytes. For FF 51 03 and three more bytes, at
        // stops at 3 and 6 - 3 equals the length 3. Length bytes 81 00 give (1 << 7) | 0 = 128. A
        // fourth byte that still has its high bit set is refused.
        size_t at = 2;
        for (int k = 0; k < 4; ++k) {
            if (at >= Bytes.size()) return false;
            const uint8_t b = Bytes[at++];
            length = (length << 7) | (b & 0x7F);
            if (!(b & 0x80)) return Bytes.size() - at == length;
        }
        return false;
    }
    default: return false; // $F4, $F5, $F7, $F9 and $FD are no messages of their own
    }
}

void TCvMIDIEvent::Assign(const TCvItem& Source)
{
    const auto* event = dynamic_cast<const TCvMIDIEvent*>(&Source);
    if (!event) AssignError(Source);
    // The block carries the length word, so block and bytes have to be copied together.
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
        // Without section 2 this stays empty, so the swap drops the old message and the length
        // word becomes 0.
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
    // A length word of 5 over three stored bytes writes two zeros after them, and a smaller word
    // cuts the end off. The copy leaves the item itself unchanged.
    message.resize(GetU16(MIDIEventBlock::Length), 0);
    Stream.WriteBuffer(message.data(), static_cast<int64_t>(message.size()));
    chunk.Finish();
}
