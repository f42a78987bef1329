// The user symbols palette: its list file, import and removal, the tool it
// arms and what the insert routine puts into the score, the choosing popup,
// the library dialogs and the pictures of all three.
#include "PaletteTestSupport.h"

#include "app/ModalAnswers.h"
#include "ButtonProbe.h"
#include "controls/ECPageControl.h"
#include "dialogs/SymbolDialogs.h"
#include "libraries/SymbolDescription.h"
#include "palettes/Expanded.h"
#include "platform/IniFile.h"
#include "platform/ScreenCursors.h"
#include "score/model/CalcItem.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Line.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace PaletteTest;

namespace ExpandedPaletteTestCases {
namespace fs = std::filesystem;

namespace {

class ExpandedPalette : public TPaletteFixture {
protected:
    TFExpanded& Expanded() { return *Main->Expanded(); }
    // A symbol of one line, W x H, not written anywhere.
    static std::unique_ptr<TCvSymbolDescription> Symbol(const std::string& Name, const std::string& Group,
                                                        const std::string& FileName, int W = 400, int H = 160)
    {
        auto s = std::make_unique<TCvSymbolDescription>();
        s->Name = Name;
        s->Group = Group;
        s->FileName = FileName;
        s->Width = W;
        s->Height = H;
        TCvItem* line = CvEditor::CreateItem(ikLine, s.get());
        line->PutI16(LineBlock::Y1, static_cast<int16_t>(H));
        line->PutI16(LineBlock::X2, static_cast<int16_t>(W));
        line->PutU8(LineBlock::Width, 8);
        s->AddItem(line);
        s->Loaded = true;
        return s;
    }
    // Writes a symbol file at Path.
    static void WriteSymbol(const fs::path& Path, const std::string& Name, const std::string& Group)
    {
        Symbol(Name, Group, "")->SaveToFile(Path.string());
    }
    std::vector<std::string> FileNames(const TFExpanded& Palette)
    {
        std::vector<std::string> names;
        for (const auto& s : Palette.Library) names.push_back(s->FileName);
        return names;
    }
    std::vector<std::string> ListFile()
    {
        TIniFile ini(TFExpanded::ListFileName());
        std::vector<std::string> names;
        for (int i = 0, n = ini.ReadInteger("Symbols", "SymbolMax", 0); i < n; ++i)
            names.push_back(ini.ReadString("Symbols", "Symbol" + std::to_string(i), ""));
        return names;
    }
    TFFileEditor& ExpandedDocument()
    {
        TFFileEditor& editor = NewDocument();
        Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpExpanded]);
        return editor;
    }
    static int UserSymbolMarks(TFFileEditor& Editor)
    {
        TCvScore& score = Editor.CvScore;
        const TCvMeasure* m = score.ActivePart()->GetMeasure(Editor.CvWindow().FCursorMeasure);
        return static_cast<int>(DialogTest::ItemsOf(m, ikUserSymbol).size());
    }
};

TEST_F(ExpandedPalette, ListFileReadsExistingSymbolsAndIsWrittenOnAdd)
{
    fs::create_directories(Templates());
    WriteSymbol(Templates() / "a.smb", "Alpha", "G");
    WriteSymbol(Templates() / "b.smb", "Beta", "G");
    {
        TIniFile ini(TFExpanded::ListFileName());
        ini.WriteInteger("Symbols", "SymbolMax", 5);
        const char* values[] = {"a.sym", "", "gone", "b", "a"};
        for (int i = 0; i < 5; ++i) ini.WriteString("Symbols", "Symbol" + std::to_string(i), values[i]);
        ini.UpdateFile();
    }
    TFExpanded palette;
    // Another extension reads the .smb file and keeps the stored value; empty and missing entries are left out.
    EXPECT_EQ(FileNames(palette), (std::vector<std::string>{"a.sym", "b", "a"}));
    EXPECT_EQ(palette.Library[0]->Name, "Alpha");
    EXPECT_TRUE(palette.Library[0]->Loaded);

    palette.AddSymbol(Symbol("New", "G", "c"));
    EXPECT_EQ(FileNames(palette).front(), "c");
    EXPECT_EQ(ListFile(), (std::vector<std::string>{"c", "a.sym", "b", "a"}));
    // Keys of the longer earlier list stay and are no longer read.
    EXPECT_EQ(TIniFile(TFExpanded::ListFileName()).ReadString("Symbols", "Symbol4", ""), "a");
}

