// The help markup: tokenizer, element table, the page nodes built from the
// tokens, and the help container's tables.

#include "help/XMLHelp.h"

#include "platform/CaseFold.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Paths.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <filesystem>

namespace ECXMLHelp {

namespace {

// Line ends and tabs are not blanks here; in text and attribute values Dropped deals with them.
bool IsBlank(char c) { return c == ' '; }
bool IsQuote(char c) { return c == '"' || c == '\''; }

// A state machine fed one byte at a time. The last entry of FTokens is the token being collected;
// Finish stamps its level and opens the next. Attributes lie one level below their element and
// attribute values one below that, so <font size="10">Hi</font> from level 0 gives font at 0, size
// at 1, "10" at 2 and Hi at 1.
class TTokenizer {
public:
    TTokenizer(uint16_t StartLevel, int32_t& MaxDepth, std::vector<TECXMLToken>& Tokens)
        : FStart(StartLevel),
          FLevel(StartLevel),
          FMaxDepth(MaxDepth),
          FTokens(Tokens)
    {
        FTokens.clear();
        FTokens.emplace_back();
    }

    void Byte(char c)
    {
        switch (FState) {
        case sOutside:
            if (c == '<') Begin(tkElement, sName);
            break;
        case sName:
            // A slash before any letter of the name makes an end tag, one after it an empty
            // element. Neither opens a level when the tag closes.
            if (c == '/')
                Current().Kind = Current().Text.empty() ? tkEndTag : tkEmpty;
            else if (IsBlank(c) && !Current().Text.empty()) {
                // Finish comes before Deeper so that the element keeps its own level and only its
                // attributes go one down.
                Finish();
                Deeper();
                Begin(tkAttribute, sAttrName);
            } else if (c == '>') {
                // The kind has to be read before Finish, which replaces the current token.
                const bool start = Current().Kind == tkElement;
                Finish();
                if (start) Deeper();
                Begin(tkValue, sText);
            } else if (c != 0 && !IsBlank(c)) {
                Append(c);
            }
            break;
        case sText:
            // Only a quote at the start of the token opens quoting; a later one of either sort
            // ends it. Within quotes a < is plain text, while the apostrophe in "it's" opens
            // nothing.
            if (IsQuote(c)) FQuoted = FAtStart;
            if (c == '<' && !FQuoted) {
                Finish();
                Begin(tkElement, sName);
            } else if (!Dropped(c)) {
                Append(c);
            } else {
                Skip(c);
            }
            break;
        case sAttrName:
            if (c == '=') {
                Finish();
                Begin(tkValue, sAttrValue);
                // The level is recorded by Finish and not by Begin, so going deeper here still
                // counts for the value.
                Deeper();
            } else if (c == '>') {
                Finish();
                Begin(tkValue, sText);
            } else if (c != 0 && !IsBlank(c)) {
                Append(c);
            }
            break;
        case sAttrValue:
            if (IsQuote(c)) FQuoted = FAtStart;
            if (c == '>' && !FQuoted) {
                Finish();
                Begin(tkValue, sText);
                // Back from the level of the value to that of the attributes, which is also the
                // level of the element's content.
                Up();
            } else if (IsBlank(c) && !Current().Text.empty() && !FQuoted) {
                Finish();
                Begin(tkAttribute, sAttrName);
                Up();
            } else if (!Dropped(c)) {
                Append(c);
            } else {
                Skip(c);
            }
            break;
        }
    }

    // The token being collected at the end is lost.
    int Count()
    {
        // There is an entry to remove at this point, since the constructor adds one and Finish
        // leaves one open. A second call would lose a finished token.
        FTokens.pop_back();
        return static_cast<int>(FTokens.size());
    }

private:
    enum TState { sOutside, sName, sText, sAttrName, sAttrValue };

