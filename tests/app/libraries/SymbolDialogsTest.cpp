// The user-symbol dialogs in the shipped interface languages.

#include "dialogs/SymbolDialogs.h"
#include "../dialogs/DialogFixture.h"
#include "../WindowLanguage.h"

#include <gtest/gtest.h>

namespace SymbolDialogsTestCases {

namespace {

class SymbolDialogs : public DialogTest::TDialogFixture {};

// Each symbol window opens in the loaded language and follows a change of it.
TEST_F(SymbolDialogs, ItsWindowsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFSymbolProperties properties;
    WindowLanguage::Check(engine, properties, *properties.FLSymbolProperties, "FSymbolProperties",
                          {{"DEU", {{"", "Symbol"}, {"LGroup", "Gruppe"}, {"LFileName", "Dateiname"}}},
                           {"UKR",
                            {{"LDescription", "\u041d\u0430\u0437\u0432\u0430"},
                             {"BBSave", "\u0417\u0431\u0435\u0440\u0435\u0433\u0442\u0438"}}},
                           {"ENU", {{"", "Symbol"}, {"LDescription", "Name"}, {"BBCancel", "Cancel"}}}});
    engine.LoadLanguage("DEU");
    TFSymbolList list;
    WindowLanguage::Check(engine, list, *list.FLSymbolList, "FSymbolList",
                          {{"DEU", {{"", "Symbolliste"}, {"LVSymbol[1]", "Gruppe"}, {"BBAdd", "Hinzuf\u00fcgen"}}},
                           {"RUS",
                            {{"LVSymbol[0]", "\u041d\u0430\u0437\u0432\u0430\u043d\u0438\u0435"},
                             {"BBOk", "\u0417\u0430\u043a\u0440\u044b\u0442\u044c"}}},
                           {"ENU", {{"", "Symbol list"}, {"LVSymbol[1]", "Group"}, {"BBDelete", "Remove"}}}});
}

} // namespace

} // namespace SymbolDialogsTestCases
