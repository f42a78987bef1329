#include "shell/ProgramModule.h"

#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/ECContextMenu.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECLanguage.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "controls/ECPropertyView.h"
#include "controls/ECSubMenu.h"
#include "dialogs/DrumMap.h"
#include "dialogs/NewComposition.h"
#include "libraries/DialogServices.h"
#include "libraries/Instruments.h"
#include "libraries/Template.h"
#include "ModalAnswer.h"
#include "palettes/DrumStyles.h"
#include "palettes/Notes.h"
#include "palettes/Piano.h"
#include "platform/Clipboard.h"
#include "platform/Midi.h"
#include "platform/qt/QtClipboard.h"
#include "score/exchange/MidiImport.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/ImportMIDI.h"
#include "score/ui/QtCvWindow.h"
#include "services/BrevantInterface.h"
#include "services/ImportProgress.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "shell/CommandLine.h"
#include "shell/CoolBar.h"
#include "shell/FileEditor.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace ProgramModuleTestCases {

namespace {

// Runs its step when the scope ends, passed or failed.
struct TRestoreOnExit {
    std::function<void()> Step;
    ~TRestoreOnExit() { Step(); }
};

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app";

// A native score file of that name in the test folder, made from a corpus score.
std::string NativeScore(const std::string& Name)
{
    const auto target = Folder / Name;
    std::filesystem::create_directories(Folder);
    TCvScore score;
    score.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
    score.SaveToFile(target.string());
    return target.string();
}

// A settings file of its own for each test, and the main window on it.
class MainWindow : public ::testing::Test {
protected:
    MainWindow()
    {
        std::filesystem::create_directories(Folder);
        File = Folder / "ProgramSetting.ini";
        std::filesystem::remove(File);
        InitializeProgramSettings(File.string());
    }
    ~MainWindow() override
    {
        Main.reset();
        FinalizeProgramSettings();
    }
    TIniFile& Ini() { return *ProgramSettings(); }
    TFProgramModule& Create(const std::vector<std::string>& Arguments = {})
    {
        Main = std::make_unique<TFProgramModule>(Arguments);
        return *Main;
    }
    // Closes the window as the user does and reads the file it left.
    TIniFile& Close()
    {
        Main->close();
        Main.reset();
        return Ini();
    }

