// The document window's answers to its score and views with the main window
// behind it: performance values, the wheel over the view, note entry in the
// playback strip, hints and the bottom bar; the routing of the clipboard
// commands to a focused lyric strip; and the velocity strip docked under a
// score as the user sees it.

#include "app/palettes/PaletteTestSupport.h"

#include "controls/ECFormLanguage.h"
#include "controls/ECPageControl.h"
#include "libraries/DialogServices.h"
#include "libraries/Instruments.h"
#include "ModalAnswer.h"
#include "palettes/Chords.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/render/Window.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "services/BrevantInterface.h"
#include "TestSupport.h"

#include <QDate>
#include <QImage>
#include <QPushButton>

#include <set>

using namespace PaletteTest;

namespace FileEditorEventsTestCases {

namespace {

class DocumentEvents : public TPaletteFixture {};

TEST_F(DocumentEvents, PerformanceValuesComeFromTheMainWindowsSettings)
{
    Main->SetPerformanceValue(pfCrechendo, 90);
    Main->SetPerformanceValue(pfAccentus, 20);
    const struct {
        int Staccato, Kind, Value, Result;
    } cases[] = {
        {4, ikDynamic, 13, 64}, {4, ikDynamic, 49, 64}, {4, ikDynamic, 52, 64}, {4, ikDynamic, 50, 90},
        {4, ikAccent, 3, 20},   {4, ikAccent, 1, 64},   {4, ikStaccato, 0, 8},  {1, ikStaccato, 0, 1},
        {0, ikStaccato, 7, 1},  {2, ikStaccato, 0, 2},  {4, 200, 0, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + "/" + std::to_string(c.Value) + " staccato " +
                     std::to_string(c.Staccato));
        Main->SetPerformanceValue(pfStaccato, c.Staccato);
        EXPECT_EQ(TFFileEditor::CvScoreGetDinamics(c.Kind, c.Value), c.Result);
    }
}

TEST_F(DocumentEvents, TheWheelOverTheViewStepsTheNotesPalettesDuration)
{
    TFFileEditor& editor = NewDocument();
    ASSERT_EQ(Main->GetActiveToolSheet(), Main->ToolSheets[TFProgramModule::tpNotes]);
    TFNotes& notes = Notes();
    Click("CBNote64");
    ASSERT_TRUE(notes.Down(notes.CBNote64));
    EXPECT_TRUE(editor.CvWindowMouseWheel(-120));
    EXPECT_TRUE(notes.Down(notes.CBNote));
    EXPECT_TRUE(editor.CvWindowMouseWheel(120));
    EXPECT_TRUE(notes.Down(notes.CBNote64));
    EXPECT_TRUE(editor.CvWindowMouseWheel(120));
    EXPECT_TRUE(notes.Down(notes.CBNote32));
    Click("CBPause8");
    EXPECT_TRUE(editor.CvWindowMouseWheel(-1));
    EXPECT_TRUE(notes.Down(notes.CBPause16));
    // The double note does not count.
    Click("CBWholeNote");
    ASSERT_TRUE(notes.Down(notes.CBWholeNote));
    EXPECT_FALSE(editor.CvWindowMouseWheel(-120));
    EXPECT_TRUE(notes.Down(notes.CBWholeNote));
    // Another page: nothing.
    Click("CBNote4");
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
    EXPECT_FALSE(editor.CvWindowMouseWheel(-120));
    EXPECT_TRUE(notes.Down(notes.CBNote4));
}

// The notes of the first part.
std::vector<const TCvItem*> PartNotes(TCvScore& Score)
{
    std::vector<const TCvItem*> found;
    for (const TCvMeasure* measure : Score.GetPiece(0)->GetPart(0)->Measures())
        for (const TCvItem* item : measure->Items())
            if (item->Kind() == ikNote) found.push_back(item);
    return found;
}

TEST_F(DocumentEvents, AClickInThePlaybackStripEntersTheNotesPalettesNote)
{
    TFFileEditor& editor = NewDocument();
    editor.TogglePlaybackStrip();
    TCvWindow& view = editor.CvWindow();
    // A second measure after the wizard's one.
    editor.CvScore.InsertMeasures(1, false, false);
    ASSERT_EQ(editor.CvScore.GetPiece(0)->ColumnCount(), 2);
    const int steps = editor.CvScore.GetUndoCount();
    // No duration button down: the cursor moves, nothing is entered.
    Click("CBPointNotes");
    editor.PlaybackStripNote(1, 61, 0);
    EXPECT_EQ(view.FCursorMeasure, 1);
    EXPECT_TRUE(PartNotes(editor.CvScore).empty());
    EXPECT_EQ(editor.CvScore.GetUndoCount(), steps);
    // A quarter: key 61 is C sharp of octave 5.
    Click("CBNote4");
    editor.PlaybackStripNote(0, 61, 0);
    const std::vector<const TCvItem*> entered = PartNotes(editor.CvScore);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0]->GetMeasure()->Index, 0);
    EXPECT_EQ(editor.CvScore.GetUndoCount(), steps + 1);
    EXPECT_EQ(entered[0]->GetU8(NoteBlock::Pitch), 5 * 16 + 0);
    EXPECT_EQ(static_cast<const TCvNote*>(entered[0])->MidiPitch, 61);
    // A press right of the last measure (the strip reports the column count)
    // names no measure: no note, no undo step, the cursor stays.
    const int measure = view.FCursorMeasure, time = view.FCursorTime;
    for (const int outside : {2, -1}) {
        SCOPED_TRACE(outside);
        editor.PlaybackStripNote(outside, 64, 0);
        EXPECT_EQ(PartNotes(editor.CvScore).size(), 1u);
        EXPECT_EQ(editor.CvScore.GetUndoCount(), steps + 1);
        EXPECT_EQ(view.FCursorMeasure, measure);
        EXPECT_EQ(view.FCursorTime, time);
    }
}

