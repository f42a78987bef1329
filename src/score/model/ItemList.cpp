/*
 * Keeps the ordered, owning lists of items and the operations that owners build on them. Items
 * enter through RegisterItem during construction and leave through UnregisterItem during
 * destruction, so creating or deleting an item changes the list being worked on.
 */
#include "score/model/ItemList.h"

#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"

#include <algorithm>

TCvItem* TCvItemList::Get(int Index) const
{
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)] : nullptr;
}

int TCvItemList::IndexOf(const TCvItem* Item) const
{
    // From the back: readers ask for the item they just appended.
    const auto it = std::find(FItems.rbegin(), FItems.rend(), Item);
    return it == FItems.rend() ? -1 : static_cast<int>(FItems.rend() - it) - 1;
}

void TCvItemList::Add(TCvItem* Item)
{
    if (Item) FItems.push_back(Item);
}

void TCvItemList::Insert(int Index, TCvItem* Item)
{
    if (!Item) return;
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
}

bool TCvItemList::Remove(const TCvItem* Item)
{
    // From the back: Clear frees the last item first.
    auto it = std::find(FItems.rbegin(), FItems.rend(), Item);
    if (it == FItems.rend()) return false;
    // A reverse iterator's base() lies one element further on, so stepping once before converting
    // gives the found item itself.
    FItems.erase(std::next(it).base());
    return true;
}

void TCvItemList::Clear()
{
    // Last to first; each item leaves the list in its destructor.
    while (!FItems.empty()) {
        TCvItem* item = FItems.back();
        delete item;
        // Normally the destructor has already taken the item out. If its owner did not, it is
        // dropped here, or the loop would delete it twice.
        if (!FItems.empty() && FItems.back() == item) FItems.pop_back();
    }
}

void TCvItemListOwner::MoveItem(int From, int To)
{
    TCvItem* item = FItems.Get(From);
    if (!item) return;
    // To counts positions after this removal: moving A from 0 to 2 in A B C D gives B C A D.
    FItems.Remove(item);
    FItems.Insert(To, item);
}

TCvItem* FirstOfKind(const TCvItemListOwner* Owner, uint8_t Kind)
{
    if (!Owner) return nullptr;
    for (TCvItem* item : Owner->Items())
        if (item && item->Kind() == Kind) return item;
    return nullptr;
}

TCvItem* LastOfKind(const TCvItemListOwner* Owner, uint8_t Kind)
{
    if (!Owner) return nullptr;
    for (auto it = Owner->Items().rbegin(); it != Owner->Items().rend(); ++it)
        if (*it && (*it)->Kind() == Kind) return *it;
    return nullptr;
}

void ForgetPlacements(const TCvItemListOwner& Owner)
{
    for (TCvItem* item : Owner.Items()) {
        // Going through SetPlacement lets an active PlacementLog record the old placement first.
        item->SetPlacement(nullptr);
        if (const auto* held = dynamic_cast<const TCvItemListOwner*>(item)) ForgetPlacements(*held);
    }
}

void TCvItemListOwner::AppendCopies(const std::vector<TCvItem*>& Sources)
{
    // Each CreateItem call below may grow this owner's list, which would invalidate the iteration
    // if Sources were that list.
    const std::vector<TCvItem*> sources = Sources; // fixed before appending
    for (const TCvItem* from : sources) {
        TCvItem* item = CvEditor::CreateItem(from->Kind(), this);
        if (!item) continue;
        if (IndexOfItem(item) < 0) {
            delete item; // declined while locked
            continue;
        }
        item->Assign(*from);
    }
}

void TCvItemListOwner::RegisterItem(TCvItem* Item)
{
    if (!ItemsLocked()) FItems.Add(Item);
}
