#include "score/exchange/MusicXMLTokenizer.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <string_view>

namespace CvTypes {

namespace {

bool StartsWith(std::string_view s, size_t at, std::string_view prefix)
{
    return s.size() - std::min(at, s.size()) >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string AsciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// UTF-16 code units of the bytes after the byte-order mark, as UTF-8.
std::string FromUtf16(const std::string& bytes, size_t start, bool bigEndian)
{
    const size_t units = (bytes.size() - start) / 2;
    std::u16string text;
    text.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        const auto a = static_cast<uint8_t>(bytes[start + 2 * i]), b = static_cast<uint8_t>(bytes[start + 2 * i + 1]);
        text.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return Text::Utf16ToUtf8(text);
}

// The encoding named by an XML declaration at the start of 8-bit text, lower case.
std::string DeclaredEncoding(std::string_view s)
{
    if (!StartsWith(s, 0, "<?xml")) return {};
    const size_t end = s.find("?>");
    const std::string_view decl = s.substr(0, end);
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos) return {};
    const size_t close = decl.find(decl[q], q + 1);
    if (close == std::string_view::npos) return {};
    return AsciiLower(decl.substr(q + 1, close - q - 1));
}

// Length of the valid UTF-8 sequence at s[i]; 0 when none starts there.
size_t Utf8SequenceLength(std::string_view s, size_t i)
{
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) return 1;
    size_t len;
    char32_t cp, min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else
        return 0;
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// UTF-8 as it stands; a byte that starts no valid sequence is taken as a
// windows-1252 character, as older files mislabelled as UTF-8 hold them.
// Valid text is kept as it is, without a copy.
std::string RepairUtf8(std::string s, size_t start)
{
    size_t i = start;
    while (i < s.size()) {
        if (static_cast<uint8_t>(s[i]) < 0x80) { // most of a document is ASCII
            ++i;
            continue;
        }
        const size_t len = Utf8SequenceLength(s, i);
        if (!len) break;
        i += len;
    }
    if (i == s.size()) {
        s.erase(0, start);
        return s;
    }
    std::string out;
    out.reserve(s.size());
    out.append(s, start, i - start);
    while (i < s.size()) {
        const size_t len = Utf8SequenceLength(s, i);
        if (len) {
            out.append(s, i, len);
            i += len;
        } else {
            out += Text::AnsiToUtf8(std::string(1, s[i]));
            ++i;
        }
    }
    return out;
}

// The document as UTF-8, without the byte-order mark and without NUL characters.
std::string DecodeDocument(std::string bytes)
{
    const size_t n = bytes.size();
    const auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    std::string text;
    if (n >= 2 && at(0) == 0xFF && at(1) == 0xFE)
        text = FromUtf16(bytes, 2, false);
    else if (n >= 2 && at(0) == 0xFE && at(1) == 0xFF)
        text = FromUtf16(bytes, 2, true);
    else if (n >= 4 && at(0) == '<' && at(1) == 0 && at(2) == '?' && at(3) == 0)
        text = FromUtf16(bytes, 0, false);
    else if (n >= 4 && at(0) == 0 && at(1) == '<' && at(2) == 0 && at(3) == '?')
        text = FromUtf16(bytes, 0, true);
    else {
        const size_t start = n >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF ? 3 : 0;
        const std::string_view raw(bytes.data() + start, n - start);
        const std::string encoding = start ? std::string() : DeclaredEncoding(raw);
        if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "latin-1" || encoding == "l1" ||
            encoding == "iso_8859-1" || encoding == "iso8859-1") {
            text.reserve(raw.size());
            for (char c : raw) Text::AppendUtf8(text, static_cast<uint8_t>(c));
        } else if (encoding == "windows-1252" || encoding == "cp1252") {
            text = Text::AnsiToUtf8(std::string(raw));
        } else {
            text = RepairUtf8(std::move(bytes), start);
        }
    }
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// Appends s[from, to) with references decoded; an unknown or malformed
// reference stays as written.
void AppendDecoded(std::string& out, std::string_view s, bool attribute, bool breaks = false)
{
    for (size_t i = 0; i < s.size();) {
        const size_t run = i;
        while (i < s.size() && s[i] != '&' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') ++i;
        out.append(s.data() + run, i - run);
        if (i == s.size()) break;
        const char c = s[i];
        if (c == '&') {
            const size_t semi = s.find(';', i + 1);
            if (semi != std::string_view::npos && semi - i <= 12) {
                const std::string_view name = s.substr(i + 1, semi - i - 1);
                char32_t cp = 0;
                if (name == "lt")
                    cp = '<';
                else if (name == "gt")
                    cp = '>';
                else if (name == "amp")
                    cp = '&';
                else if (name == "quot")
                    cp = '"';
                else if (name == "apos")
                    cp = '\'';
                else if (name.size() >= 2 && name[0] == '#') {
                    const bool hex = name[1] == 'x' || name[1] == 'X';
                    const std::string_view digits = name.substr(hex ? 2 : 1);
                    uint32_t v = 0;
                    bool ok = !digits.empty();
                    for (char d : digits) {
                        int k = d >= '0' && d <= '9'      ? d - '0'
                            : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                            : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                          : -1;
                        if (k < 0 || v > 0x10FFFF) {
                            ok = false;
                            break;
                        }
                        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(k);
                    }
                    if (ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) cp = v;
                }
                if (cp != 0) {
                    if (breaks && cp == '\n')
                        out.push_back('\n');
                    else if (attribute && (cp == '\t' || cp == '\r' || cp == '\n'))
                        out.push_back(' ');
                    else if (attribute || (cp != '\t' && cp != '\r' && cp != '\n'))
                        Text::AppendUtf8(out, cp);
                    i = semi + 1;
                    continue;
                }
            }
        }
        if (breaks && c == '\n') {
            out.push_back('\n');
        } else if (c == '\t' || c == '\r' || c == '\n') {
            if (attribute) out.push_back(' ');
        } else {
            out.push_back(c);
        }
        ++i;
    }
}

// Texts whose line breaks are lines of their own: the words of credits and the rights.
bool KeepsLineBreaks(std::string_view Name) { return Name == "credit-words" || Name == "rights"; }

// Names of the containers handed out at their start tag.
bool HandedOutAtStart(std::string_view Name) { return Name == "score-partwise" || Name == "part"; }

} // namespace

void TCvProblemList::Add(std::string Text)
{
    constexpr size_t MaxLines = 10;
    if (FLines.size() < MaxLines)
        FLines.push_back(std::move(Text));
    else
        ++FMore;
}

std::vector<std::string> TCvProblemList::Lines() const
{
    std::vector<std::string> lines = FLines;
    if (FMore) lines.push_back("and " + std::to_string(FMore) + " more");
    return lines;
}

namespace {

// What a strict reader would refuse in the markup: closing tags that match
// no open element or skip open ones, elements never closed, markup never
// ended. Each problem names its line and what the lenient reading does.
std::vector<std::string> MarkupProblems(std::string_view S)
{
    TCvProblemList problems;
    size_t counted = 0, line = 1; // lines counted up to the position counted
    auto lineAt = [&](size_t At) {
        const size_t to = std::min(At, S.size());
        if (counted < to) line += static_cast<size_t>(std::count(S.begin() + counted, S.begin() + to, '\n'));
        counted = std::max(counted, to);
        return line;
    };
    auto report = [&](std::string Text) { problems.Add(std::move(Text)); };
    struct TOpened {
        std::string_view Name;
        size_t Line;
    };
    std::vector<TOpened> open;
    size_t p = 0;
    while ((p = S.find('<', p)) != std::string_view::npos) {
        const size_t at = lineAt(p);
        auto skipPast = [&](std::string_view End, const char* What) {
            const size_t end = S.find(End, p);
            if (end == std::string_view::npos) {
                report("line " + std::to_string(at) + ": " + What + " is not ended; the rest of the file is skipped");
                p = S.size();
            } else {
                p = end + End.size();
            }
        };
        const char next = p + 1 < S.size() ? S[p + 1] : 0;
        if (next == '!' && StartsWith(S, p, "<!--")) {
            skipPast("-->", "a comment");
        } else if (next == '!' && StartsWith(S, p, "<![CDATA[")) {
            skipPast("]]>", "a CDATA section");
        } else if (next == '?') {
            skipPast("?>", "a processing instruction");
        } else if (next == '!') {
            // A declaration, with its internal subset in brackets.
            int depth = 0;
            size_t q = p + 2;
            for (; q < S.size(); ++q) {
                if (S[q] == '[') ++depth;
                if (S[q] == ']') depth = std::max(0, depth - 1);
                if (S[q] == '>' && depth == 0) break;
            }
            p = q + 1;
        } else if (next == '/') {
            const size_t end = std::min(S.find('>', p), S.size());
            std::string_view name = S.substr(p + 2, end - p - 2);
            while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
            p = end + 1;
            size_t match = open.size();
            for (size_t k = open.size(); k-- > 0;)
                if (open[k].Name == name) {
                    match = k;
                    break;
                }
            if (open.empty()) {
                report("line " + std::to_string(at) + ": </" + std::string(name) +
                       "> closes no element; it is skipped");
            } else if (match == open.size()) {
                report("line " + std::to_string(at) + ": </" + std::string(name) + "> does not match <" +
                       std::string(open.back().Name) + "> of line " + std::to_string(open.back().Line) +
                       "; it is read as the end of <" + std::string(open.back().Name) + ">");
                open.pop_back();
            } else {
                if (match + 1 < open.size())
                    report("line " + std::to_string(at) + ": </" + std::string(name) + "> also ends <" +
                           std::string(open.back().Name) + "> of line " + std::to_string(open.back().Line) +
                           ", which has no end of its own");
                open.resize(match);
            }
        } else {
            size_t q = p + 1;
            while (q < S.size() && !IsBlank(S[q]) && S[q] != '>' && S[q] != '/') ++q;
            const std::string_view name = S.substr(p + 1, q - p - 1);
            // The end of the tag, past quoted values.
            char quote = 0;
            for (; q < S.size(); ++q) {
                if (quote) {
                    if (S[q] == quote) quote = 0;
                } else if (S[q] == '"' || S[q] == '\'') {
                    quote = S[q];
                } else if (S[q] == '>') {
                    break;
                }
            }
            if (q >= S.size()) {
                report("line " + std::to_string(at) + ": the tag <" + std::string(name) +
                       " is not ended; the rest of the file is skipped");
                p = S.size();
                break;
            }
            if (S[q - 1] != '/' && !name.empty()) open.push_back({name, at});
            p = q + 1;
        }
    }
    for (size_t k = open.size(); k-- > 0;)
        report("line " + std::to_string(open[k].Line) + ": <" + std::string(open[k].Name) + "> is never ended");
    return problems.Lines();
}

} // namespace

class TCvTagStream::TLexer {
public:
    explicit TLexer(std::string Document) : FText(std::move(Document)), S(FText), FProblems(MarkupProblems(S)) {}