    std::filesystem::path File;
    std::unique_ptr<TFProgramModule> Main;
};

TEST_F(MainWindow, WithoutASettingsFileEveryDefaultHoldsAndTheCloseWritesTheWindowState)
{
    TFProgramModule& m = Create();
    for (int id = 0; id < psCount; ++id) {
        const TProgramSetting& s = ProgramSettingTable()[static_cast<size_t>(id)];
        const auto i = static_cast<TProgramSettingId>(id);
        if (s.Kind == pskStr || s.Kind == pskSecret) {
            if (i != psTestFile) EXPECT_EQ(m.StrSetting(i), s.StrDefault) << s.Key;
        } else {
            EXPECT_EQ(m.IntSetting(i), s.IntDefault) << s.Key;
        }
    }
    EXPECT_NE(m.StrSetting(psTestFile).find("Templates/test.mid"), std::string::npos);
    EXPECT_TRUE(m.isMaximized() || m.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(m.windowTitle(), "Corvantide Brevant (5.0)");
    EXPECT_EQ(m.TextFontStyle(), 0);
    EXPECT_EQ(m.NaturalNoteLetters(), "CDEFGAB");
    EXPECT_EQ(m.PCTools->ActivePage(), m.ToolSheets[TFProgramModule::tpNotes]);
    EXPECT_FALSE(m.ToolSheets[TFProgramModule::tpPlaying]->TabVisible());
    EXPECT_FALSE(m.ToolSheets[TFProgramModule::tpRecording]->TabVisible());
    EXPECT_EQ(m.EFontName->text(), "Arial");
    EXPECT_EQ(m.EFontSize->text(), "10");
    EXPECT_EQ(m.ENoteStyle->text(), "Classic");

    TIniFile& ini = Close();
    EXPECT_EQ(ini.ReadString("FProgramModule", "WindowState", ""), "wsMaximized");
    EXPECT_FALSE(ini.ReadString("FProgramModule", "Bounds", "").empty());
    EXPECT_FALSE(ini.ReadString("Tools", "Language", "").empty());
    EXPECT_EQ(ini.ReadInteger("FProgramModule", "ActiveTool", -1), 0);
    for (int p = 0; p < TFProgramModule::tpCount; ++p) {
        const std::string key =
            std::string(TFProgramModule::PaletteName(static_cast<TFProgramModule::TPalette>(p))) + "Visible";
        ASSERT_TRUE(ini.ValueExists("FProgramModule", key)) << key;
        EXPECT_EQ(ini.ReadBool("FProgramModule", key, true),
                  p != TFProgramModule::tpPlaying && p != TFProgramModule::tpRecording)
            << key;
    }
}

// The letters of the natural notes are the first characters of their names,
// one byte of the score's code page each; a character the code page lacks
// (a Cyrillic name) keeps the default letter instead of a broken byte.
TEST_F(MainWindow, NaturalLettersAreWholeCharactersOfTheCodePage)
{
    Ini().WriteString("Notes", "N1", "\xD0\x94\xD0\xBE"); // Cyrillic "Do"
    Ini().WriteString("Notes", "N3", " Re ");
    Ini().WriteString("Notes", "N5", "\xC3\x89l\xC3\xA9"); // an accented letter of the code page
    Ini().WriteString("Notes", "N6", "\xF0\x9D\x84\x9E");  // outside the basic plane
    TFProgramModule& m = Create();
    EXPECT_EQ(m.NaturalNoteLetters(),
              "CR\xC9"
              "FGAB");
    EXPECT_EQ(m.NaturalNoteLetters().size(), 7u);
}

TEST_F(MainWindow, MalformedSettingsReadAsTheirDefaults)
{
    Ini().WriteString("Record", "RecordQuantize", "abc");
    Ini().WriteString("Effects", "AutoEffect", "yes");
    Ini().WriteString("Record", "FirstVelocity", "300"); // a byte keeps its low 8 bits
    Ini().WriteString("Play", "Volume", "");
    Ini().WriteString("Mail", "Port", "25x");
    Ini().WriteString("Effects", "PlayDrag", "0");
    Ini().WriteString("Effects", "PlayMouse", "7"); // any integer but 0 is true
    Ini().WriteString("Music", "FontItalic", "1");
    Ini().WriteString("Music", "FontStrikeOut", "1");
    Ini().WriteString("Record", "Duration", "16"); // the metronome's older key
    Ini().WriteString("Notes", "N3", "  Re ");
    Ini().WriteString("Notes", "N5", "   ");
    Ini().WriteString("Music", "FontSize", "300"); // no size a text can have
    TFProgramModule& m = Create();
    EXPECT_EQ(m.IntSetting(psTextFontSize), 10);
    EXPECT_EQ(m.EFontSize->text(), "10");
    // Typed into the text-style bar, such a size is not taken either.
    m.EFontSize->setText("300");
    EXPECT_EQ(m.IntSetting(psTextFontSize), 10);
    m.SetTextFontSize(0);
    EXPECT_EQ(m.IntSetting(psTextFontSize), 10);
    m.EFontSize->setText("24");
    EXPECT_EQ(m.IntSetting(psTextFontSize), 24);
    EXPECT_EQ(m.IntSetting(psRecordQuantize), 32);
    EXPECT_TRUE(m.BoolSetting(psAutoEffect));
    EXPECT_EQ(m.IntSetting(psFirstVelocity), 44);
    EXPECT_EQ(m.IntSetting(psVolume), 65535);
    EXPECT_EQ(m.IntSetting(psMailPort), 25);
    EXPECT_FALSE(m.BoolSetting(psPlayDrag));
    EXPECT_TRUE(m.BoolSetting(psPlayMouse));
    EXPECT_EQ(m.TextFontStyle(), 2 | 8);
    EXPECT_TRUE(m.MIItalic->Checked());
    EXPECT_TRUE(m.MIStrikeOut->Checked());
    EXPECT_FALSE(m.MIBold->Checked());
    EXPECT_EQ(m.IntSetting(psMetronomeDuration), 16);
    EXPECT_EQ(m.NaturalNoteLetters(), "CREFGAB"); // an empty name keeps its letter

    // The key of now wins over the older one, and the setter writes the key of now.
    m.SetIntSetting(psMetronomeDuration, 64);
    EXPECT_EQ(Ini().ReadInteger("Record", "MetrDuration", -1), 64);
}

TEST_F(MainWindow, SettersWriteAtOnceAndOnlyChanges)
{
    TFProgramModule& m = Create();
    // Without a document the automatic switches still reach the file.
    struct {
        TProgramSettingId Id;
        const char* Section;
        const char* Key;
        int Value;
    } rows[] = {{psAutoVelocity, "Effects", "AutoVelocity", 0},
                {psAutoEffect, "Effects", "AutoEffect", 0},
                {psAutoFillMeasure, "Effects", "AutoFillMeasure", 3},
                {psAutoMeasure, "Effects", "AutoMeasure", 0},
                {psDynamicForte, "Dinamics", "Forte", 90},
                {psOtherChannel, "Record", "OtherChannel", 3}};
    for (const auto& r : rows) {
        m.SetIntSetting(r.Id, r.Value);
        EXPECT_EQ(m.IntSetting(r.Id), r.Value) << r.Key;
        EXPECT_EQ(Ini().ReadInteger(r.Section, r.Key, -99), r.Value) << r.Key;
    }
    // An unchanged value writes nothing.
    Ini().DeleteKey("Effects", "AutoVelocity");
    m.SetBoolSetting(psAutoVelocity, false);
    EXPECT_FALSE(Ini().ValueExists("Effects", "AutoVelocity"));
    m.SetStrSetting(psFlazholetName, "Flag.");
    EXPECT_EQ(Ini().ReadString("Music", "FlazholetName", ""), "Flag.");
    m.SetTextFontStyle(1 | 4);
    EXPECT_TRUE(Ini().ReadBool("Music", "FontBold", false));
    EXPECT_TRUE(Ini().ReadBool("Music", "FontUnderlite", false));
    EXPECT_FALSE(Ini().ReadBool("Music", "FontItalic", true));
    EXPECT_TRUE(m.MIUnderline->Checked());
    m.SetNoteName(2, "Re");
    m.SaveNoteNames();
    EXPECT_EQ(Ini().ReadString("Notes", "N3", ""), "Re");
    EXPECT_EQ(Ini().ReadString("Notes", "N12", ""), "B");
}

TEST_F(MainWindow, WindowPlaceFromTheSettings)
{
    // The window alone, never shown: no helper window opens with it.
    Ini().WriteBool("Properties", "Helper", false);
    Ini().WriteString("FProgramModule", "WindowState", "wsNormal");
    Ini().WriteString("FProgramModule", "Bounds", "-2000,10,800,600");
    TFProgramModule& m = Create();
    EXPECT_FALSE(m.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(m.geometry(), QRect(0, 10, 800, 600));
    m.move(30, 40);
    TIniFile& ini = Close();
    EXPECT_EQ(ini.ReadString("FProgramModule", "Bounds", ""), "30,40,800,600");
    EXPECT_EQ(ini.ReadString("FProgramModule", "WindowState", ""), "wsNormal");
}

TEST_F(MainWindow, ActivePaletteAndNoteStyleAreKeptInRange)
{
    struct {
        int ActiveTool;
        int NoteStyle;
        int Page;
        const char* Style;
    } cases[] = {{14, 5, -1, "Jass"}, {-1, -3, -1, "Classic"}, {3, 1, 3, "Jass"}, {11, 0, 11, "Classic"}};
    for (const auto& c : cases) {
        Ini().WriteInteger("FProgramModule", "ActiveTool", c.ActiveTool);
        Ini().WriteInteger("Music", "NoteStyle", c.NoteStyle);
        TFProgramModule& m = Create();
        // A page out of range (-1) leaves the page that docking made active:
        // that of the last palette form docked, in the docking order.
        int docked = 0;
        for (TFProgramModule::TPalette p :
             {TFProgramModule::tpNotes, TFProgramModule::tpSymbols, TFProgramModule::tpRecording,
              TFProgramModule::tpExpanded, TFProgramModule::tpTerms, TFProgramModule::tpChords,
              TFProgramModule::tpIntervals, TFProgramModule::tpDesign, TFProgramModule::tpPiano,
              TFProgramModule::tpGuitar, TFProgramModule::tpKeyboard, TFProgramModule::tpModify,
              TFProgramModule::tpNavigator})
            if (m.Palettes[static_cast<size_t>(p)] && m.Attached(p)) docked = m.ToolSheets[p]->GetPageIndex();
        EXPECT_EQ(m.PCTools->ActivePage()->GetPageIndex(), c.Page < 0 ? docked : c.Page) << c.ActiveTool;
        EXPECT_EQ(m.ENoteStyle->text(), c.Style) << c.NoteStyle;
        Main.reset();
    }
}

TEST_F(MainWindow, LanguageFromTheSettingsOrTheKeyboardLayouts)
{
    struct {
        std::vector<int> Layouts;
        const char* Code;
    } layouts[] = {{{0x19, 0x07}, "RUS"},
                   {{0x09, 0x10}, "ITA"},
                   {{0x0C, 0x07}, "DEU"},
                   {{0x409}, "ENU"},
                   {{0x422}, "UKR"},
                   {{0x40C}, "FRA"},
                   {{}, "ENU"}};
    for (const auto& l : layouts) EXPECT_EQ(TFProgramModule::LanguageFromLayouts(l.Layouts), l.Code);

    const std::string fallback = TFProgramModule::LanguageFromLayouts(TFProgramModule::KeyboardLayoutLanguages());
    struct {
        const char* Stored;
        std::string Loaded;
        const char* Checked;
    } cases[] = {{"xyz", fallback, ""}, {"", fallback, ""}, {"ENU", "ENU", "AEnglish"}, {"rus", "rus", ""}};
    for (const auto& c : cases) {
        Ini().WriteString("Tools", "Language", c.Stored);
        TFProgramModule& m = Create();
        EXPECT_EQ(m.LMain->GetLanguage(), c.Loaded) << c.Stored;
        for (const char* action : {"AEnglish", "ARussian", "ADeutsch", "AFrench", "AItalian", "AUkranian"}) {
            const bool expected = std::string(action) == c.Checked ||
                (std::string(c.Checked).empty() && c.Loaded == "ENU" && std::string(action) == "AEnglish");
            EXPECT_EQ(m.Action(action)->Checked(), expected) << c.Stored << " " << action;
        }
        Main.reset();
    }
}

TEST_F(MainWindow, PaletteToolBarShowsTheButtonsOfHiddenPages)
{
    TFProgramModule& m = Create();
    // Playing and Recording start hidden; the bar is as wide as all its buttons.
    EXPECT_EQ(m.MTEditors->width(), TFProgramModule::tpCount * 24);
    EXPECT_TRUE(m.PaletteButtons[TFProgramModule::tpPlaying]->Visible());
    EXPECT_FALSE(m.PaletteButtons[TFProgramModule::tpNotes]->Visible());
    for (TECTabSheet* sheet : m.ToolSheets) sheet->SetTabVisible(true);
    m.UpdatePaletteToolBar();
    EXPECT_EQ(m.MTEditors->width(), 0);
    EXPECT_EQ(m.CBProgram->MinWidth(6), 0);
    EXPECT_FALSE(m.CBProgram->BandControl(6)->isVisibleTo(m.CBProgram));
    m.ToolSheets[TFProgramModule::tpGuitar]->SetTabVisible(false);
    m.UpdatePaletteToolBar();
    EXPECT_EQ(m.MTEditors->width(), 24);
    for (int p = 0; p < TFProgramModule::tpCount; ++p)
        EXPECT_EQ(m.PaletteButtons[static_cast<size_t>(p)]->Visible(), p == TFProgramModule::tpGuitar) << p;
    // Tool-bar widths are the sums of their buttons.
    EXPECT_EQ(m.MTFile->width(), 24 + 36 + 24 + 8 + 24 + 24);
}

TEST_F(MainWindow, ToolBarsHideAndFullScreenEndsInTheNormalState)
{
    TFProgramModule& m = Create();
    m.show();
    ASSERT_TRUE(m.isMaximized());
    const int barHeight = m.CBProgram->height();
    m.SBHideToolsClick();
    EXPECT_TRUE(m.ToolBarsHidden());
    EXPECT_TRUE(m.CBProgram->BandVisible(0));
    for (int band = 1; band <= 6; ++band) EXPECT_FALSE(m.CBProgram->BandVisible(band)) << band;
    EXPECT_LT(m.CBProgram->height(), barHeight);
    m.SBShowToolsClick();
    EXPECT_FALSE(m.ToolBarsHidden());
    EXPECT_EQ(m.CBProgram->height(), barHeight);

    m.CBFullScreenClick();
    EXPECT_TRUE(m.Designer()->FullScreen());
    EXPECT_TRUE(m.ToolBarsHidden());
    EXPECT_TRUE(m.CBNormalScreen->isVisibleTo(m.PTopHide));
    EXPECT_FALSE(m.CBFullScreen->isVisibleTo(m.PTopHide));
    m.CBNormalScreenClick();
    EXPECT_FALSE(m.Designer()->FullScreen());
    EXPECT_FALSE(m.isMaximized());
    EXPECT_FALSE(m.ToolBarsHidden());
    EXPECT_TRUE(m.CBFullScreen->isVisibleTo(m.PTopHide));
    // From the normal state full screen maximizes.
    m.CBFullScreenClick();
    EXPECT_TRUE(m.isMaximized());
}

TEST_F(MainWindow, WindowsMenuWithoutADocument)
{
    TFProgramModule& m = Create();
    m.MenuItem("MIVelocityEditor")->SetChecked(true);
    m.MIWindowMenuShow();
    for (const char* name : {"MIVelocityEditor", "MIPlayBackEditor", "MIMIDIEventEditor", "MILyricEditor", "MISplit"})
        EXPECT_FALSE(m.MenuItem(name)->Enabled()) << name;
    EXPECT_TRUE(m.MenuItem("MIVelocityEditor")->Checked()); // checks stay as they were
    EXPECT_TRUE(m.MenuItem("MINotes")->Checked());
    EXPECT_FALSE(m.MenuItem("MIPlaying")->Checked());
    EXPECT_TRUE(m.MenuItem("MIFiles")->Visible());
}

// With documents open the Windows menu shows the active one's state: its
// editor items and, among the document entries, its own checked only.
TEST_F(MainWindow, WindowsMenuFollowsTheActiveDocument)
{
    TFProgramModule& m = Create();
    std::vector<TFFileEditor*> editors;
    for (const char* name : {"One.sfd", "Two.sfd"}) {
        const std::string file = (Folder / name).string();
        TCvScore score;
        score.InsertPiece();
        score.SaveToFile(file);
        ASSERT_TRUE(m.OpenFile(file, false));
        editors.push_back(m.GetActiveEditor());
    }
    ASSERT_EQ(editors.size(), 2u);
    ASSERT_NE(editors[0], editors[1]);
    editors[1]->ToggleVelocityStrip();
    m.MIWindowMenuShow();
    EXPECT_FALSE(editors[0]->FWindowMenuItem->Checked());
    EXPECT_TRUE(editors[1]->FWindowMenuItem->Checked());
    EXPECT_TRUE(m.MenuItem("MIVelocityEditor")->Checked());
    EXPECT_FALSE(m.MenuItem("MIPlayBackEditor")->Checked());
    EXPECT_FALSE(m.MenuItem("MISplit")->Checked());
    m.SelectDocumentTab(editors[0]->Sheet());
    ASSERT_EQ(m.GetActiveEditor(), editors[0]);
    editors[0]->TogglePlaybackStrip();
    m.MIWindowMenuShow();
    EXPECT_TRUE(editors[0]->FWindowMenuItem->Checked());
    EXPECT_FALSE(editors[1]->FWindowMenuItem->Checked());
    EXPECT_FALSE(m.MenuItem("MIVelocityEditor")->Checked());
    EXPECT_TRUE(m.MenuItem("MIPlayBackEditor")->Checked());
}

// The command line opens each file it names in a tab; what it cannot open is reported.
TEST_F(MainWindow, CommandLineOpensScoresInTabs)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd");
    TFProgramModule& m = Create();
    std::string errors;
    const std::string missing = (Folder / "no-such-score.sfd").string();
    const std::string imported = (CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string();
    EXPECT_EQ(OpenCommandLineFiles(m, {missing, score, imported}, nullptr, errors), 1);
    EXPECT_EQ(errors.rfind(missing + ": ", 0), 0u) << errors;
    // Only native scores open from the command line; the message says where the others open.
    EXPECT_NE(errors.find(imported + ": not a score file (.sfd); MIDI and MusicXML files open with File > Open"),
              std::string::npos)
        << errors;
    EXPECT_EQ(m.DocumentCount(), 1);
    EXPECT_EQ(m.PCFiles->ActivePage()->Caption().toStdString(), std::filesystem::path(score).stem().string());

    // A picture of the window for a person to look at.
    m.setWindowState(Qt::WindowNoState);
    m.setGeometry(0, 0, 1280, 860);
    m.show();
    QApplication::processEvents();
    const QImage picture = m.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString::fromStdString((Folder / "main-window.png").string())));
    // The caption band is the skin's, the menu bar lies under it.
    EXPECT_GT(m.Designer()->FrameMargins().top(), 20);
    EXPECT_GE(m.MMProgramModule->mapTo(&m, QPoint(0, 0)).y(), m.Designer()->FrameMargins().top());
    EXPECT_GT(m.PCFiles->height(), m.PCTools->height());
}

} // namespace

