/*
 * Keeps raw item pointers in the order they register and owns them: registering, unregistering and
 * index lookup all work on one list, which Clear and the destructor delete, while destroyed notes
 * are only recorded.
 */
#pragma once

#include "score/model/Item.h"

#include <algorithm>
#include <vector>

// An item owner for tests: a plain list, optionally posing as a measure.
class TTestOwner : public TCvItemOwner {
public:
    explicit TTestOwner(bool isMeasure = false) : FIsMeasure(isMeasure) {}
    ~TTestOwner() override { Clear(); }

    void Clear()
    {
        // The list is swapped out first, so an UnregisterItem call made during a delete finds it
        // empty and cannot upset the loop.
        std::vector<TCvItem*> items;
        items.swap(Items);
        for (TCvItem* item : items) delete item;
    }
    void RegisterItem(TCvItem* item) override
    {
        if (!Locked) Items.push_back(item);
    }
    void UnregisterItem(TCvItem* item) override
    {
        Items.erase(std::remove(Items.begin(), Items.end(), item), Items.end());
    }
    int IndexOfItem(const TCvItem* item) const override
    {
        auto it = std::find(Items.begin(), Items.end(), item);
        return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
    }
    // Only compared, never dereferenced.
    TCvMeasure* AsMeasure() override { return FIsMeasure ? reinterpret_cast<TCvMeasure*>(this) : nullptr; }
    void NoteDestroyed(TCvItem* note) override { Destroyed.push_back(note); }

    std::vector<TCvItem*> Items;
    std::vector<TCvItem*> Destroyed;
    // Blocks registration only; UnregisterItem still removes items.
    bool Locked = false;

private:
    bool FIsMeasure;
};