TEST_F(ExpandedPalette, ButtonsAreLaidOutInTwoRowsAsFarAsTheScreenReaches)
{
    TFExpanded& p = Expanded();
    const int screen = QGuiApplication::primaryScreen()->geometry().width();
    const int fit = 2 * ((screen - 60 + 26) / 27); // columns whose x stays below the limit
    for (int i = 0; i < fit + 3; ++i)
        p.Library.push_back(Symbol("S" + std::to_string(i), "G", "s" + std::to_string(i)));
    p.LayoutButtons();
    for (int i : {0, 1, 2, 3, fit - 1}) {
        SCOPED_TRACE(i);
        QWidget* b = ButtonProbe::Widget(p.SymbolButton(p.Library[static_cast<size_t>(i)].get()));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geometry(), QRect(i / 2 * 27, i % 2 ? 32 : 5, 26, 26));
        EXPECT_EQ(b->toolTip().toStdString(), "S" + std::to_string(i));
    }
    EXPECT_EQ(p.SymbolButton(p.Library[static_cast<size_t>(fit)].get()), nullptr);

    // The chosen button trimmed away is no longer chosen.
    TECCharButton* last = p.SymbolButton(p.Library[static_cast<size_t>(fit - 1)].get());
    ButtonProbe::Click(last);
    ASSERT_EQ(p.ChosenSymbol(), p.Library[static_cast<size_t>(fit - 1)].get());
    p.AddSymbol(Symbol("Front", "G", "front"));
    EXPECT_EQ(p.ChosenButton(), nullptr);
    EXPECT_EQ(p.ChosenSymbol(), nullptr);
}

TEST_F(ExpandedPalette, EachButtonArmsItsToolAndTheClickInsertsTheSymbol)
{
    TFFileEditor& editor = ExpandedDocument();
    TFExpanded& p = Expanded();
    TCvWindow& view = editor.CvWindow();
    p.AddSymbol(Symbol("Wave", "Lines", "wave", 300, 120));
    p.AddSymbol(Symbol("Box", "Shapes", "box", 200, 200));
    auto button = [&](int I) { return p.SymbolButton(p.Library[static_cast<size_t>(I)].get()); };
    struct {
        const char* Press; // a palette button, or "0"/"1" for the symbol at that place
        int InsertKind;
        const char* Cursor;
        const char* Inserted; // the user symbol a view click inserts, "" none
    } rows[] = {
        {"0", 6, "USERSYMBOL", "Box"},
        {"1", 6, "USERSYMBOL", "Wave"},
        {"CBPointExpanded", 0, "", ""},
        {"CBEraseExpanded", 0, "ERASE", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Press);
        if (r.Press[0] == '0' || r.Press[0] == '1')
            ButtonProbe::Click(button(r.Press[0] - '0'));
        else
            PaletteTest::Click(*p.PClient, r.Press);
        EXPECT_EQ(view.FInsertKind, r.InsertKind);
        if (*r.Cursor) EXPECT_EQ(ScreenCursors::Slot(crToolCursor), r.Cursor);
        EXPECT_EQ(view.ToolCursor(), *r.Cursor ? 5 : 0);
        const int before = UserSymbolMarks(editor);
        view.FPointerPartY = -90;
        editor.CvWindowScoreClick();
        if (!*r.Inserted) {
            EXPECT_EQ(UserSymbolMarks(editor), before);
            continue;
        }
        EXPECT_EQ(UserSymbolMarks(editor), before + 1);
        const int index = editor.CvScore.UserSymbols.IndexOf(r.Inserted);
        ASSERT_GE(index, 0);
        const TCvUserSymbol* symbol = editor.CvScore.GetUserSymbol(index);
        const TCvSymbolDescription& d = *(std::string(r.Inserted) == "Box" ? p.Library[0] : p.Library[1]);
        EXPECT_EQ(symbol->Block()[UserSymbolBlock::Word0] | symbol->Block()[UserSymbolBlock::Word0 + 1] << 8, d.Width);
        EXPECT_EQ(symbol->Block()[UserSymbolBlock::Word2] | symbol->Block()[UserSymbolBlock::Word2 + 1] << 8, d.Height);
        EXPECT_EQ(symbol->ItemCount(), 1);
        const auto marks =
            DialogTest::ItemsOf(editor.CvScore.ActivePart()->GetMeasure(view.FCursorMeasure), ikUserSymbol);
        EXPECT_EQ(marks.back()->GetI16(MarkBlock::OffsetY), -90);
        EXPECT_EQ(marks.back()->GetU16(MarkBlock::Length), index);
        // Multiple input keeps the symbol armed.
        EXPECT_EQ(p.ChosenSymbol(), &d);
    }
    // Erase: a click on an element deletes it.
    TCvCalcItem element;
    element.Item = DialogTest::ItemsOf(editor.CvScore.ActivePart()->GetMeasure(view.FCursorMeasure), ikUserSymbol)[0];
    const int marks = UserSymbolMarks(editor);
    editor.CvWindowItemClick(&element);
    EXPECT_EQ(UserSymbolMarks(editor), marks - 1);

    // Single input: one insertion, then Point.
    PaletteTest::Click(*p.PClient, "CBMultiplyExpanded"); // to quick
    PaletteTest::Click(*p.PClient, "CBQuickExpanded");    // to single
    ASSERT_EQ(p.InputMode(), TFPalette::imSingle);
    EXPECT_EQ(Ini().ReadInteger("Expanded", "ExpandedRegime", -1), 0);
    ButtonProbe::Click(button(0));
    editor.CvWindowScoreClick();
    EXPECT_EQ(UserSymbolMarks(editor), marks);
    EXPECT_TRUE(p.IsPointDown());
    EXPECT_EQ(p.ChosenSymbol(), nullptr);

    // Quick input: the button inserts at once with the part offset -240, a view click nothing.
    p.FormKeyDown(Qt::Key_W, Qt::NoModifier); // to multiple
    p.FormKeyDown(Qt::Key_W, Qt::NoModifier); // to quick
    ASSERT_EQ(p.InputMode(), TFPalette::imQuick);
    ButtonProbe::Click(button(1));
    EXPECT_EQ(UserSymbolMarks(editor), marks + 1);
    EXPECT_EQ(view.FPointerPartY, -240);
    EXPECT_TRUE(p.IsPointDown());
    editor.CvWindowScoreClick();
    EXPECT_EQ(UserSymbolMarks(editor), marks + 1);

    // Keys: E Erase, Esc/Q Point; ResetTool shows Multiple without writing it.
    p.FormKeyDown(Qt::Key_E, Qt::NoModifier);
    EXPECT_TRUE(p.Down(p.CBEraseExpanded));
    p.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(p.IsPointDown());
    p.ResetTool();
    EXPECT_EQ(p.InputMode(), TFPalette::imMultiple);
    EXPECT_EQ(Ini().ReadInteger("Expanded", "ExpandedRegime", -1), 2);
}

