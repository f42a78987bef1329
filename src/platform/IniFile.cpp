/*
 * Keeps an ini file in memory as a list of parsed lines that still carry their raw text, so a
 * change rewrites just the lines it touches. Public calls take FMutex and reach Refresh, which
 * compares the file's stamp with the one last seen and loads again when they differ. Key lookups
 * go through an index of line positions, which is valid only until FLines changes. Writes pass a
 * change function to Modify, which refreshes, applies it, saves the whole file and rolls back or
 * reports when that fails. The free functions at the top convert between text and values without
 * regard to the user's locale.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/CaseFold.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <unordered_set>

namespace {

std::string Trim(const std::string& s)
{
    const char* blanks = " \t";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Drops one enclosing pair only, and both ends must be the same quote character. The size check
// keeps a lone quote from counting as both ends.
std::string Unquote(const std::string& s)
{
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

std::string OneLine(std::string s)
{
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// Strict check that decides whether Load takes the bytes as UTF-8 or converts them. An empty text
// is valid.
bool IsValidUtf8(const std::string& s)
{
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; a stray continuation byte such as
        // 0x80 gives 0 and fails.
        int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        // Masks off the length bits: a three-byte lead keeps 0x7F >> 3 = 0x0F, its low four bits.
        char32_t cp = c & (0x7F >> (len == 1 ? 0 : len));
        for (int k = 1; k < len; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // The smallest code point for each length, which refuses overlong forms: C0 80 decodes to
        // 0, below the 0x80 that two bytes must reach. Surrogates and values above 0x10FFFF fail
        // as well.
        static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Blanks, an optional sign, then decimal digits or hex digits after "$" / "0x"; hex
// gives a 32-bit pattern ("$FFFFFFFF" is -1). False for anything else.
bool ParseInteger(const std::string& text, int& result)
{
    size_t i = text.find_first_not_of(' '); // leading blanks pass, as in StrToInt
    if (i == std::string::npos) return false;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or a hex prefix with no digit after it is no number.
    if (i >= text.size()) return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d = c >= '0' && c <= '9'             ? c - '0'
            : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (d < 0) return false;
        v = v * base + d;
        // Checking after each digit keeps v within 32 bits, so the next multiplication cannot
        // overflow 64 bits.
        if (v > 0xFFFFFFFFull) return false;
    }
    int64_t value;
    if (base == 16) {
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
    } else {
        // The negative range reaches one further: "-2147483648" passes while "2147483648" fails.
        if (v > (negative ? 2147483648ull : 2147483647ull)) return false;
        value = static_cast<int64_t>(v);
    }
    result = static_cast<int>(negative ? -value : value);
    return true;
}

// Converts the whole text or fails, leaving result untouched on failure. A comma counts as the
// decimal separator only when it is the single one and there is no point: "1,5" gives 1.5, while
// "1,234,5" stays as it is and is refused.
bool ParseFloat(std::string text, double& result)
{
    if (text.find('.') == std::string::npos) {
        size_t comma = text.find(',');
        if (comma != std::string::npos && text.find(',', comma + 1) == std::string::npos) text[comma] = '.';
    }
    // Stream extraction does not read infinities and NaN, so the spellings FormatFloat writes are
    // matched here first, in either case.
    std::string upper = AnsiUpperCase(text);
    if (upper == "INF" || upper == "+INF" || upper == "-INF" || upper == "NAN") {
        result = upper == "NAN" ? NAN : upper[0] == '-' ? -INFINITY : INFINITY;
        return true;
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v;
    if (!(in >> v)) return false;
    // Anything left after the number refuses the text, so "1.5x" does not pass as 1.5.
    if (in.peek() != std::char_traits<char>::eof()) return false;
    result = v;
    return true;
}

std::string FormatFloat(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // 15 significant digits when they give the value back, else 17.
    for (int precision : {15, 17}) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(precision);
        out << value;
        double back;
        if (precision == 17 || (ParseFloat(out.str(), back) && back == value)) return out.str();
    }
    return std::string();
}

} // namespace

// A missing file has the same stamp as a fresh object, so Refresh then returns without loading and
// the object starts out empty.
TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName))
{
    TLock lock(FMutex);
    Refresh();
}

// Sorts a line into section, key or other and keeps the raw text for saving. A header without "]"
// takes the rest of the line as its name, and text after "]" is ignored. Only the first "=" splits
// a key line, so "a=b=c" has the value "b=c".
TIniFile::TLine TIniFile::ParseLine(std::string raw)
{
    TLine line;
    std::string t = Trim(raw);
    if (!t.empty() && t[0] == '[') {
        line.Kind = lkSection;
        size_t close = t.find(']');
        line.Name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!t.empty() && t[0] != ';') {
        size_t eq = t.find('=');
        if (eq != std::string::npos) {
            line.Kind = lkKey;
            line.Name = Trim(t.substr(0, eq));
            line.Value = Unquote(Trim(t.substr(eq + 1)));
        }
    }
    line.Raw = std::move(raw);
    return line;
}

// Identifies the state of the file on disk. Device and inode reveal a file replaced by another
// one, even with equal size and time. When stat fails, the stamp says that no file exists.
TIniFile::TFileStamp TIniFile::StampOf(const std::string& fileName)
{
    TFileStamp stamp;
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0) return stamp;
    stamp.Exists = true;
    stamp.Regular = S_ISREG(st.st_mode);
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = static_cast<uint64_t>(st.st_size);
    stamp.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

void TIniFile::Refresh() const
{
    TFileStamp now = StampOf(FFileName);
    // An unreadable file is tried again on each call, since what blocked it, such as its
    // permissions, need not show in the stamp.
    if (now == FStamp && !FUnreadable) return;
    // The stamp is taken before the content is read, so a change made during loading differs from
    // it and is picked up by the next Refresh.
    FStamp = now;
    Load();
}

// Rebuilds the lines from the file described by FStamp, which Refresh must have set. The state is
// cleared first, so a missing or unreadable file leaves no old lines behind.
void TIniFile::Load() const
{
    FLines.clear();
    FIndexed = false;
    FUnreadable = false;
    FReadError.clear();
    FBom = false;
    if (!FStamp.Exists) return;

    std::string text;
    try {
        if (!FStamp.Regular) throw EFOpenError("not a file");
        // Checked against the stamp, before the content is brought into memory.
        if (FStamp.Size > MaxFileSize)
            throw EFOpenError("\"" + FFileName + "\" is larger than " + std::to_string(MaxFileSize >> 20) +
                              " MB and is not read");
        TMemoryStream data;
        data.LoadFromFile(FFileName);
        text.assign(reinterpret_cast<const char*>(data.Memory()), data.Bytes().size());
    } catch (const Exception& e) {
        // Reads give their defaults; writes refuse, so the file is not lost.
        FUnreadable = true;
        FReadError = e.what();
        return;
    }
    // The mark has to go before parsing, or a "[" on the first line would not be the first
    // character and its section would be lost.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        FBom = true;
        text.erase(0, 3);
    }
    // One invalid sequence is enough to have the whole text converted.
    if (!IsValidUtf8(text)) text = Text::AnsiToUtf8(text);

    size_t br = text.find_first_of("\r\n");
    // The first break found stands for the whole file, and Save ends each line with it, so mixed
    // line ends become uniform. A file without a break leaves FLineBreak as it was.
    if (br != std::string::npos) FLineBreak = text.compare(br, 2, "\r\n") == 0 ? "\r\n" : text.substr(br, 1);

    TStringList lines;
    lines.SetText(text);
    FLines.reserve(lines.Count());
    for (int i = 0; i < lines.Count(); ++i) FLines.push_back(ParseLine(lines.Strings(i)));
}

void TIniFile::Save()
{
    // FLines is empty after a failed load, so saving it would replace the file's content.
    if (FUnreadable)
        throw EWriteError("Cannot save \"" + FFileName + "\": the file could not be read (" + FReadError + ")");
    std::string text = FBom ? "\xEF\xBB\xBF" : "";
    for (const TLine& line : FLines) text += line.Raw + FLineBreak;
    AtomicReplace(FFileName, [&](TStream& s) { s.WriteBuffer(text.data(), static_cast<int64_t>(text.size())); });
    // Takes over the stamp of the file just written, so that the next Refresh does not load this
    // object's own change again.
    FStamp = StampOf(FFileName);
}

// Runs change on the current lines and saves when it returns true; false means nothing was altered
// and the file is not touched. The caller must hold FMutex.
template <class Change> void TIniFile::Modify(Change change)
{
    // Must come before the change, so that it applies to what is on disk now and does not
    // overwrite another program's edit with older lines.
    Refresh();
    std::vector<TLine> before = FLines;
    bool changed = false;
    try {
        changed = change();
        if (changed) {
            FIndexed = false;
            Save();
        }
    } catch (const Exception& e) {
        // With changed still false the exception came from the change itself, and the lines may be
        // half edited, so they are restored even when a handler is set.
        if (!changed || !FOnWriteFailure) {
            FLines = std::move(before);
            FIndexed = false;
            throw;
        }
        // Called with FMutex held; the mutex is recursive, so the handler may use this object on
        // the same thread.
        FOnWriteFailure(e);
    } catch (...) {
        FLines = std::move(before);
        FIndexed = false;
        throw;
    }
}

namespace {

// The line break cannot occur in a name taken from a line, so section "ab" with key "c" stays
// distinct from "a" with "bc".
std::string IndexName(const std::string& section, const std::string& ident)
{
    return AnsiLowerCase(section) + '\n' + AnsiLowerCase(ident);
}

} // namespace

void TIniFile::BuildIndex() const
{
    if (FIndexed) return;
    FKeyIndex.clear();
    // Only a section's first occurrence is read, as FindSection finds it.
    std::unordered_set<std::string> seen;
    bool first = false;
    std::string section;
    for (size_t i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        if (line.Kind == lkSection) {
            section = AnsiLowerCase(line.Name);
            // insert reports false for a repeated section name, so the keys of a second [A] are
            // skipped. Keys above the first header are skipped too, as first starts out false.
            first = seen.insert(section).second;
        } else if (line.Kind == lkKey && first) {
            // emplace keeps an entry already present, so the first of several equal keys wins.
            FKeyIndex.emplace(section + '\n' + AnsiLowerCase(line.Name), i);
        }
    }
    FIndexed = true;
    ++FIndexBuilds;
}

int TIniFile::IndexBuilds() const
{
    TLock lock(FMutex);
    return FIndexBuilds;
}

void TIniFile::SetOnWriteFailure(TWriteFailure Handler)
{
    TLock lock(FMutex);
    FOnWriteFailure = std::move(Handler);
}

bool TIniFile::FindSection(const std::string& section, size_t& first, size_t& end) const
{
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Kind != lkSection || !AnsiSameText(FLines[i].Name, section)) continue;
        first = i;
        end = i + 1;
        while (end < FLines.size() && FLines[end].Kind != lkSection) ++end;
        return true;
    }
    return false;
}

// Gives the key's position in FLines, or -1. Callers refresh first, and the position holds only
// until a line is inserted or erased.
int TIniFile::FindKey(const std::string& section, const std::string& ident) const
{
    BuildIndex();
    const auto at = FKeyIndex.find(IndexName(section, Trim(ident)));
    return at == FKeyIndex.end() ? -1 : static_cast<int>(at->second);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def) const
{
    TLock lock(FMutex);
    Refresh();
    int i = FindKey(section, ident);
    return i < 0 ? def : FLines[i].Value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const
{
    int value;
    return ParseInteger(ReadString(section, ident, ""), value) ? value : def;
}

// With entries Item0, Item1 and Item4, a stated count of 1000000 gives 5, while a count of 3
// leaves Item4 out and gives 2.
int TIniFile::ReadCount(const std::string& section, const std::string& ident, const std::string& entryKey) const
{
    // Held across both steps; ReadInteger locks the recursive mutex again.
    TLock lock(FMutex);
    const int count = ReadInteger(section, ident, 0);
    size_t first = 0, end = 0;
    if (count <= 0 || !FindSection(section, first, end)) return 0;
    // The index as ReadString finds it: the key's decimal digits, no leading
    // zero; a list holds at most MaxListCount entries, as a library file does.
    int highest = -1;
    for (size_t i = first + 1; i < end; ++i) {
        const TLine& line = FLines[i];
        if (line.Kind != lkKey || line.Name.size() <= entryKey.size() ||
            !AnsiSameText(line.Name.substr(0, entryKey.size()), entryKey))
            continue;
        const std::string digits = line.Name.substr(entryKey.size());
        // At most five digits keeps stoi in range. "Item01" is passed over because a read of
        // "Item1" would not find it.
        if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int index = std::stoi(digits);
        if (index < count && index < MaxListCount) highest = std::max(highest, index);
    }
    return highest + 1;
}

std::string TIniFile::ReadError() const
{
    TLock lock(FMutex);
    Refresh();
    return FReadError;
}

// Text such as "yes" is no integer and gives the default, not true.
bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& ident, double def) const
{
    double value;
    return ParseFloat(ReadString(section, ident, ""), value) ? value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    TLock lock(FMutex);
    const std::string sec = Trim(OneLine(section)), name = Trim(OneLine(ident)), text = OneLine(value);
    Modify([&] {
        int k = FindKey(sec, name);
        if (k >= 0) {
            TLine& line = FLines[k];
            // An identical line needs no write. "a = 1" differs from "a=1", so writing 1 there
            // still rewrites the line, keeping the key's spelling from the file.
            if (line.Raw == line.Name + "=" + text) return false;
            line = ParseLine(line.Name + "=" + text);
            return true;
        }
        size_t first, end;
        if (!FindSection(sec, first, end)) {
            // Sets the new section apart with a blank line unless the file is empty or already
            // ends in one.
            if (!FLines.empty() && !Trim(FLines.back().Raw).empty()) FLines.push_back(ParseLine(""));
            FLines.push_back(ParseLine("[" + sec + "]"));
            first = FLines.size() - 1;
            end = FLines.size();
        }
        // After the section's last non-blank line, before the blank ones.
        size_t at = end;
        while (at > first + 1 && Trim(FLines[at - 1].Raw).empty()) --at;
        // With the header at 4, keys at 5 and 6, a blank at 7 and the next header at 8, at goes
        // from 8 to 7 and the key lands right after 6. It stops at first + 1, so the key stays
        // below its header.
        FLines.insert(FLines.begin() + at, ParseLine(name + "=" + text));
        return true;
    });
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& ident, double value)
{
    WriteString(section, ident, FormatFloat(value));
}

bool TIniFile::SectionExists(const std::string& section) const
{
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

// A key with an empty value counts as present.
bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    TLock lock(FMutex);
    Refresh();
    return FindKey(section, ident) >= 0;
}

void TIniFile::ReadSection(const std::string& section, TStringList& strings) const
{
    ListKeys(section, strings, [](const TLine& line) { return line.Name; });
}

// Lists headers without keys too, which SectionExists reports as absent.
void TIniFile::ReadSections(TStringList& strings) const
{
    TLock lock(FMutex);
    Refresh();
    strings.Clear();
    for (const TLine& line : FLines)
        if (line.Kind == lkSection && strings.IndexOf(line.Name) < 0) strings.Add(line.Name);
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& strings) const
{
    ListKeys(section, strings, [](const TLine& line) { return line.Name + "=" + line.Value; });
}

// Clears strings even when the section is not found. Equal keys are listed once per line, although
// ReadString sees only the first.
void TIniFile::ListKeys(const std::string& section, TStringList& strings,
                        const std::function<std::string(const TLine&)>& entry) const
{
    TLock lock(FMutex);
    Refresh();
    strings.Clear();
    size_t first, end;
    if (!FindSection(section, first, end)) return;
    for (size_t i = first + 1; i < end; ++i)
        if (FLines[i].Kind == lkKey) strings.Add(entry(FLines[i]));
}

void TIniFile::EraseSection(const std::string& section)
{
    TLock lock(FMutex);
    Modify([&] {
        bool changed = false;
        size_t first, end;
        // Removes each section of that name, along with the comments inside it; the search starts
        // over because erasing shifts the lines.
        while (FindSection(section, first, end)) {
            FLines.erase(FLines.begin() + first, FLines.begin() + end);
            changed = true;
        }
        return changed;
    });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    TLock lock(FMutex);
    Modify([&] {
        bool changed = false;
        // Repeats until no equal key is left, so with x=1 and x=2 in the section the second does
        // not surface once the first is gone.
        for (int k; (k = FindKey(section, ident)) >= 0; changed = true) {
            FLines.erase(FLines.begin() + k);
            // Without this the index would still find the erased key at a position that now
            // belongs to another line.
            FIndexed = false;
        }
        return changed;
    });
}

void TIniFile::AddSection(const std::string& section)
{
    TLock lock(FMutex);
    const std::string sec = Trim(OneLine(section));
    Modify([&] {
        size_t first, end;
        if (FindSection(sec, first, end)) return false;
        if (!FLines.empty() && !Trim(FLines.back().Raw).empty()) FLines.push_back(ParseLine(""));
        FLines.push_back(ParseLine("[" + sec + "]"));
        return true;
    });
}

void TIniFile::UpdateFile()
{
    TLock lock(FMutex);
    // Rewrites an existing file even when nothing changed, but does not create one when there is
    // neither a file nor a line to write.
    Modify([this] { return FStamp.Exists || !FLines.empty(); });
}
