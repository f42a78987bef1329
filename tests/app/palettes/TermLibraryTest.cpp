// The term library: the name tree, the list file read by the palette, the
// term buttons' layout, the popup of all terms and the term editor.
#include "PaletteTestSupport.h"
#include "WindowLanguage.h"

#include "app/ModalAnswers.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECLanguage.h"
#include "controls/ECStringGrid.h"
#include "palettes/Term.h"
#include "palettes/Terms.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "score/ui/TermList.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

using namespace PaletteTest;

namespace TermLibraryTestCases {

namespace {

TEST(NameTree, KeysFindTheirOwnDataOnly)
{
    // Keys in both orders: neither prefix is a duplicate of the other.
    for (const bool shortFirst : {true, false}) {
        Term::TNameTree* tree = Term::NewNameTree();
        int a = 0, b = 0, c = 0, d = 0;
        const std::vector<std::pair<std::string, int*>> keys = shortFirst
            ? std::vector<std::pair<std::string, int*>>{{"CRESC", &a}, {"CRESC.", &b}, {"", &c}, {"\xC4Z", &d}}
            : std::vector<std::pair<std::string, int*>>{{"\xC4Z", &d}, {"", &c}, {"CRESC.", &b}, {"CRESC", &a}};
        for (const auto& [key, data] : keys) Term::InsertName(tree, key, data);
        for (const auto& [key, data] : keys) EXPECT_EQ(Term::FindName(tree, key), data) << key;
        for (const char* missing : {"CRES", "CRESC..", "C", "\xC4", "Z", "cresc"})
            EXPECT_EQ(Term::FindName(tree, missing), nullptr) << missing;
        try {
            Term::InsertName(tree, "CRESC.", &a);
            ADD_FAILURE() << "a second CRESC. was taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Duplicate name: CRESC.");
        }
        EXPECT_EQ(Term::FindName(tree, "CRESC."), &b);
        static int disposed;
        disposed = 0;
        Term::FreeNameTree(tree, [](void*) { ++disposed; });
        EXPECT_EQ(disposed, 4);
    }
    // Only the prefix is stored: the longer key finds nothing; a long key frees without recursion.
    Term::TNameTree* tree = Term::NewNameTree();
    int x = 0;
    Term::InsertName(tree, "CRESC.", &x);
    EXPECT_EQ(Term::FindName(tree, "CRESC"), nullptr);
    Term::InsertName(tree, std::string(200000, 'A'), &x);
    EXPECT_EQ(Term::FindName(tree, std::string(200000, 'A')), &x);
    Term::FreeNameTree(tree);
}

class TermLibrary : public TPaletteFixture {
protected:
    TFTerms& Terms() { return *dynamic_cast<TFTerms*>(Main->Palettes[TFProgramModule::tpTerms]); }
    static std::string ListFile() { return TECTermList::DefaultFileName(); }
    // Writes the list file's entries as given and reads them into the palette.
    void Load(const std::vector<std::string>& Entries)
    {
        {
            TIniFile file(ListFile());
            file.WriteInteger("Terms", "TermMax", static_cast<int>(Entries.size()));
            for (size_t i = 0; i < Entries.size(); ++i)
                file.WriteString("Terms", "Term" + std::to_string(i), Entries[i]);
        }
        Terms().LoadTerms();
        Terms().RebuildButtons(1024);
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Terms().Library()->Count(); ++i) texts.push_back(Terms().Library()->Items(i).Text);
        return texts;
    }
    static std::string Entry(int I) { return TIniFile(ListFile()).ReadString("Terms", "Term" + std::to_string(I), ""); }
};

