// The document window's strips floating on their host windows and docking
// back, and the hosts' buttons running the document's commands.

#include "controls/ECFormDesigner.h"
#include "HostsFixture.h"
#include "ModalAnswer.h"
#include "score/ui/EventEditor.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/QtLaneStrip.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <string>

namespace FileEditorHostsTestCases {

namespace {

// A click with the left button, as the user makes it.
void Click(QWidget* Button)
{
    ASSERT_NE(Button, nullptr);
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, Button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Button, &release);
}

QWidget* Child(QWidget* Parent, const char* Name) { return Parent->findChild<QWidget*>(Name); }

TEST_F(HostsTest, StripsFloatOnTheirHostsAndDockBack)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "61a-Lyrics.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    window.ToggleVelocityStrip();
    TQtLaneStrip* velocity = window.VelocityStrip();
    ASSERT_EQ(window.Strips(), std::vector<QWidget*>{velocity});
    EXPECT_TRUE(window.AttachedEditors());
    EXPECT_EQ(window.HostOf(velocity), nullptr);

    // The "Window" button of a docked strip floats every strip; floating, a
    // second kind opens beside the first.
    EXPECT_FALSE(window.PVelocity->isHidden());
    Click(window.PVelocity->findChild<QWidget*>("SBUnttachVelocity"));
    EXPECT_FALSE(window.AttachedEditors());
    EXPECT_FALSE(Ini().ReadBool("FFileEditor", "AttachedEditors", true));
    EXPECT_TRUE(window.PVelocity->isHidden());
    window.ToggleEventStrip();
    TQtLaneStrip* events = window.EventStrip();
    ASSERT_EQ(window.Strips(), (std::vector<QWidget*>{velocity, events}));
    auto* velocityHost = dynamic_cast<TFVelocity*>(window.HostOf(velocity));
    auto* eventHost = dynamic_cast<TFEvent*>(window.HostOf(events));
    ASSERT_TRUE(velocityHost && eventHost);
    EXPECT_EQ(velocity->window(), velocityHost);
    EXPECT_EQ(events->window(), eventHost);
    EXPECT_TRUE(velocityHost->isVisible() && eventHost->isVisible());
    EXPECT_EQ(velocityHost->DocumentWindow, &window);
    EXPECT_EQ(velocityHost->HostedControl(), velocity);
    EXPECT_FALSE(Child(eventHost, "CBEditEvent")->isEnabled());

    // A strip opened while the strips float gets a host at once.
    window.ToggleLyricStrip();
    auto* lyricHost = dynamic_cast<TFLyric*>(window.HostOf(window.LyricStrip()));
    ASSERT_NE(lyricHost, nullptr);
    EXPECT_TRUE(lyricHost->isVisible());
    EXPECT_FALSE(window.PLyric->isVisible());
    lyricHost->UDVerse->setValue(2);
    EXPECT_EQ(window.UDVerse->value(), 2);
    EXPECT_EQ(static_cast<TCvLyricEditor&>(window.LyricStrip()->Control()).VerseIndex(), 1);

    QApplication::processEvents();
    ASSERT_TRUE(velocityHost->grab().save(QString::fromStdString((Folder / "velocity-host.png").string())));
    ASSERT_TRUE(lyricHost->grab().save(QString::fromStdString((Folder / "lyric-host.png").string())));
    // The panel's buttons lie over the strip's bottom-left corner.
    const QPoint corner = velocityHost->Panel()->mapTo(velocityHost, QPoint(0, 0));
    EXPECT_EQ(corner.y() + 16,
              velocityHost->Client()->mapTo(velocityHost, QPoint(0, 0)).y() + velocityHost->Client()->height());
    EXPECT_TRUE(velocityHost->Panel()->isVisible());

