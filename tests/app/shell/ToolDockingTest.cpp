/*
 * Exercises the palettes of the main window as they move between pages of its notebook and
 * floating tool windows of their own. The fixture opens an empty settings file, and Start then
 * builds a main window and hands it one small form per palette; nothing else in the fixture works
 * before Start has run. Tests then drive the window by synthetic mouse events, clicks and setters,
 * and compare its own account of a palette with the widget tree, the tab, the menu item, the
 * palette button and the settings keys. Restart rebuilds the window over the same settings to see
 * what was kept.
 */
#include "controls/Action.h"
#include "controls/DockDrag.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "platform/IniFile.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace ToolDockingTestCases {

namespace {

using P = TFProgramModule::TPalette;

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app";

// A palette form as the palettes make them: a tool window whose controls lie
// on "PClient".
class TPaletteForm : public QWidget {
public:
    // Qt::Tool makes the form a window of its own even though it has a parent; the parent still
    // owns it, so it dies with the main window.
    TPaletteForm(TFProgramModule* Main, P Palette) : QWidget(Main, Qt::Tool)
    {
        setObjectName(QString("F") + TFProgramModule::PaletteName(Palette));
        resize(300, 120);
        // Docking reparents this widget rather than the form. Button goes along as its child, so
        // Button->window() tells which window the controls are in.
        Client = new QWidget(this);
        Client->setObjectName("PClient");
        Button = new QPushButton("Tool", Client);
    }
    QWidget* Client;
    QPushButton* Button;
    // Raised by the callback that Start passes to SetPaletteForm.
    int Relayouts = 0;
};

class ToolDocking : public ::testing::Test {
protected:
    ToolDocking()
    {
        std::filesystem::create_directories(Folder);
        File = Folder / "ToolDocking.ini";
        // Keys left by an earlier run would make KeyWritten report writes that this test never
        // made, so the file goes before the settings are opened.
        std::filesystem::remove(File);
        InitializeProgramSettings(File.string());
    }
    ~ToolDocking() override
    {
        // Drag state lives outside the fixture and would carry over into the next test.
        DockDrag::CancelDrag();
        // Left to itself, this member would be destroyed after the destructor's body, when the
        // settings are already finalized.
        Main.reset();
        FinalizeProgramSettings();
    }
    // Fetches the settings anew on each call, so it stays right after a test initializes them
    // again.
    TIniFile& Ini() { return *ProgramSettings(); }
    // The main window with a form for every palette, attached as at start-up.
    TFProgramModule& Start()
    {
        // The assignment builds the new window before it drops an old one, so Restart and the drag
        // loop reset Main first.
        Main = std::make_unique<TFProgramModule>();
        Main->move(0, 0);
        // The main window is the active one, as when the user works in it.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(Main.get(), &activate);
        for (int p = 0; p < TFProgramModule::tpCount; ++p) {
            auto* form = new TPaletteForm(Main.get(), static_cast<P>(p));
            Forms[p] = form;
            Main->SetPaletteForm(static_cast<P>(p), form, [form] { ++form->Relayouts; });
            // True does not dock a palette regardless of its saved state: after a restart the
            // Symbols test expects Attached to be false although this same call was made.
            Main->ApplyAttached(static_cast<P>(p), true);
        }
        return *Main;
    }
    void Restart()
    {
        // Destroying the window sends no close event, so close() comes first, as when the user
        // quits. The settings stay open throughout, and the new window finds what the old one
        // wrote.
        Main->close();
        Main.reset();
        Start();
    }
    TECTabSheet* Sheet(P Palette) const { return Main->ToolSheets[Palette]; }
    TECMenuItem* MenuItem(P Palette) const
    {
        return Main->MenuItem(std::string("MI") + TFProgramModule::PaletteName(Palette));
    }
    // Looks at the real parent of the controls, which makes it an independent check on Attached,
    // the main window's own answer.
    bool Docked(P Palette) const { return Forms[Palette]->Client->parentWidget() == Sheet(Palette); }
    bool KeyWritten(P Palette, const char* Suffix)
    {
        // ReadBool cannot tell a missing key from one equal to its default, hence the test for
        // existence. Chords with the suffix "Attached" asks for "ChordsAttached".
        return Ini().ValueExists("FProgramModule", std::string(TFProgramModule::PaletteName(Palette)) + Suffix);
    }
    // Mouse events on the palette notebook, at points relative to the press.
    void Mouse(QEvent::Type Type, QPoint Local)
    {
        // Qt reports the buttons still held after the event, so a release of the only button
        // carries none.
        const Qt::MouseButtons buttons = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // Local is in the notebook's coordinates, Drag having added the press point already. It
        // may lie outside the notebook, as with an offset of -80 upwards.
        QMouseEvent e(Type, QPointF(Local), Main->PCTools->mapToGlobal(QPointF(Local)), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(Main->PCTools, &e);
    }
    // A press on the active page's tab, moves and a release.
    QPoint TabCentre() const
    {
        TRect r;
        // The result depends on the active page, so a test that drags a certain palette activates
        // its page first.
        Main->PCTools->GetTabRect(Main->PCTools->ActivePage(), r);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void Drag(std::initializer_list<QPoint> Moves, QPoint Drop)
    {
        // Taken once, before any event, because floating the page hides its tab; later points are
        // offsets from this one.
        const QPoint press = TabCentre();
        Mouse(QEvent::MouseButtonPress, press);
        for (QPoint m : Moves) Mouse(QEvent::MouseMove, press + m);
        Mouse(QEvent::MouseButtonRelease, press + Drop);
        // Delivers events posted during the release, so that the checks see the finished state.
        QApplication::processEvents();
    }

    std::filesystem::path File;
    std::unique_ptr<TFProgramModule> Main;
    // Not owned here: the main window deletes the forms, and Start refills the array.
    TPaletteForm* Forms[TFProgramModule::tpCount] = {};
};

TEST_F(ToolDocking, DraggingThePaletteTabFloatsItOnlyPastFortyPixels)
{
    struct TCase {
        std::initializer_list<QPoint> Moves;
        QPoint Drop;
        // The limit holds for each axis by itself: (40, -40) stays docked although it is about 56
        // away in a straight line, while (41, 0) floats.
        bool Floats;
    } cases[] = {
        {{{30, 0}, {30, 30}}, {30, 30}, false},     // never past the threshold: no drag
        {{{50, 0}}, {40, -40}, false},              // dragged, dropped within 40 of the start
        {{{50, 0}}, {41, 0}, true},                 // 41 to the right
        {{{0, -60}, {-20, -90}}, {-20, -90}, true}, // up and left, over the notebook's own area first
    };
    for (const TCase& c : cases) {
        TFProgramModule& m = Start();
        m.PCTools->SetActivePage(Sheet(TFProgramModule::tpChords));
        const QPoint start = m.PCTools->mapToGlobal(TabCentre());
        Drag(c.Moves, c.Drop);
        SCOPED_TRACE(c.Drop.x());
        // The press alone records the start, so this holds for the first case too, where no drag
        // follows.
        EXPECT_EQ(m.ToolDragStart(), start);
        TPaletteForm* form = Forms[TFProgramModule::tpChords];
        EXPECT_EQ(m.Attached(TFProgramModule::tpChords), !c.Floats);
        EXPECT_EQ(Docked(TFProgramModule::tpChords), !c.Floats);
        EXPECT_EQ(form->isVisible(), c.Floats);
        EXPECT_EQ(Sheet(TFProgramModule::tpChords)->TabVisible(), !c.Floats);
        // A drag that leaves the palette docked must not write the key at all.
        EXPECT_EQ(KeyWritten(TFProgramModule::tpChords, "Attached"), c.Floats);
        // The notebook refuses every drop: it keeps its fourteen pages.
        EXPECT_EQ(m.PCTools->GetPageCount(), TFProgramModule::tpCount);
        if (c.Floats) {
            EXPECT_FALSE(Ini().ReadBool("FProgramModule", "ChordsAttached", true));
            // The form's bottom left corner lands on the drop point: with a height of 120 and a
            // drop at (41, 0), its top left is 41 right of and 120 above the start.
            EXPECT_EQ(form->pos(), start + c.Drop - QPoint(0, form->height()));
            EXPECT_EQ(DragKind(form), dkDrag);
            EXPECT_EQ(form->Button->window(), form);
        } else {
            EXPECT_EQ(DragKind(form), dkDock);
            EXPECT_EQ(form->Button->window(), m.window());
        }
        // The window goes while its settings still exist; then the file is removed so that the
        // next case starts without keys.
        Main.reset();
        std::filesystem::remove(File);
        InitializeProgramSettings(File.string());
    }
}

TEST_F(ToolDocking, NoDragWhileALessonRunsOrWithoutAForm)
{
    TFProgramModule& m = Start();
    BrevantInterface::SetLessonRunning(true);
    // 80 upwards is well past the limit of 40, so only the running lesson can hold the palette
    // back.
    Drag({{0, -80}}, {0, -80});
    // The flag is global and is cleared before the checks, so it cannot affect later tests.
    BrevantInterface::SetLessonRunning(false);
    EXPECT_TRUE(m.Attached(TFProgramModule::tpNotes));
    // A null point shows that even the press was ignored.
    EXPECT_EQ(m.ToolDragStart(), QPoint());
    // A page whose palette has no form yet is not dragged.
    m.SetPaletteForm(TFProgramModule::tpNotes, nullptr);
    Drag({{0, -80}}, {0, -80});
    EXPECT_FALSE(DockDrag::Dragging());
    EXPECT_TRUE(m.Attached(TFProgramModule::tpNotes));
    EXPECT_FALSE(KeyWritten(TFProgramModule::tpNotes, "Attached"));
}

TEST_F(ToolDocking, FloatingAndDockingMoveTheSameControlsAndWriteTheKey)
{
    TFProgramModule& m = Start();
    QPushButton* button = Forms[TFProgramModule::tpGuitar]->Button;
    // Docking at start-up may already have raised the count, so the later check is relative: one
    // relayout for floating and one for docking.
    const int relayouts = Forms[TFProgramModule::tpGuitar]->Relayouts;
    m.PCTools->SetActivePage(Sheet(TFProgramModule::tpGuitar));
    // Acts on the active page, which is why the Guitar page is activated just before.
    m.SBUnttachToolClick();
    EXPECT_FALSE(m.Attached(TFProgramModule::tpGuitar));
    // The default is the opposite of the expected value, so a missing key fails the check; the
    // read after docking does the same with false.
    EXPECT_FALSE(Ini().ReadBool("FProgramModule", "GuitarAttached", true));
    EXPECT_EQ(button->window(), Forms[TFProgramModule::tpGuitar]);
    EXPECT_TRUE(Forms[TFProgramModule::tpGuitar]->isVisible());
    EXPECT_TRUE(m.PaletteButtons[TFProgramModule::tpGuitar]->Visible());
    m.SetGuitarAttached(true);
    EXPECT_TRUE(Ini().ReadBool("FProgramModule", "GuitarAttached", false));
    EXPECT_EQ(button->window(), m.window());
    EXPECT_FALSE(Forms[TFProgramModule::tpGuitar]->isVisible());
    EXPECT_EQ(m.PCTools->ActivePage(), Sheet(TFProgramModule::tpGuitar));
    EXPECT_EQ(Forms[TFProgramModule::tpGuitar]->Relayouts, relayouts + 2);
    // The page's buttons stand at the right edge of the active page, clear of the palette's controls.
    EXPECT_EQ(m.PTools->parentWidget(), Sheet(TFProgramModule::tpGuitar));
    // QRect::right() is x + width - 1, so a panel flush with a page 300 wide ends at 299.
    EXPECT_EQ(m.PTools->geometry().right(), Sheet(TFProgramModule::tpGuitar)->width() - 1);
    EXPECT_EQ(Sheet(TFProgramModule::tpGuitar)->contentsMargins().right(), m.PTools->width());

    // The Close button hides the page; its button appears on the palette bar.
    m.SBCloseToolClick();
    EXPECT_FALSE(Sheet(TFProgramModule::tpGuitar)->TabVisible());
    EXPECT_TRUE(m.PaletteButtons[TFProgramModule::tpGuitar]->Visible());
}

// A page shown while a palette form is the active window (a palette
// re-docked from its form) carries the Window and Close buttons too.
TEST_F(ToolDocking, ThePageButtonsFollowThePageShownWhileAFormIsActive)
{
    TFProgramModule& m = Start();
    m.PCTools->SetActivePage(Sheet(TFProgramModule::tpKeyboard));
    QEvent deactivate(QEvent::WindowDeactivate);
    // Takes back the activation sent by Start, so the main window counts as inactive while the
    // palette is re-docked.
    QApplication::sendEvent(&m, &deactivate);
    m.SetGuitarAttached(false);
    m.SetGuitarAttached(true);
    ASSERT_EQ(m.PCTools->ActivePage(), Sheet(TFProgramModule::tpGuitar));
    EXPECT_EQ(m.PTools->parentWidget(), Sheet(TFProgramModule::tpGuitar));
    m.PCTools->SetActivePage(Sheet(TFProgramModule::tpNotes));
    EXPECT_EQ(m.PTools->parentWidget(), Sheet(TFProgramModule::tpNotes));
    // The page left behind must give back the margin it had reserved for the buttons.
    EXPECT_EQ(Sheet(TFProgramModule::tpGuitar)->contentsMargins().right(), 0);
}

TEST_F(ToolDocking, AClosedNotesPageComesBackFromItsButton)
{
    TFProgramModule& m = Start();
    m.PCTools->SetActivePage(Sheet(TFProgramModule::tpNotes));
    m.SBCloseToolClick();
    TECMenuItem* button = m.PaletteButtons[TFProgramModule::tpNotes];
    EXPECT_TRUE(button->Visible());
    EXPECT_EQ(button->Hint(), "Notes <Alt+N>");
    // Unchecked by hand so that the check mark expected below can only come from the click.
    MenuItem(TFProgramModule::tpNotes)->SetChecked(false);
    button->Click();
    EXPECT_TRUE(Sheet(TFProgramModule::tpNotes)->TabVisible());
    EXPECT_EQ(m.PCTools->ActivePage(), Sheet(TFProgramModule::tpNotes));
    EXPECT_TRUE(MenuItem(TFProgramModule::tpNotes)->Checked());
    EXPECT_TRUE(Docked(TFProgramModule::tpNotes));
    EXPECT_FALSE(button->Visible());
}

// Each palette page names its palette and its Alt key, as its tool-bar button does.
TEST_F(ToolDocking, PalettePagesHintTheirNameAndKey)
{
    TFProgramModule& m = Start();
    const struct {
        TFProgramModule::TPalette Palette;
        const char* Hint;
    } cases[] = {{TFProgramModule::tpNotes, "Notes <Alt+N>"},
                 {TFProgramModule::tpTerms, "Expressions <Alt+T>"},
                 {TFProgramModule::tpNavigator, "Navigator <Alt+V>"},
                 {TFProgramModule::tpPlaying, "Playing"},
                 {TFProgramModule::tpRecording, "Recording"}};
    for (const auto& c : cases) EXPECT_EQ(Sheet(c.Palette)->Hint(), c.Hint) << c.Hint;
    for (int p = 0; p < TFProgramModule::tpCount; ++p)
        EXPECT_EQ(Sheet(static_cast<TFProgramModule::TPalette>(p))->Hint(), m.PaletteButtons[p]->Hint()) << p;
}

TEST_F(ToolDocking, AFloatingPaletteHiddenFromTheBarStaysHiddenAfterARestart)
{
    TFProgramModule& m = Start();
    m.SetSymbolsAttached(false);
    ASSERT_TRUE(Forms[TFProgramModule::tpSymbols]->isVisible());
    m.PaletteButtons[TFProgramModule::tpSymbols]->Click();
    EXPECT_FALSE(Forms[TFProgramModule::tpSymbols]->isVisible());
    EXPECT_FALSE(MenuItem(TFProgramModule::tpSymbols)->Checked());
    m.PaletteButtons[TFProgramModule::tpSymbols]->Click();
    EXPECT_TRUE(Forms[TFProgramModule::tpSymbols]->isVisible());
    EXPECT_TRUE(MenuItem(TFProgramModule::tpSymbols)->Checked());
    // This third click leaves the form hidden, the state the restart has to keep.
    m.PaletteButtons[TFProgramModule::tpSymbols]->Click();

    // From here on m refers to a destroyed window, so the checks go through Main.
    Restart();
    EXPECT_FALSE(Ini().ReadBool("FProgramModule", "SymbolsVisible", true));
    EXPECT_FALSE(Main->Attached(TFProgramModule::tpSymbols));
    EXPECT_FALSE(Forms[TFProgramModule::tpSymbols]->isVisible());
    EXPECT_FALSE(Sheet(TFProgramModule::tpSymbols)->TabVisible());
    EXPECT_EQ(Forms[TFProgramModule::tpSymbols]->Button->window(), Forms[TFProgramModule::tpSymbols]);
    EXPECT_TRUE(Main->PaletteButtons[TFProgramModule::tpSymbols]->Visible());
    // A docked palette whose page was closed comes back docked and closed.
    Main->PCTools->SetActivePage(Sheet(TFProgramModule::tpTerms));
    Main->SBCloseToolClick();
    Restart();
    EXPECT_TRUE(Main->Attached(TFProgramModule::tpTerms));
    EXPECT_FALSE(Sheet(TFProgramModule::tpTerms)->TabVisible());
    EXPECT_TRUE(Docked(TFProgramModule::tpTerms));
}

TEST_F(ToolDocking, TheWindowsMenuShowsAndHidesDockedAndFloatingPalettes)
{
    TFProgramModule& m = Start();
    for (bool floating : {false, true}) {
        // The first pass ends with the palette docked and shown, which is where floating starts
        // from.
        if (floating) m.SetDesignAttached(false);
        TECMenuItem* item = MenuItem(TFProgramModule::tpDesign);
        m.MIWindowMenuShow();
        ASSERT_TRUE(item->Checked());
        item->Click(); // unchecks
        EXPECT_FALSE(m.PaletteShown(TFProgramModule::tpDesign)) << floating;
        EXPECT_TRUE(m.PaletteButtons[TFProgramModule::tpDesign]->Visible());
        item->Click();
        EXPECT_TRUE(m.PaletteShown(TFProgramModule::tpDesign)) << floating;
        EXPECT_EQ(Sheet(TFProgramModule::tpDesign)->TabVisible(), !floating);
        EXPECT_EQ(Forms[TFProgramModule::tpDesign]->isVisible(), floating);
        if (!floating) {
            EXPECT_EQ(m.PCTools->ActivePage(), Sheet(TFProgramModule::tpDesign));
        }
    }
    // Close all tools hides the floating ones only.
    m.Action("ACloseAllTools")->Execute();
    EXPECT_FALSE(Forms[TFProgramModule::tpDesign]->isVisible());
    EXPECT_TRUE(Sheet(TFProgramModule::tpNotes)->TabVisible());
}

TEST_F(ToolDocking, AttachAllAndShowAll)
{
    TFProgramModule& m = Start();
    // Every palette docked already: nothing is written.
    m.SetPlayingAttached(true);
    m.SetRecordingAttached(true);
    // Clears whatever the two setters wrote, so a key found afterwards comes from the action.
    Ini().EraseSection("FProgramModule");
    m.Action("AAttachAllTools")->Execute();
    for (int p = 0; p < TFProgramModule::tpCount; ++p) EXPECT_FALSE(KeyWritten(static_cast<P>(p), "Attached")) << p;

    m.SetDesignAttached(false);
    m.SetGuitarAttached(false);
    // With Notes active, finding Guitar active afterwards proves that attaching switched the page.
    m.PCTools->SetActivePage(Sheet(TFProgramModule::tpNotes));
    m.Action("AAttachAllTools")->Execute();
    EXPECT_TRUE(Docked(TFProgramModule::tpDesign));
    EXPECT_TRUE(Docked(TFProgramModule::tpGuitar));
    EXPECT_TRUE(Ini().ReadBool("FProgramModule", "DesignAttached", false));
    EXPECT_EQ(m.PCTools->ActivePage(), Sheet(TFProgramModule::tpGuitar));

    // Show all: every page shown, the Navigator's the last made active; Playing and Recording as they were.
    Sheet(TFProgramModule::tpKeyboard)->SetTabVisible(false);
    Sheet(TFProgramModule::tpPlaying)->SetTabVisible(false);
    m.SetModifyAttached(false);
    // Modify is now floating but hidden; the action must show its form.
    Forms[TFProgramModule::tpModify]->hide();
    m.Action("AShowAllTools")->Execute();
    EXPECT_EQ(m.PCTools->ActivePage(), Sheet(TFProgramModule::tpNavigator));
    EXPECT_TRUE(Sheet(TFProgramModule::tpKeyboard)->TabVisible());
    EXPECT_TRUE(Forms[TFProgramModule::tpModify]->isVisible());
    EXPECT_FALSE(Sheet(TFProgramModule::tpPlaying)->TabVisible());
    EXPECT_TRUE(m.PaletteButtons[TFProgramModule::tpPlaying]->Visible());
    EXPECT_FALSE(m.PaletteButtons[TFProgramModule::tpKeyboard]->Visible());
}

} // namespace

} // namespace ToolDockingTestCases
