/*
 * Keeps the user's list of instrument plug-ins in memory and in one section of an ini file. Every
 * entry made by Add reports text changes to its list through OnChange; the list then marks itself
 * modified and looks up again whether the plug-in is installed. Load builds its entries through
 * the same path and lowers the modified flag at the end, while the destructor saves a list whose
 * flag is still raised. Join and Split turn an entry into a single ini value and back.
 */
#include "libraries/VST.h"

#include "platform/CaseFold.h"
#include "platform/IniFile.h"
#include "platform/PluginHost.h"
#include "platform/StringList.h"

#include <algorithm>
#include <cctype>

// ---- TCvVSTDescription ----

void TCvVSTDescription::Store(std::string& Field, const std::string& Text)
{
    // An equal text ends here without a notification, so setting the same value again does not
    // mark the list modified.
    if (AnsiSameText(Field, Text)) return;
    Field = Text;
    if (OnChange) OnChange(this);
}

void TCvVSTDescription::SetFileName(const std::string& Text) { Store(FFileName, Text); }
void TCvVSTDescription::SetName(const std::string& Text) { Store(FName, Text); }
void TCvVSTDescription::SetGroup(const std::string& Text) { Store(FGroup, Text); }

// ---- VSTList ----

namespace {

constexpr char VSTSection[] = "VST";

bool Edge(char C) { return C == ' ' || C == '\t' || C == '"' || C == '\''; }

std::string Encode(const std::string& Field)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < Field.size(); ++i) {
        const char c = Field[i];
        // Blanks and quotes are escaped only as the first or last character; inside a field they
        // stay readable.
        const bool atEdge = i == 0 || i + 1 == Field.size();
        // The '%' must be escaped too, or a literal "%2C" in a name would read back as a comma.
        // "A,B%" becomes "A%2CB%25".
        if (c == '%' || c == ',' || c == '\r' || c == '\n' || (atEdge && Edge(c))) {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else
            out += c;
    }
    return out;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

// A '%' not followed by two hex digits stays as it is.
std::string Decode(const std::string& Field)
{
    std::string out;
    for (size_t i = 0; i < Field.size(); ++i) {
        if (Field[i] == '%' && i + 2 < Field.size() && HexDigit(Field[i + 1]) >= 0 && HexDigit(Field[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(Field[i + 1]) * 16 + HexDigit(Field[i + 2]));
            // Skips the two digits just used; the loop itself steps over the '%'. Decoded
            // characters are not looked at again, so "%252C" gives "%2C".
            i += 2;
        } else
            out += Field[i];
    }
    return out;
}

bool HostHas(const std::string& Uri)
{
    TPluginHost* host = PluginHost();
    // Without a host, no plug-in counts as installed.
    if (!host) return false;
    for (const TPluginHost::TInstrument& i : host->Instruments())
        if (i.Uri == Uri) return true;
    return false;
}

} // namespace

namespace VSTList {

std::string Join(const std::string& FileName, const std::string& Name, const std::string& Group)
{
    return Encode(FileName) + "," + Encode(Name) + "," + Encode(Group);
}

void Split(const std::string& Value, std::string& FileName, std::string& Name, std::string& Group)
{
    // The commas are searched before decoding, because a comma inside a field is still written as
    // %2C at this point.
    const size_t first = Value.find(',');
    // Without a comma, first is npos and substr takes the whole value as the file name.
    FileName = Decode(Value.substr(0, first));
    Name.clear();
    Group.clear();
    if (first == std::string::npos) return;
    const size_t second = Value.find(',', first + 1);
    Name = Decode(Value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    // Further commas stay in the group: "a,b,c,d" gives the group "c,d".
    if (second != std::string::npos) Group = Decode(Value.substr(second + 1));
}

} // namespace VSTList

// ---- TCvVST ----

TCvVST::TCvVST(std::string IniFileName, std::function<bool(const std::string&)> Installed)
    : FIniFileName(std::move(IniFileName)),
      FInstalled(Installed ? std::move(Installed) : HostHas)
{
}

TCvVST::~TCvVST()
{
    if (!FModified) return;
    // An exception must not leave a destructor, as that would end the program.
    try {
        Save();
    } catch (...) {
    }
}

void TCvVST::Clear() { FItems.clear(); }

TCvVSTDescription* TCvVST::GetItem(int Index) const
{
    return Index >= 0 && Index < GetCount() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TCvVST::Changed(TCvVSTDescription* Entry)
{
    FModified = true;
    // The changed text may be the file name, so availability is looked up again. SetAvailable
    // sends no notification, so this does not call itself.
    if (Entry) Check(*Entry);
}

TCvVSTDescription* TCvVST::Add()
{
    FItems.push_back(std::make_unique<TCvVSTDescription>());
    TCvVSTDescription* entry = FItems.back().get();
    // The callback holds a plain pointer to this list, which is why Remove has to detach it.
    entry->OnChange = [this](TCvVSTDescription* E) { Changed(E); };
    FModified = true;
    return entry;
}

std::unique_ptr<TCvVSTDescription> TCvVST::Remove(TCvVSTDescription* Entry)
{
    auto at = std::find_if(FItems.begin(), FItems.end(), [Entry](const auto& e) { return e.get() == Entry; });
    if (at == FItems.end()) return nullptr;
    std::unique_ptr<TCvVSTDescription> taken = std::move(*at);
    FItems.erase(at);
    // The entry may outlive the list, so it must no longer call back into it.
    taken->OnChange = nullptr;
    FModified = true;
    return taken;
}

TCvVSTDescription* TCvVST::FindByName(const std::string& Name) const
{
    for (const auto& e : FItems)
        if (AnsiSameText(e->Name(), Name)) return e.get();
    return nullptr;
}

void TCvVST::GetGroups(std::vector<std::string>& Strings) const
{
    Strings.clear();
    for (const auto& e : FItems)
        if (!e->Group().empty() && std::find(Strings.begin(), Strings.end(), e->Group()) == Strings.end())
            Strings.push_back(e->Group());
}

void TCvVST::Check(TCvVSTDescription& Entry) const { Entry.SetAvailable(FInstalled(Entry.FileName())); }

void TCvVST::Load()
{
    // Frees the entries, so pointers obtained from GetItem or Add before this call are no longer
    // valid.
    Clear();
    TIniFile ini(FIniFileName);
    const int count = ini.ReadCount(VSTSection, "VSTMax", "VST");
    for (int i = 0; i < count; ++i) {
        const std::string value = ini.ReadString(VSTSection, "VST" + std::to_string(i), "");
        if (value.empty()) continue;
        std::string fileName, name, group;
        VSTList::Split(value, fileName, name, group);
        TCvVSTDescription* entry = Add();
        entry->SetFileName(fileName);
        entry->SetName(name);
        entry->SetGroup(group);
        // Needed for an entry whose three texts are all empty: its setters change nothing, send no
        // notification and so trigger no check.
        Check(*entry);
    }
    // Add and the setters have raised the flag, though the list now matches what was read.
    FModified = false;
}

void TCvVST::Save()
{
    TIniFile ini(FIniFileName);
    // Removes the old keys first: when five entries shrink to three, VST3 and VST4 would otherwise
    // remain in the section.
    ini.EraseSection(VSTSection);
    ini.WriteInteger(VSTSection, "VSTMax", GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const TCvVSTDescription* e = GetItem(i);
        ini.WriteString(VSTSection, "VST" + std::to_string(i), VSTList::Join(e->FileName(), e->Name(), e->Group()));
    }
    FModified = false;
}