namespace {

void Press(QWidget* Widget, QPoint P, QEvent::Type Type = QEvent::MouseButtonPress)
{
    QMouseEvent event(Type, P, Widget->mapToGlobal(P), Qt::LeftButton,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Widget, &event);
}

TEST_F(MainWindow, AClickOnTheCaptionClosesTheOpenMenus)
{
    TFProgramModule& m = Create();
    m.setWindowState(Qt::WindowNoState);
    m.setGeometry(0, 0, 1100, 700);
    m.show();
    TECMenuItem* file = m.MenuItem("MIFile");
    TECMenuItem* open = m.MenuItem("TBOpen");
    struct {
        TECMenu* Bar;
        TECMenuItem* Entry;
        QPoint At;
    } cases[] = {{m.MMProgramModule, file, {100, 10}}, {m.MTFile, open, {5, 5}}};
    for (const auto& c : cases) {
        c.Bar->Item()->SetCurrentItem(c.Entry);
        c.Bar->Item()->OpenSubMenu();
        if (c.Entry == open) c.Entry->AddItem("a.sfd"); // the reopen list
        c.Bar->Item()->OpenSubMenu();
        ASSERT_EQ(c.Bar->Item()->OpenChild(), c.Entry);
        // A click in the client area leaves it open; one on the caption closes it.
        Press(&m, m.contentsRect().center());
        EXPECT_EQ(c.Bar->Item()->OpenChild(), c.Entry);
        Press(&m, c.At);
        EXPECT_EQ(c.Bar->Item()->OpenChild(), nullptr);
        QApplication::processEvents();
    }
}

} // namespace

namespace {

TEST_F(MainWindow, CtrlShiftDigitTogglesABookmarkWhateverShiftTypes)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFProgramModule& m = Create();
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {NativeScore("Pitches.sfd")}, nullptr, errors), 1) << errors;
    m.show();
    m.activateWindow();
    QApplication::processEvents();
    TCvScore& score = m.GetActiveEditor()->CvScore;
    // What the digit row gives under Shift on a US layout, by key code 10 (1) to 19 (0).
    const struct {
        Qt::Key Key;
        quint32 ScanCode;
        int Bookmark;
    } keys[] = {{Qt::Key_NumberSign, 12, 3}, {Qt::Key_ParenRight, 19, 0}, {Qt::Key_7, 16, 7}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Bookmark);
        QKeyEvent press(QEvent::KeyPress, k.Key, Qt::ControlModifier | Qt::ShiftModifier, k.ScanCode, 0, 0);
        QApplication::sendEvent(m.PCFiles, &press);
        QKeyEvent release(QEvent::KeyRelease, k.Key, Qt::ControlModifier | Qt::ShiftModifier, k.ScanCode, 0, 0);
        QApplication::sendEvent(m.PCFiles, &release);
        EXPECT_TRUE(score.IsBookmarkSet(static_cast<uint16_t>(k.Bookmark)));
    }
    // Shift alone gives the digit too (the palettes' Shift+digit keys); a key
    // off the digit row, or without Ctrl and Shift, stays what it is.
    EXPECT_EQ(TFProgramModule::CommandKey(Qt::Key_NumberSign, Qt::ShiftModifier, 12), Qt::Key_3);
    EXPECT_EQ(TFProgramModule::CommandKey(Qt::Key_NumberSign, Qt::ShiftModifier, 51), Qt::Key_NumberSign);
    EXPECT_EQ(TFProgramModule::CommandKey(Qt::Key_Ampersand, Qt::NoModifier, 10), Qt::Key_Ampersand);
    EXPECT_EQ(TFProgramModule::CommandKey(Qt::Key_A, Qt::ControlModifier, 38), Qt::Key_A);
}

