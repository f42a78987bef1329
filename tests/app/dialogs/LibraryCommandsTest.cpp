/*
 * Runs the program module's library and term actions with no document open and checks which dialog
 * each one shows. For each row a modal answer is queued and the action is executed; the answer
 * tests the window and rejects it, which lets Execute() return. The rows pair an action name with
 * a test of the window.
 */
#include "../ModalAnswers.h"
#include "DialogFixture.h"

#include "controls/Action.h"
#include "dialogs/ChordDialogs.h"
#include "dialogs/DrumMap.h"
#include "dialogs/GuitarList.h"
#include "dialogs/InstrumentDialogs.h"
#include "dialogs/SymbolDialogs.h"
#include "dialogs/ToneDialogs.h"
#include "dialogs/TransportDialogs.h"
#include "dialogs/VSTDialogs.h"
#include "palettes/Terms.h"
#include "score/ui/TermSettings.h"
#include "shell/ProgramModule.h"

#include <QDialog>

#include <functional>

using namespace DialogTest;

namespace LibraryCommandsTestCases {

namespace {

class LibraryCommands : public TDialogFixture {};

template <class D> bool Is(QWidget* Modal) { return dynamic_cast<D*>(Modal) != nullptr; }

// Four actions open the same TFTermSettings class, so the type alone can't tell them apart; Mode,
// 1 to 4, does.
bool TermsIn(QWidget* Modal, int Mode)
{
    auto* d = dynamic_cast<TFTermSettings*>(Modal);
    return d && d->Mode == Mode;
}

TEST_F(LibraryCommands, EachOpensItsDialogModallyWithoutADocument)
{
    TFProgramModule main;
    const struct {
        const char* Action;
        std::function<bool(QWidget*)> Expected;
    } rows[] = {{"ADrumMap", Is<TFDrumMap>},
                {"AChordList", Is<TFChordList>},
                {"ATermList", Is<TFTermList>},
                {"ADynamic", [](QWidget* M) { return TermsIn(M, 1); }},
                {"ATempo", [](QWidget* M) { return TermsIn(M, 2); }},
                {"AEvent", [](QWidget* M) { return TermsIn(M, 3); }},
                {"ARepeat", [](QWidget* M) { return TermsIn(M, 4); }},
                {"ASymbolList", Is<TFSymbolList>},
                {"AGuitars", Is<TFGuitarList>},
                {"ATransports", Is<TFTransportList>},
                {"AInstruments", Is<TFInstrumentList>},
                {"ATones", Is<TFToneList>},
                {"AVSTList", Is<TFVSTList>}};
    for (const auto& row : rows) {
        TCustomAction* action = main.Action(row.Action);
        ASSERT_NE(action, nullptr) << row.Action;
        // Stays false if no window comes up or the wrong one does.
        bool seen = false;
        // A fresh set of answers per row, so the count of exactly 1 concerns this action alone.
        AppTest::TModalAnswers answers;
        answers.Add([&](QWidget* Modal) {
            seen = row.Expected(Modal);
            if (auto* dialog = qobject_cast<QDialog*>(Modal)) dialog->reject();
        });
        action->Execute();
        EXPECT_EQ(answers.Answered(), 1u) << row.Action;
        EXPECT_TRUE(seen) << row.Action;
    }
}

} // namespace

} // namespace LibraryCommandsTestCases
