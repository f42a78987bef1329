// The document window's strips against its settings keys (toggles, docking,
// floating, heights, the last kind reopened), its project tree and the
// panels' places.

#include "controls/ECCharButton.h"
#include "controls/ECPropertyView.h"
#include "HostsFixture.h"
#include "ModalAnswer.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FileEditorPanelsTestCases {

namespace {

using TKind = TFFileEditor::TStripKind;

// Lets a table row list kinds instead of calls. The default branch stands for the second view, so
// a kind added to the enumeration without its own case would toggle that view.
void Toggle(TFFileEditor& Window, TKind Kind)
{
    switch (Kind) {
    case TFFileEditor::skVelocity: Window.ToggleVelocityStrip(); break;
    case TFFileEditor::skPlayback: Window.TogglePlaybackStrip(); break;
    case TFFileEditor::skEvent: Window.ToggleEventStrip(); break;
    case TFFileEditor::skLyric: Window.ToggleLyricStrip(); break;
    default: Window.ToggleSecondView(); break;
    }
}

// The kinds of the open strips, oldest first.
std::vector<int> Kinds(const TFFileEditor& Window)
{
    // Gives the plain numbers that the tables and the "Editor" key use: 1 velocity, 2 playback, 3
    // event, 4 lyric, 20 second view.
    std::vector<int> kinds;
    for (QWidget* strip : Window.Strips()) kinds.push_back(Window.StripKindOf(strip));
    return kinds;
}

// A function rather than a constant path, so the folder is looked up when a test runs and not
// while the program's globals are being set up.
const auto Pitches = [] { return CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml"; };

// Each step: the toggles run in that mode, then the open kinds, the settings
// keys written and which strips float.
TEST_F(HostsTest, StripTogglesFollowTheDockedAndFloatingRules)
{
    const struct {
        const char* Name;
        bool Attached;
        std::vector<TKind> Toggles;
        std::vector<int> Open;
        // A value of -2 stands for a key that must hold some height above 0, where the exact
        // number does not matter.
        std::vector<std::pair<const char*, int>> Keys; // -1: not written
    } cases[] = {
        {"a toggle twice leaves nothing",
         true,
         {TFFileEditor::skVelocity, TFFileEditor::skVelocity},
         {},
         {{"VelocityHeight", 164}, {"Editor", 0}}},
        {"docked, the lyric strip replaces the velocity strip",
         true,
         {TFFileEditor::skVelocity, TFFileEditor::skLyric},
         {4},
         {{"VelocityHeight", 164}, {"LyricHeight", -1}, {"Editor", 4}}},
        {"floating, lanes open beside each other",
         false,
         {TFFileEditor::skVelocity, TFFileEditor::skPlayback, TFFileEditor::skEvent},
         {1, 2, 3},
         {{"VelocityHeight", -1}, {"Editor", 3}}},
        {"floating, the velocity toggle closes its strip",
         false,
         {TFFileEditor::skVelocity, TFFileEditor::skPlayback, TFFileEditor::skEvent, TFFileEditor::skVelocity},
         {2, 3},
         {{"Editor", 0}}},
        {"floating, a lane closes the second view",
         false,
         {TFFileEditor::skSecondView, TFFileEditor::skPlayback},
         {2},
         {{"SplitHeight", -2}, {"Editor", 2}}},
        {"floating, the second view leaves the lanes",
         false,
         {TFFileEditor::skEvent, TFFileEditor::skSecondView},
         {3, 20},
         {{"Editor", 20}}},
        {"docked, the second view replaces a lane",
         true,
         {TFFileEditor::skEvent, TFFileEditor::skSecondView},
         {20},
         {{"EventHeight", 200}, {"Editor", 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this, keys left by the case before would spoil the "not written" checks and the
        // default heights.
        Ini().EraseSection("FFileEditor");
        // Written before the window is built, as the window takes its mode from this key at the
        // start.
        Ini().WriteBool("FFileEditor", "AttachedEditors", c.Attached);
        // Each case's window is gone before the next is built. A second living window would use a
        // section of its own, and the keys read below would not be its keys.
        TFFileEditor window;
        ASSERT_EQ(window.AttachedEditors(), c.Attached);
        for (TKind kind : c.Toggles) Toggle(window, kind);
        EXPECT_EQ(Kinds(window), c.Open);
        // A docked strip's height is stored when it closes. In the second case the velocity strip
        // opens at 164 and the lyric toggle closes it, so VelocityHeight is 164, while LyricHeight
        // is still missing because that strip is open. "Editor" holds the kind opened last, and
        // closing a strip sets it to 0 even if others stay open, as in the fourth case.
        for (const auto& [key, value] : c.Keys) {
            // The default of -1 tells a missing key from a stored 0.
            const int stored = Ini().ReadInteger("FFileEditor", key, -1);
            if (value == -2)
                EXPECT_GT(stored, 0) << key;
            else
                EXPECT_EQ(stored, value) << key;
        }
        for (QWidget* strip : window.Strips()) {
            // The mode holds for all open strips at once: floating, each has a host; docked, none
            // has one and each lies in PEditor.
            EXPECT_EQ(window.HostOf(strip) != nullptr, !c.Attached);
            if (c.Attached) EXPECT_EQ(strip->parentWidget(), window.PEditor);
        }
        // The splitter sizes a docked strip, so it hides when the strips float or none is open.
        EXPECT_EQ(window.SEditor->isHidden(), !c.Attached || window.Strips().empty());
        // Only the docked kind's panel shows.
        const std::pair<int, QWidget*> panels[] = {
            {1, window.PVelocity}, {2, window.PPlayback}, {3, window.PEvent}, {4, window.PLyric}, {20, window.PSplit}};
        // Docked, at most one strip is open, so the last entry of Open names the one visible
        // panel. Floating, all five panels are hidden.
        for (const auto& [kind, panel] : panels)
            EXPECT_EQ(!panel->isHidden(), c.Attached && !c.Open.empty() && c.Open.back() == kind)
                << panel->objectName().toStdString();
    }
}

TEST_F(HostsTest, StripHeightsTheLastKindAndTheSectionsOfSeveralWindows)
{
    CV_NEED_CORPUS(Pitches());
    {
        // This block ends the lives of both windows, so that the window built after it gets the
        // plain "FFileEditor" section again.
        TFFileEditor window;
        window.SetFileName(Pitches().string());
        window.resize(900, 700);
        window.show();
        window.ToggleLyricStrip();
        EXPECT_EQ(window.Strips().back()->height(), 200);
        // The splitter over the strip gives it more room.
        ASSERT_FALSE(window.SEditor->isHidden());
        // The layout has to settle first, or the splitter's place on the screen would not yet be
        // the real one.
        QApplication::processEvents();
        const QPoint at(10, 2), global = window.SEditor->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.SEditor, &press);
        // The pointer goes from y 2 to y -48, which is 50 pixels up, so the strip grows from 200
        // to 250. The local and the global position move by the same amount. A move changes no
        // button, hence NoButton, while the left one is still held.
        QMouseEvent move(QEvent::MouseMove, QPointF(10, -48), QPointF(global.x(), global.y() - 50), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.SEditor, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, -48), QPointF(global.x(), global.y() - 50),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.SEditor, &release);
        EXPECT_EQ(window.Strips().back()->height(), 250);
        // Floating and docking again: re-docking reads the key with the
        // kind's default (the lyric strip's 200), not one height for all kinds.
        window.SetAttachedEditors(false);
        window.SetAttachedEditors(true);
        EXPECT_EQ(window.Strips().back()->height(), 200);
        // Docking again has put the strip back to 200. Setting 250 gives the next toggle a height
        // to store that differs from the default.
        window.Strips().back()->setFixedHeight(250);
        // Docked, the velocity strip takes the lyric strip's place, and closing that one writes
        // its 250.
        window.ToggleVelocityStrip();
        EXPECT_EQ(Ini().ReadInteger("FFileEditor", "LyricHeight", 0), 250);
        EXPECT_EQ(Ini().ReadInteger("FFileEditor", "Editor", 0), 1);

        // A second window keeps its own keys.
        TFFileEditor second;
        // The first window still lives and holds "FFileEditor", so the second gets a numbered
        // section. It opens no strip, although the first section's "Editor" is 1 by now.
        EXPECT_EQ(second.SettingsSection(), "FFileEditor_1");
        EXPECT_EQ(second.objectName(), "FFileEditor_1");
        EXPECT_EQ(second.Strips().size(), 0u);
        second.ToggleEventStrip();
        EXPECT_EQ(Ini().ReadInteger("FFileEditor_1", "Editor", 0), 3);
        EXPECT_EQ(Ini().ReadInteger("FFileEditor", "Editor", 0), 1);
    }
    // A new window reopens the kind opened last, at its stored height; 7 opens nothing.
    Ini().WriteInteger("FFileEditor", "LyricHeight", 120);
    // Written once both windows are gone and before the next is built, which reads the kind and
    // its height as it starts.
    Ini().WriteInteger("FFileEditor", "Editor", 4);
    {
        TFFileEditor window;
        EXPECT_EQ(window.SettingsSection(), "FFileEditor");
        EXPECT_EQ(Kinds(window), std::vector<int>{4});
        EXPECT_EQ(window.Strips().back()->height(), 120);
    }
    Ini().WriteInteger("FFileEditor", "Editor", 7);
    // The window of the block above no longer exists, so this one reads "FFileEditor" and meets
    // the 7.
    TFFileEditor none;
    EXPECT_TRUE(none.Strips().empty());
}

TEST_F(HostsTest, DockingFromAHostKeepsItsStripAndTheProjectTreeComesBackAtLeast30Wide)
{
    Ini().WriteBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor window;
    window.ToggleVelocityStrip();
    window.ToggleEventStrip();
    window.ToggleLyricStrip();
    ASSERT_EQ(window.Strips().size(), 3u);
    // Strips are listed oldest first, so the front one is the velocity strip. Docking from its
    // host must keep it, though the lyric strip was opened last.
    QWidget* velocity = window.Strips().front();
    TFLaneHost* host = window.HostOf(velocity);
    ASSERT_NE(host, nullptr);
    host->DockBack();
    EXPECT_EQ(window.Strips(), std::vector<QWidget*>{velocity});
    EXPECT_FALSE(window.IsEventStripOpen());
    EXPECT_FALSE(window.IsLyricStripOpen());
    EXPECT_FALSE(window.PVelocity->isHidden());
    EXPECT_TRUE(Ini().ReadBool("FFileEditor", "AttachedEditors", false));

    // The tree, hidden at width 12, comes back 30 wide.
    window.resize(800, 600);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.PVTracks->width(), 252);
    // QSplitter sends no signal when its sizes are set from code, so the handler is called by hand
    // in the next line.
    window.SLeft->setSizes({12, 700});
    window.SLeftMoved();
    EXPECT_EQ(Ini().ReadInteger("FFileEditor", "LeftPanel", 0), 12);
    window.SBHideInstrumentsClick();
    // The default of -1 makes sure that the 0 was really written. Hiding stores 0 as the panel's
    // width and keeps the former 12 in LeftWidth for showing it again.
    EXPECT_EQ(Ini().ReadInteger("FFileEditor", "LeftPanel", -1), 0);
    EXPECT_EQ(Ini().ReadInteger("FFileEditor", "LeftWidth", 0), 12);
    EXPECT_TRUE(window.PVTracks->isHidden());
    EXPECT_FALSE(window.SBShowInstruments->isHidden());
    window.SBShowInstrumentsClick();
    QApplication::processEvents();
    // The kept 12 is below the least width, so the tree gets 30, and both keys take the new value.
    EXPECT_EQ(window.PVTracks->width(), 30);
    EXPECT_EQ(Ini().ReadInteger("FFileEditor", "LeftWidth", 0), 30);
    EXPECT_EQ(Ini().ReadInteger("FFileEditor", "LeftPanel", 0), 30);
    EXPECT_FALSE(window.SBHideInstruments->isHidden());
    // The strips' panels stand right of the bottom bar, the split panel 200 pixels on.
    EXPECT_EQ(window.PVelocity->x(), window.PBottomHide->x() + window.PBottomHide->width() + 4);
    // The velocity panel starts 16 pixels above PEditor's lower edge: with a height of 180 it
    // would stand at y 164.
    EXPECT_EQ(window.PVelocity->y(), window.PEditor->height() - 16);
    EXPECT_EQ(window.PSplit->x(), window.PBottomHide->x() + window.PBottomHide->width() + 200);
}

} // namespace

} // namespace FileEditorPanelsTestCases