    const std::vector<std::string>& Problems() const { return FProblems; }

    bool Has(size_t Index)
    {
        if (Index < FBase) return false;
        while (Index >= FBase + FWindow.size() || !FWindow[Index - FBase].Ready)
            if (!Step()) {
                for (size_t k = 0; k < FWindow.size(); ++k) FWindow[k].Ready = true;
                break;
            }
        return Index < FBase + FWindow.size();
    }

    TCvTag& At(size_t Index) { return FWindow[Index - FBase].Tag; }
    size_t Position() const { return P; }
    size_t Size() const { return FText.size(); }

    void Release(size_t Index)
    {
        while (FBase < Index && !FWindow.empty()) {
            FWindow.pop_front();
            ++FBase;
        }
    }

private:
    struct TEntry {
        TCvTag Tag;
        bool Ready = false; // complete: handed out on asking
    };
    struct TOpen {
        size_t Index;
        std::string_view Name; // in the document
    };
    // The tags from FBase on, in blocks that keep their addresses while tags
    // are added (the walk holds references to them) and serve again once
    // their tags are released: reading allocates no block every few tags,
    // and a tag taking a released one's place reuses its strings' memory.
    class TWindow {
    public:
        size_t size() const { return FSize; }
        bool empty() const { return FSize == 0; }
        TEntry& operator[](size_t Index)
        {
            const size_t at = FFirst + Index;
            return FBlocks[at / BlockSize][at % BlockSize];
        }
        // A new tag at the end, cleared, with Name as its name.
        TEntry& push_back(std::string_view Name, int32_t Level, int32_t Line, bool Attribute, bool Ready)
        {
            const size_t at = FFirst + FSize;
            if (at / BlockSize == FBlocks.size())
                FBlocks.push_back(FSpare ? std::move(FSpare) : std::make_unique<TEntry[]>(BlockSize));
            TEntry& entry = FBlocks[at / BlockSize][at % BlockSize];
            entry.Tag.Name.assign(Name.data(), Name.size());
            entry.Tag.Text.clear();
            entry.Tag.Level = Level;
            entry.Tag.Line = Line;
            entry.Tag.IsAttribute = Attribute;
            entry.Ready = Ready;
            ++FSize;
            return entry;
        }
        void pop_front()
        {
            --FSize;
            if (++FFirst == BlockSize) {
                FSpare = std::move(FBlocks.front());
                FBlocks.pop_front();
                FFirst = 0;
            }
        }