// Entries read as the list file gives them; writing gives back what was read.
TEST_F(TermLibrary, TheListFileReadsAndWritesBack)
{
    Load({"cresc.,1,10,1,", "rit.,2,40,0,", "Bank,3,1,2,C0 05,x", "", "12", "loco,abc,5", "Allegro,0,1"});
    const auto& lib = *Terms().Library();
    ASSERT_EQ(lib.Count(), 6); // the empty entry is skipped
    struct {
        const char* Text;
        int Kind, Value1, Value2;
        const char* Data;
    } rows[] = {{"cresc.", 1, 10, 1, ""}, {"rit.", 2, 40, 0, ""}, {"Bank", 3, 1, 2, "C0 05,x"},
                {"", 0, 0, 12, ""},       {"loco", 0, 0, 5, ""},  {"Allegro", 0, 0, 1, ""}};
    for (int i = 0; i < 6; ++i) {
        const TECTermDescription& t = lib.Items(i);
        EXPECT_EQ(t.Text, rows[i].Text) << i;
        EXPECT_EQ(t.Kind, rows[i].Kind) << i;
        EXPECT_EQ(t.Value1, rows[i].Value1) << i;
        EXPECT_EQ(t.Value2, rows[i].Value2) << i;
        EXPECT_EQ(t.Data, rows[i].Data) << i;
    }
    Terms().SaveTerms();
    EXPECT_EQ(TIniFile(ListFile()).ReadInteger("Terms", "TermMax", 0), 6);
    EXPECT_EQ(Entry(2), "Bank,3,1,2,C0 05,x");
    EXPECT_EQ(Entry(3), ",0,0,12,");
    // Read again, the library is the same.
    Terms().LoadTerms();
    ASSERT_EQ(lib.Count(), 6);
    EXPECT_EQ(lib.Items(2).Data, "C0 05,x");
    EXPECT_EQ(lib.Items(3).Value2, 12);
    // Only terms that are not inscriptions are found, ignoring case.
    EXPECT_EQ(Terms().FindTerm("CRESC."), &lib.Items(0));
    EXPECT_EQ(Terms().FindTerm("Rit."), &lib.Items(1));
    EXPECT_EQ(Terms().FindTerm("allegro"), nullptr);
    EXPECT_EQ(Terms().FindTerm("CRESC"), nullptr);
}

// A duplicate name is left out of the name tree with one warning: every
// button is made and the terms after it are still found.
TEST_F(TermLibrary, ADuplicateNameIsSkippedWithOneWarning)
{
    AppTest::TModalAnswers answers;
    answers.Add(answers.Click("Ok"));
    Load({"cresc,1,10,0,", "CRESC,1,20,0,", "rit.,2,40,0,", "dim,1,5,0,"});
    ASSERT_EQ(answers.Answered(), 1u);
    EXPECT_EQ(answers.Texts.front(), "Duplicate name: CRESC");
    const auto& lib = *Terms().Library();
    for (int i = 0; i < 4; ++i) EXPECT_NE(Terms().TermButton(&lib.Items(i)), nullptr) << i;
    EXPECT_EQ(Terms().FindTerm("Cresc"), &lib.Items(0));
    EXPECT_EQ(Terms().FindTerm("rit."), &lib.Items(2));
    EXPECT_EQ(Terms().FindTerm("DIM"), &lib.Items(3));
}

// Three rows of buttons column by column, columns 102 apart, as many as the screen takes.
TEST_F(TermLibrary, ButtonsFillThreeRowsPerColumnUpToTheScreenWidth)
{
    std::vector<std::string> entries;
    for (int i = 0; i < 40; ++i) entries.push_back("t" + std::to_string(i) + ",1,0,0,");
    Load(entries);
    const auto& lib = *Terms().Library();
    for (int i = 0; i < 40; ++i) {
        TECCharButton* b = Terms().TermButton(&lib.Items(i));
        if (i >= 30) {
            EXPECT_EQ(b, nullptr) << i;
            continue;
        }
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->geometry(), QRect(i / 3 * 102, (int[]){4, 23, 42}[i % 3], 100, 18)) << i;
        EXPECT_EQ(b->Caption().toStdString(), lib.Items(i).Text);
        EXPECT_EQ(b->GroupIndex(), 1);
        EXPECT_TRUE(b->AllowAllUp());
    }
    // Every term stays findable, with or without a button.
    EXPECT_EQ(Terms().FindTerm("T35"), &lib.Items(35));
    // A narrower screen trims the buttons.
    Terms().RebuildButtons(400);
    EXPECT_NE(Terms().TermButton(&lib.Items(11)), nullptr);
    EXPECT_EQ(Terms().TermButton(&lib.Items(12)), nullptr);
}

