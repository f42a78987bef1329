#pragma once

#include "platform/Geometry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCvItem;
class TCvStaff;
struct TCvCalcItem;
struct TCvLayoutRow;
struct TCvMeasureLayout;

// Placement roles.
enum : uint8_t {
    prItem = 0,    // the item itself
    prBarline = 7, // barline segment over a group of staves
    prStem = 25,   // stem of a note
    prBeam = 26,   // beam of a beam group
};

// Placement flags set by the formatter.
enum : uint8_t {
    pfLyric = 1,          // a lyric
    pfShapedTie = 2,      // a tie or slur with an explicit shape
    pfShapedTieEnd = 3,   // the second placement of such a tie ending in its measure
    pfCancelAtEnd = 0x20, // key cancellation at the end of the previous measure
};

// Row flag: the box is relative to its staff row and scales with the row.
constexpr uint8_t rfRowScaled = 0x10;

// A value few elements carry, kept out of line so that the others pay one
// pointer for it; allocated at the first write, copied deeply.
template <class T> class TCvAside {
public:
    TCvAside() = default;
    TCvAside(const TCvAside& Other) : FValue(Other.FValue ? std::make_unique<T>(*Other.FValue) : nullptr) {}
    TCvAside(TCvAside&&) noexcept = default;
    TCvAside& operator=(const TCvAside& Other)
    {
        if (this != &Other) FValue = Other.FValue ? std::make_unique<T>(*Other.FValue) : nullptr;
        return *this;
    }
    TCvAside& operator=(TCvAside&&) noexcept = default;

    // The value, or an empty one when none was written.
    const T& Get() const
    {
        static const T none{};
        return FValue ? *FValue : none;
    }
    T& Edit()
    {
        if (!FValue) FValue = std::make_unique<T>();
        return *FValue;
    }
    void Clear() { FValue.reset(); }

private:
    std::unique_ptr<T> FValue;
};

// What only some elements have: the elements a beam or a key cancellation
// refers to, the text of a page mark, the offsets of an element being dragged
// the reference width of a shaped slur and the arch of a slur's piece.
struct TCvCalcExtra {
    std::vector<TCvCalcItem*> Refs; // beam: its stems; key cancellation: the key it cancels
    std::string Text;
    TPoint DragOffset;     // drag offsets while the low four bits of Flags hold a drag state
    uint16_t RefWidth = 0; // slur: width at which its control offsets were set, 0 none
    // A piece of a slur or tie broken over systems, shaped by the layout:
    // its control offsets, eighths at scale 100 as the item's words.
    std::array<int16_t, 4> PieceShape{};
    bool HasPieceShape = false;
};

// A placed element: one visible thing at one place, made by the layout for an
// item. Boxes are in eighths of a layout pixel; for glyph and text elements
// Left is the offset from the anchor, Top and Bottom the vertical extent from
// the staff reference line and Right the width. Elements are pooled by their
// measure record and reused from one formatting to the next. A large score
// holds some hundred thousand of them: keep the fields few and narrow.
struct TCvCalcItem {
    TCvMeasureLayout* Layout = nullptr; // the record that holds the element
    TCvItem* Item = nullptr;            // the item shown; nil for a barline segment
    TCvStaff* Staff = nullptr;          // barline segment: the first staff of its group
    TCvCalcItem* Next = nullptr;        // the placement made before for the same item
    TCvLayoutRow* Row = nullptr;        // staff row, filled by the page layout
    TCvAside<TCvCalcExtra> Aside;
    int16_t FirstRow = 0; // row index of the element's staff
    int16_t LastRow = 0;  // last row of an element across staves
    uint8_t Role = prItem;
    uint8_t Flags = 0;
    uint8_t StaffScale = 0; // staff size percent
    uint8_t RowFlags = 0;
    int16_t Reach = 0;      // end tick, measure or staff count, part index: per kind
    uint16_t LeftWidth = 0; // layout pixels needed left of the time position
    int16_t RightWidth = 0; // and right of it
    uint16_t Extra = 0;     // a slur's length; a mark at a note: the staff position it stands by + 0x8000
    TRect Box;
    TRect Box2;

    const std::vector<TCvCalcItem*>& Refs() const { return Aside.Get().Refs; }
    std::vector<TCvCalcItem*>& EditRefs() { return Aside.Edit().Refs; }
    const std::string& Text() const { return Aside.Get().Text; }
    std::string& EditText() { return Aside.Edit().Text; }
    TPoint DragOffset() const { return Aside.Get().DragOffset; }
    void SetDragOffset(TPoint Offset)
    {
        if (Offset != TPoint{} || DragOffset() != TPoint{}) Aside.Edit().DragOffset = Offset;
    }
    int RefWidth() const { return Aside.Get().RefWidth; }
    void SetRefWidth(int Width)
    {
        if (Width != 0 || RefWidth() != 0) Aside.Edit().RefWidth = static_cast<uint16_t>(Width);
    }
    // The control offsets of a slur piece's own arch, nil when the piece
    // takes the item's words.
    const int16_t* PieceShape() const
    {
        const TCvCalcExtra& extra = Aside.Get();
        return extra.HasPieceShape ? extra.PieceShape.data() : nullptr;
    }
    void SetPieceShape(const int (&Controls)[4])
    {
        TCvCalcExtra& extra = Aside.Edit();
        for (size_t k = 0; k < 4; ++k)
            extra.PieceShape[k] = static_cast<int16_t>(std::clamp(Controls[k], -32768, 32767));
        extra.HasPieceShape = true;
    }
    void ClearPieceShape()
    {
        if (PieceShape()) Aside.Edit().HasPieceShape = false;
    }
};
static_assert(sizeof(void*) != 8 || sizeof(TCvCalcItem) <= 96, "a placed element grew");
using PCvCalcItem = TCvCalcItem*;
