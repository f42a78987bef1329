// The main window's effect and dynamics settings: the pop-ups write them and
// the score's questions are answered from them; the term commands edit the
// term list, which answers the score's term question.

#include "controls/Action.h"
#include "controls/ECImageTrack.h"
#include "controls/ECPageControl.h"
#include "HostsFixture.h"
#include "ModalAnswer.h"
#include "score/model/ItemKinds.h"
#include "score/ui/Dynamics.h"
#include "score/ui/Effects.h"
#include "score/ui/TermList.h"
#include "score/ui/TermSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ProgramModuleTermsTestCases {

namespace {

// Drives the settings pop-ups and term dialogs in real windows and compares the controls, the
// stored files and the answers TFFileEditor gives a score. Values go from file to window to
// control, and a change in a control goes back to the file and into the answers. The files are
// filled before the window that is to read them is built. The term commands open modal dialogs, so
// the handler for a dialog is queued before its command runs.
TEST_F(HostsTest, PopUpChangesAreWrittenAndAnswerTheScore)
{
    TFProgramModule main;
    // The first window already exists, so a second one is built after this write to read the
    // value. The block ends that window and the pop-up referring to it before the dynamics part
    // goes on with the first.
    Ini().WriteInteger("Effects", "Staccato", 3);
    {
        // A stored staccato of 3 shows 1/16 and answers code 141 with 4.
        TFProgramModule reread;
        EXPECT_EQ(reread.PerformanceValue(pfStaccato), 3);
        TFEffects effects(reread);
        EXPECT_EQ(effects.LStaccatoSize->text(), "1/16");
        EXPECT_EQ(TFFileEditor::CvScoreGetDinamics(ikStaccato, 0), 4);
        effects.ITFermata->SetPosition(3);
        EXPECT_EQ(Ini().ReadInteger("Effects", "Fermata", 0), 3);
        // Unlike staccato, whose stored 3 is answered as 4, a fermata of 3 is answered as 3.
        EXPECT_EQ(TFFileEditor::CvScoreGetDinamics(ikFermata, 0), 3);
        // Default writes to the file at once, and the two defaults differ: 4 for staccato, 1 for
        // fermata.
        effects.BBDefaultClick();
        EXPECT_EQ(Ini().ReadInteger("Effects", "Staccato", 0), 4);
        EXPECT_EQ(Ini().ReadInteger("Effects", "Fermata", 0), 1);
    }
    // The dynamics pop-up with the program's skins, its expression page docked.
    main.Terms()->Add({"cresc.", 1, 1, 10, ""});
    main.Terms()->Add({"mf", 1, 0, 70, ""});
    auto* dynamics = new TFDynamics(main, main.Terms());
    dynamics->show();
    QApplication::processEvents();
    dynamics->LevelTracks[1]->SetPosition(27);
    // The stored level is not the track's position: 27 on the track is 100 in the file.
    EXPECT_EQ(Ini().ReadInteger("Dinamics", "Pianissimo", 0), 100);
    ASSERT_NE(dynamics->TermSettings(), nullptr);
    // The expression page sits on a sheet, and the sheet's parent is the page control.
    EXPECT_EQ(dynamics->TermSettings()->parentWidget()->parentWidget(), dynamics->PCDynamics);
    ASSERT_TRUE(dynamics->grab().save(QString::fromStdString((Folder / "dynamics.png").string())));
    dynamics->PCDynamics->SetActivePage(dynamics->PCDynamics->GetPage(1));
    QApplication::processEvents();
    const QImage page = dynamics->grab().toImage();
    ASSERT_TRUE(page.save(QString::fromStdString((Folder / "dynamics-expressions.png").string())));
    EXPECT_EQ(dynamics->TermSettings()->Rows().size(), 2u);
    dynamics->close();
    QApplication::processEvents();
    EXPECT_EQ(TIniFile(TECTermList::DefaultFileName()).ReadString("Terms", "Term1", ""), "mf,1,0,70,");
}

TEST_F(HostsTest, TermCommandsEditTheListAndTheScoreAsksIt)
{
    {
        // An entry holds text, kind, two numbers and data; TermMax is the number of entries, 3 for
        // Term0 to Term2.
        TIniFile terms(TECTermList::DefaultFileName());
        terms.WriteInteger("Terms", "TermMax", 3);
        terms.WriteString("Terms", "Term0", "cresc.,1,1,10,");
        terms.WriteString("Terms", "Term1", "rit.,2,0,-30,");
        terms.WriteString("Terms", "Term2", "pizz.,3,1,0,C02D");
    }
    TFProgramModule main;
    ASSERT_EQ(main.Terms()->Count(), 3);
    TModalAnswers answers;
    const struct {
        const char* Action;
        int Mode;
        const char* Row;
    } cases[] = {{"ADynamic", 1, "cresc."}, {"ATempo", 2, "rit."}, {"AEvent", 3, "pizz."}};
    for (const auto& c : cases) {
        // Capturing the loop's case by reference holds because Execute below runs the dialog
        // within the same iteration.
        answers.Add([&](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFTermSettings*>(Modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Mode, c.Mode);
            ASSERT_EQ(dialog->Rows().size(), 1u);
            EXPECT_EQ(dialog->Rows()[0].Caption->text(), c.Row);
            if (c.Mode == 2) {
                EXPECT_EQ(dialog->Rows()[0].Track->Position(), -30);
                dialog->Rows()[0].Track->SetPosition(40);
            }
            // Rejecting does not take back a moved track: the 40 set above is in the file
            // afterwards.
            dialog->reject();
        });
        main.Action(c.Action)->Execute();
    }
    EXPECT_EQ(answers.Seen, 3);
    // Closing wrote the list; the score's question finds the term ignoring case.
    EXPECT_EQ(TIniFile(TECTermList::DefaultFileName()).ReadString("Terms", "Term1", ""), "rit.,2,0,40,");
    int value1 = 0, value2 = 0;
    std::string data;
    const std::vector<std::string> lines{"RIT."};
    // Asked with 0, the question finds the term whatever its kind and returns that kind, 2; asked
    // for kind 1 below, it returns 0, as "rit." is of another kind.
    EXPECT_EQ(TFFileEditor::CvScoreGetTerms(0, &lines, value1, value2, data), 2);
    EXPECT_EQ(value1, 0);
    EXPECT_EQ(value2, 40);
    EXPECT_EQ(TFFileEditor::CvScoreGetTerms(1, &lines, value1, value2, data), 0);
    // The first line names the term, and the second does not keep it from matching.
    const std::vector<std::string> event{"pizz.", "second line"};
    EXPECT_EQ(TFFileEditor::CvScoreGetTerms(3, &event, value1, value2, data), 3);
    EXPECT_EQ(value1, 1);
    EXPECT_EQ(data, "C02D");
}

} // namespace

} // namespace ProgramModuleTermsTestCases
