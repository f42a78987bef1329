/*
 * Keeps registry-style keys and values in an ini file, one section per full key path. FullPath
 * turns each key argument into a normalized path, either absolute or joined to the open key, and
 * the key methods compare that path with the store's section names. OpenKey must succeed before
 * values can be read or written, since the value methods use the current path as their section.
 * DeleteKey and CloseKey can empty that path again, after which reads and writes throw until
 * another key is opened.
 */
#include "platform/Registry.h"

#include "platform/CaseFold.h"
#include "platform/Paths.h"

#include <vector>

namespace {

// "a\\b\" -> "a\b": no empty parts, no leading or trailing separator.
std::string NormalizeKey(const std::string& key)
{
    // Copies the non-empty runs between separators and puts one '\' before each run but the first.
    // For "\a\\b\" the runs are "a" and "b", giving "a\b"; a key made only of separators gives "".
    std::string out;
    size_t i = 0;
    while (i < key.size()) {
        size_t next = key.find('\\', i);
        if (next == std::string::npos) next = key.size();
        if (next > i) {
            if (!out.empty()) out += '\\';
            out.append(key, i, next - i);
        }
        i = next + 1;
    }
    return out;
}

// Whether section is key itself or one of its sub-keys.
bool IsWithin(const std::string& section, const std::string& key)
{
    // Only section is normalized here, so key must already be in normalized form and not empty, as
    // the callers ensure.
    std::string s = AnsiLowerCase(NormalizeKey(section)), k = AnsiLowerCase(key);
    // The character after the prefix must be a separator: with key "a\b", the section "a\b\c" is
    // within it but "a\bc" is not. The size test comes first so that s[k.size()] is a real
    // character.
    return s == k || (s.size() > k.size() && s.compare(0, k.size(), k) == 0 && s[k.size()] == '\\');
}

// The store trims blanks around values and drops a pair of enclosing quotes;
// such values are written quoted so that they read back unchanged.
std::string Stored(const std::string& value)
{
    if (value.empty()) return value;
    bool blankEdge = value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t';
    bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    // Only the outer pair is lost on reading, so a value "x" that has its own quotes is written as
    // ""x"" and comes back with them.
    return blankEdge || quoted ? '"' + value + '"' : value;
}

} // namespace

TRegistry::TRegistry() : TRegistry(Paths::SettingsDir() + "Registry.ini") {}

TRegistry::TRegistry(const std::string& storeFileName) : FStore(storeFileName) {}

std::string TRegistry::FullPath(const std::string& key) const
{
    if (!key.empty() && key[0] == '\\') return NormalizeKey(key);
    // With no key open the joined text starts with '\', which NormalizeKey drops, so the key
    // counts from the root. An empty key gives the current path itself.
    return NormalizeKey(FCurrentPath + "\\" + key);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    std::string path = FullPath(key);
    if (path.empty()) return false;
    // The leading '\' marks the path as absolute; without it KeyExists would join it to the
    // current path a second time.
    if (!KeyExists("\\" + path)) {
        if (!canCreate) return false;
        FStore.AddSection(path);
    }
    // Reached only on success, so a failed OpenKey leaves the previously open key open.
    FCurrentPath = path;
    return true;
}

bool TRegistry::KeyExists(const std::string& key) const
{
    std::string path = FullPath(key);
    if (path.empty()) return false;
    TStringList sections;
    FStore.ReadSections(sections);
    // A key exists also when only a sub-key has a section: with the single section "a\b", both "a"
    // and "a\b" are found. This is why OpenKey adds no sections for parents.
    for (int i = 0; i < sections.Count(); ++i)
        if (IsWithin(sections.Strings(i), path)) return true;
    return false;
}

bool TRegistry::DeleteKey(const std::string& key)
{
    std::string path = FullPath(key);
    if (path.empty()) return false;
    TStringList sections;
    // The names are copied to a list first, so erasing sections does not disturb the loop.
    FStore.ReadSections(sections);
    bool found = false;
    for (int i = 0; i < sections.Count(); ++i) {
        if (!IsWithin(sections.Strings(i), path)) continue;
        FStore.EraseSection(sections.Strings(i));
        found = true;
    }
    // If the open key was deleted, directly or through a parent, it is closed so that later writes
    // do not bring its section back.
    if (found && IsWithin(FCurrentPath, path)) FCurrentPath.clear();
    return found;
}

void TRegistry::CheckOpen(const std::string& name, const char* what) const
{
    if (FCurrentPath.empty()) throw ERegistryException(std::string("Failed to ") + what + " data for '" + name + "'");
}

bool TRegistry::ValueExists(const std::string& name) const
{
    // With no key open this answers false instead of throwing, and DeleteValue relies on that.
    return !FCurrentPath.empty() && FStore.ValueExists(FCurrentPath, name);
}

bool TRegistry::DeleteValue(const std::string& name)
{
    if (!ValueExists(name)) return false;
    FStore.DeleteKey(FCurrentPath, name);
    return true;
}

std::string TRegistry::ReadString(const std::string& name) const
{
    CheckOpen(name, "get");
    return FStore.ReadString(FCurrentPath, name, "");
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    CheckOpen(name, "set");
    FStore.WriteString(FCurrentPath, name, Stored(value));
}

int TRegistry::ReadInteger(const std::string& name) const
{
    CheckOpen(name, "get");
    if (!FStore.ValueExists(FCurrentPath, name)) throw ERegistryException("Failed to get data for '" + name + "'");
    // Two defaults that differ tell a stored integer from text that is none.
    int a = FStore.ReadInteger(FCurrentPath, name, 0), b = FStore.ReadInteger(FCurrentPath, name, 1);
    if (a != b) throw ERegistryException("Invalid data type for '" + name + "'");
    return a;
}

void TRegistry::WriteInteger(const std::string& name, int value)
{
    CheckOpen(name, "set");
    FStore.WriteInteger(FCurrentPath, name, value);
}
