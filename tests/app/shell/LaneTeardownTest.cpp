// Every editor strip of a document, opened in the shown main window, edited
// (a click into it and Shift+End) and then closed by each way the user has:
// another editor from the Windows menu, its own menu item, its close button,
// the close button of its floating window, docking back from another floating
// window, closing the document from the menu or by its button, closing the
// main window and the program's end without a close. A strip its document has
// let go is never painted again: a paint that reaches it while it is being
// destroyed reads what its destructor has freed.

#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "ModalAnswer.h"
#include "platform/Geometry.h"
#include "score/ui/LaneHosts.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace LaneTeardownTestCases {

namespace {

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "lane-teardown";
const std::filesystem::path Example = std::filesystem::path(CV_RESOURCES_DIR) / "DemoFiles" / "examples.sfd";

using TKind = TFFileEditor::TStripKind;

struct TLane {
    TKind Kind;
    const char* MenuItem;
    const char* Other; // the menu item of another editor, which replaces this one
};

const TLane Lanes[] = {{TFFileEditor::skVelocity, "MIVelocityEditor", "MIPlayBackEditor"},
                       {TFFileEditor::skPlayback, "MIPlayBackEditor", "MIMIDIEventEditor"},
                       {TFFileEditor::skEvent, "MIMIDIEventEditor", "MILyricEditor"},
                       {TFFileEditor::skLyric, "MILyricEditor", "MIMIDIEventEditor"},
                       {TFFileEditor::skSecondView, "MISplit", "MILyricEditor"}};

enum TRoute { rOtherEditor, rSameMenuItem, rCloseButton, rWindowClose, rDockBack, rDocumentClose, rDocumentButton };
const TRoute Routes[] = {rOtherEditor, rSameMenuItem,  rCloseButton,   rWindowClose,
                         rDockBack,    rDocumentClose, rDocumentButton};

const char* RouteName(TRoute Route)
{
    switch (Route) {
    case rOtherEditor: return "another editor from the menu";
    case rSameMenuItem: return "its menu item";
    case rCloseButton: return "its close button";
    case rWindowClose: return "closing its floating window";
    case rDockBack: return "docking back from another window";
    case rDocumentClose: return "closing the document from the menu";
    case rDocumentButton: return "the document's close button";
    }
    return "";
}

QWidget* StripOf(const TFFileEditor& Editor, TKind Kind)
{
    switch (Kind) {
    case TFFileEditor::skVelocity: return Editor.VelocityStrip();
    case TFFileEditor::skPlayback: return Editor.PlaybackStrip();
    case TFFileEditor::skEvent: return Editor.EventStrip();
    case TFFileEditor::skLyric: return Editor.LyricStrip();
    case TFFileEditor::skSecondView: return Editor.SecondView();
    default: return nullptr;
    }
}

TECCharButton* CloseButtonOf(const TFFileEditor& Editor, TKind Kind)
{
    switch (Kind) {
    case TFFileEditor::skVelocity: return Editor.SBCloseVelocity;
    case TFFileEditor::skPlayback: return Editor.SBClosePlayback;
    case TFFileEditor::skEvent: return Editor.SBCloseEvent;
    case TFFileEditor::skLyric: return Editor.CBCloseLyric;
    default: return Editor.CBCloseSplit;
    }
}

TECCharButton* WindowButtonOf(const TFFileEditor& Editor, TKind Kind)
{
    switch (Kind) {
    case TFFileEditor::skVelocity: return Editor.SBUnttachVelocity;
    case TFFileEditor::skPlayback: return Editor.SBUnttachPlayback;
    case TFFileEditor::skEvent: return Editor.SBUnttachEvent;
    case TFFileEditor::skLyric: return Editor.CBUnttachLyric;
    default: return Editor.SBUnttachSplit;
    }
}

// A click into the strip's first line and Shift+End, as the user gives them;
// the close that follows comes before the event loop runs again.
void Edit(QWidget* Strip)
{
    const QPointF at(6, 8);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, Strip->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Strip, &click);
    }
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent end(type, Qt::Key_End, Qt::ShiftModifier);
        QApplication::sendEvent(Strip, &end);
    }
}