// The editor: Add, Remove (values stay with their term), OK writes the list.
TEST_F(TermLibrary, TheEditorKeepsEachTermsValuesWithItsRow)
{
    Load({"a,1,11,1,x", "b,2,22,0,y", "c,3,33,1,z", "d,4,44,0,w"});
    TFTermList editor(&Terms());
    TECStringGrid& grid = *editor.SGTermList;
    ASSERT_EQ(editor.DataRows(), 4);
    EXPECT_EQ(grid.Cells(0, 0), "Text");
    EXPECT_EQ(grid.Cells(1, 0), "Kind");
    EXPECT_EQ(grid.Cells(1, 3), "MIDI Ereignis");
    grid.SetRow(2); // "b"
    editor.BBRemoveClick();
    EXPECT_EQ(grid.Cells(0, 2), "c");
    EXPECT_EQ(grid.Row(), 2);
    grid.SetRow(3); // the last row: the current row moves up
    editor.BBRemoveClick();
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(editor.DataRows(), 2);
    editor.BBAddClick();
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Cells(1, 3), "Inscription");
    grid.SetCells(0, 3, "new");
    grid.SetCells(1, 3, "tempo"); // kind names match ignoring case
    grid.SetCells(0, 1, "A");
    grid.SetCells(1, 2, "no such kind"); // unchanged kind
    editor.BBOkClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const auto& lib = *Terms().Library();
    ASSERT_EQ(lib.Count(), 3);
    struct {
        const char* Text;
        int Kind, Value1, Value2;
        const char* Data;
    } rows[] = {{"A", 1, 11, 1, "x"}, {"c", 3, 33, 1, "z"}, {"new", 2, 0, 0, ""}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lib.Items(i).Text, rows[i].Text) << i;
        EXPECT_EQ(lib.Items(i).Kind, rows[i].Kind) << i;
        EXPECT_EQ(lib.Items(i).Value1, rows[i].Value1) << i;
        EXPECT_EQ(lib.Items(i).Value2, rows[i].Value2) << i;
        EXPECT_EQ(lib.Items(i).Data, rows[i].Data) << i;
        EXPECT_NE(Terms().TermButton(&lib.Items(i)), nullptr) << i;
    }
    EXPECT_EQ(Entry(1), "c,3,33,1,z");
    EXPECT_EQ(Entry(2), "new,2,0,0,");
    EXPECT_EQ(TIniFile(ListFile()).ReadInteger("Terms", "TermMax", 0), 3);
    EXPECT_EQ(Terms().FindTerm("new"), &lib.Items(2));
}

// The only row removed leaves an empty inscription row; OK keeps one empty term.
TEST_F(TermLibrary, RemovingTheOnlyRowLeavesAnEmptyRow)
{
    Load({"solo,1,7,0,"});
    TFTermList editor(&Terms());
    editor.BBRemoveClick();
    EXPECT_EQ(editor.DataRows(), 1);
    EXPECT_EQ(editor.SGTermList->Cells(0, 1), "");
    EXPECT_EQ(editor.SGTermList->Cells(1, 1), "Inscription");
    editor.BBOkClick();
    ASSERT_EQ(Terms().Library()->Count(), 1);
    EXPECT_EQ(Terms().Library()->Items(0).Text, "");
    EXPECT_EQ(Terms().Library()->Items(0).Kind, 0);
    EXPECT_EQ(Terms().Library()->Items(0).Value1, 0);
    EXPECT_EQ(Entry(0), ",0,0,0,");
}

