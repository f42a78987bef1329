#pragma once

#include "score/model/Item.h"
#include "score/model/ItemList.h"

#include <vector>

// Block offsets of a grace-note group.
namespace GraceBlock {
constexpr size_t Position = 0; // u16 ticks
constexpr size_t VoiceKey = 2;
constexpr size_t Flags = 3;      // 0x01, 0x10: how the group is played
constexpr size_t NoteLength = 4; // u16 fixed length of each note, 0 = their own
constexpr size_t Spacing = 7;    // space between the notes
constexpr uint16_t Size = 12;
} // namespace GraceBlock

// A grace-note group (kind 32) at the time position of a main note; owns its
// grace notes, whose positions count from 0 within the group.
class TCvVorschlag : public TCvItem, public TCvItemListOwner {
public:
    explicit TCvVorschlag(TCvItemOwner* Owner);
    ~TCvVorschlag() override;

    const char* ClassName() const override { return "TCvVorschlag"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvVorschlag(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    // AddNote is ignored while locked.
    void AddNote(TCvItem* Note) { RegisterItem(Note); }
    void RemoveNote(TCvItem* Note) { UnregisterItem(Note); }
    // Takes the note out of the group without freeing it.
    void DeleteNote(int Index) { FItems.Remove(FItems.Get(Index)); }
    int NoteCount() const { return ItemCount(); }
    TCvItem* GetNote(int Index) const { return GetItem(Index); }
    int IndexOfNote(const TCvItem* Note) const { return IndexOfItem(Note); }
    const std::vector<TCvItem*>& Notes() const { return Items(); }
    void ClearNotes() { ClearItems(); }

    // TCvItemOwner
    TCvItem* AsItem() override { return this; }
    const TCvItem* AsItem() const override { return this; }

    // While set, items created with this owner are not added (see AddNote).
    bool Lock = false;

protected:
    bool ItemsLocked() const override { return Lock; }
};