// Counts the paints that reach a strip after its document let it go (took
// it out of its strip list, or was itself destroyed).
class TLatePaints : public QObject {
public:
    void Watch(QWidget* Strip, TFFileEditor& Editor)
    {
        FEditors[Strip] = &Editor;
        Strip->installEventFilter(this);
    }
    // The late paints since the last call.
    int Take() { return std::exchange(FCount, 0); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) {
            auto* strip = static_cast<QWidget*>(Watched);
            const QPointer<TFFileEditor>& editor = FEditors[strip];
            if (!editor || std::find(editor->Strips().begin(), editor->Strips().end(), strip) == editor->Strips().end())
                ++FCount;
        }
        return false;
    }

private:
    std::map<QWidget*, QPointer<TFFileEditor>> FEditors;
    int FCount = 0;
};

class LaneTeardown : public ::testing::Test {
protected:
    LaneTeardown()
    {
        std::filesystem::create_directories(Folder);
        std::filesystem::remove(Folder / "ProgramSetting.ini");
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
    }
    ~LaneTeardown() override
    {
        Main.reset();
        FinalizeProgramSettings();
    }

    TFProgramModule& Create()
    {
        Main = std::make_unique<TFProgramModule>(std::vector<std::string>{});
        Main->resize(1100, 800);
        Main->show();
        Main->activateWindow();
        QApplication::processEvents();
        return *Main;
    }

    // The example score in a tab of its own, no strip open.
    TFFileEditor& OpenExample()
    {
        ProgramSettings()->WriteInteger("FFileEditor", "Editor", 0);
        EXPECT_TRUE(Main->OpenFile(Example.string(), false));
        TFFileEditor* editor = Main->GetActiveEditor();
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(editor->Strips().empty());
        QApplication::processEvents();
        return *editor;
    }

    // An item of Windows > Editors chosen as the user does: a click on the
    // menu bar's "Windows" takes the focus to the bar and opens the menu; the
    // item's click closes it and gives the focus back before it runs.
    void Choose(const char* Item)
    {
        const TRect& r = Main->MenuItem("MIWindows")->ItemRect();
        const QPointF at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        TECMenu* bar = Main->MMProgramModule;
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &click);
        }
        Main->MenuItem(Item)->Click();
    }

    // Opens the lane from the Windows menu, shown and painted once, and edits it.
    QWidget* OpenAndEdit(TFFileEditor& Editor, const TLane& Lane)
    {
        Choose(Lane.MenuItem);
        QWidget* strip = StripOf(Editor, Lane.Kind);
        EXPECT_NE(strip, nullptr);
        if (!strip) return nullptr;
        QApplication::processEvents();
        EXPECT_TRUE(strip->isVisible());
        Late.Watch(strip, Editor);
        Edit(strip);
        return strip;
    }

    // A strip closed the way Route names; the document is open again afterwards.
    void Close(TFFileEditor*& Editor, const TLane& Lane, TRoute Route)
    {
        TFFileEditor& e = *Editor;
        switch (Route) {
        case rOtherEditor: {
            Choose(Lane.Other);
            EXPECT_EQ(StripOf(e, Lane.Kind), nullptr);
            // The other editor goes the same way it came.
            Choose(Lane.Other);
            break;
        }
        case rSameMenuItem: Choose(Lane.MenuItem); break;
        case rCloseButton: CloseButtonOf(e, Lane.Kind)->Click(); break;
        case rWindowClose: {
            QWidget* strip = StripOf(e, Lane.Kind);
            TFLaneHost* host = e.HostOf(strip);
            ASSERT_NE(host, nullptr);
            host->close();
            e.SetAttachedEditors(true);
            break;
        }
        case rDockBack: {
            // A second editor floats beside this one; its window's dock button
            // keeps that one and frees this.
            Choose(Lane.Other);
            QWidget* other = e.Strips().back();
            TFLaneHost* host = e.HostOf(other);
            ASSERT_NE(host, nullptr);
            ASSERT_GT(host->Skin()->Buttons().Count(), 1);
            host->Skin()->Buttons().Items(1)->Execute(host);
            EXPECT_TRUE(e.AttachedEditors());
            EXPECT_EQ(e.Strips(), std::vector<QWidget*>{other});
            Choose(Lane.Other);
            break;
        }
        case rDocumentClose:
        case rDocumentButton: {
            TModalAnswers answers;
            if (e.Modified())
                answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->done(TFMessageBlock::mrNo); });
            if (Route == rDocumentClose) {
                Main->Action("AClose")->Execute();
            } else {
                // The button closes the document once its click is over.
                e.CBClose->Click();
                QApplication::processEvents();
            }
            EXPECT_TRUE(Main->Editors().empty());
            Editor = &OpenExample();
            return;
        }
        }
        EXPECT_EQ(StripOf(e, Lane.Kind), nullptr);
        EXPECT_TRUE(e.Strips().empty());
        if (e.Modified()) e.CvScore.Undo(100);
    }

    std::unique_ptr<TFProgramModule> Main;
    TLatePaints Late;
};