    // These bytes vanish without a space in their place: "one", a line end and "two" are collected
    // as "onetwo".
    static bool Dropped(char c) { return c == '\r' || c == '\n' || c == '\t' || c == 0; }
    TECXMLToken& Current() { return FTokens.back(); }
    void Begin(uint8_t Kind, TState State)
    {
        Current().Kind = Kind;
        FState = State;
    }
    void Append(char c)
    {
        Current().Text += c;
        // Leading spaces do not count as a start, so a quote after them still opens quoting.
        if (!IsBlank(c)) FAtStart = false;
    }
    // A dropped line end or tab still stands before what follows: a quote
    // after it does not begin the text.
    void Skip(char c)
    {
        if (c != 0) FAtStart = false;
    }
    void Finish()
    {
        TECXMLToken& t = Current();
        t.Level = FLevel;
        const bool endTag = t.Kind == tkEndTag;
        // The first token is kept whatever it holds. After it, empty tokens and end tags are wiped
        // and their entry used again, so the gap between two adjoining tags leaves no token.
        // Nothing may use t after emplace_back, which can move the tokens.
        if (FTokens.size() == 1 || (!endTag && !t.Text.empty())) {
            FTokens.emplace_back();
        } else {
            t = TECXMLToken{};
            if (endTag) Up(); // each end tag closes one level
        }
        FQuoted = false;
        FAtStart = true;
    }
    // Levels deeper than MaxMarkupDepth below the start are counted but not
    // entered: their tokens stay at the deepest level, so that every walk over
    // the levels of a token stays short.
    void Deeper()
    {
        // The second test keeps the 16-bit level from wrapping to 0.
        if (FLevel - FStart >= MaxMarkupDepth || FLevel == UINT16_MAX) {
            ++FExcess;
            return;
        }
        ++FLevel;
        if (FLevel > FMaxDepth) FMaxDepth = FLevel;
    }
    // Never above the level the stretch began at: stray end tags would leave
    // the levels of the page.
    void Up()
    {
        // Surplus levels are paid back first: after three refused calls of Deeper, three end tags
        // pass before FLevel falls, which keeps the end tags matched to their elements.
        if (FExcess > 0)
            --FExcess;
        else if (FLevel > FStart)
            --FLevel;
    }

    const uint16_t FStart;
    uint16_t FLevel;
    // The caller's own counter, only ever raised here; ParseMarkup sizes its level table by it.
    int32_t& FMaxDepth;
    std::vector<TECXMLToken>& FTokens;
    TState FState = sOutside;
    bool FQuoted = false;
    bool FAtStart = true;
    int64_t FExcess = 0;
};

} // namespace

// Reads from the stream's current position up to EndPosition or the stream's end, whichever comes
// first, and returns the number of finished tokens. The whole stretch is in memory afterwards, so
// pictures and embedded topics may move the same stream while the tokens are walked.
int TokenizeMarkup(TStream& Stream, int32_t EndPosition, uint16_t StartLevel, int32_t& MaxDepth,
                   std::vector<TECXMLToken>& Tokens)
{
    const int64_t end = std::min<int64_t>(EndPosition, Stream.GetSize());
    int64_t position = Stream.GetPosition();
    TTokenizer tokenizer(StartLevel, MaxDepth, Tokens);
    // Markup without any nested tag still needs a level table that reaches StartLevel.
    if (StartLevel > MaxDepth) MaxDepth = StartLevel;
    std::array<char, 4096> buffer{};
    while (position < end) {
        const int64_t want = std::min<int64_t>(static_cast<int64_t>(buffer.size()), end - position);
        const int64_t got = Stream.Read(buffer.data(), want);
        // A read that yields nothing ends the loop, which would otherwise never advance.
        if (got <= 0) break;
        for (int64_t i = 0; i < got; ++i) tokenizer.Byte(buffer[static_cast<size_t>(i)]);
        position += got;
    }
    return tokenizer.Count();
}

// Returns the place in the list counted from 1, or 0 for an unknown name, without regard to case.
// The order has to match the element codes below: "font" is the 14th name and ecFont is 14. A new
// name also needs the loop bound raised.
int FindTag(const std::string& Name)
{
    static const char* const names[] = {"xml",   "text",  "ul",   "li",   "color", "more", "name", "image",
                                        "href",  "gref",  "lref", "open", "close", "font", "size", "url",
                                        "style", "label", "line", "p",    "br",    "embed"};
    for (int i = 0; i < 22; ++i)
        if (AnsiSameText(Name, names[i])) return i + 1;
    return 0;
}

// Takes off one pair of equal quotes after trimming. A lone quote or an unequal pair stays in the
// text.
std::string Unquote(const std::string& Text)
{
    std::string s = Trim(Text);
    if (s.size() >= 2 && s.front() == s.back() && IsQuote(s.front())) s = s.substr(1, s.size() - 2);
    return s;
}

// The first two digits form the lowest byte: "102030" becomes 0x302010. Characters other than 0 to
// 9 and A to F use up no place, so a leading # changes nothing.
uint32_t HexToColor(const std::string& Text)
{
    // Digit k goes to bits 4..7 of byte k / 2 when k is even, bits 0..3 when odd.
    uint32_t color = 0;
    int k = 0;
    for (char c : Unquote(Text)) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        const int shift = (k / 2) * 8 + (k % 2 == 0 ? 4 : 0);
        // Digits after the eighth are ignored, as shifting a 32-bit value by 32 or more is
        // undefined.
        if (shift < 32) color |= static_cast<uint32_t>(v) << shift;
        ++k;
    }
    return color;
}

} // namespace ECXMLHelp