TEST_F(MainWindow, KeysInsertModeAndDocumentTabs)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd"), second = NativeScore("Second.sfd"),
                      third = NativeScore("Third.sfd");
    TFProgramModule& m = Create();
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {score, second, third}, nullptr, errors), 3) << errors;
    ASSERT_EQ(m.Editors().size(), 3u);

    // Insert twice: insert mode and back, the key written each time, every score told.
    m.show();
    m.activateWindow();
    QApplication::processEvents();
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(m.PCFiles, &insert);
    EXPECT_EQ(m.IntSetting(psAddState), 1);
    EXPECT_EQ(Ini().ReadInteger("Tools", "AddState", -1), 1);
    for (TFFileEditor* w : m.Editors()) EXPECT_EQ(w->CvScore.AddState, asInsert);
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_Insert, Qt::NoModifier));
    EXPECT_EQ(Ini().ReadInteger("Tools", "AddState", -1), 0);
    for (TFFileEditor* w : m.Editors()) EXPECT_EQ(w->CvScore.AddState, asOverwrite);

    // Ctrl+Tab goes round the tabs; Alt+digit picks one when there is one.
    m.PCFiles->SetActivePage(m.PCFiles->GetPage(1));
    struct {
        int Key;
        Qt::KeyboardModifiers Shift;
        int Page;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, 2},
                 {Qt::Key_Tab, Qt::ControlModifier, 0},
                 {Qt::Key_1, Qt::AltModifier, 1},
                 {Qt::Key_7, Qt::AltModifier, 1},
                 {Qt::Key_0, Qt::AltModifier, 0}};
    for (const auto& s : steps) {
        EXPECT_TRUE(m.FormKeyDown(s.Key, s.Shift));
        EXPECT_EQ(m.PCFiles->ActivePage()->GetPageIndex(), s.Page) << s.Key;
        EXPECT_EQ(m.GetActiveEditor(), m.Editors()[static_cast<size_t>(s.Page)]);
    }
    EXPECT_FALSE(m.FormKeyDown(Qt::Key_A, Qt::NoModifier));

    // With modifiers: F1 is help and Ctrl+digit a bookmark whatever else is
    // held, Alt+Insert switches the mode; Ctrl+Insert and Shift+Insert go on
    // to the focused control, whose clipboard keys they are.
    std::vector<std::string> helpShown;
    BrevantInterface::SetHelpDisplay([&](const std::string& Path) { helpShown.push_back(Path); });
    TRestoreOnExit noHelp{[] { BrevantInterface::SetHelpDisplay(nullptr); }};
    for (Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        helpShown.clear();
        EXPECT_TRUE(m.FormKeyDown(Qt::Key_F1, held));
        ASSERT_EQ(helpShown.size(), 1u) << held.toInt();
        EXPECT_NE(helpShown[0].find("Introduction.htm"), std::string::npos) << helpShown[0];
    }
    const int page = m.PCFiles->ActivePage()->GetPageIndex();
    TCvScore& marked = m.GetActiveEditor()->CvScore;
    EXPECT_FALSE(marked.IsBookmarkSet(1));
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_1, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_TRUE(marked.IsBookmarkSet(1));
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_1, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(m.PCFiles->ActivePage()->GetPageIndex(), page);
    const int mode = m.IntSetting(psAddState);
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_Insert, Qt::AltModifier));
    EXPECT_NE(m.IntSetting(psAddState), mode);
    for (Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        EXPECT_FALSE(m.FormKeyDown(Qt::Key_Insert, held));
        EXPECT_NE(m.IntSetting(psAddState), mode);
    }
    m.SetAddState(mode);

    // The automatic switches reach the active score and the file.
    TCvScore& active = m.GetActiveEditor()->CvScore;
    m.SetBoolSetting(psAutoVelocity, !active.AutoVelocity);
    EXPECT_EQ(active.AutoVelocity, m.BoolSetting(psAutoVelocity));
    EXPECT_EQ(Ini().ReadBool("Effects", "AutoVelocity", !active.AutoVelocity), active.AutoVelocity);
    m.SetIntSetting(psAutoFillMeasure, fmAll);
    EXPECT_EQ(active.AutoFillMeasure, fmAll);
    // A change of tab gives the new document the settings.
    m.PCFiles->SetActivePage(m.PCFiles->GetPage(2));
    EXPECT_EQ(m.Editors()[2]->CvScore.AutoFillMeasure, fmAll);

    // The pitch tip reaches the views of the active document with the Notes tool at once.
    m.PCTools->SetActivePage(m.ToolSheets[TFProgramModule::tpNotes]);
    for (bool hint : {false, true}) {
        m.SetBoolSetting(psShowNoteHint, hint);
        EXPECT_EQ(m.Editors()[2]->CvWindow().ShowPitchHint(), hint);
    }
}

// The drum note of the active palette is its chosen drum style, the score's
// drum instrument of that index; 255 when its drum-note button is up.
TEST_F(MainWindow, TheActivePalettesDrumNote)
{
    TFProgramModule& m = Create();
    TFNotes& notes = *m.Notes();
    TFPiano& piano = *m.Piano();
    notes.DrumStyle = 3;
    piano.DrumStyle = 4;
    notes.CBDrumNote->SetDown(true);
    piano.CBDrumNote->SetDown(true);
    const struct {
        TFProgramModule::TPalette Sheet;
        bool NotesDown, PianoDown;
        int Expected;
    } rows[] = {{TFProgramModule::tpNotes, true, true, 3},
                {TFProgramModule::tpNotes, false, true, 255},
                {TFProgramModule::tpPiano, true, true, 4},
                {TFProgramModule::tpPiano, true, false, 255},
                {TFProgramModule::tpChords, true, true, 255}};
    for (const auto& r : rows) {
        m.PCTools->SetActivePage(m.ToolSheets[r.Sheet]);
        m.SetActiveToolSheet(m.ToolSheets[r.Sheet]);
        notes.CBDrumNote->SetDown(r.NotesDown);
        piano.CBDrumNote->SetDown(r.PianoDown);
        EXPECT_EQ(m.GetActiveDrumNote(), r.Expected) << r.Sheet;
    }
}

// A palette that becomes the active one, a floating one included, names its
// page in the helper's topics of the open document.
TEST_F(MainWindow, TheActivePaletteReachesTheHelperTopics)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFProgramModule& m = Create();
    ASSERT_TRUE(m.OpenFile(NativeScore("Pitches.sfd"), false));
    for (TFProgramModule::TPalette p : {TFProgramModule::tpChords, TFProgramModule::tpDesign}) {
        m.SetActiveToolSheet(m.ToolSheets[p]);
        const std::vector<std::string>& topics = BrevantInterface::HelperTopics();
        ASSERT_GE(topics.size(), 2u);
        EXPECT_EQ(topics[0], "Opened");
        EXPECT_EQ(topics[1], TFProgramModule::PaletteName(p));
    }
}

TEST_F(MainWindow, PaletteSheetAndAreaHeightAreKept)
{
    TFProgramModule& m = Create();
    EXPECT_EQ(m.GetActiveToolSheet(), m.ToolSheets[TFProgramModule::tpNotes]);
    m.PCTools->SetActivePage(m.ToolSheets[TFProgramModule::tpChords]);
    EXPECT_EQ(m.GetActiveToolSheet(), m.ToolSheets[TFProgramModule::tpChords]);
    EXPECT_EQ(Ini().ReadInteger("FProgramModule", "ActiveTool", -1), TFProgramModule::tpChords);
    m.SetToolsHeight(150);
    EXPECT_EQ(m.IntSetting(psToolsHeight), 150);
    EXPECT_EQ(Ini().ReadInteger("FProgramModule", "ToolsHeight", -1), 150);
}

} // namespace

namespace {

// The enabled states for documents of every kind, as the action-state table gives them.
TEST(MainWindowActions, StatesFollowTheActiveDocument)
{
    using TIn = TFProgramModule::TActionStateInput;
    TIn none;
    TIn plain;
    plain.Document = plain.View = true;
    plain.PieceCount = plain.PartCount = plain.StaffCount = plain.VoiceCount = 1;
    TIn busy = plain;
    busy.Modified = busy.CanUndo = busy.CanCopy = busy.CanPaste = busy.SelectionRect = true;
    busy.PieceCount = busy.PartCount = busy.StaffCount = busy.VoiceCount = 2;
    busy.SaveSymbol = true;
    TIn playing = plain;
    playing.ViewPlaying = true;
    TIn recording = plain;
    recording.Recording = true;
    TIn noView = plain;
    noView.View = false;
    struct {
        const char* Case;
        TIn In;
        std::vector<const char*> Enabled, Disabled;
    } const cases[] = {
        {"no document",
         none,
         {},
         {"AClose", "ASave", "AUndo", "ACopy", "APaste", "APlay", "AStop", "ARecord", "EZoom", "MIExport",
          "ADeletePiece", "ACopyMeasure"}},
        {"unchanged document",
         plain,
         {"AClose", "ACloseAll", "ASaveAs", "MIExport", "APlay", "ARecord", "AAddMeasure", "ACopyMeasure", "EZoom"},
         {"ASave", "AUndo", "ARedo", "ACut", "APaste", "ACopyPicture", "AStop", "ADeletePiece", "ADeletePart",
          "ADeleteStaff", "ADeleteVoice", "ASaveSymbol", "ASaveChord"}},
        {"changed document",
         busy,
         {"ASave", "AUndo", "ACut", "ACopy", "APaste", "AToActiveStaff", "ACopyPicture", "ADeletePiece", "ADeletePart",
          "ADeleteStaff", "ADeleteVoice", "ASaveSymbol", "ASaveSymbolAs"},
         {"ARedo", "APastePiece", "ASaveChord"}},
        {"playing", playing, {"AStop"}, {"APlay", "ARecord"}},
        {"recording", recording, {"AStop"}, {"APlay", "ARecord"}},
        {"no active view", noView, {"AClose", "AZoomIn"}, {"APlay", "AStop", "ACopyMeasure", "ACopyPiece"}},
    };
    for (const auto& c : cases) {
        const std::map<std::string, bool> states = TFProgramModule::ActionStates(c.In);
        for (const char* name : c.Enabled) EXPECT_TRUE(states.at(name)) << c.Case << ": " << name;
        for (const char* name : c.Disabled) EXPECT_FALSE(states.at(name)) << c.Case << ": " << name;
    }
}

// Notes another program (a second window of this one) puts on the clipboard
// can be pasted at once, and Paste goes grey when the clipboard holds no notes.
TEST_F(MainWindow, PasteFollowsWhatOtherProgramsPutOnTheClipboard)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd");
    TFProgramModule& m = Create();
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {score}, nullptr, errors), 1) << errors;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    InstallQtClipboard(); // the system's clipboard, as the program has it
    struct TRestore {
        ~TRestore() { SetClipboardBackend(nullptr); }
    } restore;
    m.UpdateActionStates();
    ASSERT_FALSE(m.Action("APaste")->Enabled());
    auto* notes = new QMimeData;
    notes->setData(TQtClipboardBackend::MimeType("CvNotes"), QByteArray(16, 0));
    clipboard->setMimeData(notes);
    EXPECT_TRUE(m.Action("APaste")->Enabled());
    clipboard->setText("words");
    EXPECT_FALSE(m.Action("APaste")->Enabled());
}