    // The dock button of the velocity host keeps that strip and frees the others.
    ASSERT_NE(velocityHost->Skin(), nullptr);
    ASSERT_GT(velocityHost->Skin()->Buttons().Count(), 1);
    velocityHost->Skin()->Buttons().Items(1)->Execute(velocityHost);
    EXPECT_TRUE(window.AttachedEditors());
    EXPECT_TRUE(Ini().ReadBool("FFileEditor", "AttachedEditors", false));
    EXPECT_EQ(window.Strips(), std::vector<QWidget*>{velocity});
    EXPECT_EQ(window.VelocityStrip(), velocity);
    EXPECT_EQ(window.EventStrip(), nullptr);
    EXPECT_EQ(window.LyricStrip(), nullptr);
    EXPECT_EQ(velocity->window(), window.window());
    EXPECT_EQ(velocity->height(), 164);
    EXPECT_FALSE(velocityHost->isVisible());
    EXPECT_FALSE(window.PVelocity->isHidden());
    // The host's place went to its section.
    EXPECT_FALSE(Ini().ReadString("FVelocity", "Bounds", "").empty());

    // Floating again reuses the host; toggling the strip off frees both.
    window.SetAttachedEditors(false);
    EXPECT_EQ(window.HostOf(velocity), velocityHost);
    EXPECT_TRUE(velocityHost->isVisible());
    window.ToggleVelocityStrip();
    EXPECT_EQ(window.VelocityStrip(), nullptr);
    EXPECT_TRUE(window.Strips().empty());
}

// A strip that docks back without a stored height takes its kind's own
// default, as it does when it opens docked.
TEST_F(HostsTest, DockingBackTakesTheKindsDefaultHeight)
{
    struct {
        void (TFFileEditor::*Toggle)();
        TQtLaneStrip* (TFFileEditor::*Strip)() const;
        int Height;
    } const cases[] = {{&TFFileEditor::ToggleVelocityStrip, &TFFileEditor::VelocityStrip, 164},
                       {&TFFileEditor::TogglePlaybackStrip, &TFFileEditor::PlaybackStrip, 200},
                       {&TFFileEditor::ToggleEventStrip, &TFFileEditor::EventStrip, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Height);
        Ini().EraseSection("FFileEditor");
        Ini().WriteBool("FFileEditor", "AttachedEditors", false);
        TFFileEditor window;
        window.resize(900, 700);
        (window.*c.Toggle)();
        TQtLaneStrip* strip = (window.*c.Strip)();
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(window.HostOf(strip), nullptr);
        window.SetAttachedEditors(true);
        EXPECT_EQ(strip->window(), window.window());
        EXPECT_EQ(strip->height(), c.Height);
    }
}

TEST_F(HostsTest, ClosingAFloatingWindowDropsItsStripAndTheToggleMakesANewOne)
{
    Ini().WriteBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor floating;
    EXPECT_FALSE(floating.AttachedEditors());
    floating.ToggleEventStrip();
    TFLaneHost* host = floating.HostOf(floating.EventStrip());
    ASSERT_NE(host, nullptr);
    host->move(30, 40);
    host->close();
    EXPECT_EQ(floating.EventStrip(), nullptr);
    EXPECT_TRUE(floating.Strips().empty());
    EXPECT_EQ(Ini().ReadString("FEvent", "Bounds", "").substr(0, 6), "30,40,");
    QApplication::processEvents();
    floating.ToggleEventStrip();
    ASSERT_NE(floating.EventStrip(), nullptr);
    TFLaneHost* again = floating.HostOf(floating.EventStrip());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    // The new host takes the place the old one left.
    EXPECT_EQ(again->pos(), QPoint(30, 40));

    // The event host's buttons run the document's commands and follow the selection.
    auto* events = dynamic_cast<TFEvent*>(again);
    ASSERT_NE(events, nullptr);
    TModalAnswers answers;
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<QDialog*>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    Click(Child(events, "CBAddEvent"));
    EXPECT_EQ(answers.Seen, 1);
    auto& lane = static_cast<TCvEventEditor&>(floating.EventStrip()->Control());
    if (lane.OnSelectionChange) lane.OnSelectionChange(&lane);
    EXPECT_EQ(Child(events, "CBEditEvent")->isEnabled(), lane.HasSelection());
}

} // namespace

} // namespace FileEditorHostsTestCases
