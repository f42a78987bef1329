#pragma once

#include "score/model/Item.h"

// Block offsets of a line object.
namespace LineBlock {
constexpr size_t X1 = 0; // i16, eighths of a layout unit
constexpr size_t Y1 = 2;
constexpr size_t X2 = 4; // the second point is absolute
constexpr size_t Y2 = 6;
constexpr size_t Page = 8;    // 1-based page number
constexpr size_t Arrows = 10; // low four bits at the second point, high four at the first; bit 0 behind
constexpr size_t Width = 11;
constexpr size_t Color = 12;    // u32 Windows colour
constexpr size_t PenStyle = 16; // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
constexpr uint16_t Size = 20;
} // namespace LineBlock

// A line placed on a page (kind 202).
class TCvLine : public TCvItem {
public:
    explicit TCvLine(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvLine"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvLine(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;
};