TEST_F(MainWindow, ActiveDocumentFallbackAndStatesOfARealDocument)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd"), second = NativeScore("Second.sfd");
    TFProgramModule& m = Create();
    EXPECT_EQ(m.GetActiveEditor(), nullptr);
    EXPECT_EQ(m.GetActiveView(), nullptr);
    m.UpdateActionStates();
    EXPECT_FALSE(m.Action("AClose")->Enabled());
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {score, second}, nullptr, errors), 2) << errors;
    EXPECT_TRUE(m.Action("AClose")->Enabled());
    EXPECT_FALSE(m.Action("ASave")->Enabled());
    m.GetActiveEditor()->CvScore.Changed();
    EXPECT_TRUE(m.Action("ASave")->Enabled());
    // With no active tab the view has no fallback, the document has: page 0.
    // (The tab-change handler asks for the document itself, so it is left out here.)
    if (QWidget* focused = m.focusWidget()) focused->clearFocus();
    m.PCFiles->OnPageChange = nullptr;
    m.PCFiles->SetActivePage(nullptr);
    ASSERT_EQ(m.PCFiles->ActivePage(), nullptr);
    EXPECT_EQ(m.GetActiveView(), nullptr);
    EXPECT_EQ(m.GetActiveEditor(), m.Editors()[0]);
    EXPECT_EQ(m.PCFiles->ActivePage(), m.PCFiles->GetPage(0));
    EXPECT_NE(m.GetActiveView(), nullptr);
    // The zoom box shows the active view's zoom.
    m.AZoomInExecute();
    m.UpdateActionStates();
    EXPECT_EQ(m.EZoom->text(), "125");
    // With the split window's second view active the zoom commands act on it.
    TFFileEditor& editor = *m.GetActiveEditor();
    editor.ToggleSecondView();
    ASSERT_NE(editor.SecondView(), nullptr);
    TCvWindow& split = editor.SecondView()->View();
    editor.CvScore.SetActiveWindow(&split);
    const int own = editor.CvWindow().Zoom(), before = split.Zoom();
    m.AZoomInExecute();
    EXPECT_EQ(split.Zoom(), before + 25);
    m.UpdateActionStates();
    EXPECT_EQ(m.EZoom->text(), QString::number(before + 25));
    m.EZoom->setText("300");
    EXPECT_EQ(split.Zoom(), 300);
    m.AActualScaleExecute();
    EXPECT_EQ(split.Zoom(), 100);
    EXPECT_EQ(editor.CvWindow().Zoom(), own);
    // The zoom box's drop part pops the zoom menu up under the box; an item sets its zoom.
    TECMenuItem* zoomBox = m.MenuItem("MIZoom");
    ASSERT_TRUE(zoomBox && zoomBox->OnDropDownClick);
    zoomBox->OnDropDownClick(zoomBox);
    ASSERT_NE(m.CMZoom->PopupWindow(), nullptr);
    EXPECT_EQ(m.CMZoom->PopupWindow()->geometry().topLeft(), m.EZoom->mapToGlobal(QPoint(0, m.EZoom->height())));
    ASSERT_EQ(m.CMZoom->Item()->Count(), 14);
    TECMenuItem* zoom150 = m.CMZoom->Item()->GetItem(5);
    ASSERT_EQ(zoom150->Caption(), "150 %");
    zoom150->Click();
    EXPECT_EQ(split.Zoom(), 150);
    EXPECT_EQ(editor.CvWindow().Zoom(), own);
    if (m.CMZoom->PopupWindow()) m.CMZoom->PopupWindow()->close();
    // The second view's Insert/Overwrite button turns the entry mode, as the first view's does.
    const int state = m.IntSetting(psAddState);
    const TRect& r = split.FAddStateRect;
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    ASSERT_EQ(split.PageButtonAt(x, y), 8);
    split.MouseDown(mbLeft, {}, x, y);
    split.MouseUp(mbLeft, {}, x, y);
    EXPECT_EQ(m.IntSetting(psAddState), state == 1 ? 0 : 1);
    EXPECT_EQ(static_cast<int>(editor.CvScore.AddState), state == 1 ? 0 : 1);
}

// A MIDI output and input that accept everything.
class TFakeOutput : public TMidiOutput {
public:
    std::string Name() const override { return "fake"; }

protected:
    bool DoOpen() override { return true; }
    void DoClose() override {}
    void DoSendShort(uint8_t, uint8_t, uint8_t) override {}
    void DoSendLong(const uint8_t*, size_t) override {}
};

class TFakeInput : public TMidiInput {
public:
    std::string Name() const override { return "fake in"; }
    bool Open(THandler) override { return FOpen = true; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }

private:
    bool FOpen = false;
};

class TFakeBackend : public TMidiBackend {
public:
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        std::vector<std::unique_ptr<TMidiOutput>> r;
        r.push_back(std::make_unique<TFakeOutput>());
        return r;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override
    {
        std::vector<std::unique_ptr<TMidiInput>> r;
        r.push_back(std::make_unique<TFakeInput>());
        return r;
    }
};

// Ctrl+Space plays and stops; while recording it goes on to the palettes.
TEST_F(MainWindow, CtrlSpacePlaysAndStopsButNotWhileRecording)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd");
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<TFakeBackend>());
    TFProgramModule& m = Create();
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {score}, &devices, errors), 1) << errors;
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_Space, Qt::ControlModifier));
    EXPECT_TRUE(m.Playing());
    EXPECT_FALSE(m.Action("APlay")->Enabled());
    EXPECT_TRUE(m.Action("AStop")->Enabled());
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_Space, Qt::ControlModifier));
    EXPECT_FALSE(m.Playing());
    EXPECT_TRUE(m.Action("APlay")->Enabled());
    m.ARecordExecute();
    ASSERT_TRUE(m.Recording());
    EXPECT_FALSE(m.FormKeyDown(Qt::Key_Space, Qt::ControlModifier));
    EXPECT_FALSE(m.FormKeyDown(Qt::Key_MediaTogglePlayPause, Qt::NoModifier));
    EXPECT_TRUE(m.Recording());
    EXPECT_FALSE(m.Playing());
    m.AStopExecute();
    EXPECT_FALSE(m.Recording());
}

// Close asks about a changed document; Cancel keeps it, No closes it.
TEST_F(MainWindow, CloseAsksAboutAChangedDocument)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd"), second = NativeScore("Second.sfd"),
                      third = NativeScore("Third.sfd");
    TFProgramModule& m = Create();
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {score, second}, nullptr, errors), 2) << errors;
    m.GetActiveEditor()->CvScore.Changed();
    TModalAnswers answers;
    answers.Add([](QWidget* box) { static_cast<QDialog*>(box)->done(TFMessageBlock::mrCancel); });
    m.ACloseExecute();
    EXPECT_EQ(m.DocumentCount(), 2);
    answers.Add([](QWidget* box) { static_cast<QDialog*>(box)->done(TFMessageBlock::mrNo); });
    m.ACloseExecute();
    EXPECT_EQ(m.DocumentCount(), 1);
    EXPECT_EQ(answers.Seen, 2);
    // An unchanged one closes without a question.
    m.ACloseExecute();
    EXPECT_EQ(m.DocumentCount(), 0);
    EXPECT_EQ(answers.Seen, 2);
    EXPECT_FALSE(m.Action("AClose")->Enabled());
    // The program asks too before it ends, and stays on Cancel.
    ASSERT_EQ(OpenCommandLineFiles(m, {third}, nullptr, errors), 1) << errors;
    m.GetActiveEditor()->CvScore.Changed();
    answers.Add([](QWidget* box) { static_cast<QDialog*>(box)->done(TFMessageBlock::mrCancel); });
    EXPECT_FALSE(m.FormCloseQuery());
    EXPECT_EQ(m.DocumentCount(), 1);
    // Yes with a save that does not happen (its save dialog cancelled) keeps it too.
    m.GetActiveEditor()->SetHasFile(false);
    answers.Add([](QWidget* box) { static_cast<QDialog*>(box)->done(TFMessageBlock::mrYes); });
    answers.Add([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    EXPECT_FALSE(m.FormCloseQuery());
    EXPECT_EQ(answers.Seen, 5);
    EXPECT_EQ(m.DocumentCount(), 1);
    // No closes it.
    answers.Add([](QWidget* box) { static_cast<QDialog*>(box)->done(TFMessageBlock::mrNo); });
    EXPECT_TRUE(m.FormCloseQuery());
    EXPECT_EQ(m.DocumentCount(), 0);
}

} // namespace

