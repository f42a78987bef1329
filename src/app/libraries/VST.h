#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFVSTEditor;

// One instrument plug-in of the user's list: the plug-in's URI (kept as the
// "file name"), the name parts refer to and an optional group. Texts are UTF-8.
class TCvVSTDescription {
public:
    const std::string& FileName() const { return FFileName; }
    const std::string& Name() const { return FName; }
    const std::string& Group() const { return FGroup; }
    // Each stores a text that differs other than in letter case and then
    // sends the change notification.
    void SetFileName(const std::string& Text);
    void SetName(const std::string& Text);
    void SetGroup(const std::string& Text);

    // Whether the plug-in was installed when the list last looked; an entry of
    // a missing plug-in stays in the list, only marked.
    bool Available() const { return FAvailable; }
    void SetAvailable(bool Value) { FAvailable = Value; }

    std::function<void(TCvVSTDescription*)> OnChange;
    // The window showing this plug-in, or nil.
    TFVSTEditor* Window = nullptr;

private:
    void Store(std::string& Field, const std::string& Text);

    std::string FFileName, FName, FGroup;
    bool FAvailable = true;
};

namespace VSTList {
// One "VST" + i value: file name, name and group joined by ",". Within a field
// '%' and ',' (and line breaks, and blanks or quotes at a field's ends, which
// the ini file would drop) are written as %XX, so that every entry reads back
// as written.
std::string Join(const std::string& FileName, const std::string& Name, const std::string& Group);
// Splits a value: the file name up to the first ",", the name up to the next,
// the group the rest (empty when absent); %XX sequences are decoded.
void Split(const std::string& Value, std::string& FileName, std::string& Name, std::string& Group);
} // namespace VSTList

// The user's list of instrument plug-ins, kept in the list file "VST.ini".
class TCvVST {
public:
    // The list file and the test whether a plug-in's URI is installed (nil:
    // asks the program's plug-in host).
    explicit TCvVST(std::string IniFileName, std::function<bool(const std::string& FileName)> Installed = nullptr);
    // Saves first when modified (errors are dropped).
    ~TCvVST();
    TCvVST(const TCvVST&) = delete;
    TCvVST& operator=(const TCvVST&) = delete;

    const std::string& IniFileName() const { return FIniFileName; }
    bool Modified() const { return FModified; }

    void Clear();
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // nil outside 0..count-1
    TCvVSTDescription* GetItem(int Index) const;
    // Appends a new entry and marks the list modified.
    TCvVSTDescription* Add();
    // Takes the entry out of the list and marks the list modified; the caller
    // owns it then (nil when it is none of the list's).
    std::unique_ptr<TCvVSTDescription> Remove(TCvVSTDescription* Entry);
    // The first entry of that name, letter case ignored; nil when none.
    TCvVSTDescription* FindByName(const std::string& Name) const;
    // Each non-empty group once, in list order.
    void GetGroups(std::vector<std::string>& Strings) const;

    // Reads the list file; entries of plug-ins not installed are kept and
    // marked unavailable. Clears the modified flag.
    void Load();
    // Writes the list file and clears the modified flag.
    void Save();
    // Looks again whether the entry's plug-in is installed.
    void Check(TCvVSTDescription& Entry) const;

private:
    void Changed(TCvVSTDescription* Entry);

    std::string FIniFileName;
    std::function<bool(const std::string&)> FInstalled;
    std::vector<std::unique_ptr<TCvVSTDescription>> FItems;
    bool FModified = false;
};