using namespace ECXMLHelp;

namespace {

// Element codes.
enum : int {
    ecXml = 1,
    ecText,
    ecUl,
    ecLi,
    ecColor,
    ecMore,
    ecName,
    ecImage,
    ecHref,
    ecGref,
    ecLref,
    ecOpen,
    ecClose,
    ecFont,
    ecSize,
    ecUrl,
    ecStyle,
    ecLabel,
    ecLine,
    ecP,
    ecBr,
    ecEmbed
};

bool IsLink(int Code) { return Code == ecHref || Code == ecGref || Code == ecLref; }

// Picture kinds of a container, and the image formats that read them.
const char* PictureFormat(int Kind)
{
    switch (Kind) {
    case 256: return "BMP";
    case 257: return "GIF";
    case 258: return "JPG";
    case 259: return "ICO";
    default: return nullptr; // Windows metafiles have no reader here
    }
}

} // namespace

// A table is a 16-bit count followed by entries of a 16-bit name length, the name and a 32-bit
// offset; a five-letter name takes 2 + 5 + 4 = 11 bytes. Entries are appended one by one, so the
// caller still has the earlier ones when a read throws.
void TECXMLHelp::ReadTable(TStream& Stream, int64_t Size, std::vector<TEntry>& Table)
{
    // A table cut short keeps the entries read whole.
    const uint16_t count = Stream.ReadU16();
    for (int i = 0; i < count; ++i) {
        const uint16_t n = Stream.ReadU16();
        // Tested before the bytes are asked for, so a length that runs past the end of the stream
        // fails at once.
        if (n > Size - Stream.GetPosition()) throw EReadError();
        std::vector<uint8_t> name = n ? Stream.ReadBytes(n) : std::vector<uint8_t>();
        TEntry e{std::string(name.begin(), name.end()), Stream.ReadI32()};
        Table.push_back(std::move(e));
    }
}

bool TECXMLHelp::ContainerHasTopic(const std::string& File, const std::string& Topic)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(File, error)) return false;
    // Declared outside the try block so that the entries read before an exception are still
    // searched.
    std::vector<TEntry> topics;
    try {
        TFileStream s(File, fmOpenRead);
        if (s.ReadU8() != 0xF0) return false;
        ReadTable(s, s.GetSize(), topics);
    } catch (const Exception&) {
        // An unreadable container holds what was read of its table.
    }
    return std::any_of(topics.begin(), topics.end(), [&](const TEntry& e) { return AnsiSameText(e.Name, Topic); });
}

// FNodes owns the node. The returned pointer stays good while the list grows, because the list
// moves only the unique_ptr and not the node, and that lets levels, owners and FAnchor hold plain
// pointers.
TECXMLNode* TECXMLHelp::NewNode(uint8_t Kind, uint16_t Level)
{
    auto node = std::make_unique<TECXMLNode>();
    node->Kind = Kind;
    node->Level = Level;
    FNodes.push_back(std::move(node));
    return FNodes.back().get();
}

