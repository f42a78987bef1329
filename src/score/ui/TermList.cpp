/*
 * Keeps a list of owned terms and turns it into numbered keys of an ini section and back. Clearing
 * and reassigning both go through Replace, which swaps the new entries in, tells the notice and
 * only then lets the old terms die. Loading and extracting keep the same order, so listeners can
 * still compare addresses they hold. Adding, inserting and moving tell nobody, because no term
 * leaves the list.
 */
#include "score/ui/TermList.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_map>

namespace {

constexpr const char* Section = "Terms";

// The number a whole token reads as; 0 when it is none.
int NumberOr0(const std::string& Token)
{
    if (Token.empty()) return 0;
    char* end = nullptr;
    const long value = std::strtol(Token.c_str(), &end, 10);
    // Text left after the digits, as in "12x", makes the whole token count as 0. A long can be
    // wider than an int, so the range is checked before the cast.
    if (*end != '\0' || value < -2147483647L - 1 || value > 2147483647L) return 0;
    return static_cast<int>(value);
}

// The integer before the next comma, taken off with it; 0 and the text kept
// when no comma is left.
int CutNumber(std::string& Text)
{
    const size_t comma = Text.find(',');
    if (comma == std::string::npos) return 0;
    const int value = NumberOr0(Text.substr(0, comma));
    // The comma goes too, so calls can be chained: "1,0,64" returns 1 and leaves "0,64".
    Text.erase(0, comma + 1);
    return value;
}

std::string Upper(std::string Text)
{
    for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Text;
}

} // namespace

TECTermDescription& TECTermList::Add(const TECTermDescription& Term)
{
    FItems.push_back(std::make_unique<TECTermDescription>(Term));
    return *FItems.back();
}

int TECTermList::IndexOf(const TECTermDescription* Term) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Term) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<TECTermDescription> TECTermList::Extract(int Index)
{
    if (Index < 0 || Index >= Count()) return nullptr;
    std::unique_ptr<TECTermDescription> term = std::move(FItems[static_cast<size_t>(Index)]);
    FItems.erase(FItems.begin() + Index);
    // The term is already out of the list but still alive here, so a listener can match its
    // address while the list no longer shows it.
    FNotice.Tell(term.get());
    return term;
}

void TECTermList::Move(int From, int To)
{
    if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To) return;
    std::unique_ptr<TECTermDescription> term = std::move(FItems[static_cast<size_t>(From)]);
    FItems.erase(FItems.begin() + From);
    // To is the final index, counted after the removal: moving 0 to 2 in A B C D gives B C A D.
    FItems.insert(FItems.begin() + To, std::move(term));
}

void TECTermList::Clear() { Replace({}); }

void TECTermList::Replace(std::vector<std::unique_ptr<TECTermDescription>> Items)
{
    // After the swap the parameter holds the old terms, which are freed when it goes away, after
    // the notice.
    std::swap(FItems, Items);
    FNotice.Tell();
}

std::vector<TECTermDescription*> TECTermList::Assign(const std::vector<const TECTermDescription*>& Order)
{
    // These pointers lead into the elements of FItems, so that vector must not change before
    // Replace is called.
    std::unordered_map<const TECTermDescription*, std::unique_ptr<TECTermDescription>*> own;
    for (auto& item : FItems) own.emplace(item.get(), &item);
    std::vector<std::unique_ptr<TECTermDescription>> items;
    std::vector<TECTermDescription*> terms;
    for (const TECTermDescription* wanted : Order) {
        const auto at = own.find(wanted);
        // An address that occurs twice in Order finds its entry already moved out the second time
        // and gets a fresh term there.
        if (at != own.end() && *at->second)
            items.push_back(std::move(*at->second));
        else
            items.push_back(std::make_unique<TECTermDescription>());
        terms.push_back(items.back().get());
    }
    Replace(std::move(items));
    return terms;
}

void TECTermList::Insert(int Index, std::unique_ptr<TECTermDescription> Term)
{
    if (!Term) return;
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, std::move(Term));
}

void TECTermList::LoadTerms(const TIniFile& File)
{
    // The old terms live on until the users have been told.
    std::vector<std::unique_ptr<TECTermDescription>> old;
    std::swap(old, FItems);
    const int count = File.ReadCount(Section, "TermMax", "Term");
    for (int i = 0; i < count; ++i) {
        std::string value = File.ReadString(Section, "Term" + std::to_string(i), "");
        // A missing or empty key is skipped, so later terms move up and their index can be lower
        // than the number in their key.
        if (value.empty()) continue;
        TECTermDescription term;
        const size_t comma = value.find(',');
        if (comma != std::string::npos) {
            term.Text = value.substr(0, comma);
            value.erase(0, comma + 1);
        }
        // For "cresc,1,0,64," the text is already cut off, leaving "1,0,64,"; the kind becomes 1,
        // Value1 0 and Value2 64, and Data stays empty.
        term.Kind = CutNumber(value);
        term.Value1 = CutNumber(value);
        const size_t last = value.find(',');
        if (last == std::string::npos) {
            term.Value2 = NumberOr0(value);
        } else {
            term.Value2 = NumberOr0(value.substr(0, last));
            // Everything after this comma is data, so the data may contain commas itself.
            term.Data = value.substr(last + 1);
        }
        Add(term);
    }
    FNotice.Tell();
}

void TECTermList::SaveTerms(TIniFile& File) const
{
    File.WriteInteger(Section, "TermMax", Count());
    for (int i = 0; i < Count(); ++i) {
        const TECTermDescription& t = Items(i);
        File.WriteString(Section, "Term" + std::to_string(i),
                         t.Text + "," + std::to_string(t.Kind) + "," + std::to_string(t.Value1) + "," +
                             std::to_string(t.Value2) + "," + t.Data);
    }
}

TECTermDescription* TECTermList::FindTerm(const std::string& Text) const
{
    const std::string key = Upper(Text);
    // With several matching texts the first in list order wins.
    for (const auto& term : FItems)
        if (term->Kind != 0 && Upper(term->Text) == key) return term.get();
    return nullptr;
}

void TECTermList::LoadTerms() { LoadTerms(TIniFile(FFile)); }

void TECTermList::SaveTerms() const
{
    TIniFile file(FFile);
    SaveTerms(file);
}

std::string TECTermList::DefaultFileName() { return Paths::SettingsDir() + "Terms.ini"; }