namespace {

// A second open of the same file, by any path to it, makes no second tab;
// asked, the user may reload it, and for a changed document Enter keeps it.
TEST_F(MainWindow, OpeningAnOpenFileAgainMakesNoSecondTab)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd");
    const std::string link = (Folder / "PitchesLink.sfd").string();
    std::filesystem::remove(link);
    std::filesystem::create_symlink(score, link);
    TFProgramModule& m = Create();
    EXPECT_TRUE(m.OpenFile(std::filesystem::relative(score).string(), false));
    // The path entered the program whole.
    EXPECT_EQ(m.GetActiveEditor()->FileName(), score);
    for (const std::string& same : {score, link, (Folder / "." / "Pitches.sfd").string()})
        EXPECT_FALSE(m.OpenFile(same, false)) << same;
    EXPECT_EQ(m.DocumentCount(), 1);
    TModalAnswers answers;
    std::string question;
    answers.Add([&](QWidget* box) {
        question = static_cast<TFMessageBlock*>(box)->MMessageBlock->toPlainText().toStdString();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &enter);
    });
    m.GetActiveEditor()->CvScore.Changed();
    EXPECT_FALSE(m.OpenFile(link, true));
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_NE(question.find(link), std::string::npos) << question;
    EXPECT_TRUE(m.GetActiveEditor()->Modified()); // Cancel: not reloaded
    EXPECT_EQ(m.DocumentCount(), 1);
    // A name in other letters is another file here: there is none, so no tab.
    std::string upper = score;
    upper.replace(upper.size() - 11, 7, "PITCHES");
    EXPECT_THROW(m.OpenFile(upper, false), Exception);
    EXPECT_EQ(m.DocumentCount(), 1);
    // Its Windows-menu entry selects the tab.
    EXPECT_NE(m.MenuItem("MIWindows")->Find("Pitches"), nullptr);
}

// File > Open starts in the folder of the file chosen last; a cancelled
// dialog leaves that folder, and a folder since removed gives way.
TEST_F(MainWindow, TheOpenDialogStartsWhereTheLastFileWasChosen)
{
    const std::filesystem::path folder = Folder / "open-folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "inner");
    const std::string score = (folder / "inner" / "Empty.sfd").string();
    TCvScore().SaveToFile(score);
    TFProgramModule& m = Create();
    const auto shownFolder = [&](const std::function<void(QFileDialog&)>& Answer) {
        TModalAnswers answers;
        std::string shown;
        answers.Add([&](QWidget* Modal) {
            auto* dialog = qobject_cast<QFileDialog*>(Modal);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->directory().absolutePath().toStdString();
            Answer(*dialog);
        });
        m.Action("AOpen")->Execute();
        EXPECT_EQ(answers.Seen, 1);
        return shown;
    };
    shownFolder([&](QFileDialog& Dialog) {
        // The whole path typed into the name box, and Enter.
        auto* name = Dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(score));
        QMetaObject::invokeMethod(&Dialog, "accept");
    });
    ASSERT_EQ(m.DocumentCount(), 1);
    EXPECT_EQ(m.GetActiveEditor()->FileName(), score);
    const std::string inner = (folder / "inner").string();
    EXPECT_EQ(shownFolder([](QFileDialog& Dialog) { Dialog.reject(); }), inner);
    EXPECT_EQ(shownFolder([](QFileDialog& Dialog) { Dialog.reject(); }), inner);
    std::filesystem::remove_all(folder);
    EXPECT_NE(shownFolder([](QFileDialog& Dialog) { Dialog.reject(); }), inner);
}

// New stops what plays before the new document comes.
TEST_F(MainWindow, NewStopsPlaybackFirst)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd");
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<TFakeBackend>());
    TFProgramModule& m = Create();
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {score}, &devices, errors), 1) << errors;
    InstallNewCommand(m);
    m.APlayExecute();
    ASSERT_TRUE(m.Playing());
    QTimer::singleShot(0, [] {
        auto* wizard = dynamic_cast<TFNewComposition*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        wizard->BBOk->click();
    });
    m.Action("ANew")->Execute();
    EXPECT_EQ(m.DocumentCount(), 2);
    EXPECT_FALSE(m.Playing());
    m.AStopExecute();
}

// An edited MusicXML import has no file of its own: the native score of the
// same name opens beside it, and the import keeps its edits.
TEST_F(MainWindow, AnImportIsNeverTakenForTheNativeScoreOfItsName)
{
    const std::filesystem::path source = CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml";
    CV_NEED_CORPUS(source);
    const std::filesystem::path folder = Folder / "import-and-native";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(source, folder / "Song.xml");
    TFProgramModule& m = Create();
    ASSERT_TRUE(m.OpenFile((folder / "Song.xml").string(), true));
    TFFileEditor* import = m.GetActiveEditor();
    import->CvScore.Composer = "edited";
    import->CvScore.Changed();
    {
        TCvScore native;
        native.LoadFromFile(source.string());
        native.SaveToFile((folder / "Song.sfd").string());
    }
    TModalAnswers answers;
    EXPECT_TRUE(m.OpenFile((folder / "Song.sfd").string(), true));
    EXPECT_EQ(answers.Seen, 0);
    EXPECT_EQ(m.DocumentCount(), 2);
    EXPECT_EQ(import->CvScore.Composer, "edited");
    EXPECT_TRUE(import->Modified());
}

// A settings folder that refuses writes: the Insert key still switches the
// entry mode, the failure is named once, and the program and its document go on.
TEST_F(MainWindow, ASettingsWriteThatFailsLeavesTheProgramAndTheDocument)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd");
    const std::filesystem::path plain = Folder / "settings-plain";
    std::filesystem::remove_all(plain);
    std::ofstream(plain) << "a file where a folder should be";
    const std::string settings = (plain / "ProgramSetting.ini").string();
    FinalizeProgramSettings();
    InitializeProgramSettings(settings);
    TModalAnswers answers;
    std::vector<std::string> reports;
    for (int i = 0; i < 3; ++i)
        answers.Add([&](QWidget* box) {
            // The box's line breaks read as blanks, wherever it wrapped the text.
            reports.push_back(
                static_cast<TFMessageBlock*>(box)->MMessageBlock->toPlainText().replace('\n', ' ').toStdString());
            static_cast<QDialog*>(box)->done(TFMessageBlock::mrOk);
        });
    TFProgramModule& m = Create();
    ASSERT_TRUE(m.OpenFile(score, false));
    const int state = m.IntSetting(psAddState);
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_Insert, Qt::NoModifier));
    EXPECT_NE(m.IntSetting(psAddState), state);
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_Insert, Qt::NoModifier));
    EXPECT_EQ(m.IntSetting(psAddState), state);
    QElapsedTimer clock;
    clock.start();
    while (reports.empty() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Cannot save \"" + settings + "\": " + std::strerror(ENOTDIR));
    EXPECT_EQ(m.DocumentCount(), 1);
    m.GetActiveEditor()->CvScore.Changed();
    EXPECT_TRUE(m.GetActiveEditor()->Modified());
    FinalizeProgramSettings();
    InitializeProgramSettings(File.string());
}

// A settings file that becomes unreadable while the program runs (here one
// grown past what is read) refuses the later writes, and that is said once,
// naming the file and why; the file itself is left as it was.
TEST_F(MainWindow, ASettingsFileThatBecomesUnreadableIsReported)
{
    TFProgramModule& m = Create();
    Ini().WriteInteger("Tools", "AddState", 0);
    std::ofstream(File, std::ios::app) << std::string(TIniFile::MaxFileSize + 1, ';');
    const auto size = std::filesystem::file_size(File);
    TModalAnswers answers;
    std::vector<std::string> reports;
    for (int i = 0; i < 2; ++i)
        answers.Add([&](QWidget* box) {
            reports.push_back(
                static_cast<TFMessageBlock*>(box)->MMessageBlock->toPlainText().replace('\n', ' ').toStdString());
            static_cast<QDialog*>(box)->done(TFMessageBlock::mrOk);
        });
    const int state = m.IntSetting(psAddState);
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_Insert, Qt::NoModifier));
    EXPECT_NE(m.IntSetting(psAddState), state);
    EXPECT_TRUE(m.FormKeyDown(Qt::Key_Insert, Qt::NoModifier));
    QElapsedTimer clock;
    clock.start();
    while (reports.empty() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Cannot save \"" + File.string() + "\""), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("is not read"), std::string::npos) << reports[0];
    EXPECT_EQ(std::filesystem::file_size(File), size);
    Main.reset();
    EXPECT_EQ(std::filesystem::file_size(File), size);
    std::filesystem::remove(File);
}

// The libraries are read while the window is built: one that does not read is
// told with its file as soon as the window runs, and stays as far as it was read.
TEST_F(MainWindow, ADamagedLibraryIsToldAtTheStart)
{
    Ini().WriteString("Tools", "InstrumentFile", "DamagedAtStart");
    const std::string path = Template::PathFor("DamagedAtStart", Template::InstrumentFile.Extension);
    std::filesystem::create_directories(Template::Folder());
    std::ofstream(path, std::ios::binary) << "no library";
    const TRestoreOnExit restore{[&] {
        Main.reset();
        std::filesystem::remove(path);
        Ini().DeleteKey("Tools", "InstrumentFile");
        DialogServices::Reset();
    }};
    DialogServices::Reset();
    TModalAnswers answers;
    std::vector<std::string> reports;
    answers.Add([&](QWidget* box) {
        reports.push_back(static_cast<TFMessageBlock*>(box)->MMessageBlock->toPlainText().toStdString());
        static_cast<QDialog*>(box)->done(TFMessageBlock::mrOk);
    });
    Create();
    EXPECT_EQ(DialogServices::Instruments().Count(), 0);
    QElapsedTimer clock;
    clock.start();
    while (reports.empty() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind(path + "\n", 0), 0u) << reports[0];
}

