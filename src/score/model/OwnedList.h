#pragma once

#include <algorithm>
#include <vector>

// The lists of pieces, parts, staves, voices, measures and columns that their
// containers keep; an owned object enters and leaves its container's list itself.
namespace CvLists {

// The entry at Index; nil outside the list.
template <class T> T* At(const std::vector<T*>& list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : nullptr;
}

// Gives the entries from position From on their positions as their Index;
// those before it have not moved.
template <class T> void Renumber(const std::vector<T*>& list, int from = 0)
{
    for (int i = static_cast<int>(list.size()) - 1; i >= std::max(from, 0); --i)
        list[i]->Index = i;
}

// The position at which an entry goes for an insertion index: the end for an
// index outside 0..count.
template <class T> int InsertAt(const std::vector<T*>& list, int index)
{
    const int count = static_cast<int>(list.size());
    return index < 0 || index > count ? count : index;
}

// Removes p, looking from the back (containers free their entries from the
// last to the first); returns the position it had, -1 when it is not there.
template <class T> int EraseOne(std::vector<T*>& list, const T* p)
{
    const auto it = std::find(list.rbegin(), list.rend(), p);
    if (it == list.rend())
        return -1;
    const int index = static_cast<int>(list.rend() - it) - 1;
    list.erase(std::next(it).base());
    return index;
}

// Frees the entries from the last to the first. An entry leaves the list in
// its destructor unless the list is locked; the loop ends either way.
template <class T> void FreeAll(std::vector<T*>& list)
{
    while (!list.empty()) {
        T* p = list.back();
        delete p;
        if (!list.empty() && list.back() == p)
            list.pop_back();
    }
}

} // namespace CvLists
