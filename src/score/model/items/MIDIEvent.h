#pragma once

#include "score/model/Item.h"

#include <string>
#include <vector>

// Block offsets of a raw MIDI event.
namespace MIDIEventBlock {
constexpr size_t Word0 = 0;  // i16, set by the event editors
constexpr size_t Length = 2; // u16 bytes of the message
constexpr uint16_t Size = 4;
} // namespace MIDIEventBlock

// A raw MIDI message (kind 220): a channel or system-exclusive message whose
// length is block word 2.
class TCvMIDIEvent : public TCvItem {
public:
    explicit TCvMIDIEvent(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvMIDIEvent"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvMIDIEvent(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    const std::vector<uint8_t>& Data() const { return FData; }
    // Copies the message and sets the length word; raises beyond 65535 bytes.
    void SetData(const uint8_t* Bytes, size_t Length);

    // The message typed as hexadecimal digit pairs ("903C64"); raises for any
    // other character or an odd count of digits.
    static std::vector<uint8_t> ParseHex(const std::string& Text);
    // Whether the bytes are one whole MIDI message: a channel or system
    // common message with exactly its data bytes, each below $80; a system
    // exclusive message $F0 ... $F7; a meta event $FF, type, length and as
    // many bytes as the length says; or one real-time byte.
    static bool IsCompleteMessage(const std::vector<uint8_t>& Bytes);

private:
    std::vector<uint8_t> FData;
};
