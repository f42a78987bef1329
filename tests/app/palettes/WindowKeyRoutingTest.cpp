// The main window's keys as they reach the palettes: Ctrl+letters and text
// typed into the window's boxes never run a palette's tools; Undo and Redo
// work from any control but a text box; the menus show their shortcuts.
#include "PaletteTestSupport.h"

#include "controls/ECCharButton.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "help/NewsModule.h"
#include "libraries/ECGuitar.h"
#include "palettes/Chords.h"
#include "palettes/ECMusicKeyboard.h"
#include "palettes/Guitar.h"
#include "palettes/Intervals.h"
#include "palettes/Notes.h"
#include "palettes/Piano.h"
#include "palettes/Symbols.h"
#include "platform/Stream.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/ui/QtCvWindow.h"
#include "shell/FileEditor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <functional>
#include <string>
#include <vector>

using namespace PaletteTest;

namespace WindowKeyRoutingTestCases {

namespace {

class WindowKeys : public TPaletteFixture {
protected:
    WindowKeys()
    {
        Main->SetIntSetting(psPlayPiano, 0);
        Main->SetIntSetting(psPlayMouse, 0);
        Editor = &NewDocument();
        Main->show();
        Main->activateWindow();
        QApplication::processEvents();
    }
    TCvScore& Score() { return Editor->CvScore; }
    TFPalette& Page(TFProgramModule::TPalette Palette)
    {
        Main->PCTools->SetActivePage(Main->ToolSheets[Palette]);
        return *Main->Palettes[Palette];
    }
    // A key as the keyboard gives it to Target: press and release.
    static void Type(QWidget* Target, int Key, Qt::KeyboardModifiers Shift, const QString& Text = {})
    {
        QKeyEvent press(QEvent::KeyPress, Key, Shift, Text);
        QKeyEvent release(QEvent::KeyRelease, Key, Shift, Text);
        QApplication::sendEvent(Target, &press);
        QApplication::sendEvent(Target, &release);
    }
    // The palette's pressed buttons, by name, wherever its client panel is (docked: on its sheet).
    std::string DownButtons(TFProgramModule::TPalette Palette)
    {
        std::string down;
        for (QWidget* holder :
             {static_cast<QWidget*>(Main->Palettes[Palette]), static_cast<QWidget*>(Main->ToolSheets[Palette])})
            for (TECCharButton* b : holder->findChildren<TECCharButton*>())
                if (b->Down()) down += b->objectName().toStdString() + " ";
        return down;
    }
    std::vector<uint8_t> ScoreBytes()
    {
        TMemoryStream stream;
        Score().WriteScoreStream(stream);
        return stream.Bytes();
    }
    QWidget* ViewWidget() { return Editor->PEditor; }
    TFFileEditor* Editor = nullptr;
};

TEST_F(WindowKeys, CtrlLettersAndTypedTextNeverRunAPalettesTools)
{
    struct {
        TFProgramModule::TPalette Palette;
        int Mode;
    } rows[] = {{TFProgramModule::tpNotes, TFPalette::imMultiple},   {TFProgramModule::tpNotes, TFPalette::imQuick},
                {TFProgramModule::tpSymbols, TFPalette::imMultiple}, {TFProgramModule::tpSymbols, TFPalette::imQuick},
                {TFProgramModule::tpChords, TFPalette::imMultiple},  {TFProgramModule::tpChords, TFPalette::imQuick}};
    // Ctrl with the letters the palettes use; the File and clipboard commands
    // that open dialogs or need a selection have tests of their own.
    const std::string ctrlLetters = "ABCDEFGHIJKLMQRTUWZ";
    for (const auto& r : rows) {
        TFPalette& palette = Page(r.Palette);
        while (palette.InputMode() != r.Mode) palette.ModeButtonClick();
        Score().ClearUndo();
        Main->UpdateActionStates();
        const std::string buttons = DownButtons(r.Palette);
        const std::vector<uint8_t> bytes = ScoreBytes();
        const std::string where = "palette " + std::to_string(r.Palette) + " mode " + std::to_string(r.Mode);
        for (char c : ctrlLetters) {
            Type(ViewWidget(), Qt::Key_A + (c - 'A'), Qt::ControlModifier);
            EXPECT_EQ(DownButtons(r.Palette), buttons) << where << " Ctrl+" << c;
            EXPECT_EQ(Score().GetUndoCount(), 0) << where << " Ctrl+" << c;
        }
        // Typing into the text-style bar's font box and the zoom box.
        for (QLineEdit* box : {Main->EFontName, Main->EZoom}) {
            box->clear();
            for (char c : std::string("Times abcdefghijklmnopqrstuvwxyz")) {
                const QString text(QChar::fromLatin1(c));
                const int key = c == ' ' ? Qt::Key_Space : Qt::Key_A + (std::toupper(c) - 'A');
                Type(box, key, std::isupper(c) ? Qt::ShiftModifier : Qt::NoModifier, text);
            }
            if (box == Main->EFontName)
                EXPECT_EQ(box->text().toStdString(), "Times abcdefghijklmnopqrstuvwxyz") << where;
            EXPECT_EQ(DownButtons(r.Palette), buttons) << where << " typing into " << box->objectName().toStdString();
        }
        EXPECT_EQ(Score().GetUndoCount(), 0) << where;
        EXPECT_TRUE(ScoreBytes() == bytes) << where;
    }
}

TEST_F(WindowKeys, UndoAndRedoFromThePianoKeyboardButNotFromATextBox)
{
    TFPiano& piano = static_cast<TFPiano&>(Page(TFProgramModule::tpPiano));
    Score().ClearUndo();
    // Two notes typed on the Piano palette's keyboard, which keeps the focus.
    QWidget* keys = piano.MKKeyboard;
    Type(keys, Qt::Key_C, Qt::NoModifier, "c");
    Type(keys, Qt::Key_D, Qt::NoModifier, "d");
    ASSERT_EQ(Score().GetUndoCount(), 2);
    const std::vector<uint8_t> twoNotes = ScoreBytes();

    Type(keys, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Score().GetUndoCount(), 1);
    EXPECT_FALSE(ScoreBytes() == twoNotes);
    Type(keys, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Score().GetUndoCount(), 2);
    EXPECT_TRUE(ScoreBytes() == twoNotes);
    Type(ViewWidget(), Qt::Key_Z, Qt::ControlModifier);
    Type(ViewWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Score().GetUndoCount(), 2);
    EXPECT_TRUE(ScoreBytes() == twoNotes);

    // Ctrl+Z in the zoom box undoes the box's typing, not the score.
    Main->EZoom->setText("100");
    Type(Main->EZoom, Qt::Key_5, Qt::NoModifier, "5");
    Type(Main->EZoom, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Score().GetUndoCount(), 2);
    EXPECT_TRUE(ScoreBytes() == twoNotes);

    // A palette key the piano ignores runs once, not again for each control
    // the key then passes on its way to the window: U once is one dot.
    Type(keys, Qt::Key_U, Qt::NoModifier, "u");
    EXPECT_TRUE(piano.CBDot->Down());
    EXPECT_FALSE(piano.CBDoubleDot->Down());
    Type(keys, Qt::Key_U, Qt::NoModifier, "u");
    EXPECT_FALSE(piano.CBDot->Down());
    EXPECT_TRUE(piano.CBDoubleDot->Down());

    // The Edit and File menus show the keys.
    const std::pair<const char*, const char*> shown[] = {
        {"MIUndo", "Ctrl+Z"}, {"MIRedo", "Ctrl+Y"}, {"MICut", "Ctrl+X"},  {"MICopy", "Ctrl+C"}, {"MIPaste", "Ctrl+V"},
        {"MINew", "Ctrl+N"},  {"MIOpen", "Ctrl+O"}, {"MISave", "Ctrl+S"}, {"MIPrint", "Ctrl+P"}};
    for (const auto& [item, text] : shown) EXPECT_EQ(Main->MenuItem(item)->ShortCutText().toStdString(), text);
}

// A floating palette that has the focus takes the keys typed into it, once,
// before its controls do; docked, the main window hands it the keys, once.
// The Notes and Symbols palettes' keys leave the key to the control.
TEST_F(WindowKeys, AFloatingPaletteTakesTheKeysTypedIntoIt)
{
    auto& chords = static_cast<TFChords&>(*Main->Palettes[TFProgramModule::tpChords]);
    TFIntervals& intervals = *Main->Intervals();
    TFGuitar& guitar = *Main->Guitar();
    TFNotes& notes = *Main->Notes();
    TFSymbols& symbols = *Main->Symbols();
    // The pressed note value of the Notes palette, -1 for none.
    auto noteValue = [&] {
        const TECCharButton* values[] = {notes.CBNote,   notes.CBNote2,  notes.CBNote4, notes.CBNote8,
                                         notes.CBNote16, notes.CBNote32, notes.CBNote64};
        for (int i = 0; i < 7; ++i)
            if (values[i]->Down()) return i;
        return -1;
    };
    // Where the P key's cycle stands: 0 none, 1 piano, 2 pianissimo, 3 piano-pianissimo.
    auto pianoStep = [&] {
        return symbols.CBPiano->Down() ? 1 : symbols.CBPianissimo->Down() ? 2 : symbols.CBPianississimo->Down() ? 3 : 0;
    };
    const struct {
        const char* Name;
        TFProgramModule::TPalette Palette;
        std::function<QWidget*()> Focus; // the palette's widget the keyboard types into
        int Key;
        Qt::KeyboardModifiers Shift;
        std::function<int()> Value;
        std::function<int(int)> Next; // the value after one key
    } cases[] = {
        {"Chords N", TFProgramModule::tpChords, [&] { return static_cast<QWidget*>(&chords); }, Qt::Key_N,
         Qt::NoModifier, [&] { return chords.ChordNote; }, [](int V) { return (V + 1) % 7; }},
        {"Intervals R", TFProgramModule::tpIntervals, [&] { return static_cast<QWidget*>(&intervals); }, Qt::Key_R,
         Qt::NoModifier, [&] { return intervals.CBChordAddition->Down() ? 1 : 0; }, [](int V) { return 1 - V; }},
        {"Guitar numpad +", TFProgramModule::tpGuitar, [&] { return static_cast<QWidget*>(guitar.GGuitar); },
         Qt::Key_Plus, Qt::KeypadModifier, [&] { return guitar.GuitarDuration; },
         [](int V) { return V >= 512 ? 8 : V * 2; }},
        // N: the 1/8 note, then each shorter value; 3: with a note down, the quarter; Q: Point.
        {"Notes N", TFProgramModule::tpNotes, [&] { return static_cast<QWidget*>(notes.CBNote4); }, Qt::Key_N,
         Qt::NoModifier, noteValue, [](int V) { return V < 0 ? 3 : (V + 1) % 7; }},
        {"Notes 3", TFProgramModule::tpNotes, [&] { return static_cast<QWidget*>(&notes); }, Qt::Key_3, Qt::NoModifier,
         noteValue, [](int) { return 2; }},
        {"Notes Q", TFProgramModule::tpNotes, [&] { return static_cast<QWidget*>(&notes); }, Qt::Key_Q, Qt::NoModifier,
         [&] { return notes.IsPointDown() ? 1 : 0; }, [](int) { return 1; }},
        {"Symbols P", TFProgramModule::tpSymbols, [&] { return static_cast<QWidget*>(symbols.CBPiano); }, Qt::Key_P,
         Qt::NoModifier, pianoStep, [](int V) { return (V + 1) % 4; }},
    };
    for (const auto& c : cases) {
        Main->SetAttached(c.Palette, false);
        TFPalette& form = *Main->Palettes[c.Palette];
        form.show();
        QApplication::processEvents();
        ASSERT_TRUE(form.isWindow()) << c.Name;
        int before = c.Value();
        Type(c.Focus(), c.Key, c.Shift);
        EXPECT_EQ(c.Value(), c.Next(before)) << c.Name << ", floating";

        Main->SetAttached(c.Palette, true);
        Page(c.Palette);
        Main->activateWindow();
        QApplication::setActiveWindow(Main.get());
        QApplication::processEvents();
        before = c.Value();
        Type(ViewWidget(), c.Key, c.Shift);
        EXPECT_EQ(c.Value(), c.Next(before)) << c.Name << ", docked";
    }
}

// After a click into the score the Piano palette still takes the letters of
// its keys: C enters C, Shift+D C sharp; Ctrl+O and Ctrl+S from the score
// run Open and Save.
TEST_F(WindowKeys, PianoLettersAndMenuKeysWorkAfterAClickIntoTheScore)
{
    Page(TFProgramModule::tpPiano);
    QWidget* view = Editor->CvWindowHost;
    ASSERT_NE(view, nullptr);
    const QPointF at(view->width() / 2.0, view->height() / 3.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
    // The keyboard loses the focus to the score, as a real press takes it there.
    Main->Piano()->MKKeyboard->clearFocus();
    QApplication::processEvents();
    ASSERT_FALSE(Main->Piano()->MKKeyboard->hasFocus());
    Score().ClearUndo();
    auto pitches = [&] {
        std::string s;
        for (int m = 0; m < Score().ActivePart()->MeasureCount(); ++m)
            for (const TCvItem* item : Score().ActivePart()->GetMeasure(m)->Items())
                if (item->Kind() == ikNote) {
                    s += std::to_string(item->GetU8(NoteBlock::Pitch) & 0x0F);
                    for (const TCvItem* sign : static_cast<const TCvNote*>(item)->Items())
                        if (sign->Kind() == ikAccidental) s += "#";
                    s += " ";
                }
        return s;
    };
    Type(view, Qt::Key_C, Qt::NoModifier, "c");
    EXPECT_EQ(Score().GetUndoCount(), 1);
    Type(view, Qt::Key_D, Qt::ShiftModifier, "D");
    EXPECT_EQ(Score().GetUndoCount(), 2);
    EXPECT_EQ(pitches(), "0 0# ");

    std::vector<std::string> ran;
    for (const char* name : {"AOpen", "ASave"})
        Main->Action(name)->SetOnExecute([&ran, name](TObject*) { ran.push_back(name); });
    Type(view, Qt::Key_O, Qt::ControlModifier);
    Type(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<std::string>{"AOpen", "ASave"}));
    EXPECT_EQ(Score().GetUndoCount(), 2);
}

// The File and Edit menus' keys typed into a floating palette run the main
// window's commands: Ctrl+N makes a new score as from the window itself, and
// so on for the other commands; a text box of the palette keeps its keys.
TEST_F(WindowKeys, TheMenuKeysWorkFromAFloatingPalette)
{
    InstallNewCommand(*Main);
    TFPiano& piano = *Main->Piano();
    Main->SetAttached(TFProgramModule::tpPiano, false);
    piano.show();
    piano.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(piano.isWindow());
    QWidget* keys = piano.MKKeyboard;
    ASSERT_EQ(keys->window(), &piano);

    QTimer::singleShot(0, [] {
        auto* wizard = dynamic_cast<TFNewComposition*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        wizard->BBOk->click();
    });
    Type(keys, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Main->DocumentCount(), 2);
    TFFileEditor* second = Main->GetActiveEditor();
    ASSERT_NE(second, Editor);

    // A note typed on the floating keyboard, undone and redone from it.
    second->CvScore.ClearUndo();
    Type(keys, Qt::Key_C, Qt::NoModifier, "c");
    ASSERT_EQ(second->CvScore.GetUndoCount(), 1);
    Type(keys, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second->CvScore.GetUndoCount(), 0);
    Type(keys, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(second->CvScore.GetUndoCount(), 1);

    // The other commands run once each.
    std::vector<std::string> ran;
    for (const char* name : {"AOpen", "ASave", "APrint", "ARedo"})
        Main->Action(name)->SetOnExecute([&ran, name](TObject*) { ran.push_back(name); });
    for (int key : {Qt::Key_O, Qt::Key_S, Qt::Key_P}) Type(keys, key, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<std::string>{"AOpen", "ASave", "APrint"}));

    // A text box on the palette keeps its keys: no command, no undo of the score.
    auto* box = new QLineEdit(piano.PClient);
    Type(box, Qt::Key_O, Qt::ControlModifier);
    Type(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(second->CvScore.GetUndoCount(), 1);
    delete box;

    // Shift+Ctrl+Z is Redo, once there is something to redo.
    Type(keys, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second->CvScore.GetUndoCount(), 0);
    Type(keys, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ran, (std::vector<std::string>{"AOpen", "ASave", "APrint", "ARedo"}));

    // Docked again, the keys go the window's way, once.
    Main->SetAttached(TFProgramModule::tpPiano, true);
    Page(TFProgramModule::tpPiano);
    QApplication::setActiveWindow(Main.get());
    QApplication::processEvents();
    Type(keys, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(ran.size(), 5u);
}

// The helper opens beside the window without taking the keys from it, and
// the menu keys typed while it is the active window still run the commands.
TEST_F(WindowKeys, TheMenuKeysWorkWhileTheHelperIsInFront)
{
    Main->Action("AHelper")->Execute();
    TFHelperModule* helper = TFHelperModule::Instance();
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->testAttribute(Qt::WA_ShowWithoutActivating));

    // A note typed on the window's piano keyboard: the score has a step to
    // undo and something to save.
    auto& piano = static_cast<TFPiano&>(Page(TFProgramModule::tpPiano));
    Score().ClearUndo();
    Type(piano.MKKeyboard, Qt::Key_C, Qt::NoModifier, "c");
    ASSERT_EQ(Score().GetUndoCount(), 1);

    std::vector<std::string> ran;
    for (const char* name : {"AOpen", "ASave", "APrint"})
        Main->Action(name)->SetOnExecute([&ran, name](TObject*) { ran.push_back(name); });
    QApplication::setActiveWindow(helper);
    QApplication::processEvents();
    for (int key : {Qt::Key_O, Qt::Key_S, Qt::Key_P}) Type(helper->HHelper, key, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<std::string>{"AOpen", "ASave", "APrint"}));
    Type(helper, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Score().GetUndoCount(), 0);
    helper->close();

    // No window active (the focus left on the desktop after a dialog): the
    // keys typed into the window still run its commands.
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    Type(ViewWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<std::string>{"AOpen", "ASave", "APrint", "AOpen"}));
}

} // namespace

} // namespace WindowKeyRoutingTestCases
