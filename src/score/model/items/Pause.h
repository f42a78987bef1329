#pragma once

#include "score/model/Item.h"
#include "score/model/ItemList.h"

#include <vector>

class TCvVoice;

// Block offsets of a rest.
namespace PauseBlock {
constexpr size_t Position = 0; // u16 ticks
constexpr size_t Length = 2;   // i16 notated length, dots not included
constexpr size_t Duration = 4; // i16 length with dots
constexpr size_t VoiceKey = 6;
constexpr size_t Offset = 8; // i16 vertical offset in layout units
// The offset of a rest the layout places beside another voice (up for the
// first voice, down for the others); any other offset is the rest's own place.
constexpr int VoiceOffset = 96;
constexpr size_t Flags = 10; // 0x80 hidden, bits 2-3 brackets
constexpr size_t Color = 12; // u32 Windows colour
constexpr size_t FontIndex = 16;
constexpr size_t Byte17 = 17; // 100 when created
constexpr uint16_t Size = 20;
} // namespace PauseBlock

// A rest (kind 21), with the dots and marks attached to it.
class TCvPause : public TCvItem, public TCvItemListOwner {
public:
    explicit TCvPause(TCvItemOwner* Owner);
    ~TCvPause() override;

    const char* ClassName() const override { return "TCvPause"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvPause(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    // Attached items; AddItem is ignored while locked, InsertItem is not (a
    // caller that locks inserts at a place of its own).
    void AddItem(TCvItem* Item) { RegisterItem(Item); }
    void InsertItem(int Index, TCvItem* Item) { FItems.Insert(Index, Item); }
    void RemoveItem(TCvItem* Item) { UnregisterItem(Item); }

    // TCvItemOwner
    TCvItem* AsItem() override { return this; }
    const TCvItem* AsItem() const override { return this; }

    // While set, items created with this owner are not added (see AddItem).
    bool Lock = false;
    TCvVoice* Voice = nullptr; // set by the layout

protected:
    bool ItemsLocked() const override { return Lock; }
};
