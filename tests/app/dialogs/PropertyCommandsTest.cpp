/*
 * Checks that the main window's property commands do nothing without a document and, with one,
 * open their dialogs on the part or section at the cursor. The dialogs are answered by callbacks
 * queued beforehand and taken in turn, so the order of the Add calls has to match the order in
 * which the commands run further down. The edits must then come off again through undo.
 */
#include "../ModalAnswers.h"
#include "DialogFixture.h"

#include "controls/Action.h"
#include "controls/ECPropertyView.h"
#include "dialogs/NewPart.h"
#include "dialogs/PropertyDialogs.h"
#include "score/model/Part.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace DialogTest;

namespace PropertyCommandsTestCases {

namespace {

class PropertyCommands : public TDialogFixture {};

TEST_F(PropertyCommands, TheCommandsOpenTheirDialogsOnTheActiveDocument)
{
    TFProgramModule main;
    const char* commands[] = {"AAddPart", "APieceProperties", "APartProperties", "AStaffProperties",
                              "AVoiceProperties"};
    {
        // Without a document nothing opens.
        AppTest::TModalAnswers answers;
        // One answer waits for five commands; Answered() staying at 0 shows that none of them
        // opened a dialog.
        answers.Add(answers.Click("Cancel"));
        for (const char* name : commands) main.Action(name)->Execute();
        EXPECT_EQ(answers.Answered(), 0u);
    }
    auto* editor = new TFFileEditor;
    main.AddDocumentTab(editor);
    TCvScore& score = editor->CvScore;
    score.InsertPiece();
    score.ClearUndo();
    TCvPiece& piece = *score.GetPiece(0);
    // Read before the command runs, because the new part takes this channel and a later call could
    // find another one.
    const int channel = piece.FindFreeChannel();

    AppTest::TModalAnswers answers;
    answers.Add([&](QWidget* Modal) {
        auto* d = dynamic_cast<TFNewPart*>(Modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->CBChannel->currentIndex(), channel);
        d->EName->setText("Viola");
        d->BBOk->click();
    });
    answers.Add([&](QWidget* Modal) {
        auto* d = dynamic_cast<TFPartProperties*>(Modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->EName->text(), "Viola");
        d->EName->setText("Viola da gamba");
        d->BBOk->click();
    });
    answers.Add([&](QWidget* Modal) {
        auto* d = dynamic_cast<TFPieceProperties*>(Modal);
        ASSERT_NE(d, nullptr);
        d->BBCancel->click();
    });
    main.Action("AAddPart")->Execute();
    ASSERT_EQ(piece.PartCount(), 2);
    EXPECT_EQ(piece.GetPart(1)->Channel(), channel);
    // The project tree follows the new part's voice.
    ASSERT_NE(editor->PVTracks->GetSelectedNode(), nullptr);
    EXPECT_EQ(editor->PVTracks->GetSelectedNode(), editor->TreeNodeOf(score.ActiveVoice()));
    EXPECT_EQ(score.ActiveVoice()->Staff()->Part(), piece.GetPart(1));
    // The cursor is on the new part: its properties.
    main.Action("APartProperties")->Execute();
    EXPECT_EQ(piece.GetPart(1)->Name(), "Viola da gamba");
    main.Action("APieceProperties")->Execute();
    EXPECT_EQ(answers.Answered(), 3u);
    // Adding the part and renaming it are the two steps; the cancelled section dialog adds none.
    // The first undo therefore brings back "Viola" and the second removes the part.
    ASSERT_EQ(score.GetUndoCount(), 2);
    score.Undo(1);
    EXPECT_EQ(piece.GetPart(1)->Name(), "Viola");
    score.Undo(1);
    EXPECT_EQ(piece.PartCount(), 1);
}

} // namespace

} // namespace PropertyCommandsTestCases
