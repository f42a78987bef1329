/*
 * Keeps strings and their object pointers in one vector and finds them by position, text, object
 * or name. While the sorted flag is set, Find's binary search decides where AddObject inserts and
 * where IndexOf looks; otherwise additions go to the end and IndexOf scans from the front. The
 * search needs the items in AnsiCompareText order, so SetString, InsertObject and Exchange throw
 * on a sorted list.
 */
#include "platform/StringList.h"

#include "platform/CaseFold.h"

#include <algorithm>

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::CheckUnsorted() const
{
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
}

// The reference points into the list's own storage, so copy the string before adding or deleting
// items.
const std::string& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FItems[index].Text;
}

void* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[index].Object;
}

void TStringList::SetString(int index, const std::string& s)
{
    CheckUnsorted();
    CheckIndex(index);
    FItems[index].Text = s;
}

void TStringList::SetObject(int index, void* object)
{
    CheckIndex(index);
    FItems[index].Object = object;
}

int TStringList::AddObject(const std::string& s, void* object)
{
    // Count() is the place for an unsorted list. On a sorted one Find overwrites it, even on a
    // miss, with the place that keeps the order.
    int index = Count();
    if (FSorted && Find(s, index)) {
        // The item already held keeps its own object; the one passed in is not stored.
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
        // dupAccept: after the equal ones, so that equal strings keep their adding order.
        while (index < Count() && AnsiSameText(FItems[index].Text, s)) ++index;
    }
    FItems.insert(FItems.begin() + index, TItem{s, object});
    return index;
}

void TStringList::InsertObject(int index, const std::string& s, void* object)
{
    CheckUnsorted();
    // Unlike CheckIndex this accepts index == Count(), which appends.
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    FItems.insert(FItems.begin() + index, TItem{s, object});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

void TStringList::Exchange(int index1, int index2)
{
    CheckUnsorted();
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[index1], FItems[index2]);
}

int TStringList::IndexOf(const std::string& s) const
{
    if (FSorted) {
        int index;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (AnsiSameText(FItems[i].Text, s)) return i;
    return -1;
}

int TStringList::IndexOfObject(const void* object) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].Object == object) return i;
    return -1;
}

void TStringList::SetSorted(bool sorted)
{
    // Sorts only when the flag goes on; switching it off leaves the items in their present order.
    if (sorted && !FSorted) Sort();
    FSorted = sorted;
}

void TStringList::Sort()
{
    // A stable sort, so strings that differ only in case keep their relative order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TItem& a, const TItem& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
}

bool TStringList::Find(const std::string& s, int& index) const
{
    auto it = std::lower_bound(FItems.begin(), FItems.end(), s, [](const TItem& item, const std::string& key) {
        return AnsiCompareText(item.Text, key) < 0;
    });
    // Set on a miss too, since AddObject inserts there; it equals Count() when s sorts after every
    // item.
    index = static_cast<int>(it - FItems.begin());
    return it != FItems.end() && AnsiSameText(it->Text, s);
}

std::string TStringList::Text() const
{
    std::string out;
    for (const TItem& item : FItems) {
        out += item.Text;
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // Steps over the '\n' of a "\r\n" pair so that it ends one line, not two: "a\r\n\r\nb"
        // gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));

    // Cleared only after the lines are copied out, because text may refer to a string of this very
    // list.
    Clear();
    for (std::string& line : lines) AddObject(line, nullptr);
}

std::string TStringList::Names(int index) const
{
    const std::string& s = Strings(index);
    // The first '=' splits the line, so "a=b=c" has the name "a" and the value "b=c".
    size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string& s = Strings(index);
    size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(const std::string& name) const
{
    // Scans in both modes, because a sorted list is ordered by whole lines and not by names.
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = FItems[i].Text;
        size_t eq = s.find('=');
        if (eq != std::string::npos && AnsiSameText(s.substr(0, eq), name)) return i;
    }
    return -1;
}

std::string TStringList::Values(const std::string& name) const
{
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value)
{
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    if (i < 0) {
        AddObject(name + "=" + value, nullptr);
    } else if (FSorted) {
        // New text may belong elsewhere in the order, so the line is deleted and added again; its
        // object is fetched first, as Delete discards it.
        void* object = FItems[i].Object;
        Delete(i);
        AddObject(name + "=" + value, object);
    } else {
        // An unsorted line keeps its position and its object.
        FItems[i].Text = name + "=" + value;
    }
}