// Reloads everything from FFileName. While FUpdateLock is above zero it only notes that a load is
// pending and leaves the present page alone. The stream is open just during the load, and that is
// when ParseTopic, LoadPicture and Embed can use it.
void TECXMLHelp::LoadContainer()
{
    if (FUpdateLock > 0) {
        FLoadPending = true;
        return;
    }
    ClearNodes();
    FMaxDepth = 0;
    FTopicTable.clear();
    FPictureTable.clear();
    FContainerMode = false;
    FLoadPending = false;
    std::error_code error;
    if (FFileName.empty() || !std::filesystem::is_regular_file(FFileName, error)) return;
    const std::string ext = AnsiLowerCase(ExtractFileExt(FFileName));
    try {
        FStream = std::make_unique<TFileStream>(FFileName, fmOpenRead);
    } catch (const Exception&) {
        return;
    }
    if (ext == ".xcf") {
        FContainerMode = true;
        TStream& s = *FStream;
        const int64_t size = s.GetSize();
        auto readTable = [&](std::vector<TEntry>& Table) { ReadTable(s, size, Table); };
        try {
            if (s.ReadU8() != 0xF0) {
                FStream.reset();
                return;
            }
            std::vector<TEntry> topics;
            // A try block of its own: when a table is cut short, the topics read so far are still
            // sorted and parsed. An EReadError during parsing goes to the outer handler and ends
            // the remaining topics, keeping the nodes made.
            try {
                readTable(topics);
                if (s.GetPosition() < size && s.ReadU8() == 0xF2) readTable(FPictureTable);
            } catch (const EReadError&) {
            }
            // Sorted without regard to case, the first entry of each name kept.
            std::stable_sort(topics.begin(), topics.end(),
                             [](const TEntry& a, const TEntry& b) { return AnsiCompareText(a.Name, b.Name) < 0; });
            for (TEntry& e : topics)
                if (FTopicTable.empty() || AnsiCompareText(FTopicTable.back().Name, e.Name) != 0)
                    FTopicTable.push_back(std::move(e));
            // With no topics asked for, the first in sorted order is shown. Otherwise the order of
            // FTopics decides, and names not in the table are passed over.
            if (FTopics.empty()) {
                if (!FTopicTable.empty()) ParseTopic(0);
            } else {
                for (const std::string& topic : FTopics)
                    for (size_t i = 0; i < FTopicTable.size(); ++i)
                        if (AnsiSameText(FTopicTable[i].Name, topic)) ParseTopic(static_cast<int>(i));
            }
        } catch (const EReadError&) {
        }
    } else if (ext == ".xml") {
        try {
            ParseMarkup(*FStream, static_cast<int32_t>(std::min<int64_t>(FStream->GetSize(), INT32_MAX)), 0);
        } catch (const EReadError&) {
        }
    }
    FStream.reset();
}

// A topic is the byte 0xF1, a 32-bit length and then the markup, hence the 5 bytes that have to
// fit behind the offset. The sum is made in 64 bits because an offset near the 32-bit limit would
// overflow.
void TECXMLHelp::ParseTopic(int Index)
{
    if (!FStream || Index < 0 || Index >= static_cast<int>(FTopicTable.size())) return;
    TStream& s = *FStream;
    const int32_t offset = FTopicTable[static_cast<size_t>(Index)].Offset;
    if (offset < 0 || offset + int64_t(5) > s.GetSize()) return;
    s.SetPosition(offset);
    if (s.ReadU8() != 0xF1) return;
    const int32_t length = s.ReadI32();
    if (length <= 0) return;
    const int64_t end = std::min<int64_t>(s.GetPosition() + int64_t(length), INT32_MAX);
    ParseMarkup(s, static_cast<int32_t>(end), 0);
}

