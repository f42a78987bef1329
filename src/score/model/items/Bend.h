#pragma once

#include "score/model/Item.h"

// Block offsets of a string bend.
namespace BendBlock {
constexpr size_t Form = 0;         // bit 0 curve; 0-1 bend, 2-3 bend and release, 4- bend, hold, release
constexpr size_t Position = 2;     // u16 ticks
constexpr size_t BendWidth = 4;    // u16 segment widths, layout units
constexpr size_t HoldWidth = 6;    // the second segment: the hold, or the release without one
constexpr size_t ReleaseWidth = 8; // the release after a hold
constexpr size_t Height = 10;      // i16 the bend's height, 160 from the bend command
constexpr size_t Value = 14;       // the vertical offset the bend command gives
constexpr size_t VoiceKey = 18;
constexpr size_t Byte19 = 19; // 100 when created
constexpr size_t Color = 20;  // u32 Windows colour
constexpr uint16_t Size = 24;
} // namespace BendBlock

// A string bend on a tablature note (kind 119).
class TCvBend : public TCvItem {
public:
    explicit TCvBend(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvBend"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvBend(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;
};