TEST_F(ExpandedPalette, ImportCopiesFirstReplacesItsOwnEntryAndReportsFailures)
{
    TFExpanded& p = Expanded();
    const fs::path outside = FFolder / "outside";
    fs::create_directories(outside);
    WriteSymbol(outside / "fish.smb", "Fish", "Animals");
    AppTest::TModalAnswers answers;
    ASSERT_TRUE(p.ImportSymbolFile((outside / "fish.smb").string()));
    EXPECT_TRUE(fs::exists(Templates() / "fish.smb"));
    EXPECT_EQ(FileNames(p), std::vector<std::string>{"fish"});

    // The same file again: asked, and on Yes the entry is replaced, not doubled.
    WriteSymbol(outside / "fish.smb", "Fish 2", "Animals");
    answers.Add(answers.Click("Yes"));
    ASSERT_TRUE(p.ImportSymbolFile((outside / "fish.smb").string()));
    EXPECT_EQ(FileNames(p), std::vector<std::string>{"fish"});
    EXPECT_EQ(p.Library[0]->Name, "Fish 2");
    EXPECT_EQ(ListFile(), std::vector<std::string>{"fish"});
    // The library's own file: no question, still one entry.
    ASSERT_TRUE(p.ImportSymbolFile((Templates() / "fish.smb").string()));
    EXPECT_EQ(FileNames(p), std::vector<std::string>{"fish"});
    // Declined: nothing changes.
    WriteSymbol(outside / "fish.smb", "Fish 3", "Animals");
    answers.Add(answers.Click("No"));
    EXPECT_FALSE(p.ImportSymbolFile((outside / "fish.smb").string()));
    EXPECT_EQ(p.Library[0]->Name, "Fish 2");

    // Missing and unreadable files are reported.
    std::ofstream(outside / "bad.smb") << "not a symbol";
    answers.Add(answers.Click("Ok"));
    answers.Add(answers.Click("Ok"));
    EXPECT_FALSE(p.ImportSymbolFile((outside / "none.smb").string()));
    EXPECT_FALSE(p.ImportSymbolFile((outside / "bad.smb").string()));
    ASSERT_EQ(answers.Texts.size(), 4u);
    EXPECT_NE(answers.Texts[2].find("does not exist"), std::string::npos);
    EXPECT_NE(answers.Texts[3].find("is not a symbol file"), std::string::npos);

    // A file that cannot be copied into the library adds nothing.
    WriteSymbol(outside / "bird.smb", "Bird", "Animals");
    fs::create_directories(Templates() / "bird.smb" / "x"); // a folder stands where the copy goes
    answers.Add(answers.Click("Yes"));
    answers.Add(answers.Click("Ok"));
    EXPECT_FALSE(p.ImportSymbolFile((outside / "bird.smb").string()));
    EXPECT_EQ(FileNames(p), std::vector<std::string>{"fish"});
    EXPECT_EQ(answers.Answered(), 6u);
}