    private:
        static constexpr size_t BlockSize = 256;
        std::deque<std::unique_ptr<TEntry[]>> FBlocks;
        std::unique_ptr<TEntry[]> FSpare; // the block released last, for the next
        size_t FFirst = 0;                // the first tag's place in the first block
        size_t FSize = 0;
    };

    // Reads one piece of markup or text; false at the end of the document.
    bool Step()
    {
        if (P >= S.size()) return false;
        if (S[P] != '<') {
            const size_t next = std::min(S.find('<', P), S.size());
            AddText(S.substr(P, next - P), true);
            P = next;
            return true;
        }
        const char next = P + 1 < S.size() ? S[P + 1] : 0;
        if (next == '!' && StartsWith(S, P, "<!--")) {
            SkipPast("-->", P + 4);
        } else if (next == '!' && StartsWith(S, P, "<![CDATA[")) {
            const size_t end = std::min(S.find("]]>", P + 9), S.size());
            AddText(S.substr(P + 9, end - P - 9), false);
            P = std::min(end + 3, S.size());
        } else if (next == '!') {
            SkipDeclaration();
        } else if (next == '?') {
            ProcessingInstruction();
        } else if (next == '/') {
            ClosingTag();
        } else {
            StartTag();
        }
        return true;
    }

    void SkipPast(std::string_view end, size_t from)
    {
        const size_t at = S.find(end, from);
        P = at == std::string_view::npos ? S.size() : at + end.size();
    }

