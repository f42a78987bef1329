// The news reader: the feed's items turned into page nodes, and its clicks.

#include "help/RssReader.h"

#include "platform/CaseFold.h"
#include "platform/FormatSettings.h"

#include <QMouseEvent>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace ECRssReader {

namespace {

// The values FindTag returns for the tags the parser acts on: each is the name's place in
// FindTag's table, counted from 1. pubDate stands twelfth there and so is 12; a name moved in the
// table needs its value changed here.
enum : int {
    rcXml = 1,
    rcRss,
    rcChannel,
    rcItem,
    rcTitle,
    rcLink,
    rcDescription,
    rcPubDate = 12,
    rcImage = 19,
};

bool AllDigits(const std::string& S)
{
    return !S.empty() && std::all_of(S.begin(), S.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int FindTag(const std::string& Name)
{
    static const char* const names[] = {
        "xml",       "rss",           "channel",   "item",    "title",         "link",      "description", "language",
        "copyright", "managinEditor", "webMaster", "pubDate", "lastBuildDate", "category",  "generator",   "docs",
        "cloud",     "ttl",           "image",     "rating",  "textInput",     "skipHours", "skipDays"};
    for (int i = 0; i < 23; ++i)
        if (AnsiSameText(Name, names[i])) return i + 1;
    return 0;
}

int MonthIndex(const std::string& Name)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (AnsiSameText(Name, months[i])) return i + 1;
    return 1;
}

// A text that begins with Separator gives an empty result too; only the shortened S tells that
// case from a missing Separator. "a;b" cut at ';' gives "a" and leaves "b".
std::string CutToken(std::string& S, char Separator)
{
    const size_t at = S.find(Separator);
    if (at == std::string::npos) return std::string();
    std::string token = S.substr(0, at);
    S.erase(0, at + 1);
    return token;
}

TDateTime ParseFeedDate(const std::string& Text)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, which would otherwise not be pushed.
    for (char c : Text + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    size_t k = 0;
    if (k < words.size() && !AllDigits(words[k])) ++k; // the weekday
    // The length checks keep stoi to four digits at most, so it cannot overflow. "Mon, 03 Jan
    // 2007" is read from k = 1, "3 Jan 07" from k = 0.
    if (words.size() < k + 3 || !AllDigits(words[k]) || !AllDigits(words[k + 2]) || words[k].size() > 2 ||
        words[k + 2].size() > 4)
        return 0;
    const int day = std::stoi(words[k]);
    // Month names are English whatever the locale.
    int month = MonthIndex(words[k + 1]);
    // MonthIndex also answers 1 for an unknown name, so a 1 counts only when the word really is
    // Jan.
    if (month == 1 && !AnsiSameText(words[k + 1], "Jan")) month = 0;
    int year = std::stoi(words[k + 2]);
    // 07 becomes 2007 and 49 becomes 2049, but 50 becomes 1950.
    if (words[k + 2].size() <= 2) year += year < 50 ? 2000 : 1900;
    TDateTime date = 0;
    if (!month || !TryEncodeDate(year, month, day, date)) return 0;
    return date;
}

} // namespace ECRssReader

using namespace ECRssReader;

namespace {

// Red is the lowest byte and blue the highest, the reverse of the usual RRGGBB order.
constexpr uint32_t DarkRed = 0x000080, Navy = 0x800000, Red = 0x0000FF;

} // namespace

TECRssReader::TECRssReader(QWidget* AParent) : TECMarkupView(AParent) { FSkipEmptyFirst = false; }

TECRssReader::~TECRssReader() = default;

// Setting the same name again reads nothing; a file changed under its old name needs a call of
// LoadFeed.
void TECRssReader::SetFileName(const std::string& Value)
{
    if (Value == FFileName) return;
    FFileName = Value;
    LoadFeed();
}

void TECRssReader::LoadFeed()
{
    // While updates are locked the request is only noted in FLoadPending, and the old nodes stay.
    if (FUpdateLock > 0) {
        FLoadPending = true;
        return;
    }
    FLoadPending = false;
    ClearNodes();
    std::error_code error;
    if (!FFileName.empty() && std::filesystem::is_regular_file(FFileName, error)) {
        try {
            TFileStream file(FFileName, fmOpenRead);
            ParseFeed(file);
        } catch (const Exception&) {
            // A feed that does not read shows what was read of it.
        }
    }
    // Also reached without a usable file, so that the nodes of the feed before do not stay on
    // view.
    Layout();
    RequestPaint();
}

TECXMLNode& TECRssReader::Add(uint8_t Kind, uint16_t Level, bool Inline, std::string Text, uint32_t Color)
{
    auto node = std::make_unique<TECXMLNode>();
    node->Kind = Kind;
    node->Level = Level;
    node->Inline = Inline ? 1 : 0;
    node->Text = std::move(Text);
    node->Font.Color = Color;
    FNodes.push_back(std::move(node));
    return *FNodes.back();
}

// Turns the pending fields into five nodes, three on the item's own line and two a level deeper,
// then empties the fields for the next item. It runs at the start of an item, for the one before
// it. The first call therefore adds nothing and just drops texts gathered from the channel's head.
void TECRssReader::FlushItem()
{
    if (FItemStarted && FItemsShown < ECRssReader::MaxFeedItems) {
        ++FItemsShown;
        // An item without a date is shown with today's.
        const TDateTime date = FDate.empty() ? ::Date() : ParseFeedDate(FDate);
        Add(nkText, 1, false, FormatDateTime(FormatSettings().ShortDateFormat, date), DarkRed);
        Add(nkText, 1, true, FTitle, Navy);
        TECXMLNode& more = Add(nkMore, 1, true, ">>", DarkRed);
        more.Text2 = "<<";
        Add(nkText, 2, false, "    " + FDescription, 0);
        TECXMLNode& link = Add(nkFeedLink, 2, false, "    " + FLink, Red);
        link.LinkTarget = FLink;
        link.LinkKind = lkFeed;
    }
    FTitle.clear();
    FLink.clear();
    FDescription.clear();
    FDate.clear();
    FItemStarted = true;
}

void TECRssReader::ParseFeed(TStream& Stream)
{
    std::vector<TECXMLToken> tokens;
    FMaxDepth = 0;
    const int64_t size = Stream.GetSize();
    // The size is capped before the cast, as a larger one would not fit in 32 bits.
    const int count = ECXMLHelp::TokenizeMarkup(Stream, static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)), 0,
                                                FMaxDepth, tokens);
    FItemStarted = false;
    FItemsShown = 0;
    FTitle.clear();
    FLink.clear();
    FDescription.clear();
    FDate.clear();
    // codes[k] holds the code of the tag now open at level k, 0 for one of no interest. below()
    // asks whether any level above L holds one of the given codes.
    std::vector<int> codes(static_cast<size_t>(FMaxDepth) + 1, 0);
    auto below = [&](int L, std::initializer_list<int> Codes) {
        for (int k = L - 1; k >= 0; --k)
            for (int c : Codes)
                if (codes[static_cast<size_t>(k)] == c) return true;
        return false;
    };
    // A 51st item's tag flushes the 50th and ends the loop; the last FlushItem then finds the
    // limit reached. With 50 items or fewer that last call shows the final item, which no further
    // tag would flush.
    for (int t = 0; t < count && FItemsShown < ECRssReader::MaxFeedItems; ++t) {
        const TECXMLToken& token = tokens[static_cast<size_t>(t)];
        const int L = token.Level;
        if (L >= static_cast<int>(codes.size())) continue;
        if (token.Kind == tkElement || token.Kind == tkAttribute || token.Kind == tkEmpty) {
            // A new tag closes whatever was open at its level or deeper. Level 0 is left out, so
            // an unknown tag there does not wipe the rss code.
            std::fill(codes.begin() + std::max(L, 1), codes.end(), 0);
            int& code = codes[static_cast<size_t>(L)];
            switch (FindTag(token.Text)) {
            case rcRss: code = rcRss; break;
            case rcChannel:
                if (below(L, {rcRss})) code = rcChannel;
                break;
            case rcItem:
                FlushItem();
                if (below(L, {rcChannel})) code = rcItem;
                break;
            case rcTitle:
                if (below(L, {rcItem, rcChannel})) code = rcTitle;
                break;
            case rcLink:
                if (below(L, {rcItem})) code = rcLink;
                break;
            case rcDescription:
                if (below(L, {rcItem})) code = rcDescription;
                break;
            case rcPubDate:
                if (below(L, {rcItem})) code = rcPubDate;
                break;
            case rcImage:
                if (below(L, {rcChannel, rcItem})) code = rcImage;
                break;
            default: break;
            }
            continue;
        }
        if (token.Kind != tkValue) continue;
        // The nearest coded tag above the value decides the field. With rss, channel, item and
        // title at levels 0 to 3, a value at level 4 finds rcTitle in codes[3]. A later value for
        // the same field replaces the earlier one.
        for (int k = L - 1; k >= 0; --k) {
            const int code = codes[static_cast<size_t>(k)];
            std::string* target = code == rcTitle ? &FTitle
                : code == rcLink                  ? &FLink
                : code == rcDescription           ? &FDescription
                : code == rcPubDate               ? &FDate
                                                  : nullptr;
            if (target) {
                *target = Trim(token.Text);
                break;
            }
            // Text whose nearest coded tag is an image is dropped, not passed on to a description
            // around it.
            if (code == rcImage) break;
        }
    }
    FlushItem();
}

void TECRssReader::mousePressEvent(QMouseEvent* Event)
{
    QWidget::mousePressEvent(Event);
    const QPoint p = Event->position().toPoint();
    const TECXMLLine* item = ItemAt(p.x(), p.y());
    if (!item) {
        StartDragging(p.x(), p.y());
        return;
    }
    if (!item->Node) return;
    // The target is tested before the kind, so a node with a link does not toggle. An item without
    // a link has an empty target, and a click on its link line does nothing.
    if (!item->Node->LinkTarget.empty()) {
        if (item->Node->LinkKind == lkFeed && OnClickRef) OnClickRef(this, item->Node->LinkTarget);
    } else if (item->Node->Kind == nkMore) {
        Toggle(*item->Node);
    }
}