TEST_F(ExpandedPalette, RemoveFreesTheChosenSymbolAndRewritesTheListFile)
{
    TFFileEditor& editor = ExpandedDocument();
    TFExpanded& p = Expanded();
    const fs::path outside = FFolder / "outside";
    fs::create_directories(outside);
    for (const char* name : {"cat", "dog", "Owl"}) {
        WriteSymbol(outside / (std::string(name) + ".smb"), name, "Animals");
        ASSERT_TRUE(p.ImportSymbolFile((outside / (std::string(name) + ".smb")).string()));
    }
    ASSERT_EQ(FileNames(p), (std::vector<std::string>{"Owl", "dog", "cat"}));
    ButtonProbe::Click(p.SymbolButton(p.Library[1].get())); // dog
    ASSERT_EQ(p.ChosenSymbol()->Name, "dog");

    TFSymbolList list;
    ASSERT_EQ(list.LVSymbol->topLevelItemCount(), 3);
    // Sorted by name, ignoring case.
    EXPECT_EQ(list.LVSymbol->topLevelItem(0)->text(0).toStdString(), "cat");
    EXPECT_EQ(list.LVSymbol->topLevelItem(2)->text(0).toStdString(), "Owl");
    // No row selected: nothing is asked and nothing goes.
    list.LVSymbol->clearSelection();
    AppTest::TModalAnswers answers;
    list.BBDeleteClick();
    QApplication::processEvents();
    EXPECT_EQ(answers.Answered(), 0u);
    EXPECT_EQ(p.Library.size(), 3u);

    // Remove "dog", keeping its file.
    list.LVSymbol->topLevelItem(1)->setSelected(true);
    answers.Add(answers.Click("Yes"));
    answers.Add(answers.Click("No"));
    list.BBDeleteClick();
    EXPECT_EQ(answers.Answered(), 2u);
    EXPECT_NE(answers.Texts[0].find("dog"), std::string::npos);
    EXPECT_EQ(FileNames(p), (std::vector<std::string>{"Owl", "cat"}));
    EXPECT_TRUE(fs::exists(Templates() / "dog.smb"));
    EXPECT_EQ(list.LVSymbol->topLevelItemCount(), 2);
    // The chosen symbol went with its button: a click in the score inserts nothing.
    EXPECT_EQ(p.ChosenSymbol(), nullptr);
    const int marks = UserSymbolMarks(editor);
    editor.CvWindowScoreClick();
    EXPECT_EQ(UserSymbolMarks(editor), marks);
    // The list file follows: the next start does not bring it back.
    EXPECT_EQ(ListFile(), (std::vector<std::string>{"Owl", "cat"}));
    TFExpanded again;
    EXPECT_EQ(FileNames(again), (std::vector<std::string>{"Owl", "cat"}));

    // Both remaining rows, their files deleted too.
    list.LVSymbol->selectAll();
    answers.Add(answers.Click("Yes"));
    answers.Add(answers.Click("Yes"));
    list.BBDeleteClick();
    EXPECT_TRUE(p.Library.empty());
    EXPECT_FALSE(fs::exists(Templates() / "Owl.smb"));
    EXPECT_FALSE(fs::exists(Templates() / "cat.smb"));
    EXPECT_TRUE(ListFile().empty());
}