// "/a" plays and "/p" prints what the command line opened; the later one wins.
TEST_F(MainWindow, CommandLinePlaysOrPrintsAfterOpening)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd");
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<TFakeBackend>());
    struct {
        std::vector<std::string> Arguments;
        bool Plays, Prints;
    } const cases[] = {{{"/p", score, "/a"}, true, false}, {{"/A", score, "/P"}, false, true}, {{score}, false, false}};
    for (const auto& c : cases) {
        TFProgramModule& m = Create();
        TModalAnswers answers;
        bool printDialog = false;
        answers.Add([&](QWidget* dialog) {
            printDialog = dialog->inherits("QPrintDialog");
            static_cast<QDialog*>(dialog)->reject();
        });
        std::string errors;
        EXPECT_EQ(OpenCommandLineFiles(m, c.Arguments, &devices, errors), 1) << errors;
        EXPECT_TRUE(errors.empty()) << errors;
        EXPECT_EQ(m.Playing(), c.Plays);
        EXPECT_EQ(printDialog, c.Prints);
        m.AStopExecute();
        Main.reset();
    }
}

// The reopen list keeps the 20 newest files; at exit the open documents come
// first and 19 values are written, then read back.
TEST_F(MainWindow, ReopenListKeepsTwentyAndTheOpenDocumentsFirst)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    std::vector<std::string> files;
    for (int i = 0; i < 21; ++i) {
        files.push_back((Folder / ("reopen" + std::to_string(i) + ".sfd")).string());
        std::ofstream(files.back()) << "x";
    }
    TFProgramModule& m = Create();
    for (const std::string& f : files) m.AddToReopen(f);
    m.AddToReopen(files[20]);                              // listed already
    m.AddToReopen("Untitled.sfd");                         // never listed
    m.AddToReopen((Folder / "no-such-file.sfd").string()); // missing
    ASSERT_EQ(m.ReopenList().size(), 20u);
    EXPECT_EQ(m.ReopenList().front().Path, files[20]);
    EXPECT_EQ(m.ReopenList().back().Path, files[1]); // the oldest went
    EXPECT_EQ(m.MenuItem("MIReopen")->Count(), 20);
    EXPECT_EQ(m.MenuItem("TBOpen")->Count(), 20);

    // Three open documents: written first, then the list, 19 values in all.
    const std::string a = NativeScore("OpenA.sfd"), b = NativeScore("OpenB.sfd"), c = NativeScore("OpenC.sfd");
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {a, b, c}, nullptr, errors), 3) << errors;
    m.SaveReopenList();
    EXPECT_EQ(Ini().ReadInteger("Reopen", "ReopenCount", -1), 19);
    const std::string first = Ini().ReadString("Reopen", "Reopen0", "");
    EXPECT_EQ(first.substr(first.find(',') + 1), a);
    const std::string last = Ini().ReadString("Reopen", "Reopen18", "");
    EXPECT_EQ(last.substr(last.find(',') + 1), files[5]);
    EXPECT_FALSE(Ini().ValueExists("Reopen", "Reopen19"));

    // Closing a document puts it at the top; reopening takes it out again.
    m.ACloseExecute();
    EXPECT_EQ(m.ReopenList().front().Path, c);
    m.ReopenClick(c);
    EXPECT_EQ(m.DocumentCount(), 3);
    for (const auto& entry : m.ReopenList()) EXPECT_NE(entry.Path, c);
    // Read back at the next start.
    m.SaveReopenList();
    m.LoadReopenList();
    ASSERT_EQ(m.ReopenList().size(), 19u);
    EXPECT_EQ(m.ReopenList()[0].Path, a);
    EXPECT_NE(m.ReopenList()[0].Date, 0);
}

} // namespace

namespace {

// Full screen hides every document's project tree and the palette area; back, both return.
TEST_F(MainWindow, FullScreenHidesTheDocumentsTreesAndThePaletteArea)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string a = NativeScore("Pitches.sfd"), b = NativeScore("Second.sfd");
    TFProgramModule& m = Create();
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {a, b}, nullptr, errors), 2) << errors;
    const int tools = m.IntSetting(psToolsHeight);
    ASSERT_GT(tools, 0);
    m.CBFullScreenClick();
    for (TFFileEditor* e : m.Editors()) {
        EXPECT_TRUE(e->PVTracks->isHidden());
        EXPECT_TRUE(e->SBShowInstruments->isVisibleTo(e->PLeftHide));
    }
    EXPECT_EQ(m.IntSetting(psToolsHeight), 0);
    EXPECT_EQ(Ini().ReadInteger("FFileEditor", "LeftPanel", -1), 0);
    m.CBNormalScreenClick();
    for (TFFileEditor* e : m.Editors()) EXPECT_FALSE(e->PVTracks->isHidden());
    EXPECT_EQ(m.IntSetting(psToolsHeight), tools);
    EXPECT_GT(Ini().ReadInteger("FFileEditor", "LeftPanel", -1), 0);
}

} // namespace

namespace {

// Print through the dialog's PDF output: a PDF whose pages pdftoppm turns into pictures.
TEST_F(MainWindow, PrintWritesAPdfAPersonCanLookAt)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const std::string score = NativeScore("Pitches.sfd");
    const std::string pdf = (Folder / "printed-document.pdf").string();
    std::filesystem::remove(pdf);
    TFProgramModule& m = Create();
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(m, {score}, nullptr, errors), 1) << errors;
    TModalAnswers answers;
    answers.Add([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(QString::fromStdString(pdf));
        dialog->done(QDialog::Accepted);
    });
    m.APrintExecute();
    EXPECT_EQ(answers.Seen, 1);
    // The print thread hands the print back to the window thread.
    QElapsedTimer clock;
    clock.start();
    while (m.PrintThread() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0) << "pdftoppm (poppler-utils) is not installed";
    const std::string png = (Folder / "printed-document").string();
    ASSERT_EQ(std::system(("pdftoppm -r 50 -png '" + pdf + "' '" + png + "' >/dev/null 2>&1").c_str()), 0);
    QImage page(QString::fromStdString(png + "-1.png"));
    ASSERT_FALSE(page.isNull());
    // A4 portrait at 50 dpi, with ink on it.
    EXPECT_NEAR(page.width(), 413, 3);
    EXPECT_NEAR(page.height(), 585, 3);
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200);
}

} // namespace

