#pragma once

#include "score/model/Item.h"

// Block offsets of a rectangle or ellipse object.
namespace RectangleBlock {
constexpr size_t X = 0; // i16, eighths of a layout unit
constexpr size_t Y = 2;
constexpr size_t Width = 4;
constexpr size_t Height = 6;
constexpr size_t Page = 8;   // 1-based page number
constexpr size_t Flags = 10; // bit 0 behind the music
constexpr size_t LineWidth = 11;
constexpr size_t LineColor = 12; // u32 Windows colour
constexpr size_t PenStyle = 16;
constexpr size_t FillColor = 20; // u32 Windows colour
constexpr size_t FillStyle = 24; // 0 solid, 1 none, 2-7 hatches
constexpr uint16_t Size = 26;
} // namespace RectangleBlock

// A rectangle (kind 203) or ellipse (kind 204) placed on a page; the kind comes from SetKind.
class TCvRectangle : public TCvItem {
public:
    explicit TCvRectangle(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvRectangle"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvRectangle(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;
};
