#pragma once
// The check of a window in the shipped interface languages: its record holds
// as many entries in each language and every one reaches a control; loading a
// language puts its texts on the open window.

#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace WindowLanguage {

// The text a control shows: "" the window's title, "Name" a label's, button's
// or group's caption, "Name.Hint" its tool tip, "Name[i]" the header of a
// list's column i, "Name#" the tab of a page.
inline std::string Shown(const QWidget& Window, const std::string& What)
{
    if (What.empty()) return Window.windowTitle().toStdString();
    const size_t dot = What.find(".Hint");
    const size_t bracket = What.find('[');
    const bool tab = What.back() == '#';
    const std::string name = What.substr(0, std::min({dot, bracket, tab ? What.size() - 1 : std::string::npos}));
    const auto* widget = Window.findChild<QWidget*>(QString::fromStdString(name));
    if (!widget) return "(no " + name + ")";
    if (dot != std::string::npos) return widget->toolTip().toStdString();
    if (bracket != std::string::npos) {
        const auto* tree = qobject_cast<const QTreeWidget*>(widget);
        return tree ? tree->headerItem()->text(std::stoi(What.substr(bracket + 1))).toStdString() : "";
    }
    if (tab) {
        for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
            if (const auto* tabs = qobject_cast<const QTabWidget*>(p))
                return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(widget))).toStdString();
        return "";
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text().toStdString();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title().toStdString();
    return "(no text on " + name + ")";
}

using TTexts = std::vector<std::pair<std::string, std::string>>; // what, text shown

struct TLanguageTexts {
    const char* Code;
    TTexts Texts;
};

// Checks the texts Window shows in each language, the first being the one
// loaded when Window was built, the others loaded into Engine while it is open;
// then every shipped language's record of Form against Client.
inline void Check(TECLanguage& Engine, const QWidget& Window, const TECFormLanguage& Client, const char* Form,
                  const std::vector<TLanguageTexts>& Languages)
{
    for (const TLanguageTexts& language : Languages) {
        SCOPED_TRACE(language.Code);
        if (&language != &Languages.front()) Engine.LoadLanguage(language.Code);
        for (const auto& [what, text] : language.Texts) EXPECT_EQ(Shown(Window, what), text) << what;
    }
    Engine.LoadLanguage("ENU");
    const std::optional<TLanguageRecord> english = Engine.FindFormRecord(Form);
    ASSERT_TRUE(english.has_value()) << Form;
    const size_t count = english->Entries().size(); // the record reads the data loaded now
    for (const char* code : {"DEU", "FRA", "ITA", "RUS", "UKR", "ENU"}) {
        SCOPED_TRACE(code);
        Engine.LoadLanguage(code);
        const std::optional<TLanguageRecord> record = Engine.FindFormRecord(Form);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Entries().size(), count);
        EXPECT_TRUE(Client.UnreachedEntries(record->Entries()).empty());
    }
}

} // namespace WindowLanguage
