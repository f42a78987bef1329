#pragma once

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
    TCvItem* Get(int index) const;
    int IndexOf(const TCvItem* item) const;
    void Add(TCvItem* item);
    // index is clamped to 0..Count
    void Insert(int index, TCvItem* item);
    // Takes the item out without freeing it; false when it is not there.
    bool Remove(const TCvItem* item);
    // Frees every item, the last first; the list is empty afterwards.
    void Clear();
    const std::vector<TCvItem*>& Items() const { return FItems; }

private:
    std::vector<TCvItem*> FItems;
};
