// The main window's edit, structure, measure, page and layout commands.

#include "../ModalAnswers.h"
#include "controls/Action.h"
#include "controls/ECMenuItem.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QLineEdit>

#include <filesystem>

#include <gtest/gtest.h>

namespace ScoreCommandsTestCases {

namespace {

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "commands";

class ScoreCommands : public ::testing::Test {
protected:
    ScoreCommands()
    {
        std::filesystem::create_directories(Folder);
        std::filesystem::remove(Folder / "ProgramSetting.ini");
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
        Main = std::make_unique<TFProgramModule>();
    }
    ~ScoreCommands() override
    {
        Main.reset();
        FinalizeProgramSettings();
    }
    // A document with one section of one part, laid out.
    TFFileEditor& Document()
    {
        auto* editor = new TFFileEditor;
        Main->AddDocumentTab(editor);
        editor->CvScore.InsertPiece();
        editor->CvScore.Recalculate(0);
        editor->CvScore.ClearUndo();
        return *editor;
    }
    void Run(const char* Name) { ASSERT_TRUE(Main->Action(Name)->Execute()) << Name; }
    std::unique_ptr<TFProgramModule> Main;
};

// The dialog commands of the same menus.
const char* const DialogCommands[] = {
    "AAddPart",          "APieceProperties",       "APartProperties",  "AStaffProperties",
    "AVoiceProperties",  "ACompositionProperties", "AHideEmptyStaves", "AShowEmptyStaves",
    "AMeasureUnion",     "AMeasureProperties",     "AAddMeasure",      "ADeleteMeasure",
    "ACopyMeasure",      "AAddPageBreak",          "AStaffTopOffset",  "AStaffLeftOffset",
    "AStaffRightOffset", "AMeasureOffset",         "ADoleOffset",      "AChangeBeam"};

// Without a document every command has its handler and does nothing: no
// dialog opens, no document appears.
TEST_F(ScoreCommands, EveryCommandIsANoOperationWithoutADocument)
{
    AppTest::TModalAnswers answers;
    answers.Add([](QWidget* Modal) { Modal->close(); });
    std::vector<std::string> names = TFProgramModule::ScoreCommandNames();
    names.insert(names.end(), std::begin(DialogCommands), std::end(DialogCommands));
    EXPECT_EQ(names.size(), 68u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TCustomAction* action = Main->Action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->Execute());
        QApplication::processEvents();
    }
    EXPECT_EQ(answers.Answered(), 0u);
    EXPECT_EQ(Main->DocumentCount(), 0);
}

// Every action whose state the main window keeps exists under that name.
TEST_F(ScoreCommands, TheStateTableNamesExistingActions)
{
    TFProgramModule::TActionStateInput all;
    for (const auto& [name, enabled] : TFProgramModule::ActionStates(all))
        EXPECT_TRUE(Main->Action(name) || Main->MenuItem(name) || name == "EZoom") << name;
}

// Increase and decrease page count against the pages laid out and the minimum.
TEST_F(ScoreCommands, PageCount)
{
    TCvScore& score = Document().CvScore;
    ASSERT_EQ(score.PageCount, 1);
    ASSERT_EQ(score.GetMinPageCount(), 0);
    const struct {
        const char* Command;
        int Minimum, Pages;
    } steps[] = {{"AAddPage", 2, 2},    {"AAddPage", 3, 3},    {"ADeletePage", 2, 2},
                 {"ADeletePage", 1, 1}, {"ADeletePage", 0, 1}, {"ADeletePage", 0, 1}};
    for (const auto& s : steps) {
        Run(s.Command);
        EXPECT_EQ(score.GetMinPageCount(), s.Minimum) << s.Command;
        EXPECT_EQ(score.PageCount, s.Pages) << s.Command;
    }
}

// Commands with a document: each reaches its operation (its undo step, its
// change); Undo and Redo take it back and forth.
TEST_F(ScoreCommands, CommandsReachTheirOperations)
{
    TFFileEditor& editor = Document();
    TCvScore& score = editor.CvScore;
    TCvPart* part = score.GetPiece(0)->GetPart(0);
    Run("AAddStaff");
    EXPECT_EQ(part->StaffCount(), 2);
    EXPECT_EQ(score.ActiveStaff(), part->GetStaff(1));
    EXPECT_NE(editor.TreeNodeOf(part->GetStaff(1)), nullptr);
    Run("AAddVoice");
    EXPECT_EQ(part->GetStaff(1)->VoiceCount(), 2);
    Run("ADeleteVoice");
    EXPECT_EQ(part->GetStaff(1)->VoiceCount(), 1);
    EXPECT_EQ(score.GetUndoCount(), 3);
    Run("AUndo");
    EXPECT_EQ(part->GetStaff(1)->VoiceCount(), 2);
    Run("ARedo");
    EXPECT_EQ(part->GetStaff(1)->VoiceCount(), 1);
    Run("ADeleteStaff");
    EXPECT_EQ(part->StaffCount(), 1);
    EXPECT_NE(editor.TreeNodeOf(part->GetStaff(0)), nullptr);
    EXPECT_EQ(editor.TreeNodeOf(part->GetStaff(1)), nullptr);

    const struct {
        const char* Command;
        int Kind; // the undo step kind recorded
    } steps[] = {{"AAddStaffBreak", 3}, {"ADeleteStaffBreak", 3}};
    for (const auto& s : steps) {
        const int before = score.GetUndoCount();
        Run(s.Command);
        ASSERT_EQ(score.GetUndoCount(), before + 1) << s.Command;
        EXPECT_EQ(score.GetUndoStep(score.GetUndoCount() - 1)->Kind, s.Kind) << s.Command;
    }
    // The selection level shows in the "Select staff symbols" menu.
    Run("ASelectSymbolsStaff");
    EXPECT_EQ(score.FSelectScope, 3);
    TECMenuItem* menu = Main->MenuItem("MISelectSymbols");
    menu->OnMenuShow(menu);
    for (int i = 0; i < menu->Count(); ++i) EXPECT_EQ(menu->Items(i)->Checked(), i == 3);
    Run("ASelectSymbolsAll");
    EXPECT_EQ(score.FSelectScope, 0);
}

// An offset typed as no number (a lone minus sign) is reported when the
// dialog is confirmed and leaves the offset as it was; a number reaches it.
TEST_F(ScoreCommands, AnOffsetThatIsNoNumberIsReportedAndChangesNothing)
{
    TCvScore& score = Document().CvScore;
    const int16_t before = score.GetMeasureOffset();
    AppTest::TModalAnswers answers;
    auto type = [](const char* Text) {
        return [Text](QWidget* Modal) {
            Modal->findChild<QLineEdit*>("EStart")->setText(Text);
            Modal->findChild<QPushButton*>("BBOk")->click();
        };
    };
    answers.Add(type("-"));
    answers.Add(answers.Click("Ok"));
    Run("AMeasureOffset");
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("'-'"), std::string::npos) << answers.Texts[0];
    EXPECT_EQ(score.GetMeasureOffset(), before);
    EXPECT_EQ(score.GetUndoCount(), 0);
    ASSERT_EQ(score.Page()->Metrix(), rmMM);
    answers.Add(type("3"));
    Run("AMeasureOffset");
    EXPECT_EQ(answers.Texts.size(), 1u);
    EXPECT_EQ(score.GetMeasureOffset(), 91); // round(3 * 8 * 96 / 25.4)
}

} // namespace

} // namespace ScoreCommandsTestCases