TEST_F(DocumentEvents, HintsTheBottomBarAndInsertMode)
{
    TFFileEditor& editor = NewDocument();
    EXPECT_EQ(editor.CvWindowGetRuleButton(1), editor.FLFileEditor->GetMessage(63));
    EXPECT_EQ(editor.CvWindowGetRuleButton(3), editor.FLFileEditor->GetMessage(67));
    EXPECT_EQ(editor.CvWindowGetRuleButton(6), editor.FLFileEditor->GetMessage(75));
    EXPECT_EQ(editor.CvWindowGetRuleButton(7), "");
    EXPECT_EQ(TFFileEditor::ActionCaption("AGotoBegin"), "Go to beginning");
    EXPECT_EQ(editor.CvWindowGetPageButton(1), "Go to beginning");
    EXPECT_EQ(editor.CvWindowGetPageButton(8), editor.FLFileEditor->GetMessage(74));
    EXPECT_EQ(editor.CvWindowGetPageButton(2), "");

    const int state = Main->IntSetting(psAddState);
    editor.CvWindowAddState();
    EXPECT_EQ(Main->IntSetting(psAddState), state == 1 ? 0 : 1);
    editor.CvWindowAddState();
    EXPECT_EQ(Main->IntSetting(psAddState), state);

    // The bottom bar sets the active view; a second view's state shows when it becomes active.
    PaletteTest::Click(*editor.PClient, "CBSelecting");
    EXPECT_EQ(editor.CvWindow().DataStyle(), dsActiveVoice);
    PaletteTest::Click(*editor.PClient, "CBNoteShow");
    EXPECT_TRUE(editor.CvWindow().FShowNoteNames);
    editor.ToggleSecondView();
    ASSERT_NE(editor.SecondView(), nullptr);
    editor.CvScore.SetActiveWindow(&editor.SecondView()->View());
    EXPECT_FALSE(TFFileEditor::IsDown(editor.CBSelecting));
    EXPECT_FALSE(TFFileEditor::IsDown(editor.CBNoteShow));
    editor.ToggleSecondView();
    EXPECT_EQ(editor.CvScore.ActiveWindow(), &editor.CvWindow());
    EXPECT_TRUE(TFFileEditor::IsDown(editor.CBSelecting));
    EXPECT_TRUE(TFFileEditor::IsDown(editor.CBNoteShow));
}

