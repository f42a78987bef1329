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

// Setting bytes of a chord symbol's text piece.
namespace ChordRecordSettings {
constexpr size_t FontSize = 0;  // 0 = the chord's size; else the piece has its own
constexpr size_t FontStyle = 1; // 1 bold, 2 italic, 4 underline, 8 strike-out
constexpr size_t Anchor = 2;    // a piece anchored to an earlier one starts at its end
constexpr size_t Level = 3;     // i16 steps; negative values raise the piece
} // namespace ChordRecordSettings

// One piece of a chord symbol's text: 5 setting bytes and the text (bytes).
struct TCvChordRecord {
    static constexpr uint16_t SettingsSize = 5;
    std::array<uint8_t, SettingsSize> Settings{};
    std::string Text;

    uint8_t Anchor() const { return Settings[ChordRecordSettings::Anchor]; }
    void SetAnchor(uint8_t Index) { Settings[ChordRecordSettings::Anchor] = Index; }
    int16_t Level() const
    {
        return static_cast<int16_t>(Settings[ChordRecordSettings::Level] |
                                    Settings[ChordRecordSettings::Level + 1] << 8);
    }
    void SetLevel(int16_t Level)
    {
        Settings[ChordRecordSettings::Level] = static_cast<uint8_t>(Level);
        Settings[ChordRecordSettings::Level + 1] = static_cast<uint8_t>(static_cast<uint16_t>(Level) >> 8);
    }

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
