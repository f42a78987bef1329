#pragma once

#include "score/model/Item.h"

#include <string>

// Block offsets of a page field.
namespace PageMarkBlock {
constexpr size_t X = 0; // i16, eighths of a layout unit
constexpr size_t Y = 2;
constexpr size_t Word4 = 4;   // i16, 0 in a copy
constexpr size_t Word6 = 6;   // i16, 0 in a copy
constexpr size_t Page = 10;   // i16, 1-based page number
constexpr size_t Field = 12;  // the field's kind in the high four bits
constexpr size_t Value = 16;  // 4 bytes
constexpr size_t Word22 = 22; // i16
constexpr size_t Byte24 = 24;
constexpr uint16_t Size = 28;
// What the page layout and the page-mark command read and write.
constexpr size_t IsDate = 8;    // byte: 0 a page number, else a date
constexpr size_t FontSize = 13; // points
constexpr size_t FontStyle = 14;
constexpr size_t Color = Value;         // u32 Windows colour
constexpr size_t Angle = 20;            // u16 degrees, as a text's
constexpr size_t NumberOffset = Word22; // u16, added to the page number
constexpr size_t Alignment = Byte24;    // bits 0-1 horizontal, bits 2-7 vertical
constexpr size_t Width = Word4;         // the measured size, set by the layout
constexpr size_t Height = Word6;
} // namespace PageMarkBlock

// A page field (kind 215): page number, date and the like, with its text or format.
class TCvPageMark : public TCvItem {
public:
    explicit TCvPageMark(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvPageMark"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvPageMark(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    // Takes the block and the text; the copy's words 4 and 6 are 0.
    void Assign(const TCvItem& Source) override;

    // The field's text or format (bytes).
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Text) { FText = Text; }

private:
    std::string FText;
};
