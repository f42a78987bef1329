// The document window's context menu, item edit commands and captures.

#include "controls/Action.h"
#include "controls/ECContextMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECSubMenu.h"
#include "dialogs/SymbolDialogs.h"
#include "dialogs/TextDialogs.h"
#include "libraries/SymbolDescription.h"
#include "ModalAnswer.h"
#include "score/model/items/Image.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Note.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <map>
#include <tuple>

#include <gtest/gtest.h>

namespace FileEditorContextTestCases {

namespace {

// A user symbol captured from drawing objects: the items are moved to the
// origin of their bounding box, which gives the symbol's size.
TEST(FileEditorCaptures, SymbolBoundingBoxes)
{
    TCvSymbolDescription source; // owns the page objects of the cases
    auto line = [&](int X1, int Y1, int X2, int Y2) {
        auto* l = new TCvLine(&source);
        l->PutI16(LineBlock::X1, static_cast<int16_t>(X1));
        l->PutI16(LineBlock::Y1, static_cast<int16_t>(Y1));
        l->PutI16(LineBlock::X2, static_cast<int16_t>(X2));
        l->PutI16(LineBlock::Y2, static_cast<int16_t>(Y2));
        return l;
    };
    auto image = [&](int X, int Y, int W, int H) {
        auto* i = new TCvImage(&source);
        i->PutI16(ImageBlock::X, static_cast<int16_t>(X));
        i->PutI16(ImageBlock::Y, static_cast<int16_t>(Y));
        i->PutI16(ImageBlock::Width, static_cast<int16_t>(W));
        i->PutI16(ImageBlock::Height, static_cast<int16_t>(H));
        return i;
    };
    auto text = [&](int X, int Y, int W, int H) {
        auto* t = new TCvText(&source);
        t->PutI16(TextBlock::X, static_cast<int16_t>(X));
        t->PutI16(TextBlock::Y, static_cast<int16_t>(Y));
        t->PutI16(TextBlock::Width, static_cast<int16_t>(W));
        t->PutI16(TextBlock::Height, static_cast<int16_t>(H));
        return t;
    };
    auto* note = new TCvNote(&source);
    TCvItem* measuredText = text(180, 120, 0, 0);
    const struct {
        const char* Name;
        std::vector<TCvItem*> Items;
        int Width, Height;
        std::vector<std::tuple<int, int, int, int>> Moved; // first point, second point or size
        std::map<const TCvItem*, TSize> Measured;
    } cases[] = {
        {"line", {line(100, 50, 40, 80)}, 60, 30, {{60, 0, 0, 30}}},
        {"image", {image(5, 5, 30, 20)}, 30, 20, {{0, 0, 30, 20}}},
        {"line and text, a note left out",
         {line(200, 100, 260, 100), note, text(180, 120, 50, 16)},
         80,
         36,
         {{20, 0, 80, 0}, {0, 20, 0, 0}}},
        // A text without a size of its own spans what the layout measured.
        {"line and a measured text",
         {line(200, 100, 260, 100), measuredText},
         80,
         36,
         {{20, 0, 80, 0}, {0, 20, 0, 0}},
         {{measuredText, TSize{50, 16}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvSymbolDescription symbol;
        TFFileEditor::CaptureSymbol(c.Items, symbol, c.Measured);
        EXPECT_EQ(symbol.Width, c.Width);
        EXPECT_EQ(symbol.Height, c.Height);
        ASSERT_EQ(symbol.ItemCount(), static_cast<int>(c.Moved.size()));
        for (int i = 0; i < symbol.ItemCount(); ++i) {
            const TCvItem* item = symbol.GetItem(i);
            const auto [a, b, cc, d] = c.Moved[static_cast<size_t>(i)];
            EXPECT_EQ(item->Kind(), c.Items[i == 0 ? 0 : c.Items.size() - 1]->Kind());
            EXPECT_EQ(item->GetI16(0), a);
            EXPECT_EQ(item->GetI16(2), b);
            EXPECT_EQ(item->GetI16(4), cc);
            EXPECT_EQ(item->GetI16(6), d);
        }
    }
    // The source objects are untouched; a copied text is measured again (size 0).
    EXPECT_EQ(cases[0].Items[0]->GetI16(LineBlock::X1), 100);
}

// The notes of the cursor's first part by (measure, position, voice key), in measure order.
std::map<std::tuple<int, int, int>, std::vector<TCvNote*>> NoteGroups(TCvScore& Score, bool Grace)
{
    std::map<std::tuple<int, int, int>, std::vector<TCvNote*>> groups;
    TCvPart* part = Score.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (TCvItem* item : part->GetMeasure(m)->Items()) {
            std::vector<TCvNote*> notes;
            if (auto* note = dynamic_cast<TCvNote*>(item); note && !Grace) notes.push_back(note);
            if (item->Kind() == ikGraceGroup && Grace)
                if (auto* owner = dynamic_cast<TCvItemListOwner*>(item))
                    for (int i = 0; i < owner->ItemCount(); ++i)
                        if (auto* n = dynamic_cast<TCvNote*>(owner->GetItem(i))) notes.push_back(n);
            for (TCvNote* n : notes)
                groups[{m, n->GetU16(NoteBlock::Position), n->GetU8(NoteBlock::VoiceKey)}].push_back(n);
        }
    return groups;
}

void Select(TCvWindow& View, const std::vector<TCvNote*>& Notes)
{
    View.ClearSelection();
    for (TCvNote* n : Notes) ASSERT_TRUE(View.AddToSelection(n->Placement()));
}

TEST(FileEditorCaptures, ChordNotesOfTheSelection)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "32d-Arpeggio.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    TCvWindow& view = window.CvWindow();
    auto groups = NoteGroups(window.CvScore, false);
    std::vector<TCvNote*> chord, other;
    for (auto& [key, notes] : groups)
        if (notes.size() >= 3 && chord.empty())
            chord = notes;
        else if (other.empty() && !chord.empty())
            other = notes;
    ASSERT_EQ(chord.size(), 3u);
    ASSERT_FALSE(other.empty());
    Select(view, {chord[0]});
    EXPECT_EQ(TFFileEditor::ChordNotesOf(view).size(), 1u);
    EXPECT_FALSE(TFFileEditor::CanSaveAsChord(view));
    Select(view, {chord[0], chord[1], chord[2], other[0]});
    EXPECT_EQ(TFFileEditor::ChordNotesOf(view), chord);
    EXPECT_TRUE(TFFileEditor::CanSaveAsChord(view));
    // A selected stem is no note of its own: the chord holds each note once,
    // and one note with its stem is no chord.
    PCvCalcItem stem = nullptr;
    const TCvPiece& piece = *window.CvScore.GetPiece(0);
    for (const auto& layout : piece.MeasureLayouts)
        for (size_t i = 0; layout && !stem && i < layout->CalcCount; ++i)
            if (layout->CalcItems[i].Role == prStem && layout->CalcItems[i].Item == chord[0])
                stem = &layout->CalcItems[i];
    ASSERT_NE(stem, nullptr);
    ASSERT_TRUE(view.AddToSelection(stem));
    EXPECT_EQ(TFFileEditor::ChordNotesOf(view), chord);
    Select(view, {chord[0]});
    ASSERT_TRUE(view.AddToSelection(stem));
    EXPECT_EQ(TFFileEditor::ChordNotesOf(view).size(), 1u);
    EXPECT_FALSE(TFFileEditor::CanSaveAsChord(view));
    Select(view, {chord[0], chord[1], chord[2], other[0]});
    // The document's save actions follow the selection.
    window.RefreshSaveActions();
    EXPECT_TRUE(window.Action("ASaveChord")->Enabled());
    EXPECT_TRUE(window.Action("ASaveChordAs")->Enabled());
    view.ClearSelection();
    EXPECT_FALSE(window.Action("ASaveChord")->Enabled());
}

TEST(FileEditorCaptures, GraceNotesNeverTakePartInAChord)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "24b-ChordAsGraceNote.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    TCvWindow& view = window.CvWindow();
    std::vector<TCvNote*> grace, notes;
    for (auto& [key, g] : NoteGroups(window.CvScore, true))
        if (g.size() >= 2 && grace.empty()) grace = g;
    for (auto& [key, g] : NoteGroups(window.CvScore, false))
        if (g.size() >= 2 && notes.empty()) notes = g;
    ASSERT_FALSE(grace.empty());
    ASSERT_EQ(notes.size(), 2u);
    Select(view, {grace[0], grace[1]});
    EXPECT_TRUE(TFFileEditor::ChordNotesOf(view).empty());
    EXPECT_FALSE(TFFileEditor::CanSaveAsChord(view));
    Select(view, {grace[0], notes[0], grace[1], notes[1]});
    EXPECT_EQ(TFFileEditor::ChordNotesOf(view), notes);
}

// A document with one page text, selected.
class ContextMenu : public ::testing::Test {
protected:
    ContextMenu()
    {
        Window.resize(900, 600);
        TCvScore& score = Window.CvScore;
        score.InsertPiece();
        score.Recalculate(0);
        score.AddText(400, 400, {"Allegro"}, "Liberation Serif", 12, 0, 0, 0);
        score.SelectDesignObjects(true);
        score.ClearUndo();
    }
    TFFileEditor Window;
};

// Save symbol follows a selection with a drawing object and shows the
// captured symbol in the symbol dialog; cancelled, nothing is kept.
TEST_F(ContextMenu, SaveSymbolCapturesTheSelectedDrawing)
{
    Window.RefreshSaveActions();
    EXPECT_TRUE(Window.Action("ASaveSymbol")->Enabled());
    EXPECT_TRUE(Window.Action("ASaveSymbolAs")->Enabled());
    EXPECT_TRUE(TFFileEditor::CanSaveAsSymbol(Window.CvWindow()));
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs);
        TModalAnswers answers;
        int width = -1, height = -1;
        size_t items = 0;
        bool browse = !saveAs;
        answers.Add([&](QWidget* Modal) {
            if (auto* dialog = dynamic_cast<TFSymbolProperties*>(Modal)) {
                width = dialog->Symbol()->Width;
                height = dialog->Symbol()->Height;
                items = dialog->Symbol()->Items().size();
                browse = dialog->ShowBrowse();
            }
            qobject_cast<QDialog*>(Modal)->reject();
        });
        Window.Action(saveAs ? "ASaveSymbolAs" : "ASaveSymbol")->Execute();
        EXPECT_EQ(answers.Seen, 1);
        EXPECT_EQ(items, 1u);
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_EQ(browse, saveAs);
    }
    Window.CvWindow().ClearSelection();
    EXPECT_FALSE(Window.Action("ASaveSymbol")->Enabled());
    EXPECT_FALSE(TFFileEditor::CanSaveAsSymbol(Window.CvWindow()));
    // Run all the same, it opens nothing.
    TModalAnswers none;
    none.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
    Window.Action("ASaveSymbol")->Execute();
    QApplication::processEvents();
    EXPECT_EQ(none.Seen, 0);
}

TEST_F(ContextMenu, EntriesFollowTheSelectionAndTheBookmarks)
{
    TCvScore& score = Window.CvScore;
    score.ToggleBookmark(3);
    Window.PopupWindowMenu(10, 10);
    EXPECT_TRUE(Window.Action("AEditText")->Visible());
    for (const char* hidden : {"AEditImage", "AEditLyric", "AEditTempo", "AEditChord", "AFunction"})
        EXPECT_FALSE(Window.Action(hidden)->Visible()) << hidden;
    EXPECT_TRUE(Window.MenuItem("MIWindowSeparator0")->Visible());
    EXPECT_TRUE(Window.MenuItem("MIToggleBookmark3")->Checked());
    EXPECT_FALSE(Window.MenuItem("MIToggleBookmark5")->Checked());
    if (Window.CMWindow->PopupWindow()) Window.CMWindow->PopupWindow()->close();
    // "Bookmark 5" of "Toggle Bookmarks" (no caption in the form) sets bookmark 5 at the cursor.
    Window.MenuItem("MIToggleBookmark5")->Click();
    EXPECT_TRUE(score.IsBookmarkSet(5));
    EXPECT_FALSE(score.IsBookmarkSet(4));
    // The fret items: "0" .. "23", each setting the view's fret.
    TECMenuItem* frets = Window.MenuItem("MIFret");
    ASSERT_EQ(frets->Count(), 24);
    EXPECT_EQ(frets->Items(23)->Caption(), "23");
    score.ClearAllSelections();
    Window.PopupWindowMenu(10, 10);
    EXPECT_FALSE(Window.Action("AEditText")->Visible());
    EXPECT_FALSE(Window.MenuItem("MIWindowSeparator0")->Visible());
    // The menu goes before its window: its timer must not outlive it.
    if (Window.CMWindow->PopupWindow()) Window.CMWindow->PopupWindow()->close();
}

// An embedded object kept from a file has no verbs on this system and none
// can be inserted: selected alone, it gives the menu no entry of its own and
// no separator.
TEST(ContextMenuObjects, AnEmbeddedObjectAddsNoEntries)
{
    TFFileEditor window;
    window.resize(900, 600);
    TCvScore& score = window.CvScore;
    score.InsertPiece();
    score.Recalculate(0);
    TCvItem* object = CvEditor::CreateItem(ikOleObject, &score);
    ASSERT_NE(object, nullptr);
    object->PutU16(OleObjectBlock::Page, 1);
    object->PutI16(OleObjectBlock::Width, 800);
    object->PutI16(OleObjectBlock::Height, 800);
    score.Recalculate(0);
    score.SelectDesignObjects(true);
    ASSERT_TRUE(score.SelectionHasKind(ikOleObject, 0));
    window.PopupWindowMenu(10, 10);
    EXPECT_EQ(window.MenuItem("MIEditOleObject"), nullptr);
    EXPECT_EQ(window.MenuItem("MIInsertObject"), nullptr);
    EXPECT_FALSE(window.MenuItem("MIWindowSeparator0")->Visible());
    EXPECT_TRUE(window.MenuItem("MIWindowSeparator1")->Visible());
    if (window.CMWindow->PopupWindow()) window.CMWindow->PopupWindow()->close();
}

// "Edit text" of the context menu: the dialog shows the text, OK writes the
// change as one step that undo takes back; Cancel changes nothing.
TEST_F(ContextMenu, EditTextThroughTheMenuAndUndo)
{
    TCvScore& score = Window.CvScore;
    std::vector<std::string> lines;
    std::string font;
    int32_t size = 0, color = 0;
    uint8_t style = 0, flags = 0;
    for (const bool ok : {false, true}) {
        TModalAnswers answers;
        answers.Add([ok](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFTextProperties*>(Modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Lines(), std::vector<std::string>{"Allegro"});
            dialog->MText->setPlainText("Adagio");
            if (ok)
                dialog->BBOk->click();
            else
                dialog->reject();
        });
        Window.PopupWindowMenu(10, 10);
        Window.MenuItem("MIEditText")->Click();
        EXPECT_EQ(answers.Seen, 1);
        lines.clear();
        score.GetTextProperties(lines, font, size, style, flags, color);
        EXPECT_EQ(lines, std::vector<std::string>{ok ? "Adagio" : "Allegro"});
        EXPECT_EQ(score.GetUndoCount(), ok ? 1 : 0);
    }
    score.Undo(1);
    score.SelectDesignObjects(true);
    lines.clear();
    score.GetTextProperties(lines, font, size, style, flags, color);
    EXPECT_EQ(lines, std::vector<std::string>{"Allegro"});
}

// "Edit instrument name" shows the selected instrument name and OK writes the
// change back to it, its flag byte as it was; Cancel changes nothing.
TEST(ContextMenuObjects, EditInstrumentNameEditsTheSelectedName)
{
    TFFileEditor window;
    window.resize(900, 600);
    TCvScore& score = window.CvScore;
    score.InsertPiece();
    score.Recalculate(0);
    const std::vector<std::string> name{"Violin"};
    TCvLyric* item = score.AddVoiceText(&name, "Liberation Serif", 0, 1, 12, 0, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Kind(), ikInstrumentName);
    score.Recalculate(0);
    TCvWindow& view = window.CvWindow();
    view.ClearSelection();
    ASSERT_TRUE(view.AddToSelection(item->Placement()));
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TModalAnswers answers;
        std::vector<std::string> shown;
        bool continueShown = true;
        answers.Add([&](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFTextProperties*>(Modal);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->Lines();
            continueShown = dialog->CBContinue->isVisibleTo(dialog);
            dialog->MText->setPlainText("Viola");
            if (ok)
                dialog->BBOk->click();
            else
                dialog->reject();
        });
        window.Action("AEditInstrumentName")->Execute();
        EXPECT_EQ(answers.Seen, 1);
        EXPECT_EQ(shown, name);
        EXPECT_FALSE(continueShown);
        EXPECT_EQ(item->Lines(), std::vector<std::string>{ok ? "Viola" : "Violin"});
    }
    EXPECT_EQ(item->GetU8(LyricBlock::Byte3) & 1, 1);
}

