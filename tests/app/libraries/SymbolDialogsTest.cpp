// The user-symbol dialogs in the shipped interface languages.

#include "dialogs/SymbolDialogs.h"
#include "../dialogs/DialogFixture.h"
#include "WindowLanguage.h"

#include <gtest/gtest.h>

namespace SymbolDialogsTestCases {

namespace {

// Checks the texts of the symbol properties window and the symbol list window against expected
// words per language. A language is loaded before a window is constructed, then the shared engine,
// the window and its form go to ExpectTexts with a table of component paths and texts. Only a few
// texts are named for each language, among them captions, labels, buttons and list columns.
class SymbolDialogs : public DialogTest::TDialogFixture {};

// Each symbol window opens in the loaded language and follows a change of it.
TEST_F(SymbolDialogs, ItsWindowsStandInTheChosenLanguage)
{
    // Declared before the engine that takes its address, so it is destroyed after it.
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFSymbolProperties properties;
    WindowLanguage::ExpectTexts(
        engine, properties, *properties.FLSymbolProperties,
        {{"DEU", {{"Caption", "Symbol"}, {"LGroup.Caption", "Gruppe"}, {"LFileName.Caption", "Dateiname"}}},
         {"UKR",
          {{"LDescription.Caption", "\u041d\u0430\u0437\u0432\u0430"},
           {"BBSave.Caption", "\u0417\u0431\u0435\u0440\u0435\u0433\u0442\u0438"}}},
         {"ENU", {{"Caption", "Symbol"}, {"LDescription.Caption", "Name"}, {"BBCancel.Caption", "Cancel"}}}});
    // German is loaded again so that the list window's starting language does not depend on what
    // the checks of the first window left loaded.
    engine.LoadLanguage("DEU");
    TFSymbolList list;
    WindowLanguage::ExpectTexts(
        engine, list, *list.FLSymbolList,
        {{"DEU",
          {{"Caption", "Symbolliste"},
           {"LVSymbol.Columns[1].Caption", "Gruppe"},
           {"BBAdd.Caption", "Hinzuf\u00fcgen"}}},
         {"RUS",
          {{"LVSymbol.Columns[0].Caption", "\u041d\u0430\u0437\u0432\u0430\u043d\u0438\u0435"},
           {"BBOk.Caption", "\u0417\u0430\u043a\u0440\u044b\u0442\u044c"}}},
         {"ENU",
          {{"Caption", "Symbol list"}, {"LVSymbol.Columns[1].Caption", "Group"}, {"BBDelete.Caption", "Remove"}}}});
}

} // namespace

} // namespace SymbolDialogsTestCases