// The editor wears the dialog skin: its grid and buttons stand in the skin's
// client area, the grid as high as that area less twice its top, also after
// the dialog is resized; Esc closes it also from a cell being edited.
TEST_F(TermLibrary, TheEditorWearsTheDialogSkin)
{
    Load({"a,1,1,0,"});
    TFTermList editor(&Terms());
    auto* skin = editor.findChild<TECFormDesigner*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->Active());
    QWidget* client = skin->Client();
    EXPECT_EQ(client->size(), QSize(330, 300));
    EXPECT_EQ(editor.SGTermList->parentWidget(), client);
    EXPECT_EQ(editor.SGTermList->geometry(), QRect(8, 8, 222, 300 - 16));
    for (QPushButton* b : {editor.BBAdd, editor.BBRemove, editor.BBOk, editor.BBCancel, editor.BBHelp}) {
        EXPECT_EQ(b->parentWidget(), client);
        EXPECT_EQ(b->x(), 330 - 88);
    }
    editor.resize(editor.width() + 40, editor.height() + 60);
    EXPECT_EQ(editor.SGTermList->height(), client->height() - 16);
    EXPECT_EQ(editor.BBOk->x(), client->width() - 88);
    // Esc typed into the grid's cell editor closes the editor unchanged.
    editor.show();
    editor.SGTermList->ShowEditor();
    auto* cell = editor.SGTermList->findChild<QLineEdit*>();
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(cell, &esc);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(Terms().Library()->Count(), 1);
}

// A text with a comma, or a second term of one name, is refused: the
// editor stays open and nothing changes.
TEST_F(TermLibrary, TheEditorRefusesCommasAndDuplicateNames)
{
    Load({"a,1,1,0,", "b,1,2,0,"});
    const std::vector<std::string> before = Texts();
    struct {
        int Row;
        const char* Text;
        const char* Message;
    } rows[] = {{1, "poco, a poco", "An expression text may not contain a comma: poco, a poco"},
                {2, "A", "Duplicate name: A"}};
    for (const auto& row : rows) {
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Ok"));
        TFTermList editor(&Terms());
        editor.SGTermList->SetCells(0, row.Row, row.Text);
        editor.BBOkClick();
        EXPECT_NE(editor.result(), QDialog::Accepted) << row.Text;
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_EQ(answers.Texts.front(), row.Message);
        EXPECT_EQ(Texts(), before);
        EXPECT_EQ(Entry(0), "a,1,1,0,");
    }
}

// The editor opens in the chosen language and follows a change of it: its
// buttons, column captions, the kind list and the kind cells (a kind written
// in the language loaded before keeps its kind), and its refusals.
TEST_F(TermLibrary, TheEditorStandsInTheChosenLanguage)
{
    Load({"p,1,1,0,", "q,3,2,0,"});
    Main->SetInterfaceLanguage("DEU");
    TFTermList editor(&Terms());
    TECStringGrid& grid = *editor.SGTermList;
    EXPECT_EQ(editor.windowTitle().toStdString(), "Liste der Vortragsbezeichnungen");
    EXPECT_EQ(grid.Cells(1, 0), "Art");
    EXPECT_EQ(grid.Cells(1, 1), "Dynamik");
    EXPECT_EQ(grid.Cells(1, 2), "MIDI-Ereignis");
    const std::string dynamicRu = "\u0414\u0438\u043d\u0430\u043c\u0438\u043a\u0430";
    WindowLanguage::ExpectTexts(
        *GlobalLanguage(), editor, *editor.FLTermList,
        {{"DEU", {{"SGTermList.Columns[0].Caption", "Text"}, {"BBAdd.Caption", "Hinzuf\u00fcgen"}}},
         {"RUS",
          {{"Caption",
            "\u0421\u043f\u0438\u0441\u043e\u043a \u043e\u0431\u043e\u0437\u043d\u0430\u0447\u0435\u043d\u0438\u0439"},
           {"SGTermList.Columns[1].Caption", "\u0412\u0438\u0434"},
           {"BBRemove.Caption", "\u0423\u0431\u0440\u0430\u0442\u044c"}}},
         {"ENU",
          {{"Caption", "Expression list"}, {"SGTermList.Columns[1].Caption", "Kind"}, {"BBHelp.Caption", "Help"}}}});
    // ExpectTexts passed through every language: the cells name their kinds in English again.
    EXPECT_EQ(grid.Cells(1, 1), "Dynamic");
    EXPECT_EQ(grid.Cells(1, 2), "MIDI Ereignis");
    Main->SetInterfaceLanguage("RUS");
    EXPECT_EQ(grid.Cells(1, 1), dynamicRu);
    EXPECT_EQ(editor.SGTermList->Columns().Items(1)->DropDownList().at(1), dynamicRu);
    // A kind chosen from the Russian list is kept; a new row starts as the first kind.
    grid.SetCells(1, 2, "\u0422\u0435\u043c\u043f"); // tempo
    editor.BBAddClick();
    EXPECT_EQ(grid.Cells(1, 3), "\u041d\u0430\u0434\u043f\u0438\u0441\u044c");
    grid.SetCells(0, 3, "r");
    grid.SetCells(0, 1, "a, b");
    {
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Ok"));
        editor.BBOkClick();
        ASSERT_EQ(answers.Texts.size(), 1u);
        std::string shown = answers.Texts.front(); // wrapped to the box's width
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        EXPECT_EQ(shown,
                  "\u0422\u0435\u043a\u0441\u0442 \u043e\u0431\u043e\u0437\u043d\u0430\u0447\u0435\u043d\u0438\u044f "
                  "\u043d\u0435 \u043c\u043e\u0436\u0435\u0442 \u0441\u043e\u0434\u0435\u0440\u0436\u0430\u0442\u044c "
                  "\u0437\u0430\u043f\u044f\u0442\u0443\u044e: a, b");
    }
    grid.SetCells(0, 1, "p");
    editor.BBOkClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const auto& lib = *Terms().Library();
    ASSERT_EQ(lib.Count(), 3);
    EXPECT_EQ(lib.Items(0).Kind, 1);
    EXPECT_EQ(lib.Items(1).Kind, 2);
    EXPECT_EQ(lib.Items(2).Kind, 0);
    Main->SetInterfaceLanguage("ENU");
}