namespace {

// Imported MIDI files are never matched: opening one twice makes two tabs,
// each after its import dialog; Cancel opens nothing.
TEST_F(MainWindow, TheSameMidiFileOpensTwiceAfterItsImportDialog)
{
    const std::string midi = (CvTest::CorpusFolder() / "midi" / "test-2-tracks-type-1.mid").string();
    CV_NEED_CORPUS(midi);
    TFProgramModule& m = Create();
    TModalAnswers answers;
    for (bool accept : {true, true, false})
        answers.Add([accept](QWidget* dialog) {
            EXPECT_NE(dynamic_cast<TFImportMIDI*>(dialog), nullptr);
            accept ? static_cast<QDialog*>(dialog)->accept() : static_cast<QDialog*>(dialog)->reject();
        });
    EXPECT_TRUE(m.OpenFile(midi, true));
    EXPECT_TRUE(m.OpenFile(midi, true));
    EXPECT_FALSE(m.OpenFile(midi, true));
    EXPECT_EQ(answers.Seen, 3);
    ASSERT_EQ(m.DocumentCount(), 2);
    for (TFFileEditor* e : m.Editors()) {
        EXPECT_TRUE(e->Imported());
        EXPECT_FALSE(e->HasFile());
    }
    // Closing an import does not put it into the reopen list.
    m.ACloseExecute();
    EXPECT_TRUE(m.ReopenList().empty());
}

// An opened file's drum notes have their instruments at once: an import (which
// empties the score's list) and a native score without drum instruments get
// the palette's styles; a score with instruments of its own keeps them. The
// last Close leaves the helper on the start page.
TEST_F(MainWindow, OpenedFilesHaveTheirDrumInstrumentsAndCloseRefreshesTheHelper)
{
    const std::string midi = (CvTest::CorpusFolder() / "midi" / "test-all-gm-percussion.mid").string();
    CV_NEED_CORPUS(midi);
    // A drum map whose keys all draw with the second drum style.
    const auto config = Folder / "drum-config";
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    std::optional<std::string> oldConfig;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig = old;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    {
        TIniFile map(DrumMap::FileName());
        for (int key = 35; key <= 81; ++key) map.WriteString("Drums", "Pitch" + std::to_string(key), "Drum,1,65,1");
    }
    TRestoreOnExit restore{[&] {
        if (oldConfig)
            ::setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }};
    TFProgramModule& m = Create();
    const int styles = DrumStyles::PaletteStyles().Count();
    ASSERT_GT(styles, 1);
    TModalAnswers answers;
    answers.Add([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
    ASSERT_TRUE(m.OpenFile(midi, true));
    TCvScore& imported = m.GetActiveEditor()->CvScore;
    EXPECT_EQ(imported.DrumInstruments.Count(), styles);
    int drumNotes = 0;
    for (int p = 0; p < imported.GetPiece(0)->PartCount(); ++p) {
        const TCvPart* part = imported.GetPiece(0)->GetPart(p);
        for (int n = 0; n < part->MeasureCount(); ++n)
            for (const TCvItem* item : part->GetMeasure(n)->Items()) {
                const int head = item->Kind() == ikNote ? item->GetU8(NoteBlock::HeadStyle) : 0;
                if (head < 5 || head == 255) continue;
                ++drumNotes;
                EXPECT_NE(imported.GetDrumInstrument(head - 5), nullptr) << "head " << head;
            }
    }
    EXPECT_GT(drumNotes, 10);
    // A MusicXML percussion part, read like any import, gets them too.
    const std::string xml = (CvTest::CorpusFolder() / "musicxml" / "73a-Percussion.xml").string();
    if (CvTest::CorpusHas(xml)) {
        ASSERT_TRUE(m.OpenFile(xml, false));
        EXPECT_EQ(m.GetActiveEditor()->CvScore.DrumInstruments.Count(), styles);
        EXPECT_EQ(m.GetActiveEditor()->CvScore.DrumInstruments.Strings(0), DrumStyles::PaletteStyles().Item(0)->Name);
    }

    const struct {
        const char* Case;
        int Own; // drum instruments the saved score holds
        int Expected;
        const char* First;
    } cases[] = {
        {"none", 0, styles, nullptr},
        {"its own", 1, 1, "My snare"},
        {"more than the palette has", styles + 1, styles, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string file = NativeScore(std::string("Drums") + std::to_string(c.Own) + ".sfd");
        TCvScore saved;
        saved.LoadFromFile(file);
        saved.ClearDrumInstruments();
        for (int i = 0; i < c.Own; ++i)
            saved.AddDrumInstrument(i ? "Extra" + std::to_string(i) : "My snare", 0, 0, 0, 'x', "", 100, 0);
        saved.SaveToFile(file);
        ASSERT_TRUE(m.OpenFile(file, false));
        const TCvScore& opened = m.GetActiveEditor()->CvScore;
        EXPECT_EQ(opened.DrumInstruments.Count(), c.Expected);
        if (c.First)
            EXPECT_EQ(opened.DrumInstruments.Strings(0), c.First);
        else
            EXPECT_EQ(opened.DrumInstruments.Strings(0), DrumStyles::PaletteStyles().Item(0)->Name);
    }

    // Close and Close all leave the helper on the start page once no document is left.
    m.ACloseExecute();
    EXPECT_EQ(BrevantInterface::HelperTopics().front(), "Opened");
    m.ACloseAllExecute();
    EXPECT_EQ(m.DocumentCount(), 0);
    ASSERT_FALSE(BrevantInterface::HelperTopics().empty());
    EXPECT_EQ(BrevantInterface::HelperTopics().front(), "Main");
    ASSERT_TRUE(m.OpenFile(NativeScore("Drums0.sfd"), false));
    EXPECT_EQ(BrevantInterface::HelperTopics().front(), "Opened");
    m.ACloseExecute();
    EXPECT_EQ(BrevantInterface::HelperTopics().front(), "Main");
}

} // namespace

namespace {

// Cancels the import progress as soon as it shows (queued, as a click is),
// or only counts its showing.
class TProgressWatch : public QObject {
public:
    explicit TProgressWatch(bool Cancel) : FCancel(Cancel) { qApp->installEventFilter(this); }
    int Shown = 0;
    std::string Label;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(Object);
        if (Event->type() == QEvent::Show && dialog && dialog->objectName() == "FImportProgress") {
            ++Shown;
            Label = dialog->labelText().toStdString();
            if (FCancel) QMetaObject::invokeMethod(dialog, &QProgressDialog::cancel, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool FCancel;
};

// A long import shows its progress; its Cancel ends the import with no
// document and no message, and the same file then opens.
TEST_F(MainWindow, ALongImportShowsItsProgressAndCancelEndsItSilently)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise><part-list><score-part id="P1"><part-name>One</part-name></score-part></part-list><part id="P1">)";
    xml += "<measure><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
           "</attributes></measure>";
    for (int i = 0; i < 2000; ++i)
        xml += "<measure><note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note></measure>";
    xml += "</part></score-partwise>";
    const std::string file = (Folder / "Long.xml").string();
    std::ofstream(file, std::ios::binary) << xml;
    const int duration = TImportProgress::MinimumDuration;
    TImportProgress::MinimumDuration = 0; // shown at the first step that moves it
    TFProgramModule& m = Create();
    TModalAnswers answers;
    std::vector<std::string> messages;
    for (int i = 0; i < 2; ++i)
        answers.Add([&](QWidget* Modal) {
            if (auto* box = dynamic_cast<TFMessageBlock*>(Modal)) {
                messages.push_back(box->MMessageBlock->toPlainText().toStdString());
                box->done(TFMessageBlock::mrOk);
            }
        });
    {
        TProgressWatch cancel(true);
        m.OpenFileReporting(file, false);
        EXPECT_EQ(cancel.Shown, 1);
        EXPECT_EQ(cancel.Label, "Long.xml");
    }
    EXPECT_EQ(m.DocumentCount(), 0);
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        TProgressWatch watch(false);
        m.OpenFileReporting(file, false);
        EXPECT_EQ(watch.Shown, 1);
    }
    TImportProgress::MinimumDuration = duration;
    EXPECT_EQ(messages, std::vector<std::string>{});
    ASSERT_EQ(m.DocumentCount(), 1);
    EXPECT_EQ(m.GetActiveEditor()->CvScore.GetPiece(0)->GetPart(0)->MeasureCount(), 2001);
    // The progress is gone once the document shows.
    EXPECT_EQ(m.findChild<QProgressDialog*>("FImportProgress"), nullptr);
}

// An import longer than a score stores never becomes a document that cannot be
// saved: a MusicXML part of 65,536 measures is refused with its message; a
// MIDI file whose notes reach past that many measures is cut to the measures
// an import fills, tells what it left out, and saves and reads back.
TEST_F(MainWindow, ImportsLongerThanAScoreStoresAreRefusedOrCut)
{
    std::string xml =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1"/></part-list><part id="P1">)";
    for (int i = 0; i < 65536; ++i) xml += "<measure/>";
    xml += "</part></score-partwise>";
    const std::string xmlFile = (Folder / "TooLong.xml").string();
    std::ofstream(xmlFile, std::ios::binary) << xml;
    // Format 0, one track, 96 ticks a quarter: C4 in the first measure and
    // again 70,000 measures (of 4/4) later.
    const std::vector<uint8_t> midi = {
        'M',  'T',  'h',  'd',  0,    0,    0,   6,    0,    0,  0, 1, 0, 96, // header
        'M',  'T',  'r',  'k',  0,    0,    0,   23,                          // track of 23 bytes
        0x00, 0x90, 60,   100,  0x60, 0x80, 60,  0,                           // quarter note
        0x8C, 0xE8, 0xCF, 0x20, 0x90, 60,   100, 0x60, 0x80, 60, 0,           // after 26,879,904 ticks
        0x00, 0xFF, 0x2F, 0x00};                                              // end of track
    const std::string midiFile = (Folder / "TooLong.mid").string();
    std::ofstream(midiFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
    TFProgramModule& m = Create();
    // Messages are noted, the MIDI import's options taken; the import's
    // progress may show too.
    TModalAnswers answers;
    std::vector<std::string> messages;
    for (int i = 0; i < 8; ++i)
        answers.Add([&](QWidget* Modal) {
            if (auto* box = dynamic_cast<TFMessageBlock*>(Modal)) {
                messages.push_back(box->MMessageBlock->toPlainText().toStdString());
                box->done(TFMessageBlock::mrOk);
            } else if (auto* options = dynamic_cast<TFImportMIDI*>(Modal)) {
                options->accept();
            }
        });
    m.OpenFileReporting(xmlFile, false);
    EXPECT_EQ(m.DocumentCount(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("more measures in a part than a score can store (65535)"), std::string::npos)
        << messages[0];

    // The MIDI file opens cut, and says what it left out.
    m.OpenFileReporting(midiFile, true);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("1 past measure 10000 were left out"), std::string::npos) << messages[1];
    ASSERT_EQ(m.DocumentCount(), 1);
    TCvScore& score = m.GetActiveEditor()->CvScore;
    const int measures = score.GetPiece(0)->GetPart(0)->MeasureCount();
    EXPECT_GE(measures, 1);
    EXPECT_LE(measures, CvMidiImport::MaxMeasures);
    const std::string saved = (Folder / "TooLong.sfd").string();
    score.SaveToFile(saved);
    TCvScore again;
    again.LoadFromFile(saved);
    EXPECT_EQ(again.GetPiece(0)->GetPart(0)->MeasureCount(), measures);
}

} // namespace

} // namespace ProgramModuleTestCases
