#pragma once

#include "score/model/Item.h"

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
    explicit TCvMIDIEvent(TCvItemOwner* owner);

    const char* ClassName() const override { return "TCvMIDIEvent"; }
    TCvItem* Create(TCvItemOwner* owner) const override { return new TCvMIDIEvent(owner); }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    void Assign(const TCvItem& source) override;

    const std::vector<uint8_t>& Data() const { return FData; }
    // Copies the message and sets the length word; raises beyond 65535 bytes.
    void SetData(const uint8_t* bytes, size_t length);

private:
    std::vector<uint8_t> FData;
};
