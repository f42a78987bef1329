#pragma once

#include "score/model/Item.h"

#include <string>

// Block offsets of a page field.
namespace PageMarkBlock {
constexpr size_t X = 0;       // i16, eighths of a layout unit
constexpr size_t Y = 2;
constexpr size_t Word4 = 4;   // i16, 0 in a copy
constexpr size_t Word6 = 6;   // i16, 0 in a copy
constexpr size_t Page = 10;   // i16, 1-based page number
constexpr size_t Field = 12;  // the field's kind in the high four bits
constexpr size_t Value = 16;  // 4 bytes
constexpr size_t Word22 = 22; // i16
constexpr size_t Byte24 = 24;
constexpr uint16_t Size = 28;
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
