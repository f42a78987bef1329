// The main window's timer (autosave on a fake clock, the news blink, the
// splash), the close query, the interface language commands, the tool-bar
// lists and the text-style bar, and the palette and template commands.

#include "controls/Action.h"
#include "controls/ECContextMenu.h"
#include "controls/ECLanguage.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "controls/ECPopupMenu.h"
#include "controls/ECSubMenu.h"
#include "dialogs/SymbolDialogs.h"
#include "HostsFixture.h"
#include "ModalAnswer.h"
#include "palettes/Notes.h"
#include "palettes/Terms.h"
#include "platform/Clock.h"
#include "score/model/Score.h"
#include "services/MessageBlock.h"
#include "shell/CoolBar.h"
#include "shell/FileEditor.h"
#include "shell/LogoModule.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <fstream>

namespace MainTimerTestCases {

namespace {

constexpr uint64_t Minute = 60000;

class MainTimer : public HostsTest {
protected:
    MainTimer()
    {
        // Near the end of the 32-bit tick range: the differences wrap.
        Time.SetTickCount(0xFFFFFFFFull - 2 * Minute);
        SetClock(&Time);
    }
    ~MainTimer() override
    {
        Main.reset();
        SetClock(nullptr);
    }
    TFProgramModule& Create()
    {
        Main = std::make_unique<TFProgramModule>();
        Main->TMain->stop(); // the test runs the ticks
        return *Main;
    }
    // A saved one-section score opened into a tab; Changed marks it modified.
    TFFileEditor& Open(const std::string& Name, bool Changed, const std::filesystem::path& In = {})
    {
        const auto folder = In.empty() ? Folder : In;
        std::filesystem::create_directories(folder);
        const std::string path = (folder / Name).string();
        TCvScore score;
        score.InsertPiece();
        score.SaveToFile(path);
        EXPECT_TRUE(Main->OpenFile(path, false)) << path;
        TFFileEditor& editor = *Main->GetActiveEditor();
        if (Changed) editor.CvScore.Changed();
        return editor;
    }
    TFFileEditor& New()
    {
        auto* editor = new TFFileEditor;
        Main->AddDocumentTab(editor);
        editor->CvScore.InsertPiece();
        editor->CvScore.Changed();
        return *editor;
    }
    void TickAt(uint64_t Offset)
    {
        Time.SetTickCount(Start + Offset);
        Main->TMainTimer();
    }
    TFakeClock Time;
    const uint64_t Start = 0xFFFFFFFFull - 2 * Minute;
    std::unique_ptr<TFProgramModule> Main;
};

TEST(MainTimerTable, AutosaveIntervals)
{
    const std::pair<int, uint32_t> rows[] = {{0, 300000},  {1, 600000},   {2, 1200000}, {3, 1800000},
                                             {4, 3600000}, {-1, 3600000}, {99, 3600000}};
    for (const auto& [value, interval] : rows) EXPECT_EQ(TFProgramModule::AutosaveInterval(value), interval) << value;
}

TEST_F(MainTimer, AutosaveSavesModifiedDocumentsWithAFileOnceTheIntervalIsOver)
{
    TFProgramModule& m = Create();
    m.SetBoolSetting(psAutoSave, false);
    m.SetIntSetting(psIntervalAutosave, 1);
    TFFileEditor& due = Open("Due.sfd", true);
    TFFileEditor& clean = Open("Clean.sfd", false);
    TFFileEditor& fresh = New();
    // Off: nothing is looked at, and the last check stays where it was.
    TickAt(11 * Minute);
    EXPECT_TRUE(due.Modified());
    m.SetBoolSetting(psAutoSave, true);
    Time.SetTickCount(Start);
    due.CvScore.Changed();
    const auto stamp = std::filesystem::last_write_time(due.FileName());
    // At exactly the interval nothing is due yet; 20 s later the last check is too recent.
    TickAt(10 * Minute);
    TickAt(10 * Minute + 20000);
    EXPECT_TRUE(due.Modified());
    TickAt(10 * Minute + 31000);
    EXPECT_FALSE(due.Modified());
    EXPECT_NE(std::filesystem::last_write_time(due.FileName()), stamp);
    EXPECT_EQ(due.SaveTick(), static_cast<uint32_t>(Start + 10 * Minute + 31000));
    // A new document that was never saved has no file to save to; a clean one needs nothing.
    EXPECT_TRUE(fresh.Modified());
    EXPECT_FALSE(fresh.HasFile());
    EXPECT_FALSE(clean.Modified());
}

// A new document takes the Notes palette's key-signature regime.
TEST_F(MainTimer, ANewDocumentTakesTheNotesPalettesKeyRegime)
{
    TFProgramModule& m = Create();
    ASSERT_NE(m.Notes(), nullptr);
    for (const bool modify : {true, false}) {
        m.Notes()->ToneModify = modify;
        TFFileEditor& editor = New();
        EXPECT_EQ(editor.CvScore.ToneModify, modify);
    }
}

TEST_F(MainTimer, AFailingAutosaveIsReportedOnceAndTriedAgainAfterTheInterval)
{
    TFProgramModule& m = Create();
    m.SetBoolSetting(psAutoSave, true);
    m.SetIntSetting(psIntervalAutosave, 0);
    const auto gone = Folder / "gone";
    TFFileEditor& doc = Open("Lost.sfd", true, gone);
    std::filesystem::remove_all(gone);
    TModalAnswers answers;
    answers.Add([](QWidget* box) { static_cast<QDialog*>(box)->done(TFMessageBlock::mrOk); });
    TickAt(6 * Minute);
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_TRUE(doc.Modified());
    EXPECT_TRUE(doc.AutoSaveFailed());
    // The next check after 30 s does not try again; one interval later it tries quietly.
    TickAt(7 * Minute);
    EXPECT_EQ(doc.AutoSaveTick(), static_cast<uint32_t>(Start + 6 * Minute));
    TickAt(11 * Minute + 1000);
    EXPECT_EQ(doc.AutoSaveTick(), static_cast<uint32_t>(Start + 11 * Minute + 1000));
    QApplication::processEvents();
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_TRUE(doc.Modified());
    // Once the folder is back the save succeeds, and a later failure is reported again.
    std::filesystem::create_directories(gone);
    TickAt(17 * Minute);
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(doc.AutoSaveFailed());
    std::filesystem::remove_all(gone);
    doc.CvScore.Changed();
    answers.Add([](QWidget* box) { static_cast<QDialog*>(box)->done(TFMessageBlock::mrOk); });
    TickAt(23 * Minute);
    EXPECT_EQ(answers.Seen, 2);
}

TEST_F(MainTimer, NewsBlinksWhilePendingAndTheSplashGoesAtTheFirstLaterTick)
{
    const std::string splashFolder = (Folder / "splash").string() + "/";
    std::filesystem::create_directories(splashFolder);
    std::ofstream(splashFolder + "About.bmp") << "not a picture";
    ProgramModule::ShowSplash(splashFolder);
    ASSERT_NE(ProgramModule::Splash(), nullptr);
    TFProgramModule& m = Create();
    TECMenuItem* news = m.MenuItem("MITNews");
    ASSERT_NE(news, nullptr);
    TickAt(0);
    EXPECT_NE(ProgramModule::Splash(), nullptr);
    EXPECT_EQ(news->BlinkPhase(), 0);
    TickAt(1);
    QApplication::processEvents();
    EXPECT_EQ(ProgramModule::Splash(), nullptr);
    m.SetBoolSetting(psNewsExists, true);
    TickAt(Minute);
    TickAt(2 * Minute);
    EXPECT_EQ(news->BlinkPhase(), 2);
    m.NewsBlinkReset = true;
    TickAt(3 * Minute);
    EXPECT_EQ(news->BlinkPhase(), 0);
    EXPECT_FALSE(m.NewsBlinkReset);
    // Without pending news the phase stays.
    m.SetBoolSetting(psNewsExists, false);
    TickAt(4 * Minute);
    EXPECT_EQ(news->BlinkPhase(), 0);
}

// Three modified documents are asked about from the last tab to the first;
// a save that fails keeps its document and the program.
TEST_F(MainTimer, CloseQueryAsksFromTheLastTabAndKeepsWhatIsNotSaved)
{
    TFProgramModule& m = Create();
    const auto gone = Folder / "gone";
    TFFileEditor& first = Open("First.sfd", true);
    Open("Second.sfd", true, gone);
    Open("Third.sfd", true);
    std::filesystem::remove_all(gone);
    TModalAnswers answers;
    std::vector<std::string> asked;
    auto answer = [&](int Result) {
        answers.Add([&asked, Result](QWidget* box) {
            asked.push_back(static_cast<TFMessageBlock*>(box)->MMessageBlock->toPlainText().toStdString());
            static_cast<QDialog*>(box)->done(Result);
        });
    };
    answer(TFMessageBlock::mrNo);
    answer(TFMessageBlock::mrCancel);
    BrevantInterface::SetHelperTopics({"Main"}, false, 0, 0, 0, 0);
    EXPECT_FALSE(m.FormCloseQuery());
    // The helper follows the document that stays.
    ASSERT_FALSE(BrevantInterface::HelperTopics().empty());
    EXPECT_EQ(BrevantInterface::HelperTopics()[0], "Opened");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("Third.sfd"), std::string::npos);
    EXPECT_NE(asked[1].find("Second.sfd"), std::string::npos);
    EXPECT_EQ(m.DocumentCount(), 2);
    // Yes on the second, whose folder is gone: the failure is shown and both stay.
    answer(TFMessageBlock::mrYes);
    answers.Add([](QWidget* box) { static_cast<QDialog*>(box)->done(TFMessageBlock::mrOk); });
    EXPECT_FALSE(m.FormCloseQuery());
    EXPECT_EQ(answers.Seen, 4);
    EXPECT_EQ(m.DocumentCount(), 2);
    EXPECT_TRUE(m.Editors()[1]->Modified());
    // Yes with a save that works closes them; nothing unmodified is asked about.
    std::filesystem::create_directories(gone);
    answer(TFMessageBlock::mrYes);
    first.Save();
    EXPECT_TRUE(m.FormCloseQuery());
    EXPECT_EQ(answers.Seen, 5);
    EXPECT_EQ(m.DocumentCount(), 1);
}

TEST_F(MainTimer, LanguageCommandsCheckOneCodeAndWriteWhatTheEngineTook)
{
    const struct {
        std::vector<int> Layouts;
        const char* Code;
    } layouts[] = {{{0x422}, "UKR"},        {{0x422, 0x407}, "DEU"}, {{0x422, 0x419}, "RUS"},
                   {{0x422, 0x410}, "ITA"}, {{0x809, 0x40C}, "FRA"}, {{0x422, 0x422}, "UKR"}};
    for (const auto& l : layouts) EXPECT_EQ(TFProgramModule::LanguageFromLayouts(l.Layouts), l.Code);
    std::vector<int> many(64, 0x409);
    many.push_back(0x419); // the 65th layout is not read
    EXPECT_FALSE(TFProgramModule::HasLayout(many, 0x19));

    Ini().WriteString("Tools", "Language", "ENU");
    TFProgramModule& m = Create();
    int changes = 0;
    auto chained = m.LMain->OnLanguageChange;
    m.LMain->OnLanguageChange = [&](TObject* Sender) {
        ++changes;
        chained(Sender);
    };
    // The English help container beside the program shows Helper in every language.
    const char* const actions[] = {"AEnglish", "ADeutsch", "AFrench", "AItalian", "ARussian", "AUkranian"};
    for (const char* chosen : actions) {
        ASSERT_TRUE(m.Action(chosen)->Execute());
        for (const char* action : actions) EXPECT_EQ(m.Action(action)->Checked(), action == chosen) << chosen;
        EXPECT_EQ(Ini().ReadString("Tools", "Language", ""), m.LMain->GetLanguage());
        EXPECT_TRUE(m.Action("AHelper")->Visible()) << chosen;
    }
    EXPECT_EQ(m.LMain->GetLanguage(), "UKR");
    EXPECT_EQ(changes, 5); // English was the language already
    // A code of another letter case checks nothing.
    m.SetInterfaceLanguage("enu");
    for (const char* action : actions) EXPECT_FALSE(m.Action(action)->Checked());
}

TEST_F(MainTimer, UndoAndRedoListsTakeSeveralStepsAtOnce)
{
    TFProgramModule& m = Create();
    m.MITUndoDropDownClick();
    EXPECT_EQ(m.StepList(), nullptr); // no document, no list
    TFFileEditor& doc = New();
    doc.CvScore.ClearUndo();
    for (int i = 0; i < 4; ++i) doc.CvScore.InsertPiece();
    m.UpdateActionStates();
    m.show();
    m.MITUndoDropDownClick();
    TECPopupMenu* list = m.StepList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items().size(), 4);
    EXPECT_EQ(list->pos(), m.MTEdit->mapToGlobal(QPoint(0, m.MTEdit->height())));
    const QPoint third(10, list->LineHeight() * 2 + list->LineHeight() / 2);
    QMouseEvent move(QEvent::MouseMove, third, list->mapToGlobal(third), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &move);
    QString message;
    list->OnGetMessage(list, message);
    EXPECT_EQ(message, "Undo/Redo 3 step(s)");
    QImage picture(list->size(), QImage::Format_ARGB32);
    list->render(&picture);
    ASSERT_TRUE(picture.save(QString::fromStdString((Folder / ".." / "undo-list.png").string())));
    QMouseEvent release(QEvent::MouseButtonRelease, third, list->mapToGlobal(third), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(list, &release);
    EXPECT_EQ(doc.CvScore.GetUndoCount(), 1);
    EXPECT_EQ(doc.CvScore.GetRedoCount(), 3);
    EXPECT_TRUE(m.Action("ARedo")->Enabled());
    m.MITRedoDropDownClick();
    ASSERT_NE(m.StepList(), nullptr);
    EXPECT_EQ(m.StepList()->Items().size(), 3);
    m.StepList()->OnClick(m.StepList(), 2);
    EXPECT_EQ(doc.CvScore.GetUndoCount(), 4);
    EXPECT_FALSE(m.Action("ARedo")->Enabled());
}

TEST_F(MainTimer, TextStyleBarStoresWhatItShowsAndTheLayoutIsWritten)
{
    Ini().WriteInteger("Music", "TextColor", 0x0000FF); // red
    TFProgramModule& m = Create();
    // The size box: no number is 10, which is no change from 10.
    m.EFontSize->setText("abc");
    EXPECT_EQ(m.IntSetting(psTextFontSize), 10);
    EXPECT_FALSE(Ini().ValueExists("Music", "FontSize"));
    m.EFontSize->setText("14");
    EXPECT_EQ(Ini().ReadInteger("Music", "FontSize", 0), 14);
    // B and U give 5.
    m.MIBold->Click();
    m.MIUnderline->Click();
    EXPECT_EQ(m.TextFontStyle(), 5);
    EXPECT_TRUE(Ini().ReadBool("Music", "FontUnderlite", false));
    // The note-style menu.
    m.MINormalClick(1);
    EXPECT_EQ(m.ENoteStyle->text(), "Jass");
    EXPECT_EQ(Ini().ReadInteger("Music", "NoteStyle", 0), 1);
    // The font menu: sorted, each name once, no vertical fonts; items are reused and dropped.
    const std::vector<std::string> names =
        TFProgramModule::FontMenuNames({"Zeta", "@Gothic", "arial", "Arial", "Bravo", "@Bravo"});
    EXPECT_EQ(names, (std::vector<std::string>{"arial", "Bravo", "Zeta"}));
    m.FillFontMenu(names);
    m.FillFontMenu({"Bravo", "Zeta"});
    ASSERT_EQ(m.CMFontName->Item()->Count(), 2);
    EXPECT_EQ(m.CMFontName->Item()->GetItem(1)->Font().Name, "Zeta");
    m.CMFontName->Item()->GetItem(1)->Click();
    EXPECT_EQ(m.EFontName->text(), "Zeta");
    EXPECT_EQ(Ini().ReadString("Music", "FontName", ""), "Zeta");
    // A typed name is stored on leaving the box.
    m.EFontName->setText("Bravo");
    m.EFontNameExit();
    EXPECT_EQ(m.StrSetting(psTextFontName), "Bravo");

    m.show();
    QApplication::processEvents();
    QImage bars(m.CBProgram->size(), QImage::Format_ARGB32);
    m.CBProgram->render(&bars);
    ASSERT_TRUE(bars.save(QString::fromStdString((Folder / ".." / "tool-bars.png").string())));
    // The colour item's swatch shows the stored colour.
    const TRect& r = m.MITextColor->ItemRect();
    const QPoint swatch = m.MTSettings->mapTo(m.CBProgram, QPoint(r.Left + 8, r.Bottom - 6));
    EXPECT_EQ(bars.pixelColor(swatch), QColor(255, 0, 0));
    // Its drop part is on the bar, not cut off.
    EXPECT_LE(r.Right, m.MTSettings->width());
    // The document tabs' menu runs the document commands.
    m.PCFilesMouseDown(Qt::RightButton, 20, 10);
    EXPECT_TRUE(m.CMFiles->Shown());
    EXPECT_EQ(m.CMFiles->Item()->GetItem(0)->Action(), m.Action("AClose"));
    m.CMFiles->Item()->CloseMenu();

    const int barHeight = m.CBProgram->height();
    const std::string edit = std::to_string(m.MTEdit->x()) + "," + std::to_string(m.MTEdit->y());
    m.close();
    Main.reset();
    EXPECT_EQ(Ini().ReadInteger("FProgramModule", "ToolBar", 0), barHeight);
    EXPECT_EQ(Ini().ReadString("FProgramModule", "ToolBarEdit", ""), edit);
    for (const char* key : {"ToolBarMenu", "ToolBarFile", "ToolBarTools", "ToolBarProgram"})
        EXPECT_TRUE(Ini().ValueExists("FProgramModule", key)) << key;
}

TEST_F(MainTimer, PaletteAndTemplateCommands)
{
    TFProgramModule& m = Create();
    // A closed Notes page comes back as the active page.
    m.ToolSheets[TFProgramModule::tpNotes]->SetTabVisible(false);
    m.MenuItem("MINotes")->SetChecked(false);
    ASSERT_TRUE(m.Action("ANotes")->Execute());
    EXPECT_TRUE(m.ToolSheets[TFProgramModule::tpNotes]->TabVisible());
    EXPECT_EQ(m.PCTools->ActivePage(), m.ToolSheets[TFProgramModule::tpNotes]);
    EXPECT_TRUE(m.MenuItem("MINotes")->Checked());
    // Recording does nothing while its item is hidden.
    m.MenuItem("MIRecording")->SetVisible(false);
    m.Action("ARecording")->Execute();
    EXPECT_FALSE(m.MenuItem("MIRecording")->Checked());
    // The template commands run the document's own actions.
    TFFileEditor& doc = New();
    int runs = 0;
    for (const char* name : {"ASaveSymbol", "ASaveSymbolAs", "ASaveChord", "ASaveChordAs"}) {
        doc.Action(name)->SetOnExecute([&](TObject*) { ++runs; });
        m.Action(name)->Execute();
    }
    EXPECT_EQ(runs, 4);
    // The expression list editor, modally, on the Terms palette's library.
    TModalAnswers answers;
    bool editor = false;
    answers.Add([&](QWidget* dialog) {
        editor = dynamic_cast<TFTermList*>(dialog) != nullptr;
        static_cast<QDialog*>(dialog)->reject();
    });
    ASSERT_TRUE(m.Action("ATermList")->Execute());
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_TRUE(editor);
    // The user symbol library, modally.
    editor = false;
    answers.Add([&](QWidget* dialog) {
        editor = dynamic_cast<TFSymbolList*>(dialog) != nullptr && dialog->windowTitle() == "Symbol list";
        static_cast<QDialog*>(dialog)->reject();
    });
    ASSERT_TRUE(m.Action("ASymbolList")->Execute());
    EXPECT_EQ(answers.Seen, 2);
    EXPECT_TRUE(editor);
}

} // namespace

} // namespace MainTimerTestCases
