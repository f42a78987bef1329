#pragma once

#include "score/model/Item.h"

#include <array>
#include <vector>

// Block offsets of a chord frame.
namespace FrameBlock {
constexpr size_t Position = 0;       // u16 ticks
constexpr size_t VerticalOffset = 4; // i16
constexpr size_t VoiceKey = 6;
constexpr size_t StringCount = 8;
constexpr size_t Byte9 = 9;     // fret count; 24 when created
constexpr size_t FretRows = 10; // 5 when created
constexpr size_t Byte11 = 11;   // start fret
constexpr size_t Color = 12;    // u32 Windows colour
constexpr uint16_t Size = 16;
} // namespace FrameBlock

// A guitar chord frame (kind 36): the chord data, one flag byte per fret row
// and one 3-byte record per string; the counts are block bytes 10 and 8.
class TCvFrame : public TCvItem {
public:
    using TStringMark = std::array<uint8_t, 3>;

    explicit TCvFrame(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvFrame"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvFrame(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    uint8_t StringCount() const { return GetU8(FrameBlock::StringCount); }
    uint8_t FretCount() const { return GetU8(FrameBlock::FretRows); }
    void SetStringCount(uint8_t Count);
    void SetFretCount(uint8_t Count);

    // Ignored past the string count.
    void SetStringMark(int Index, const TStringMark& Mark);
    // The first string's record past the string count; zeros without strings.
    TStringMark GetStringMark(int Index) const;
    // Ignored past the fret rows.
    void SetFretFlag(int Row, uint8_t Flag);
    // The first row's byte past the fret rows; 0 without rows.
    uint8_t GetFretFlag(int Row) const;

    // Chord data: a, b, then a + b bytes (see ChordData.h).
    const std::vector<uint8_t>& ChordData() const { return FChordData; }
    // Copies a counted buffer: 2 + a + b bytes, padded with zeros where the
    // given bytes end first.
    void SetChordData(const uint8_t* Data, size_t Available);

    const std::vector<uint8_t>& FretFlags() const { return FFretFlags; }
    const std::vector<TStringMark>& StringMarks() const { return FStringMarks; }

private:
    // Sizes the arrays to the counts of the block.
    void FitArrays();

    std::vector<uint8_t> FChordData;
    std::vector<uint8_t> FFretFlags;
    std::vector<TStringMark> FStringMarks;
};
