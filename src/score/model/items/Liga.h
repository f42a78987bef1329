#pragma once

#include "score/model/Item.h"

// Block offsets of a slur.
namespace LigaBlock {
constexpr size_t Extent = 0; // u16 ticks from the owning note's position
constexpr size_t EndVoiceKey = 2;
constexpr size_t Flags = 3;       // lfTie, lfStemUp
constexpr size_t StartX = 4;      // i16, horizontal, layout units
constexpr size_t StartOffset = 6; // i16, vertical, layout units
constexpr size_t EndX = 8;        // i16
constexpr size_t EndOffset = 10;  // i16
constexpr size_t Control1X = 12;  // i16 control offsets from the ends, eighths at scale 100
constexpr size_t Control1Y = 14;
constexpr size_t Control2X = 16;
constexpr size_t Control2Y = 18;
constexpr size_t Color = 20; // u32 Windows colour
constexpr size_t Byte24 = 24;
constexpr size_t FontIndex = 25;
constexpr uint16_t Size = 26;
} // namespace LigaBlock

// Slur flags (block byte 3).
enum : uint8_t {
    lfStemUp = 0x01,
    lfTie = 0x10,
};

// A slur or tie (kind 30), owned by the note where it begins.
class TCvLiga : public TCvItem {
public:
    explicit TCvLiga(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvLiga"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvLiga(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    // A note the layout links the slur to at run time; not stored.
    TCvItem* Note() const { return FNote; }
    void SetNote(TCvItem* Note) { FNote = Note; }

private:
    TCvItem* FNote = nullptr;
};
