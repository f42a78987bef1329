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

// Gives every entry its position in the list as its Index.
template <class T> void Renumber(const std::vector<T*>& list)
{
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
        list[i]->Index = i;
}

// Removes the first occurrence of p, if any.
template <class T> void EraseOne(std::vector<T*>& list, const T* p)
{
    auto it = std::find(list.begin(), list.end(), p);
    if (it != list.end())
        list.erase(it);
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
