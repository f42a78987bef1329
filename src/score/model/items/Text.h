#pragma once

#include "score/model/Item.h"

#include <string>
#include <vector>

// Block offsets of a text object.
namespace TextBlock {
constexpr size_t X = 0; // i16, eighths of a layout unit
constexpr size_t Y = 2;
constexpr size_t Width = 4;      // i16 measured by the layout, 0 = measure again (0 in a copy)
constexpr size_t Height = 6;     // i16 measured by the layout (0 in a copy)
constexpr size_t Page = 8;       // 1-based page number
constexpr size_t Flags = 10;     // bit 0 behind the music; bits 4-5 alignment (1 centred, 2 right)
constexpr size_t FontSize = 11;  // points, 0 = 8
constexpr size_t FontStyle = 12; // 0x01 bold, 0x02 italic, 0x04 underline, 0x08 strike-out
constexpr size_t Color = 16;     // u32 Windows colour
constexpr size_t Angle = 20;     // u16 degrees
constexpr uint16_t Size = 24;
} // namespace TextBlock

// A text placed on a page (kind 200): lines and a font name.
class TCvText : public TCvItem {
public:
    explicit TCvText(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvText"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvText(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    // Appends the source's lines to these and takes its block and font name;
    // the copy's words 4 and 6 are 0.
    void Assign(const TCvItem& Source) override;

    // The lines (UTF-8; wide strings in streams).
    const std::vector<std::string>& Lines() const { return FLines; }
    std::vector<std::string>& Lines() { return FLines; }
    void ClearLines() { FLines.clear(); }
    // The font name (bytes); empty means "Arial" where the text is drawn.
    const std::string& FontName() const { return FFontName; }
    void SetFontName(const std::string& Name) { FFontName = Name; }

private:
    std::vector<std::string> FLines;
    std::string FFontName;
};