TEST_F(LaneTeardown, EveryStripClosesByEveryRouteWithoutPaintingHalfDestroyed)
{
    for (const TLane& lane : Lanes)
        for (bool closeMain : {true, false}) {
            SCOPED_TRACE(lane.MenuItem);
            Create();
            TFFileEditor* editor = &OpenExample();
            for (TRoute route : Routes) {
                SCOPED_TRACE(RouteName(route));
                if (route == rWindowClose || route == rDockBack) {
                    ASSERT_NE(OpenAndEdit(*editor, lane), nullptr);
                    // Floating, and edited again in its window.
                    WindowButtonOf(*editor, lane.Kind)->Click();
                    ASSERT_FALSE(editor->AttachedEditors());
                    QApplication::processEvents();
                    Edit(StripOf(*editor, lane.Kind));
                } else {
                    ASSERT_NE(OpenAndEdit(*editor, lane), nullptr);
                }
                Close(editor, lane, route);
                EXPECT_EQ(Late.Take(), 0);
                QApplication::processEvents();
            }
            // The program's end with the edited strip open: by the main
            // window's close, or by its destruction alone.
            ASSERT_NE(OpenAndEdit(*editor, lane), nullptr);
            TModalAnswers answers;
            if (editor->Modified())
                answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->done(TFMessageBlock::mrNo); });
            if (closeMain) Main->close();
            Main.reset();
            EXPECT_EQ(Late.Take(), 0);
        }
}

// Closing the lyric strip that held the focus and a text selection gives the
// clipboard commands back to the view, and the menu shows it at once.
TEST_F(LaneTeardown, ClosingTheFocusedLyricStripUpdatesTheActionStates)
{
    TFProgramModule& m = Create();
    TFFileEditor& editor = OpenExample();
    const TLane& lyric = Lanes[3];
    ASSERT_EQ(lyric.Kind, TFFileEditor::skLyric);
    for (TRoute route : {rOtherEditor, rSameMenuItem, rCloseButton, rWindowClose}) {
        SCOPED_TRACE(RouteName(route));
        QWidget* strip = OpenAndEdit(editor, lyric);
        ASSERT_NE(strip, nullptr);
        if (route == rWindowClose) {
            WindowButtonOf(editor, lyric.Kind)->Click();
            QApplication::processEvents();
            Edit(strip);
        }
        const auto& lane = static_cast<TQtLaneStrip*>(strip)->Control();
        ASSERT_TRUE(static_cast<const TCvLyricEditor&>(lane).HasSelection());
        // The click gave the strip the focus.
        ASSERT_EQ(editor.FocusedControl(), strip);
        ASSERT_TRUE(m.Action("ACopy")->Enabled());
        TFFileEditor* e = &editor;
        Close(e, lyric, route);
        EXPECT_EQ(editor.FocusedControl(), nullptr);
        EXPECT_FALSE(editor.CanCopy());
        EXPECT_FALSE(m.Action("ACopy")->Enabled());
        EXPECT_FALSE(m.Action("ACut")->Enabled());
        EXPECT_EQ(Late.Take(), 0);
        QApplication::processEvents();
    }
}

} // namespace

} // namespace LaneTeardownTestCases