    // <!DOCTYPE ...> with its internal subset, and other markup declarations.
    void SkipDeclaration()
    {
        int depth = 0;
        char quote = 0;
        for (P += 2; P < S.size(); ++P) {
            const char c = S[P];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                depth = std::max(0, depth - 1);
            } else if (c == '<' && depth > 0 && StartsWith(S, P, "<!--")) {
                SkipPast("-->", P + 4);
                --P;
            } else if (c == '>' && depth == 0) {
                ++P;
                return;
            }
        }
    }

    void ProcessingInstruction()
    {
        size_t at = P + 2;
        while (at < S.size() && !IsBlank(S[at]) && S[at] != '?' && S[at] != '>') ++at;
        if (AsciiLower(S.substr(P + 2, at - P - 2)) == "xml")
            FWindow.push_back("?xml", Depth(), LineAt(P), false, true);
        SkipPast("?>", at);
    }

    void ClosingTag()
    {
        const size_t end = std::min(S.find('>', P), S.size());
        std::string_view name = S.substr(P + 2, end - P - 2);
        while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
        P = std::min(end + 1, S.size());
        if (Open.empty()) return;
        size_t keep = Open.size() - 1;
        for (size_t k = Open.size(); k-- > 0;)
            if (Open[k].Name == name) {
                keep = k;
                break;
            }
        for (size_t k = keep; k < Open.size(); ++k)
            if (Open[k].Index >= FBase) FWindow[Open[k].Index - FBase].Ready = true;
        Open.resize(keep);
    }

    void StartTag()
    {
        size_t at = P + 1;
        while (at < S.size() && !IsBlank(S[at]) && S[at] != '>' && S[at] != '/') ++at;
        const std::string_view name = S.substr(P + 1, at - P - 1);
        const size_t index = FBase + FWindow.size();
        FWindow.push_back(name, Depth(), LineAt(P), false, false);
        bool empty = false;
        P = at;
        while (P < S.size()) {
            const char c = S[P];
            if (IsBlank(c)) {
                ++P;
            } else if (c == '>') {
                ++P;
                break;
            } else if (c == '/') {
                ++P;
                if (P < S.size() && S[P] == '>') {
                    empty = true;
                    ++P;
                    break;
                }
            } else {
                Attribute();
            }
        }
        FWindow[index - FBase].Ready = empty || HandedOutAtStart(name);
        if (!empty) Open.push_back({index, name});
    }

