#pragma once

#include "score/model/Item.h"

// Block offsets of an arc object.
namespace ArcBlock {
constexpr size_t X = 0; // i16 ellipse rectangle, eighths of a layout unit
constexpr size_t Y = 2;
constexpr size_t Width = 4;
constexpr size_t Height = 6;
constexpr size_t StartX = 8; // i16 start and end points
constexpr size_t StartY = 10;
constexpr size_t EndX = 12;
constexpr size_t EndY = 14;
constexpr size_t Page = 16;  // 1-based page number
constexpr size_t Flags = 18; // bit 0 behind the music
constexpr size_t LineWidth = 19;
constexpr size_t LineColor = 20; // u32 Windows colour
constexpr size_t PenStyle = 24;
constexpr size_t FillColor = 28; // u32 Windows colour
constexpr size_t FillStyle = 32; // as for rectangles
constexpr uint16_t Size = 34;
} // namespace ArcBlock

// An arc (kind 205), pie (206) or chord (207) of an ellipse placed on a page; the kind comes from SetKind.
class TCvArc : public TCvItem {
public:
    explicit TCvArc(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvArc"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvArc(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;
};
