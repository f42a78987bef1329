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
    return ToQString(Text::CodePageToUtf8(bytes, GlobalLanguage() ? GlobalLanguage()->CodePage() : 1252));
}

// One segment of a property path: a name, optionally followed by "[i]".
struct TPathSegment {
    QString Name;
    std::optional<int> Index; // none when "[i]" holds no decimal number
};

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
    if (first != last && error == std::errc() && end == last) result.Index = index;
    return result;
}

// The window's component of that name, wherever it lies among the window's objects.
QObject* OwnedComponent(QObject* window, const QString& name)
{
    if (name.isEmpty()) return nullptr;
    for (QObject* object : window->findChildren<QObject*>())
        if (object->objectName().compare(name, Qt::CaseInsensitive) == 0) return object;
    return nullptr;
}

// A new font with the entry's name and size: no style, default pitch.
QFont FontOf(const TLanguageFont& value)
{
    QFont font(LanguageText(value.Name));
    if (value.Size > 0) font.setPointSize(value.Size);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setFixedPitch(false);
    return font;
}

// Writes the value when its kind fits the property.
void Assign(const TPublishedProperty& property, const TLanguageValue& value)
{
    switch (property.Kind()) {
    case TPublishedProperty::pkText:
        if (const auto* text = std::get_if<std::string>(&value))
            property.SetText(LanguageText(text->substr(0, text->find('\0'))));
        break;
    case TPublishedProperty::pkTextList:
        if (const auto* lines = std::get_if<std::vector<std::string>>(&value)) {
            QStringList list;
            for (const std::string& line : *lines) list.append(LanguageText(line));
            property.SetTextList(list);
        }
        break;
    case TPublishedProperty::pkFont:
        if (const auto* font = std::get_if<TLanguageFont>(&value)) property.SetFont(FontOf(*font));
        break;
    default: break;
    }
}

} // namespace

QObject* TECFormLanguage::CheckOwner(QObject* AOwner)
{
    if (!AOwner) throw ECLanguageException("Owner is not defined or wrong");
    return AOwner;
}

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
    if (!Loading()) Translate();
}

void TECFormLanguage::SetExLanguage(const std::string& Value)
{
    if (!AnsiSameText(Value, FLanguage)) FLanguage = Value;
}

void TECFormLanguage::Loaded()
{
    FSuspended = true;
    TComponent::Loaded();
    FSuspended = false;
    Translate();
}

void TECFormLanguage::Translate()
{
    if (FSuspended || !GlobalLanguage()) return;
    std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord(GetFormName());
    if (!record) return;
    for (const TLanguageEntry& entry : record->Entries()) ApplyValue(entry.Path, entry.Value);
}

void TECFormLanguage::ApplyValue(const std::string& Path, const TLanguageValue& Value)
{
    if (FLanguage.empty()) return;
    QObject* current = FOwner;
    size_t start = 0;
    for (;;) {
        const size_t dot = Path.find('.', start);
        const TPathSegment segment =
            ParseSegment(Path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        const TPublishedProperty property = TPublishedProperty::Find(current, segment.Name);
        switch (property.Kind()) {
        case TPublishedProperty::pkNone:
            if (current != FOwner) return;
            current = OwnedComponent(FOwner, segment.Name);
            break;
        case TPublishedProperty::pkComponent: current = property.Component(); break;
        case TPublishedProperty::pkCollection: {
            const QObjectList items = property.Collection();
            if (!segment.Index || *segment.Index < 0 || *segment.Index >= items.size()) return;
            current = items[*segment.Index];
            break;
        }
        default: Assign(property, Value); return;
        }
        if (!current || dot == std::string::npos) return;
        start = dot + 1;
    }
}

std::string TECFormLanguage::GetMessage(int Index) const
{
    const std::string form = GetFormName();
    auto messageOf = [Index](const std::optional<TLanguageRecord>& record) {
        return record ? record->Message(Index) : std::nullopt;
    };
    if (GlobalLanguage())
        if (std::optional<std::string> text = messageOf(GlobalLanguage()->FindFormRecord(form)))
            return Text::CodePageToUtf8(*text, GlobalLanguage()->CodePage());
    std::optional<std::string> english = messageOf(ShippedEnglishData().FindFormRecord(form));
    return english ? Text::AnsiToUtf8(*english) : std::string();
}