TEST_F(DocumentEvents, AnImportedPartTakesItsInstrumentsBracket)
{
    TFFileEditor& editor = NewDocument();
    TCvPart* part = editor.CvScore.GetPiece(0)->GetPart(0);
    TCvMeasure* first = part->GetMeasure(0);
    auto accolades = [&] {
        std::vector<int> styles;
        for (const TCvItem* item : first->Items())
            if (item->Kind() == ikAccolade) styles.push_back(item->GetU8(MarkBlock::Value));
        return styles;
    };
    ASSERT_TRUE(accolades().empty());
    TCvInstrumentDescription* instrument = DialogServices::Instruments().Add();
    instrument->SetTimbre(part->Instrument());
    const struct {
        int Style;
        bool SameTimbre;
        std::vector<int> After;
    } cases[] = {{1, false, {}},  // no instrument of the part's timbre
                 {0, true, {}},   // the brace is left alone
                 {255, true, {}}, // no accolade
                 {1, true, {1}},  // a new accolade mark
                 {2, true, {2}},  // the first accolade mark takes the style
                 {0, true, {2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Style) + (c.SameTimbre ? " same" : " other"));
        instrument->SetAccoladeStyle(static_cast<uint8_t>(c.Style));
        instrument->SetTimbre(static_cast<uint8_t>(c.SameTimbre ? part->Instrument() : part->Instrument() + 1));
        ASSERT_TRUE(editor.CvScore.OnGetInstrument);
        editor.CvScore.OnGetInstrument(&editor.CvScore, part);
        EXPECT_EQ(accolades(), c.After);
    }
}

TEST_F(DocumentEvents, ChordLevelComesFromTheChordsPalette)
{
    TFFileEditor& editor = NewDocument();
    ASSERT_NE(FChords, nullptr);
    FChords->ChordLevel = -240;
    ASSERT_TRUE(editor.CvScore.GetChordLevel);
    EXPECT_EQ(editor.CvScore.GetChordLevel(&editor.CvScore), -240);
    Main.reset();
    EXPECT_EQ(TFFileEditor::CvScoreGetChordLevel(), 0);
}

// The close button runs the main window's Close: the active document closes.
TEST_F(DocumentEvents, TheCloseButtonClosesTheActiveDocument)
{
    Main->resize(1000, 700);
    Main->show();
    for (int clicked : {1, 0}) {
        SCOPED_TRACE(clicked);
        TFFileEditor* documents[2] = {&NewDocument(), &NewDocument()};
        ASSERT_EQ(Main->GetActiveEditor(), documents[1]);
        QApplication::processEvents();
        // A changed document asks whether to save it: No.
        auto no = [](QWidget* Modal) {
            for (QPushButton* b : Modal->findChildren<QPushButton*>())
                if (b->text().contains("No")) b->click();
        };
        TModalAnswers answers;
        if (documents[1]->Modified()) answers.Add(no);
        // The inactive document's button is hidden: its handler is called.
        if (clicked == 1)
            PaletteTest::Click(*documents[1]->PClient, "CBClose");
        else
            documents[0]->CBCloseClick();
        QApplication::processEvents();
        ASSERT_EQ(Main->Editors().size(), 1u);
        EXPECT_EQ(Main->Editors().front(), documents[0]);
        if (documents[0]->Modified()) answers.Add(no);
        Main->CloseDocument(documents[0]);
        ASSERT_TRUE(Main->Editors().empty());
    }
}

