#pragma once

#include "score/model/Item.h"
#include "score/model/items/TermRecord.h"

#include <memory>
#include <string>
#include <vector>

// Block offsets of a lyric.
namespace LyricBlock {
constexpr size_t Position = 0; // u16 ticks
constexpr size_t VoiceKey = 2;
constexpr size_t Byte3 = 3;   // set by the lyric command; bit 0 of a syllable: joined by a hyphen
constexpr size_t OffsetX = 4; // i16 horizontal offset, eighths of a layout unit
constexpr size_t OffsetY = 6; // i16 vertical offset
constexpr size_t FontSize = 8;
constexpr size_t FontStyle = 9;       // 0x01 bold, 0x02 italic, 0x04 underline, 0x08 strike-out
constexpr size_t Color = 12;          // u32 Windows colour
constexpr size_t Rotation = 16;       // i16 degrees
constexpr size_t MeasuredWidth = 18;  // u16, 0 = measure again
constexpr size_t MeasuredHeight = 20; // u16, 0 = measure again
constexpr size_t Line = 22;           // the verse - 1
constexpr uint16_t Size = 24;
} // namespace LyricBlock

// Lyric lines under a note position (kinds 33 and 35), or a performance term
// (kind 34: the first line is the term) with an optional term record.
class TCvLyric : public TCvItem {
public:
    explicit TCvLyric(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvLyric"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvLyric(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    // The lines (UTF-8; wide strings in streams).
    const std::vector<std::string>& Lines() const { return FLines; }
    std::vector<std::string>& Lines() { return FLines; }
    // The font name (bytes).
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Text) { FText = Text; }
    const TCvTermRecord* Term() const { return FTerm.get(); }
    void SetTerm(const TCvTermRecord* Term);

    // Set by the layout: the bytes of a MIDI data term.
    std::vector<uint8_t> MidiData;
    // Set by the layout: the following syllable of the same part and lyric
    // line; valid until the score changes.
    TCvLyric* NextSyllable = nullptr;

private:
    std::vector<std::string> FLines;
    std::string FText;
    std::unique_ptr<TCvTermRecord> FTerm;
};
