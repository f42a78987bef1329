#pragma once

#include <algorithm>
#include <vector>

// Lists of the model's objects that their container owns; each object enters
// and leaves its container's list itself.
namespace CvLists {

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