// Walks the tokens with FLevels as the chain of open elements, one entry per level. Elements and
// attributes fill the entry of their level; a value then searches outward from the entry just
// above it for an element that takes it. Embed calls this method again for the embedded stretch,
// which rebuilds FLevels and clears FAnchor.
void TECXMLHelp::ParseMarkup(TStream& Stream, int32_t EndPosition, uint16_t StartLevel)
{
    std::vector<TECXMLToken> tokens;
    const int count = TokenizeMarkup(Stream, EndPosition, StartLevel, FMaxDepth, tokens);
    FLevels.assign(static_cast<size_t>(FMaxDepth) + 1, TLevel{});
    // Level 0 carries the default font, so runFont finds one however few font elements are open.
    FLevels[0].Font = FFont;
    FLevels[0].Font.Defined = 1;
    FAnchor = nullptr;

    auto runFont = [&](int L) {
        for (int k = L - 1; k > 0; --k)
            if (FLevels[static_cast<size_t>(k)].Font.Defined) return FLevels[static_cast<size_t>(k)].Font;
        return FLevels[0].Font;
    };
    // The nearest link element decides, even when its target has not been read yet.
    auto runLink = [&](int L, uint8_t& Kind, std::string& Target) {
        Kind = lkNone;
        Target.clear();
        for (int k = L - 1; k >= 0; --k) {
            const TLevel& v = FLevels[static_cast<size_t>(k)];
            if (IsLink(v.Code)) {
                Kind = v.LinkKind;
                Target = v.LinkTarget;
                return;
            }
        }
    };
    // Gives the nearest enclosing level, smaller than L, that holds one of the codes, or -1.
    auto below = [&](int L, std::initializer_list<int> Codes) -> int {
        for (int k = L - 1; k >= 0; --k)
            for (int c : Codes)
                if (FLevels[static_cast<size_t>(k)].Code == c) return k;
        return -1;
    };
    // Font and link are taken as they stand at this moment, so later font settings do not change
    // runs already made.
    auto newRun = [&](uint8_t Kind, uint16_t Level, TECXMLNode* Owner, std::string Text, int L) {
        TECXMLNode* run = NewNode(Kind, Level);
        run->Owner = Owner;
        run->Text = std::move(Text);
        run->Font = runFont(L);
        runLink(L, run->LinkKind, run->LinkTarget);
        return run;
    };

    for (int t = 0; t < count; ++t) {
        const TECXMLToken& token = tokens[static_cast<size_t>(t)];
        const int L = token.Level;
        if (L >= static_cast<int>(FLevels.size())) continue; // an embed's levels were sized for this stretch
        // Attributes and child elements are treated alike: <font size="10"> and
        // <font><size>10</size> put size at level 1 and its value at level 2, with the same
        // effect.
        if (token.Kind == tkElement || token.Kind == tkAttribute || token.Kind == tkEmpty) {
            // End tags are ignored by this walk; a new element at level L replaces what stood
            // there and deeper. Level 0 is not wiped, as it holds the default font.
            for (size_t k = std::max(L, 1); k < FLevels.size(); ++k) FLevels[k] = TLevel{};
            TLevel& level = FLevels[static_cast<size_t>(L)];
            const int code = FindTag(token.Text);
            auto make = [&](uint8_t Kind, bool ResetsAnchor) {
                level.Node = NewNode(Kind, static_cast<uint16_t>(L));
                if (ResetsAnchor) FAnchor = nullptr;
            };
            switch (code) {
            case ecText:
                level.Code = code;
                make(nkText, true);
                break;
            case ecUl:
                level.Code = code;
                make(nkList, true);
                break;
            case ecLi:
                // A list item outside a list gets neither code nor node, so its text goes to
                // whatever encloses it.
                if (below(L, {ecUl}) < 0) break;
                level.Code = code;
                make(nkListItem, true);
                break;
            case ecColor:
            case ecName:
            case ecSize:
            case ecStyle:
                if (below(L, {ecFont}) >= 0) level.Code = code;
                break;
            case ecMore:
                level.Code = code;
                make(nkMore, false);
                break;
            case ecImage:
                level.Code = code;
                make(nkPicture, false);
                break;
            // This link makes no node of its own; it only lends its target to the runs inside it.
            case ecHref: level.Code = code; break;
            case ecGref:
                level.Code = code;
                make(nkGref, false);
                break;
            case ecLref:
                level.Code = code;
                make(nkLref, false);
                break;
            case ecOpen:
            case ecClose:
                if (below(L, {ecMore}) >= 0) level.Code = code;
                break;
            case ecFont:
                level.Code = code;
                // The element starts from a copy of the enclosing font, so whatever it does not
                // name is inherited.
                level.Font = runFont(L);
                level.Font.Defined = 1;
                break;
            case ecUrl:
                if (below(L, {ecHref, ecGref, ecLref}) >= 0) level.Code = code;
                break;
            case ecLine: make(nkLine, true); break;
            case ecP:
                level.Code = code;
                make(nkText, true);
                break;
            case ecBr: make(nkBreak, false); break;
            case ecEmbed: level.Code = code; break;
            default: break; // xml, label and unknown names
            }
            continue;
        }
        if (token.Kind != tkValue) continue;
        const std::string text = Trim(token.Text);
        uint8_t looseKind = lkNone;
        std::string looseTarget;
        bool stopped = false;
        // A break from the switch without stopped set hands the value to the next element outward.
        // In <font size="20">Hi the value "20" meets size first and changes the font entry; Hi
        // finds only font, which takes no text, and becomes a loose run in size 20.
        for (int K = L - 1; K >= 0 && !stopped; --K) {
            TLevel& level = FLevels[static_cast<size_t>(K)];
            const uint16_t nodeLevel = level.Node ? level.Node->Level : 0;
            switch (level.Code) {
            case ecText:
            case ecP:
                if (text.empty()) break;
                newRun(nkText, nodeLevel, level.Node, level.Code == ecP ? "    " + text : text, L);
                level.Code = ecText; // only a paragraph's first text is indented
                stopped = true;
                break;
            case ecMore:
                if (text.empty()) break;
                // The first text becomes a child one level down, and the entry then stands for
                // that child as a text element, so further text is owned by it. The open and close
                // captions have to come earlier, since ecMore is no longer found afterwards.
                level.Node = newRun(nkText, static_cast<uint16_t>(nodeLevel + 1), level.Node, text, L);
                level.Code = ecText;
                stopped = true;
                break;
            case ecLi:
                if (!text.empty()) newRun(nkListItem, nodeLevel, level.Node, text, L);
                // Stops even for empty text, so spaces inside an item do not reach the elements
                // around it.
                stopped = true;
                break;
            case ecColor:
            case ecName:
            case ecSize:
            case ecStyle: {
                stopped = true;
                const int f = below(K, {ecFont});
                if (f < 0) break;
                TECFont& font = FLevels[static_cast<size_t>(f)].Font;
                if (level.Code == ecColor) {
                    font.Color = HexToColor(token.Text);
                } else if (level.Code == ecName) {
                    font.Name = Unquote(token.Text);
                } else if (level.Code == ecSize) {
                    // Text that is no number gives size 10.
                    font.Size = static_cast<uint16_t>(StrToIntDef(Unquote(token.Text), 10));
                } else {
                    const std::string u = AnsiUpperCase(Unquote(token.Text));
                    // NORMAL clears the style first and the other words add to it, so "bold
                    // italic" sets both and "normal bold" leaves bold alone.
                    if (u.find("NORMAL") != std::string::npos) font.Style = 0;
                    if (u.find("ITALIC") != std::string::npos) font.Style |= fsItalic;
                    if (u.find("BOLD") != std::string::npos) font.Style |= fsBold;
                    if (u.find("UNDERLINE") != std::string::npos) font.Style |= fsUnderline;
                    if (u.find("STRIKEOUT") != std::string::npos) font.Style |= fsStrikeOut;
                }
                break;
            }
            case ecOpen:
            case ecClose: {
                stopped = true;
                const int m = below(K, {ecMore});
                if (m < 0 || !FLevels[static_cast<size_t>(m)].Node) break;
                TECXMLNode& more = *FLevels[static_cast<size_t>(m)].Node;
                (level.Code == ecOpen ? more.Text : more.Text2) = Unquote(token.Text);
                more.Font = runFont(L);
                break;
            }
            case ecUrl: {
                stopped = true;
                const int k = below(K, {ecHref, ecGref, ecLref});
                if (k < 0) break;
                TLevel& link = FLevels[static_cast<size_t>(k)];
                // The element code itself serves as the link kind. Only runs made after this point
                // get the target, so the url has to come before the linked text.
                link.LinkKind = static_cast<uint8_t>(link.Code);
                link.LinkTarget = Unquote(token.Text);
                break;
            }
            case ecHref:
            case ecGref:
            case ecLref:
                // The search goes on, because a text or list element farther out may still take
                // the value.
                looseKind = level.LinkKind;
                looseTarget = level.LinkTarget;
                break;
            case ecImage:
                stopped = true;
                if (level.Node) {
                    LoadPicture(*level.Node, token.Text);
                    runLink(L, level.Node->LinkKind, level.Node->LinkTarget);
                }
                break;
            case ecEmbed:
                stopped = true;
                // Parsing the embedded stretch reassigns FLevels, so the reference level must not
                // be used after this call.
                if (!Embed(token.Text, static_cast<uint16_t>(L))) return; // the rest of this stretch is not parsed
                break;
            default: break;
            }
        }
        // Text that no element took. The first such run becomes the anchor and owns the following
        // ones until a block such as text, list or line resets it: in
        // <xml>one<font>two</font>three</xml>, "one" owns "two" and "three".
        if (!stopped && !text.empty()) {
            TECXMLNode* run = NewNode(nkText, static_cast<uint16_t>(L));
            run->Text = text;
            run->Font = runFont(L);
            run->LinkKind = looseKind;
            run->LinkTarget = looseTarget;
            run->Owner = FAnchor;
            if (!FAnchor) FAnchor = run;
        }
    }
}

