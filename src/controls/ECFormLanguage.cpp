/*
 * Translates one window by following dotted property paths from its owner object. Translate
 * fetches the window's record from the global language data and passes its entries to ApplyValue;
 * Walk resolves a path segment by segment and Assign writes the value where the kinds match.
 * UnreachedEntries runs the same Walk with writing off, so the check and the translation reach the
 * same properties. An empty FLanguage blocks the writing and OnTranslated, but not that check.
 * Messages go through FormMessage instead, which falls back to the shipped English data.
 */
#include "controls/ECFormLanguage.h"

#include "controls/ECLanguage.h"
#include "controls/PublishedProperty.h"
#include "platform/CaseFold.h"
#include "platform/qt/QtStrings.h"
#include "platform/Text.h"

#include <charconv>
#include <optional>

namespace {

// Texts of the loaded language data, in its code page.
QString LanguageText(const std::string& bytes)
{
    // Code page 1252 stands in while no language data is loaded.
    return ToQString(Text::CodePageToUtf8(bytes, GlobalLanguage() ? GlobalLanguage()->CodePage() : 1252));
}

// One segment of a property path: a name, optionally followed by "[i]".
struct TPathSegment {
    QString Name;
    std::optional<int> Index; // none when "[i]" holds no decimal number
};

// "Columns[2]" gives the name "Columns" and index 2; "Columns[x]" and "Columns[]" give the name
// without an index; "Columns[2" stays whole as a name. An empty segment has no bracket, so back()
// is not reached on it.
TPathSegment ParseSegment(const std::string& segment)
{
    TPathSegment result;
    const size_t open = segment.find('[');
    if (open == std::string::npos || segment.back() != ']') {
        result.Name = ToQString(segment);
        return result;
    }
    result.Name = ToQString(segment.substr(0, open));
    const char* first = segment.data() + open + 1;
    const char* last = segment.data() + segment.size() - 1;
    int index = 0;
    auto [end, error] = std::from_chars(first, last, index);
    // The whole text between the brackets must be a number that fits an int, so "2x" is refused.
    // "-1" still parses, which is why Walk checks for negative indexes.
    if (first != last && error == std::errc() && end == last) result.Index = index;
    return result;
}

// A window of its own inside another (a docked form): its own client translates it.
bool HasOwnClient(const QObject* object)
{
    for (const QObject* child : object->children())
        if (dynamic_cast<const TECFormLanguage*>(child)) return true;
    return false;
}

// The window's component of that name, wherever it lies among the window's
// objects, but for those of nested windows with a client of their own.
QObject* OwnedComponent(const QObject* window, const QString& name)
{
    if (name.isEmpty()) return nullptr;
    for (QObject* child : window->children()) {
        // Skipping comes before the name test, so a nested window with its own client cannot be
        // found by name either. The search is depth first: a child's descendants are tried before
        // its next sibling.
        if (HasOwnClient(child)) continue;
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
        if (QObject* found = OwnedComponent(child, name)) return found;
    }
    return nullptr;
}

// A new font with the entry's name and size: no style, default pitch.
QFont FontOf(const TLanguageFont& value)
{
    QFont font(LanguageText(value.Name));
    // Without a positive size the font keeps the default one.
    if (value.Size > 0) font.setPointSize(value.Size);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setFixedPitch(false);
    return font;
}

// Whether the value's kind fits the property; writes it then, unless only checking.
bool Assign(const TPublishedProperty& property, const TLanguageValue& value, bool write)
{
    switch (property.Kind()) {
    case TPublishedProperty::pkText:
        if (const auto* text = std::get_if<std::string>(&value)) {
            // The text ends at its first NUL; without one, find returns npos and substr keeps it
            // whole.
            if (write) property.SetText(LanguageText(text->substr(0, text->find('\0'))));
            return true;
        }
        return false;
    case TPublishedProperty::pkTextList:
        if (const auto* lines = std::get_if<std::vector<std::string>>(&value)) {
            QStringList list;
            for (const std::string& line : *lines) list.append(LanguageText(line));
            if (write) property.SetTextList(list);
            return true;
        }
        return false;
    case TPublishedProperty::pkFont:
        if (const auto* font = std::get_if<TLanguageFont>(&value)) {
            if (write) property.SetFont(FontOf(*font));
            return true;
        }
        return false;
    default: return false;
    }
}

} // namespace

QObject* TECFormLanguage::CheckOwner(QObject* AOwner)
{
    if (!AOwner) throw ECLanguageException("Owner is not defined or wrong");
    return AOwner;
}