TEST_F(ExpandedPalette, SymbolDialogChecksItsFieldsAndKeepsFilesInTheLibrary)
{
    Expanded().Library.push_back(Symbol("Old", "Birds", "old"));
    auto symbol = Symbol("Fox", "", "");
    TFSymbolProperties dialog;
    dialog.SetSymbol(symbol.get());
    EXPECT_EQ(dialog.CBGroup->findText("birds", Qt::MatchFixedString), 0);
    AppTest::TModalAnswers answers;
    // Empty group and file name: both captions named.
    answers.Add(answers.Click("Ok"));
    dialog.BBSaveClick();
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("Group,File name"), std::string::npos);

    // A file name with a folder in it is refused: nothing leaves the Templates folder.
    dialog.CBGroup->setEditText("Animals");
    for (const char* name : {"../escape", "sub/fox", "..\\escape"}) {
        SCOPED_TRACE(name);
        dialog.EFileName->setText(name);
        answers.Add(answers.Click("Ok"));
        dialog.BBSaveClick();
        EXPECT_EQ(dialog.result(), 0);
    }
    EXPECT_FALSE(fs::exists(Templates().parent_path() / "escape.smb"));
    EXPECT_FALSE(fs::exists(Templates() / "sub"));

    // An existing file: No keeps the dialog and writes nothing; Yes writes.
    fs::create_directories(Templates());
    WriteSymbol(Templates() / "fox.smb", "Other", "G");
    const auto size = fs::file_size(Templates() / "fox.smb");
    dialog.EFileName->setText("fox");
    answers.Add(answers.Click("No"));
    dialog.BBSaveClick();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(fs::file_size(Templates() / "fox.smb"), size);
    answers.Add(answers.Click("Yes"));
    dialog.BBSaveClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    TCvSymbolDescription read;
    read.LoadFromFile((Templates() / "fox.smb").string());
    EXPECT_EQ(read.Name, "Fox");
    EXPECT_EQ(read.Group, "Animals");
    EXPECT_EQ(symbol->FileName, "fox");
    EXPECT_EQ(answers.Answered(), 6u);

    // Save-as writes any file with the symbol extension and ends without OK.
    TFSymbolProperties saveAs;
    saveAs.SetSymbol(symbol.get());
    saveAs.SetShowBrowse(true);
    saveAs.EFileName->setText(QString::fromStdString((FFolder / "copy.txt").string()));
    saveAs.BBSaveClick();
    EXPECT_TRUE(fs::exists(FFolder / "copy.smb"));
    EXPECT_EQ(saveAs.result(), QDialog::Rejected);
}

TEST_F(ExpandedPalette, ChoosingPopupGroupsAndArmsTheChosenSymbol)
{
    TFExpanded& p = Expanded();
    ExpandedDocument();
    for (int i = 0; i < 39; ++i)
        p.Library.push_back(Symbol("S" + std::to_string(i),
                                   i < 20       ? "Zeta"
                                       : i < 30 ? "alpha"
                                                : "Alpha",
                                   "s" + std::to_string(i), 100 + i, 80));
    p.LayoutButtons();
    auto* popup = new TFAllSymbols(&p);
    EXPECT_EQ(popup->width(), 310);
    // Groups sort ignoring case but "alpha" and "Alpha" get a heading each.
    std::vector<std::string> headings;
    for (QLabel* l : popup->Labels()) headings.push_back(l->text().toStdString());
    EXPECT_EQ(headings, (std::vector<std::string>{"alpha", "Alpha", "Zeta"}));
    // Ten to a row; a new group starts a new row below its heading. A group
    // met at the start of a row ends that row at once, leaving it empty.
    const auto& b = popup->Buttons();
    ASSERT_EQ(b.size(), 39u);
    EXPECT_EQ(ButtonProbe::Widget(b[0])->pos(), QPoint(0, 16));
    EXPECT_EQ(ButtonProbe::Widget(b[9])->pos(), QPoint(243, 16));
    EXPECT_EQ(ButtonProbe::Widget(b[10])->pos(), QPoint(0, 16 + 27 + 16 + 27)); // "Alpha"
    EXPECT_EQ(ButtonProbe::Widget(b[19])->pos(), QPoint(0, 86 + 16 + 27));      // "Zeta", mid-row
    EXPECT_EQ(popup->Labels()[1]->y(), ButtonProbe::Widget(b[10])->y() - 16);
    DialogTest::SavePicture(*popup, "all-symbols-popup.png");
    // Choosing moves the symbol to the front and arms it.
    TCvSymbolDescription* chosen = popup->ButtonSymbol(b[12]);
    popup->SymbolChosen(b[12]);
    EXPECT_EQ(p.Library.front().get(), chosen);
    EXPECT_EQ(p.ChosenSymbol(), chosen);
    EXPECT_EQ(Main->GetActiveEditor()->CvWindow().FInsertKind, 6);
    QApplication::processEvents();

    p.Library.push_back(Symbol("S39", "Zeta", "s39"));
    TFAllSymbols wide(&p);
    EXPECT_EQ(wide.width(), 440);
    int right = 0;
    for (TECCharButton* button : wide.Buttons()) right = std::max(right, ButtonProbe::Widget(button)->x());
    EXPECT_EQ(right, 14 * 27); // fifteen to a row
}

