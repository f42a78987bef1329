// The Playing palette: the times, the tempo scale of the active view, its
// keys and its picture.
#include "PaletteTestSupport.h"

#include "app/RecordingMidi.h"
#include "controls/ECImageTrack.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "palettes/Playing.h"
#include "palettes/PlayViews.h"
#include "platform/Midi.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "services/Routins.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <string>

using namespace PaletteTest;

namespace PlayingPaletteTestCases {

namespace {

void PressAt(QWidget* Widget, int X, Qt::MouseButton Button)
{
    const QPointF at(X, Widget->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, Widget->mapToGlobal(at), Button, Button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Widget->mapToGlobal(at), Button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Widget, &press);
    QApplication::sendEvent(Widget, &release);
}

class PlayingPalette : public TPaletteFixture {
protected:
    TFPlaying& Play() { return *Main->PlayingPalette(); }
    QString Text(const char* Name) { return Play().PClient->findChild<QLabel*>(Name)->text(); }
};

TEST_F(PlayingPalette, TimesAsHoursMinutesSeconds)
{
    EXPECT_EQ(Text("LFullTime"), "00:00:00");
    Play().SetFullTime(3725400);
    Play().SetPlayTime(59999.7); // whole milliseconds first
    EXPECT_EQ(Text("LFullTime"), "01:02:05");
    EXPECT_EQ(Text("LPlayTime"), "00:01:00");
}

TEST_F(PlayingPalette, ScaleLabelsWithAndWithoutADocument)
{
    EXPECT_EQ(Play().TempoScale(), 100);
    PressAt(Play().Label12, 5, Qt::LeftButton); // no document: nothing moves
    EXPECT_EQ(Play().TempoScale(), 100);

    TCvScore& score = NewDocument().CvScore;
    const int tempo = PlayViews::PieceTempo(score);
    ASSERT_GT(tempo, 0);
    // A press taken off the label before its release is no click.
    {
        QLabel* label = Play().Label11;
        const QPointF on(5, label->height() / 2), off(5, label->height() + 20);
        QMouseEvent press(QEvent::MouseButtonPress, on, label->mapToGlobal(on), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, off, label->mapToGlobal(off), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(label, &press);
        QApplication::sendEvent(label, &release);
        EXPECT_EQ(Play().TempoScale(), 100);
        EXPECT_EQ(PlayViews::TempoScale(score), 100);
    }
    const struct {
        QLabel* Label;
        int Scale;
    } rows[] = {{Play().Label11, 25}, {Play().Label12, 200}, {Play().Label13, 100}};
    for (const auto& r : rows) {
        PressAt(r.Label, 5, Qt::LeftButton);
        EXPECT_EQ(Play().TempoScale(), r.Scale);
        EXPECT_EQ(PlayViews::TempoScale(score), r.Scale);
        const std::string hint = Play().TBTempo->toolTip().toStdString();
        const std::string tail = " = " + std::to_string(r.Scale) + "% * " + std::to_string(tempo) + " = " +
            std::to_string(tempo * r.Scale / 100);
        EXPECT_EQ(hint, "Tempo" + tail);
    }
}

TEST_F(PlayingPalette, TheTrackFollowsAScaleSetElsewhereWithoutItsHandler)
{
    TCvScore& score = NewDocument().CvScore;
    PlayViews::SetTempoScale(score, 150);
    Play().UpdateTempoHint();
    EXPECT_EQ(Play().TempoScale(), 150);
    // Below the track's range the track stops at 25%; the view keeps its 10%,
    // which the track's handler would have made 25.
    PlayViews::SetTempoScale(score, 10);
    Play().UpdateTempoHint();
    EXPECT_EQ(Play().TempoScale(), 25);
    EXPECT_EQ(PlayViews::TempoScale(score), 10);
    // A move of the user's sets the view's scale.
    Play().TBTempo->SetPosition(-50);
    EXPECT_EQ(PlayViews::TempoScale(score), 50);
    EXPECT_NE(Play().TBTempo->toolTip().indexOf("= 50% *"), -1);
}

TEST_F(PlayingPalette, KeysAndTheMetronome)
{
    EXPECT_FALSE(Main->BoolSetting(psPlayMetronome));
    Play().FormKeyDown(Qt::Key_O, Qt::NoModifier);
    EXPECT_TRUE(Main->BoolSetting(psPlayMetronome));
    EXPECT_TRUE(ProgramSettings()->ReadBool("Play", "PlayMetronome", false));
    Play().FormKeyDown(Qt::Key_O, Qt::NoModifier);
    EXPECT_FALSE(Main->BoolSetting(psPlayMetronome));
    // Floating, the form takes the keys typed into it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_O, Qt::NoModifier, "o");
    QApplication::sendEvent(&Play(), &key);
    EXPECT_TRUE(Main->BoolSetting(psPlayMetronome));
}

TEST_F(PlayingPalette, Picture)
{
    NewDocument();
    PressAt(Play().Label11, 5, Qt::LeftButton);
    Play().SetFullTime(3725400);
    Play().show();
    const QImage picture = Play().PClient->grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "playing-palette.png").string())));
    EXPECT_EQ(picture.size(), QSize(136, 82));
    // The thumb sits at the bottom for 25%.
    const QRect track = Play().TBTempo->geometry();
    int dark = 0;
    for (int y = track.bottom() - 15; y <= track.bottom(); ++y)
        for (int x = track.left(); x <= track.right(); ++x) dark += qGray(picture.pixel(x, y)) < 140;
    EXPECT_GT(dark, 10);
}