// A name that is not found leaves the node without a picture; one that is found but cannot be read
// gives it an empty picture.
void TECXMLHelp::LoadPicture(TECXMLNode& Node, const std::string& Name)
{
    if (FContainerMode) {
        if (!FStream) return;
        TStream& s = *FStream;
        for (const TEntry& e : FPictureTable) {
            if (!AnsiSameText(e.Name, Name)) continue;
            Node.Picture = std::make_unique<TPicture>();
            if (e.Offset < 0 || e.Offset + int64_t(8) > s.GetSize()) return;
            // Moving the stream is harmless to the page being parsed, whose tokens are already in
            // memory.
            s.SetPosition(e.Offset);
            const int16_t one = s.ReadI16();
            const uint16_t kind = s.ReadU16();
            const int32_t length = s.ReadI32();
            // Kind 260 is accepted although PictureFormat has no reader for it; the picture then
            // stays empty.
            if (one != 1 || kind < 256 || kind > 260 || length < 0 || length > s.GetSize() - s.GetPosition()) return;
            const std::vector<uint8_t> bytes = length ? s.ReadBytes(length) : std::vector<uint8_t>();
            if (const char* format = PictureFormat(kind)) {
                QImage image;
                if (image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format))
                    Node.Picture->SetImage(image);
            }
            return;
        }
        return;
    }
    const std::string path = ExtractFilePath(FFileName) + Name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    Node.Picture = std::make_unique<TPicture>();
    Node.Picture->LoadFromFile(QString::fromStdString(path));
}