// A double click on the selected text opens its dialog, but not in the page-button bar.
TEST_F(ContextMenu, DoubleClickOpensTheDialogAboveThePageButtons)
{
    Window.show();
    const int height = Window.CvWindowHost->height();
    TModalAnswers answers;
    answers.Add([](QWidget* Modal) { Modal->close(); });
    TCvWindow& view = Window.CvWindow();
    Window.CvWindowMouseDown(view, mbLeft, ssDouble, 50, height - 10);
    QApplication::processEvents();
    EXPECT_EQ(answers.Seen, 0);
    Window.CvWindowMouseDown(view, mbLeft, ssDouble, 50, height - 40);
    QApplication::processEvents();
    EXPECT_EQ(answers.Seen, 1);
    // The split window's second view has its own, lower, button bar.
    Window.ToggleSecondView();
    ASSERT_NE(Window.SecondView(), nullptr);
    QApplication::processEvents();
    const int second = Window.SecondView()->height();
    // Y = second - 10 lies in the second view's bar, not in the main view's.
    ASSERT_LT(second + 14, Window.CvWindowHost->height()) << second;
    answers.Add([](QWidget* Modal) { Modal->close(); });
    Window.CvWindowMouseDown(Window.SecondView()->View(), mbLeft, ssDouble, 50, second - 10);
    QApplication::processEvents();
    EXPECT_EQ(answers.Seen, 1);
    Window.CvWindowMouseDown(Window.SecondView()->View(), mbLeft, ssDouble, 50, second - 40);
    QApplication::processEvents();
    EXPECT_EQ(answers.Seen, 2);
}

} // namespace

} // namespace FileEditorContextTestCases