TEST_F(PlayingPalette, PlayShowsItWithTheTrackScaleAndStopHidesIt)
{
    std::vector<CvTest::TMidiMessage> log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<CvTest::TRecordingBackend>(&log));
    Main->SetMidiDevices(&devices);
    TCvScore& score = NewDocument().CvScore;
    PressAt(Play().Label11, 5, Qt::LeftButton);
    PlayViews::SetTempoScale(score, 100); // elsewhere; Play takes the track's
    Play().SetFullTime(0);
    ASSERT_FALSE(Play().isVisible());
    Main->APlayExecute();
    ASSERT_TRUE(Main->Playing());
    EXPECT_TRUE(Play().isVisible()); // floating at first
    EXPECT_TRUE(Main->MenuItem("MIPlaying")->Checked());
    EXPECT_EQ(PlayViews::TempoScale(score), 25);
    EXPECT_EQ(Text("LFullTime").toStdString(), [&] {
        std::string t;
        Routins::FormatMillisecondsAsTime(static_cast<int64_t>(PlayViews::PlayDuration(score) + 0.5), t);
        return t;
    }());
    Main->AStopExecute();
    EXPECT_FALSE(Play().isVisible());
    EXPECT_FALSE(Main->MenuItem("MIPlaying")->Checked());
    Main->SetMidiDevices(nullptr);
}

// The first Play shows the floating form beside the pages in sight, not on
// them, in a wide window and in a narrow one; the place the user then gives
// it stays for the next Play and is kept in the settings for the next run. A
// form never shown keeps no place.
TEST_F(PlayingPalette, FirstShownBesideTheMusicThenWhereTheUserLeftIt)
{
    std::vector<CvTest::TMidiMessage> log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<CvTest::TRecordingBackend>(&log));
    for (const QSize size : {QSize(1300, 800), QSize(760, 560)}) {
        SCOPED_TRACE(size.width());
        Main = std::make_unique<TFProgramModule>();
        Main->SetMidiDevices(&devices);
        Main->setGeometry(QRect(QPoint(20, 20), size));
        Main->show();
        TFFileEditor& editor = NewDocument();
        QApplication::processEvents();
        Play().WriteBounds();
        EXPECT_EQ(Ini().ReadString("FPlaying", "Bounds", ""), "");
        Main->APlayExecute();
        ASSERT_TRUE(Play().isVisible());
        // No page of the view, from its top to its bottom, lies under the form.
        const TCvWindow& view = editor.CvWindow();
        ASSERT_GT(view.FPageCount, 0);
        const QRect frame = Play().frameGeometry();
        for (int i = 0; i < view.FPageCount; ++i) {
            const QPoint at = editor.CvWindowHost->mapToGlobal(QPoint(view.ModelXToClient(0, i), 0));
            const QRect page(at, QSize(view.FPageRects[i].Width(), editor.CvWindowHost->height()));
            EXPECT_FALSE(frame.intersects(page))
                << frame.x() << "," << frame.y() << " page " << page.x() << "-" << page.right();
        }
        Main->AStopExecute();
        Play().move(Play().pos() + QPoint(-30, 40));
        const QPoint left = Play().pos();
        Main->APlayExecute();
        EXPECT_EQ(Play().pos(), left);
        Main->AStopExecute();
        Main->SetMidiDevices(nullptr);
        Main.reset(); // the run ends
        Main = std::make_unique<TFProgramModule>();
        EXPECT_EQ(Play().pos(), left);
        Main.reset();
        Ini().EraseSection("FPlaying");
    }
}

TEST_F(PlayingPalette, ClosingTheFloatingFormUnchecksItsMenuItem)
{
    Main->MenuItem("MIPlaying")->SetChecked(true);
    Play().show();
    Play().close();
    EXPECT_FALSE(Main->MenuItem("MIPlaying")->Checked());
    // Docking closes the form as well, which leaves the item alone.
    Main->MenuItem("MIPlaying")->SetChecked(true);
    Play().show();
    Main->SetAttached(TFProgramModule::tpPlaying, true);
    EXPECT_TRUE(Main->MenuItem("MIPlaying")->Checked());
    EXPECT_EQ(Play().PClient->parentWidget(), Main->ToolSheets[TFProgramModule::tpPlaying]);
}

} // namespace

} // namespace PlayingPaletteTestCases
