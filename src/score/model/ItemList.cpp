#include "score/model/ItemList.h"

#include "score/model/Item.h"

#include <algorithm>

TCvItem* TCvItemList::Get(int index) const
{
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)] : nullptr;
}

int TCvItemList::IndexOf(const TCvItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TCvItemList::Add(TCvItem* item)
{
    if (item) FItems.push_back(item);
}

void TCvItemList::Insert(int index, TCvItem* item)
{
    if (!item) return;
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
}

bool TCvItemList::Remove(const TCvItem* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end()) return false;
    FItems.erase(it);
    return true;
}

void TCvItemList::Clear()
{
    std::vector<TCvItem*> items;
    items.swap(FItems);
    for (TCvItem* item : items) delete item;
}
