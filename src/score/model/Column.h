#pragma once

#include "platform/Bytes.h"
#include "platform/Stream.h"
#include "score/model/ItemList.h"
#include "score/model/ItemOwner.h"

#include <cstdint>
#include <vector>

class TCvItem;
class TCvPiece;
struct TCvMeasureLayout;

// A measure column: what all parts of a piece share at one measure index -
// time-signature change, page and staff breaks, the column-level items
// (time signatures, tempo marks, barlines, repeats ...) and spacing offsets.
class TCvColumn : public TCvItemListOwner {
public:
    struct TSettings {
        static constexpr size_t PageBreak = 10;     // u16: 0 none, n = n - 1 empty pages follow
        static constexpr size_t StaffBreak = 12;    // byte: 1 = the system ends here
        static constexpr size_t TimeSignature = 14; // u16: numerator * 256 + denominator, 0 = none
        static constexpr size_t EndWidth = 16;      // byte: 1/8 units the measure end keeps
        static constexpr size_t NumberOffset = 32;  // i16, 1/8 units
        static constexpr size_t Size = 36;
    };
    static constexpr uint16_t SectionCount = 3;

    // Raises "Is not owner of the Piece" without a piece; registers with it.
    explicit TCvColumn(TCvPiece* Piece);
    ~TCvColumn() override;
    TCvColumn(const TCvColumn&) = delete;
    TCvColumn& operator=(const TCvColumn&) = delete;

    // Copies the block, the spacing offsets and the items (replacing its own).
    void Assign(const TCvColumn& Source);

    TCvPiece* Piece() const { return FPiece; }

    // Frees the multi-measure rests (kind 42) among the items.
    void DeleteKind42Items();

    std::vector<uint8_t>& Block() { return FBlock; }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    uint16_t PageBreak() const { return Bytes::GetU16(&FBlock[TSettings::PageBreak]); }
    uint8_t StaffBreak() const { return FBlock[TSettings::StaffBreak]; }
    uint16_t TimeSignature() const { return Bytes::GetU16(&FBlock[TSettings::TimeSignature]); }
    int16_t NumberOffset() const { return Bytes::GetI16(&FBlock[TSettings::NumberOffset]); }

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    // Extra space after each time slot of the formatted column, 1/8 units.
    std::vector<int16_t> DoleOffsets;
    int32_t Index = 0;
    TCvMeasureLayout* Layout = nullptr; // set by the layout
    uint16_t SettingsSize = TSettings::Size;
    // While set, items created with the column as owner are not added.
    bool LockItems = false;

protected:
    bool ItemsLocked() const override { return LockItems; }

private:
    TCvPiece* FPiece;
    std::vector<uint8_t> FBlock;
};