// False means that the named topic is in the table but its offset or marker byte does not fit, and
// the caller then gives up the rest of its stretch. An unknown name, a missing file or too deep a
// nesting returns true and is skipped.
bool TECXMLHelp::Embed(const std::string& Name, uint16_t Level)
{
    // Topics that embed themselves would recurse without end.
    if (FEmbedDepth >= MaxEmbedDepth) return true;
    // The destructor lowers the depth on every way out, also when a read inside ParseMarkup
    // throws.
    struct TDepth {
        int& Depth;
        explicit TDepth(int& D) : Depth(D) { ++Depth; }
        ~TDepth() { --Depth; }
    } depth(FEmbedDepth);
    if (FContainerMode) {
        if (!FStream) return true;
        for (const TEntry& e : FTopicTable) {
            if (!AnsiSameText(e.Name, Name)) continue;
            TStream& s = *FStream;
            if (e.Offset < 0 || e.Offset + int64_t(5) > s.GetSize()) return false;
            s.SetPosition(e.Offset);
            if (s.ReadU8() != 0xF1) return false;
            const int32_t length = s.ReadI32();
            if (length > 0) {
                const int64_t end = std::min<int64_t>(s.GetPosition() + int64_t(length), INT32_MAX);
                // The embedded markup starts at the level of the value that named it, so its nodes
                // lie as deep as the embedding text.
                ParseMarkup(s, static_cast<int32_t>(end), Level);
            }
            return true;
        }
        return true;
    }
    // Names are resolved against the folder of the main help file, also for an embed within an
    // embedded file.
    const std::string path = ExtractFilePath(FFileName) + Name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return true;
    try {
        TFileStream file(path, fmOpenRead);
        ParseMarkup(file, static_cast<int32_t>(std::min<int64_t>(file.GetSize(), INT32_MAX)), Level);
    } catch (const EReadError&) {
    }
    return true;
}