// A symbol the symbol list removes leaves the open popup of all symbols at
// once: its buttons repaint and choose only symbols of the library.
TEST_F(ExpandedPalette, TheAllSymbolsPopupFollowsTheLibrary)
{
    TFExpanded& p = Expanded();
    ExpandedDocument();
    for (int i = 0; i < 3; ++i)
        p.AddSymbol(Symbol("S" + std::to_string(i), "G", "s" + std::to_string(i), 100 + 60 * i, 300 - 40 * i));
    auto* popup = new TFAllSymbols(&p);
    popup->show();
    // Open, as while its remove button's list is open.
    popup->HoldOpen = true;
    ASSERT_EQ(popup->Buttons().size(), 3u);
    {
        TFSymbolList list;
        list.LVSymbol->clearSelection();
        list.LVSymbol->topLevelItem(1)->setSelected(true);
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Yes"));
        answers.Add(answers.Click("No"));
        list.BBDeleteClick();
        ASSERT_EQ(p.Library.size(), 2u);
    }
    popup->HoldOpen = false;
    ASSERT_EQ(popup->Buttons().size(), 2u);
    for (TECCharButton* b : popup->Buttons()) {
        const TCvSymbolDescription* symbol = popup->ButtonSymbol(b);
        EXPECT_TRUE(std::any_of(p.Library.begin(), p.Library.end(), [&](const auto& S) { return S.get() == symbol; }));
        EXPECT_FALSE(ButtonProbe::Widget(b)->grab().isNull());
    }
    TCvSymbolDescription* last = popup->ButtonSymbol(popup->Buttons()[1]);
    popup->SymbolChosen(popup->Buttons()[1]);
    EXPECT_EQ(p.ChosenSymbol(), last);
    QApplication::processEvents();
}

TEST_F(ExpandedPalette, PalettePictureAndListDialog)
{
    TFExpanded& p = Expanded();
    for (int i = 0; i < 6; ++i)
        p.AddSymbol(Symbol("S" + std::to_string(i), "G", "s" + std::to_string(i), 100 + 60 * i, 300 - 40 * i));
    Main->resize(1000, 600);
    Main->show();
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpExpanded]);
    Main->SetToolsHeight(140);
    QApplication::processEvents();
    const QImage image = p.PClient->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString((DialogTest::OutputFolder() / "expanded-palette.png").string())));
    // Every symbol button shows its drawing.
    for (const auto& s : p.Library) {
        const QImage face = ButtonProbe::Widget(p.SymbolButton(s.get()))->grab().toImage();
        int ink = 0;
        for (int y = 2; y < face.height() - 2; ++y)
            for (int x = 2; x < face.width() - 2; ++x) ink += qGray(face.pixel(x, y)) < 100;
        EXPECT_GT(ink, 10) << s->Name;
    }
    TFSymbolList list;
    EXPECT_EQ(list.LVSymbol->topLevelItemCount(), 6);
    EXPECT_TRUE(list.LVSymbol->topLevelItem(0)->isSelected());
    EXPECT_TRUE(DialogTest::SavePicture(list, "symbol-list.png"));
    TFSymbolProperties properties;
    properties.SetSymbol(p.Library[0].get());
    properties.SetFileNameVisible(false);
    EXPECT_TRUE(properties.EFileName->isHidden());
    EXPECT_TRUE(DialogTest::SavePicture(properties, "symbol-properties.png"));
}

} // namespace

} // namespace ExpandedPaletteTestCases