    void Attribute()
    {
        size_t at = P;
        while (at < S.size() && !IsBlank(S[at]) && S[at] != '=' && S[at] != '>' && S[at] != '/') ++at;
        if (at == P) { // a stray character
            P = at + 1;
            return;
        }
        std::string& text = FWindow.push_back(S.substr(P, at - P), Depth() + 1, LineAt(P), true, true).Tag.Text;
        P = at;
        while (P < S.size() && IsBlank(S[P])) ++P;
        if (P < S.size() && S[P] == '=') {
            ++P;
            while (P < S.size() && IsBlank(S[P])) ++P;
            if (P < S.size() && (S[P] == '"' || S[P] == '\'')) {
                const size_t close = std::min(S.find(S[P], P + 1), S.size());
                AppendDecoded(text, S.substr(P + 1, close - P - 1), true);
                P = std::min(close + 1, S.size());
            } else {
                size_t end = P;
                while (end < S.size() && !IsBlank(S[end]) && S[end] != '>') ++end;
                AppendDecoded(text, S.substr(P, end - P), true);
                P = end;
            }
        }
    }

    // Text of an element handed out at its start and released since is dropped.
    void AddText(std::string_view text, bool decode)
    {
        if (Open.empty() || Open.back().Index < FBase) return;
        TCvTag& tag = FWindow[Open.back().Index - FBase].Tag;
        std::string& target = tag.Text;
        if (decode)
            AppendDecoded(target, text, false, KeepsLineBreaks(tag.Name));
        else
            for (char c : text)
                if (c != '\t' && c != '\r' && c != '\n') target.push_back(c);
    }

    int32_t Depth() const { return static_cast<int32_t>(Open.size()); }

    // The line of a place at or after the last one asked for.
    int32_t LineAt(size_t At)
    {
        const size_t to = std::min(At, S.size());
        if (FCounted < to) {
            FLine += std::count(S.begin() + static_cast<std::ptrdiff_t>(FCounted),
                                S.begin() + static_cast<std::ptrdiff_t>(to), '\n');
            FCounted = to;
        }
        return static_cast<int32_t>(std::min<std::ptrdiff_t>(FLine, std::numeric_limits<int32_t>::max()));
    }

    std::string FText;
    std::string_view S;
    std::vector<std::string> FProblems;
    size_t P = 0;
    std::vector<TOpen> Open;
    TWindow FWindow; // the tags from FBase on
    size_t FBase = 0;
    size_t FCounted = 0;      // the lines are counted up to here
    std::ptrdiff_t FLine = 1; // the line there
};

namespace {

std::string ReadDocument(TStream& Stream)
{
    const int64_t size = std::max<int64_t>(0, Stream.GetSize() - Stream.GetPosition());
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0) Stream.ReadBuffer(bytes.data(), size); // a short read is a damaged file
    return bytes;
}

} // namespace

TCvTagStream::TCvTagStream(TStream& Stream) : FLexer(std::make_unique<TLexer>(DecodeDocument(ReadDocument(Stream)))) {}

TCvTagStream::~TCvTagStream() = default;

bool TCvTagStream::Has(size_t Index) { return FLexer->Has(Index); }

TCvTag& TCvTagStream::operator[](size_t Index) { return FLexer->At(Index); }

size_t TCvTagStream::Position() const { return FLexer->Position(); }

size_t TCvTagStream::Size() const { return FLexer->Size(); }

void TCvTagStream::Release(size_t Index) { FLexer->Release(Index); }

const std::vector<std::string>& TCvTagStream::Problems() const { return FLexer->Problems(); }

TCvTagArray TokenizeMusicXML(TStream& Stream)
{
    TCvTagStream tags(Stream);
    size_t count = 0;
    while (tags.Has(count)) ++count;
    TCvTagArray result;
    result.Tags.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        result.MaxDepth = std::max(result.MaxDepth, tags[i].Level);
        result.Tags.push_back(std::move(tags[i]));
    }
    return result;
}

} // namespace CvTypes
