#pragma once

#include <algorithm>
#include <vector>

// The lists of pieces, parts, staves, voices, measures and columns that their
// containers keep; an owned object enters and leaves its container's list itself.
namespace CvLists {

// The entry at Index; nil outside the list.
template <class T> T* At(const std::vector<T*>& List, int Index)
{
    return Index >= 0 && Index < static_cast<int>(List.size()) ? List[Index] : nullptr;
}

// Gives the entries from position From on their positions as their Index;
// those before it have not moved.
template <class T> void Renumber(const std::vector<T*>& List, int From = 0)
{
    for (int i = static_cast<int>(List.size()) - 1; i >= std::max(From, 0); --i) List[i]->Index = i;
}

// The position at which an entry goes for an insertion index: the end for an
// index outside 0..count.
template <class T> int InsertAt(const std::vector<T*>& List, int Index)
{
    const int count = static_cast<int>(List.size());
    return Index < 0 || Index > count ? count : Index;
}

// Removes p, looking from the back (containers free their entries from the
// last to the first); returns the position it had, -1 when it is not there.
template <class T> int EraseOne(std::vector<T*>& List, const T* P)
{
    const auto it = std::find(List.rbegin(), List.rend(), P);
    if (it == List.rend()) return -1;
    const int index = static_cast<int>(List.rend() - it) - 1;
    List.erase(std::next(it).base());
    return index;
}

// Moves the entry at From to To, those between shifting by one toward From;
// false when either lies outside the list.
template <class T> bool Move(std::vector<T*>& List, int From, int To)
{
    const int count = static_cast<int>(List.size());
    if (From < 0 || From >= count || To < 0 || To >= count) return false;
    T* p = List[From];
    List.erase(List.begin() + From);
    List.insert(List.begin() + To, p);
    return true;
}

// Frees the entries from the last to the first. An entry leaves the list in
// its destructor unless the list is locked; the loop ends either way.
template <class T> void FreeAll(std::vector<T*>& List)
{
    while (!List.empty()) {
        T* p = List.back();
        delete p;
        if (!List.empty() && List.back() == p) List.pop_back();
    }
}

} // namespace CvLists
