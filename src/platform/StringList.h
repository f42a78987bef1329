#pragma once

#include "platform/Exception.h"

#include <string>
#include <vector>

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// How a sorted list treats an added string that it already holds.
enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list of UTF-8 strings, each with an attached object pointer that the list
// does not own. Strings compare case-insensitively (AnsiCompareText). "Name=Value"
// lines give Names and Values, as ini-like lists use them.
class TStringList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int index) const;
    void* Objects(int index) const;
    void SetString(int index, const std::string& s);
    void SetObject(int index, void* object);

    int Add(const std::string& s) { return AddObject(s, nullptr); }
    int AddObject(const std::string& s, void* object);
    void Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }
    void InsertObject(int index, const std::string& s, void* object);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    void Exchange(int index1, int index2);

    int IndexOf(const std::string& s) const;
    int IndexOfObject(const void* object) const;

    // Sorted lists keep their order on Add and refuse Insert and SetString.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    void Sort();
    // Binary search of a sorted list: true when found; index is the first match
    // or the place where s would be inserted.
    bool Find(const std::string& s, int& index) const;

    // Every line followed by "\r\n"; reading splits at "\r\n", "\n" or "\r", and a
    // final line break adds no empty line.
    std::string Text() const;
    void SetText(const std::string& text);

    // The part before the first '=' ("" when the line has none), and the part after it.
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    int IndexOfName(const std::string& name) const;
    std::string Values(const std::string& name) const;
    // Replaces the value of the first line named name, adds a line when there is
    // none; an empty value deletes the line.
    void SetValue(const std::string& name, const std::string& value);

private:
    struct TItem {
        std::string Text;
        void* Object;
    };
    void CheckIndex(int index) const;
    void CheckUnsorted() const;

    std::vector<TItem> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
};
