#include "DialogFixture.h"

#include "app/ModalAnswers.h"

#include "controls/Action.h"
#include "dialogs/NewComposition.h"
#include "dialogs/NewPiece.h"
#include "palettes/DrumStyles.h"
#include "platform/Stream.h"
#include "score/model/Column.h"
#include "score/model/ItemKinds.h"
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

// The wizard's tempo is the section's: played and exported, and changed
// later where the section's tempo is set (no mark at the start holds it
// fast); Save as offers the title as the file's name.
TEST_F(NewCommand, TheWizardsTempoIsTheSectionsAndSaveAsOffersTheTitle)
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
    TCvPiece& piece = *score.GetPiece(0);
    EXPECT_EQ(piece.Tempo(), 96);
    const TCvColumn* first = piece.GetColumn(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ItemsOf(first, ikTempo).empty());
    TMemoryStream xml;
    score.WriteMusicXML(xml);
    const std::string text(xml.Bytes().begin(), xml.Bytes().end());
    EXPECT_NE(text.find("<sound tempo=\"96\"/>"), std::string::npos);
    // The quarter's microseconds of the tempo events a MIDI file gets.
    auto tempi = [&] {
        TMemoryStream midi;
        score.WriteMidiFile(midi);
        const std::vector<uint8_t>& b = midi.Bytes();
        std::vector<int> found;
        for (size_t i = 0; i + 5 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0x51 && b[i + 2] == 0x03)
                found.push_back(b[i + 3] << 16 | b[i + 4] << 8 | b[i + 5]);
        return found;
    };
    EXPECT_EQ(tempi(), std::vector<int>{625000});
    piece.SetTempo(120); // the section properties' tempo
    EXPECT_EQ(tempi(), std::vector<int>{500000});

    std::string offered;
    AppTest::TModalAnswers answers;
    answers.Add([&](QWidget* Modal) {
        auto* dialog = qobject_cast<QFileDialog*>(Modal);
        ASSERT_NE(dialog, nullptr);
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) offered = edit->text().toStdString();
        dialog->reject();
    });
    EXPECT_FALSE(editor->SaveAs(false));
    EXPECT_EQ(offered, "Abendlied Nun ruhen alle Wälder");
}

} // namespace

} // namespace NewCommandTestCases