// The chosen term's button freed by the editor's OK leaves no chosen term behind.
TEST_F(TermLibrary, TheChosenTermGoesWithItsButton)
{
    Load({"a,1,1,0,", "b,1,2,0,"});
    TECCharButton* b = Terms().TermButton(&Terms().Library()->Items(1));
    b->SetDown(true);
    Terms().TermButtonClick(b);
    ASSERT_EQ(Terms().ChosenButton(), b);
    TFTermList editor(&Terms());
    editor.SGTermList->SetRow(2);
    editor.BBRemoveClick();
    editor.BBOkClick();
    EXPECT_EQ(Terms().ChosenButton(), nullptr);
    EXPECT_EQ(Terms().ChosenTerm(), nullptr);
}

// The popup: sorted rows, a new row for each new first character, its width and height.
TEST_F(TermLibrary, ThePopupSortsTermsIntoRowsByFirstCharacter)
{
    struct {
        std::vector<std::string> Texts;
        int Width, Height, PerRow;
        std::vector<std::string> Headings;
    } rows[] = {
        {{"bass", "apple", "Banana"}, 378, 3 * 19 + 28, 3, {"a", "B", "b"}},
        {{"a2", "a1"}, 378, 500, 3, {"a"}},
        {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"}, 378, 3 * 19 + 28, 3, {"a"}},
        {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"}, 678, 500, 6, {"a"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> entries;
        for (const auto& t : row.Texts) entries.push_back(t + ",0,0,0,");
        Load(entries);
        auto* popup = new TFAllTerms(&Terms());
        EXPECT_EQ(popup->width(), row.Width);
        EXPECT_EQ(popup->height(), row.Height);
        ASSERT_EQ(popup->Buttons().size(), row.Texts.size());
        std::vector<std::string> headings;
        for (QLabel* l : popup->Headings()) headings.push_back(l->text().toStdString());
        EXPECT_EQ(headings, row.Headings);
        // The last of the first row, and the first of the second.
        const size_t last = static_cast<size_t>(row.PerRow) - 1;
        if (row.Headings.size() == 1 && row.Texts.size() > last + 1) {
            EXPECT_EQ(popup->Buttons()[last]->pos(), QPoint((row.PerRow - 1) * 103 + 12, 0));
            EXPECT_EQ(popup->Buttons()[last + 1]->pos(), QPoint(12, 19));
        }
        popup->close();
        delete popup;
    }
    // apple, Banana, bass: three rows, each with its heading beside its first button.
    Load({"bass,0,0,0,", "apple,0,0,0,", "Banana,0,0,0,"});
    TFAllTerms popup(&Terms());
    std::vector<std::string> captions;
    for (TECCharButton* b : popup.Buttons()) {
        captions.push_back(b->Caption().toStdString());
        EXPECT_EQ(b->x(), 12);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"apple", "Banana", "bass"}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(popup.Buttons()[i]->y(), static_cast<int>(i) * 19);
        EXPECT_EQ(popup.Headings()[i]->geometry(), QRect(0, static_cast<int>(i) * 19 + 2, 10, 18));
    }
    popup.setAttribute(Qt::WA_DeleteOnClose, false);
}

// Rows taller than 40 and below 500 pixels make the popup as high as its rows.
TEST_F(TermLibrary, ThePopupHeightFollowsItsRows)
{
    std::vector<std::string> entries;
    for (char c = 'a'; c <= 'e'; ++c) entries.push_back(std::string(1, c) + ",0,0,0,");
    Load(entries);
    TFAllTerms popup(&Terms());
    popup.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(popup.height(), 5 * 19 + 28);
}

// Choosing in the popup moves the term to the front (not written) and arms it.
TEST_F(TermLibrary, AChosenTermMovesToTheFrontAndIsArmed)
{
    Load({"a,1,1,0,", "b,1,2,0,", "c,1,3,0,"});
    QPointer<TFAllTerms> popup = new TFAllTerms(&Terms());
    popup->show();
    TECCharButton* c = popup->Buttons()[2];
    c->Click();
    QApplication::processEvents();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(Entry(0), "a,1,1,0,");
    TECCharButton* first = Terms().TermButton(&Terms().Library()->Items(0));
    EXPECT_EQ(first->geometry().topLeft(), QPoint(0, 4));
    EXPECT_TRUE(first->Down());
    EXPECT_EQ(Terms().ChosenTerm(), &Terms().Library()->Items(0));
    EXPECT_FALSE(Terms().CBPointTerms->Down());
}

// The term library tells its users when terms leave it: the palette's buttons
// and names and an open popup follow, whichever window changed the library.
TEST_F(TermLibrary, ThePaletteAndThePopupFollowTheLibrary)
{
    Load({"a,1,1,0,", "b,1,2,0,", "c,1,3,0,"});
    QPointer<TFAllTerms> popup = new TFAllTerms(&Terms());
    popup->show();
    ASSERT_EQ(popup->Buttons().size(), 3u);
    {
        // As the menu opens it, beside the popup.
        TFTermList editor(&Terms(), Main.get());
        editor.SGTermList->SetRow(2);
        editor.BBRemoveClick();
        editor.BBOkClick();
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(popup->Buttons().size(), 2u);
    EXPECT_EQ(popup->Buttons()[1]->Caption(), QString("c"));
    // The list read anew from its file.
    {
        TIniFile file(ListFile());
        file.WriteInteger("Terms", "TermMax", 1);
        file.WriteString("Terms", "Term0", "d,1,4,0,");
    }
    Terms().Library()->LoadTerms();
    ASSERT_EQ(Texts(), std::vector<std::string>{"d"});
    const TECTermDescription* d = &Terms().Library()->Items(0);
    EXPECT_EQ(Terms().FindTerm("D"), d);
    EXPECT_EQ(Terms().FindTerm("a"), nullptr);
    ASSERT_NE(Terms().TermButton(d), nullptr);
    EXPECT_EQ(Terms().TermButton(d)->Caption(), QString("d"));
    ASSERT_EQ(popup->Buttons().size(), 1u);
    EXPECT_FALSE(popup->Buttons()[0]->grab().isNull());
    popup->Buttons()[0]->Click();
    QApplication::processEvents();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(Terms().ChosenTerm(), d);
}

} // namespace

} // namespace TermLibraryTestCases