// The helper's topics follow the document, the palette page and the open lane
// strip; without a document they name the tip of the day.
TEST_F(DocumentEvents, HelperTopicsFollowTheDocumentAndItsStrips)
{
    using Path = std::vector<std::string>;
    auto tipPath = [](int Tip) {
        Path p{"Main", "Title", std::to_string(Tip), "Tips"};
        p.resize(17);
        return p;
    };
    Main->UpdateHelperContext();
    EXPECT_EQ(BrevantInterface::HelperTopics(), tipPath(1));
    const QDate today = QDate::currentDate();
    const struct {
        int Days, Tip;
    } days[] = {{0, 1}, {1, 2}, {1, 2}, {2, 3}};
    for (const auto& d : days) EXPECT_EQ(Main->NextTip(today.addDays(d.Days)), d.Tip) << d.Days;
    Ini().WriteInteger("FProgramModule", "Tip", 51);
    EXPECT_EQ(Main->NextTip(today.addDays(3)), 1);

    TFFileEditor& editor = NewDocument();
    Main->UpdateHelperContext();
    EXPECT_EQ(BrevantInterface::HelperTopics(), (Path{"Opened", "Notes"}));
    const std::pair<TFFileEditor::TStripKind, Path> steps[] = {
        {TFFileEditor::skVelocity, {"Opened", "Notes", "VelocityEditor"}},
        {TFFileEditor::skPlayback, {"Opened", "Notes", "PlaybackEditor"}},
        {TFFileEditor::skEvent, {"Opened", "Notes", "EventEditor"}},
        {TFFileEditor::skEvent, {"Opened", "Notes"}},
        {TFFileEditor::skLyric, {"Opened", "Notes"}}};
    for (const auto& [kind, topics] : steps) {
        SCOPED_TRACE(kind);
        switch (kind) {
        case TFFileEditor::skVelocity: editor.ToggleVelocityStrip(); break;
        case TFFileEditor::skPlayback: editor.TogglePlaybackStrip(); break;
        case TFFileEditor::skEvent: editor.ToggleEventStrip(); break;
        default: editor.ToggleLyricStrip(); break;
        }
        EXPECT_EQ(BrevantInterface::HelperTopics(), topics);
    }
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpSymbols]);
    Main->UpdateHelperContext();
    EXPECT_EQ(BrevantInterface::HelperTopics(), (Path{"Opened", "Symbols"}));
}

TEST(DocumentRouting, AFocusedLyricStripTakesTheClipboardCommands)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "61a-Lyrics.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    TCvWindow& view = window.CvWindow();
    window.CvScore.SelectSymbols(0);
    const size_t selected = view.SelectionList().size();
    ASSERT_GT(selected, 0u);
    window.ToggleLyricStrip();
    auto& lyric = static_cast<TCvLyricEditor&>(window.LyricStrip()->Control());
    const int syllables = lyric.SyllableCount();
    window.LyricStripFocused(window.LyricStrip());
    EXPECT_EQ(window.FocusedControl(), window.LyricStrip());
    EXPECT_TRUE(window.TakesKeys());
    window.SelectAll();
    EXPECT_TRUE(window.CanCopy());
    window.CutSelection();
    // The verse's text went, the score's selection stayed.
    int letters = 0;
    for (int i = 0; i < lyric.SyllableCount(); ++i)
        letters += static_cast<int>(TCvLyricVerse::TextOf(*lyric.Syllable(i)).size());
    EXPECT_EQ(letters, 0);
    EXPECT_GT(syllables, 0);
    EXPECT_EQ(view.SelectionList().size(), selected);
    // Closed, the strip gives the commands back to the view.
    window.ToggleLyricStrip();
    EXPECT_EQ(window.FocusedControl(), nullptr);
    EXPECT_FALSE(window.TakesKeys());
    EXPECT_EQ(window.CanCopy(), view.CanCopy());
}

TEST(DocumentPicture, TheVelocityStripDockedUnderTheScore)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    window.resize(960, 640);
    window.show();
    window.ToggleVelocityStrip();
    window.CvWindow().SetCursorMeasure(1, 0, false);
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    const auto file = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "velocity-docked.png";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
    // The strip fills the bottom of the editor area, the splitter right above it,
    // its panel over its bottom-left corner, the score above.
    QWidget* strip = window.VelocityStrip();
    const QRect inEditor(strip->mapTo(window.PEditor, QPoint(0, 0)), strip->size());
    EXPECT_EQ(inEditor.height(), 164);
    EXPECT_EQ(inEditor.bottom(), window.PEditor->height() - 1);
    EXPECT_EQ(window.SEditor->geometry().bottom() + 1, inEditor.top());
    EXPECT_TRUE(window.PVelocity->isVisible());
    EXPECT_TRUE(inEditor.contains(window.PVelocity->geometry()));
    // Both parts show something: more than a few colours in each.
    auto colours = [&](const QRect& Area) {
        const QRect r(window.PEditor->mapTo(&window, Area.topLeft()), Area.size());
        std::set<QRgb> seen;
        for (int y = r.top(); y <= r.bottom(); y += 2)
            for (int x = r.left(); x <= r.right(); x += 2) seen.insert(image.pixel(x, y));
        return seen.size();
    };
    EXPECT_GT(colours(inEditor), 4u);
    EXPECT_GT(colours(QRect(0, 0, window.PEditor->width(), inEditor.top() - 5)), 4u);
}

} // namespace

} // namespace FileEditorEventsTestCases
