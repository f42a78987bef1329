#pragma once

// Checks of a window in the interface languages: the texts it shows are the
// loaded language's, and every shipped language's record of it holds the
// English entry count with every entry reaching a control.

#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"

#include <gtest/gtest.h>
#include <QObject>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace WindowLanguage {

// A text the window shows, by the path of its entry ("Caption", "LName.Caption",
// "BBOk.Hint", "SGList.Columns[1].Caption").
struct TShown {
    std::string Path;
    std::string Text;
};

struct TLanguageCase {
    const char* Code;
    std::vector<TShown> Texts;
};

inline std::string Shown(QWidget& Window, const std::string& Path)
{
    if (Path == "Caption") return Window.windowTitle().toStdString();
    const size_t dot = Path.find('.');
    std::string name = Path.substr(0, dot), rest = Path.substr(dot + 1);
    QObject* object =
        Window.objectName().toStdString() == name ? &Window : Window.findChild<QObject*>(QString::fromStdString(name));
    if (!object) return "(no " + name + ")";
    if (rest.rfind("Columns[", 0) == 0) {
        const int index = std::stoi(rest.substr(8));
        if (auto* tree = qobject_cast<QTreeWidget*>(object))
            return index < tree->columnCount() ? tree->headerItem()->text(index).toStdString() : "(no column)";
        const QObjectList columns = object->property("Columns").value<QObjectList>();
        if (index >= columns.size()) return "(no column)";
        return columns[index]->property(rest.substr(rest.find("].") + 2).c_str()).toString().toStdString();
    }
    if (rest == "Hint") return object->property("toolTip").toString().toStdString();
    auto* page = qobject_cast<QWidget*>(object);
    QObject* stack = page ? page->parent() : nullptr;
    if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parent()) : nullptr; tabs && tabs->indexOf(page) >= 0)
        return tabs->tabText(tabs->indexOf(page)).toStdString();
    for (const char* property : {"text", "title", "windowTitle"})
        if (object->metaObject()->indexOfProperty(property) >= 0)
            return object->property(property).toString().toStdString();
    return "(no caption)";
}

// Expects each case's texts on Window: the first case's in the language loaded
// now when it is that one (the window was built in it), else once loaded; the
// others once loaded while the window is open. Then loads each shipped
// language: the window's record (of Client) is there, holds as many entries as
// the English one and reaches the window with every entry. The last case's
// language stays loaded.
inline void ExpectTexts(TECLanguage& Engine, QWidget& Window, const TECFormLanguage& Client,
                        const std::vector<TLanguageCase>& Cases)
{
    for (const TLanguageCase& c : Cases) {
        SCOPED_TRACE(c.Code);
        if (&c != &Cases.front() || Engine.GetLanguage() != c.Code) Engine.LoadLanguage(c.Code);
        for (const TShown& shown : c.Texts) EXPECT_EQ(Shown(Window, shown.Path), shown.Text) << shown.Path;
    }
    size_t english = 0;
    for (const char* code : {"ENU", "DEU", "FRA", "ITA", "RUS", "UKR"}) {
        SCOPED_TRACE(code);
        Engine.LoadLanguage(code);
        const std::optional<TLanguageRecord> record = Engine.FindFormRecord(Client.GetFormName());
        ASSERT_TRUE(record.has_value()) << Client.GetFormName();
        if (english == 0) english = record->Entries().size();
        EXPECT_FALSE(record->Entries().empty());
        EXPECT_EQ(record->Entries().size(), english);
        for (const std::string& path : Client.UnreachedEntries(record->Entries()))
            ADD_FAILURE() << "unreached " << path;
    }
    if (!Cases.empty()) Engine.LoadLanguage(Cases.back().Code);
}

} // namespace WindowLanguage
