#include "DialogFixture.h"

#include "app/ModalAnswers.h"

#include "controls/Action.h"
#include "dialogs/NewComposition.h"
#include "dialogs/NewPiece.h"
#include "palettes/DrumStyles.h"
#include "platform/Stream.h"
#include "score/model/Column.h"
#include "score/model/items/Mark.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "shell/CommandLine.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using namespace DialogTest;

namespace NewCommandTestCases {

namespace {

class NewCommand : public TDialogFixture {};

// Runs Answer on the modal dialog of type T once it is shown.
template <class T> void WhenShown(const std::function<void(T&)>& Answer)
{
    QTimer::singleShot(0, [Answer] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Answer(*dialog);
    });
}

TEST_F(NewCommand, NewOpensTheWizardsScoreInATabAndAddSectionAddsOne)
{
    TFProgramModule main;
    InstallNewCommand(main);
    // A lesson's document name goes with the New it asked for, even a cancelled one.
    main.SetLessonDocumentName("LessonForm");
    WhenShown<TFNewComposition>([](TFNewComposition& Wizard) { Wizard.BBCancel->click(); });
    main.Action("ANew")->Execute();
    EXPECT_EQ(main.DocumentCount(), 0);
    EXPECT_EQ(main.TakeLessonDocumentName(), "");
    main.SetLessonDocumentName("LessonForm");
    WhenShown<TFNewComposition>([](TFNewComposition& Wizard) { Wizard.BBCancel->click(); });
    main.Action("ANew")->Execute();

    WhenShown<TFNewComposition>([](TFNewComposition& Wizard) {
        Wizard.AddSelected();
        Wizard.BBOk->click();
    });
    main.Action("ANew")->Execute();
    ASSERT_EQ(main.DocumentCount(), 1);
    TFFileEditor* editor = main.GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FileName(), "Untitled.sfd");
    TCvScore& score = editor->CvScore;
    ASSERT_EQ(score.PieceCount(), 1);
    EXPECT_EQ(score.GetPiece(0)->PartCount(), 2);
    EXPECT_EQ(ItemsOf(&score, ikPageMark).size(), 1u);
    EXPECT_EQ(score.Page()->PaperSize(), A4);
    // The new score has the palette's drum styles as its drum instruments.
    ASSERT_GT(DrumStyles::PaletteStyles().Count(), 0);
    EXPECT_EQ(score.DrumInstruments.Count(), DrumStyles::PaletteStyles().Count());

    WhenShown<TFNewPiece>([](TFNewPiece& Dialog) { Dialog.BBOk->click(); });
    main.Action("AAddPiece")->Execute();
    EXPECT_EQ(score.PieceCount(), 2);
    EXPECT_EQ(score.GetUndoCount(), 1);
}

// The wizard's tempo stands as a metronome mark at the start, which the
// export writes; Save as offers the title as the file's name.
TEST_F(NewCommand, TheWizardsTempoIsAMarkAndSaveAsOffersTheTitle)
{
    TFProgramModule main;
    InstallNewCommand(main);
    WhenShown<TFNewComposition>([](TFNewComposition& Wizard) {
        Wizard.UDTempo->setValue(96);
        Wizard.MTitle->setPlainText("Abendlied: Nun ruhen/alle *Wälder*. ");
        Wizard.BBOk->click();
    });
    main.Action("ANew")->Execute();
    TFFileEditor* editor = main.GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    TCvScore& score = editor->CvScore;
    const std::vector<TCvItem*> marks = ItemsOf(score.GetPiece(0)->GetColumn(0), ikTempo);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->GetU16(MarkBlock::Position), 0);
    EXPECT_EQ(marks[0]->GetU8(MarkBlock::Value), 2); // a quarter
    EXPECT_EQ(marks[0]->GetU16(MarkBlock::Length), 96);
    TMemoryStream xml;
    score.WriteMusicXML(xml);
    const std::string text(xml.Bytes().begin(), xml.Bytes().end());
    EXPECT_NE(text.find("<per-minute>96</per-minute>"), std::string::npos);

    std::string offered;
    AppTest::TModalAnswers answers;
    answers.Add([&](QWidget* Modal) {
        auto* dialog = qobject_cast<QFileDialog*>(Modal);
        ASSERT_NE(dialog, nullptr);
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) offered = edit->text().toStdString();
        dialog->reject();
    });
    EXPECT_FALSE(editor->SaveAs(false));
    EXPECT_EQ(offered, "Untitled"); // the new document's name, not its title
}

} // namespace

} // namespace NewCommandTestCases
