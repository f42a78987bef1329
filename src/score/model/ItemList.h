#pragma once

#include "score/model/ItemOwner.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TCvItem;

// The list an item owner keeps: raw pointers it frees itself. Items leave the
// list in their destructors (through the owner's UnregisterItem). An owner
// calls Clear in its own destructor, while it can still answer UnregisterItem.
class TCvItemList {
public:
    TCvItemList() = default;
    TCvItemList(const TCvItemList&) = delete;
    TCvItemList& operator=(const TCvItemList&) = delete;
    ~TCvItemList() { Clear(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    // nil outside 0..Count-1
    TCvItem* Get(int Index) const;
    int IndexOf(const TCvItem* Item) const;
    void Add(TCvItem* Item);
    // Index is clamped to 0..Count
    void Insert(int Index, TCvItem* Item);
    // Puts Item at Index in place of the item there, which the caller keeps
    // (reordering the list); nothing outside 0..Count-1.
    void Set(int Index, TCvItem* Item)
    {
        if (Index >= 0 && Index < Count()) FItems[static_cast<std::size_t>(Index)] = Item;
    }
    // Takes the item out without freeing it; false when it is not there.
    bool Remove(const TCvItem* Item);
    // Frees every item, the last first; the list is empty afterwards.
    void Clear();
    const std::vector<TCvItem*>& Items() const { return FItems; }

private:
    std::vector<TCvItem*> FItems;
};

// An item owner whose items live in one TCvItemList: every owner of the tree
// (notes, rests, grace groups, measures, columns, parts, the score and user
// symbols) keeps, registers and looks up its items through it. An owner that
// must answer for its items while they are freed (NoteDestroyed) frees them in
// its own destructor.
class TCvItemListOwner : public TCvItemOwner {
public:
    int ItemCount() const { return FItems.Count(); }
    // nil outside 0..ItemCount-1
    TCvItem* GetItem(int Index) const { return FItems.Get(Index); }
    const std::vector<TCvItem*>& Items() const { return FItems.Items(); }
    // Frees every item.
    void ClearItems() { FItems.Clear(); }
    // Takes the item at From out and puts it at To (clamped to the list).
    void MoveItem(int From, int To);
    // Appends copies of Sources, which may be this owner's own list; kinds the
    // factory does not know and copies the owner declines are left out.
    void AppendCopies(const std::vector<TCvItem*>& Sources);

    // TCvItemOwner: a new item is declined while ItemsLocked says so.
    void RegisterItem(TCvItem* Item) override;
    void UnregisterItem(TCvItem* Item) override { FItems.Remove(Item); }
    int IndexOfItem(const TCvItem* Item) const override { return FItems.IndexOf(Item); }

protected:
    // The owner's lock flag.
    virtual bool ItemsLocked() const { return false; }

    TCvItemList FItems; // owned
};

// The first or last item of a kind in Owner's list; nil when none or without an owner.
TCvItem* FirstOfKind(const TCvItemListOwner* Owner, uint8_t Kind);
TCvItem* LastOfKind(const TCvItemListOwner* Owner, uint8_t Kind);
// Drops the placements of Owner's items and of the items they hold, whose
// elements the layout hands to other items.
void ForgetPlacements(const TCvItemListOwner& Owner);