// CheckOwner runs while the base is being initialised, so a null owner throws before anything is
// registered.
TECFormLanguage::TECFormLanguage(QObject* AOwner) : TComponent(CheckOwner(AOwner)), FOwner(AOwner)
{
    RegisterFormLanguage(this);
}

TECFormLanguage::~TECFormLanguage() { UnregisterFormLanguage(this); }

std::string TECFormLanguage::GetFormName() const
{
    return FFormName.empty() ? FromQString(FOwner->objectName()) : FFormName;
}

void TECFormLanguage::SetLanguage(const std::string& Value)
{
    if (AnsiSameText(Value, FLanguage)) return;
    FLanguage = Value;
    // During loading the value is only stored; Loaded translates afterwards.
    if (!Loading()) Translate();
}

void TECFormLanguage::SetExLanguage(const std::string& Value)
{
    if (!AnsiSameText(Value, FLanguage)) FLanguage = Value;
}

void TECFormLanguage::Loaded()
{
    // Keeps a Translate triggered inside the base Loaded from running, so the window is translated
    // once, after loading has finished.
    FSuspended = true;
    TComponent::Loaded();
    FSuspended = false;
    Translate();
}

void TECFormLanguage::Translate()
{
    if (FSuspended || !GlobalLanguage()) return;
    // Without its record the window's messages still change (to English).
    if (std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord(GetFormName()))
        for (const TLanguageEntry& entry : record->Entries()) ApplyValue(entry.Path, entry.Value);
    if (OnTranslated && !FLanguage.empty()) OnTranslated();
}

bool TECFormLanguage::ApplyValue(const std::string& Path, const TLanguageValue& Value)
{
    return !FLanguage.empty() && Walk(Path, Value, true);
}

std::vector<std::string> TECFormLanguage::UnreachedEntries(const std::vector<TLanguageEntry>& Entries) const
{
    std::vector<std::string> unreached;
    for (const TLanguageEntry& entry : Entries)
        if (!Walk(entry.Path, entry.Value, false)) unreached.push_back(entry.Path);
    return unreached;
}

// For "LVList.Columns[2].Caption", LVList is found as a component of the window, Columns gives its
// item 2, and Caption takes the value. Properties are looked up first, so they win over a
// component of the same name. Component names are searched from the window only, not further along
// the path.
bool TECFormLanguage::Walk(const std::string& Path, const TLanguageValue& Value, bool Write) const
{
    QObject* current = FOwner;
    size_t start = 0;
    for (;;) {
        const size_t dot = Path.find('.', start);
        const TPathSegment segment =
            ParseSegment(Path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        const TPublishedProperty property = TPublishedProperty::Find(current, segment.Name);
        switch (property.Kind()) {
        case TPublishedProperty::pkNone:
            if (current != FOwner) return false;
            current = OwnedComponent(FOwner, segment.Name);
            // FPanel is a QPointer and turns null when the panel is destroyed, so a vanished panel
            // is just not searched.
            if (!current && FPanel) {
                if (FPanel->objectName().compare(segment.Name, Qt::CaseInsensitive) == 0)
                    current = FPanel;
                else
                    current = OwnedComponent(FPanel, segment.Name);
            }
            break;
        case TPublishedProperty::pkComponent: current = property.Component(); break;
        case TPublishedProperty::pkCollection: {
            const QObjectList items = property.Collection();
            if (!segment.Index || *segment.Index < 0 || *segment.Index >= items.size()) return false;
            current = items[*segment.Index];
            break;
        }
        default: return Assign(property, Value, Write);
        }
        // A path that ends on a component or a collection item names nothing that can hold a
        // value.
        if (!current || dot == std::string::npos) return false;
        start = dot + 1;
    }
}

std::string TECFormLanguage::GetMessage(int Index) const { return FormMessage(GetFormName(), Index); }

std::string TECFormLanguage::FormMessage(const std::string& Form, int Index)
{
    const std::string& form = Form;
    auto messageOf = [Index](const std::optional<TLanguageRecord>& record) {
        return record ? record->Message(Index) : std::nullopt;
    };
    if (GlobalLanguage())
        if (std::optional<std::string> text = messageOf(GlobalLanguage()->FindFormRecord(form)))
            return Text::CodePageToUtf8(*text, GlobalLanguage()->CodePage());
    // Reached also when the loaded record exists but lacks this message. The two sources differ in
    // encoding, hence the separate conversions.
    std::optional<std::string> english = messageOf(ShippedEnglishData().FindFormRecord(form));
    return english ? Text::AnsiToUtf8(*english) : std::string();
}
