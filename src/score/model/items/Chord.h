#pragma once

#include "score/model/Item.h"

#include <array>
#include <string>
#include <vector>

// Block offsets of a chord symbol.
namespace ChordBlock {
constexpr size_t Position = 0; // u16 ticks
constexpr size_t OffsetX = 4;  // i16 horizontal offset
constexpr size_t Level = 6;    // vertical level of the symbol
constexpr size_t VoiceKey = 8; // staff * 16, voice 0
constexpr size_t Color = 12;   // u32 Windows colour
constexpr size_t FontSize = 16;
constexpr uint16_t Size = 20;
} // namespace ChordBlock

// One piece of a chord symbol's text: 5 setting bytes and the text (bytes).
// Settings: 0 the chord's own size, 1 font style, 2 vertical level (signed),
// 3 the index of the piece it follows.
struct TCvChordRecord {
    static constexpr uint16_t SettingsSize = 5;
    std::array<uint8_t, SettingsSize> Settings{};
    std::string Text;
    // Set by the layout, not stored: where the piece starts and ends and its
    // height above the symbol's top, eighths.
    int32_t StartX = 0;
    int32_t EndX = 0;
    int32_t LevelOffset = 0;

    bool operator==(const TCvChordRecord& Other) const { return Settings == Other.Settings && Text == Other.Text; }
};

// A chord symbol (kind 31): its text records, the chord data they were made
// from, and the font name.
class TCvChord : public TCvItem {
public:
    explicit TCvChord(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvChord"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvChord(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    const std::vector<TCvChordRecord>& Records() const { return FRecords; }
    std::vector<TCvChordRecord>& Records() { return FRecords; }
    void ClearRecords() { FRecords.clear(); }

    // Chord data: a, b, then a + b bytes (see ChordData.h).
    const std::vector<uint8_t>& Data() const { return FData; }
    // Copies a counted buffer: 2 + a + b bytes, padded with zeros where the
    // given bytes end first.
    void SetData(const uint8_t* Data, size_t Available);
    // Resizes the buffer (new bytes 0); never below what its counts say.
    void SetDataSize(size_t Size);

    // The font name (bytes).
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Text) { FText = Text; }

private:
    std::vector<TCvChordRecord> FRecords;
    std::vector<uint8_t> FData;
    std::string FText;
};
