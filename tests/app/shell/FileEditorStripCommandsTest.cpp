// The strips' commands: the velocity buttons' auto-repeat, docked and on
// their host, and the MIDI events panel's add and edit through the event
// dialog, which takes only an event that begins with a status byte.

#include "../ModalAnswers.h"
#include "HostsFixture.h"
#include "ModalAnswer.h"
#include "score/model/Column.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/render/Window.h"
#include "score/ui/EventEditor.h"
#include "score/ui/EventProperties.h"
#include "score/ui/QtLaneStrip.h"
#include "services/MessageBlock.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace FileEditorStripCommandsTestCases {

namespace {

void Press(QWidget* Button, bool Down)
{
    const QPointF at(4, 4);
    QMouseEvent event(Down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, Button->mapToGlobal(at),
                      Qt::LeftButton, Down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Button, &event);
}

const auto Pitches = [] { return CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml"; };

// The notes' velocities of the first part's voice 0.
std::vector<int> Velocities(TCvScore& Score)
{
    std::vector<int> values;
    for (const TCvMeasure* measure : Score.GetPiece(0)->GetPart(0)->Measures())
        for (const TCvItem* item : measure->Items())
            if (item->Kind() == ikNote) values.push_back(item->GetU8(NoteBlock::Velocity));
    return values;
}

TEST_F(HostsTest, HoldingAVelocityButtonRepeatsFromTheSecondTick)
{
    CV_NEED_CORPUS(Pitches());
    TFFileEditor window;
    window.SetFileName(Pitches().string());
    // Without a strip the buttons and the timer change nothing.
    const std::vector<int> before = Velocities(window.CvScore);
    QWidget* dec = window.PVelocity->findChild<QWidget*>("SBDecVelocity");
    QWidget* inc = window.PVelocity->findChild<QWidget*>("SBIncVelocity");
    ASSERT_TRUE(dec && inc);
    Press(dec, true);
    window.TClickTimer();
    window.TClickTimer();
    Press(dec, false);
    EXPECT_EQ(Velocities(window.CvScore), before);

    window.ToggleVelocityStrip();
    window.StripsFollowCursor();
    const int first = before.front();
    const struct {
        QWidget* Button;
        int Ticks;
        int Change;
    } cases[] = {{dec, 0, -1},
                 {dec, 1, -1},
                 {dec, 3, -3}, // 350 ms: repeats at 200 and 300 ms and the release
                 {inc, 10, 10}};
    int expected = first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ticks);
        const int steps = window.CvScore.GetUndoCount();
        Press(c.Button, true);
        EXPECT_TRUE(window.TClick->isActive());
        EXPECT_EQ(window.TClick->interval(), 100);
        for (int i = 0; i < c.Ticks; ++i) window.TClickTimer();
        Press(c.Button, false);
        EXPECT_FALSE(window.TClick->isActive());
        expected += c.Change;
        EXPECT_EQ(Velocities(window.CvScore).front(), expected);
        // A press, however long held, is one undo step.
        EXPECT_EQ(window.CvScore.GetUndoCount(), steps + 1);
    }
    // Its undo gives back the velocity from before the press; the earlier
    // presses keep theirs.
    window.CvScore.Undo(1);
    EXPECT_EQ(Velocities(window.CvScore).front(), expected - 10);
    window.CvScore.Redo(1);
    EXPECT_EQ(Velocities(window.CvScore).front(), expected);
    // The host's buttons repeat the same way.
    window.SetAttachedEditors(false);
    auto* host = dynamic_cast<TFVelocity*>(window.HostOf(window.VelocityStrip()));
    ASSERT_NE(host, nullptr);
    QWidget* hostInc = host->findChild<QWidget*>("SBIncVelocity");
    ASSERT_NE(hostInc, nullptr);
    Press(hostInc, true);
    EXPECT_TRUE(window.TClick->isActive());
    for (int i = 0; i < 3; ++i) window.TClickTimer();
    Press(hostInc, false);
    EXPECT_EQ(Velocities(window.CvScore).front(), expected + 3);
}

// Typing into the dialog's event text as the user does.
void Type(QWidget* Edit, const std::string& Text)
{
    for (char c : Text) {
        const QString s(QChar::fromLatin1(c));
        const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c == ' ' ? Qt::Key_Space : Qt::Key_0 + (c - '0');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, s);
        QApplication::sendEvent(Edit, &press);
    }
}

std::vector<std::string> Events(TCvScore& Score)
{
    std::vector<std::string> texts;
    TCvPiece* piece = Score.ActivePiece();
    for (int c = 0; c < piece->ColumnCount(); ++c)
        for (TCvItem* item : piece->GetColumn(c)->Items())
            if (item->Kind() == ikMIDIEvent) {
                std::string text;
                for (uint8_t byte : static_cast<TCvMIDIEvent*>(item)->Data()) {
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02X", byte);
                    text += hex;
                }
                texts.push_back(text);
            }
    return texts;
}

TEST_F(HostsTest, EventTextBecomesBytesOnlyAsAWholeMessage)
{
    CV_NEED_CORPUS(Pitches());
    TFFileEditor window;
    window.SetFileName(Pitches().string());
    window.ToggleEventStrip();
    EXPECT_FALSE(window.PEvent->findChild<QWidget*>("CBEditEvent")->isEnabled());
    EXPECT_FALSE(window.PEvent->findChild<QWidget*>("CBDeleteEvent")->isEnabled());
    // Answered from the event loop: the dialog's message opens while the dialog's own answer runs.
    AppTest::TModalAnswers answers;
    // "90 3c7f" typed (a blank refused): the text shows upper case, the event gets three bytes.
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFEventProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetEventText("");
        Type(dialog->findChild<QWidget*>("EEvent"), "90 3c7f");
        EXPECT_EQ(dialog->EventText(), "903C7F");
        dialog->BBOk->click();
    });
    window.CBAddEventClick();
    EXPECT_EQ(Events(window.CvScore), std::vector<std::string>{"903C7F"});
    // Bytes that are no whole message (data bytes without a status byte, a
    // status byte short of its data) are refused by the dialog with its
    // message; it stays open, and Cancel stores nothing.
    for (const char* text : {"3C7F", "7F", "903C7", "FF"}) {
        SCOPED_TRACE(text);
        std::string message;
        bool open = false;
        answers.Add([text](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFEventProperties*>(Modal);
            ASSERT_NE(dialog, nullptr);
            dialog->SetEventText(text);
            dialog->BBOk->click();
        });
        answers.Add([&message](QWidget* Modal) {
            auto* box = qobject_cast<QMessageBox*>(Modal);
            ASSERT_NE(box, nullptr);
            message = box->text().toStdString();
            box->accept();
        });
        answers.Add([&open](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFEventProperties*>(Modal);
            ASSERT_NE(dialog, nullptr);
            open = dialog->isVisible();
            dialog->reject();
        });
        window.CBAddEventClick();
        EXPECT_NE(message.find("no whole MIDI message"), std::string::npos);
        EXPECT_TRUE(open);
        EXPECT_EQ(Events(window.CvScore), std::vector<std::string>{"903C7F"});
    }
    EXPECT_EQ(answers.Answered(), 13u);
    // Bytes that reach the document window all the same are refused there.
    EXPECT_FALSE(TFFileEditor::ValidEventBytes(TFFileEditor::EventBytes("9003B040")));
    EXPECT_FALSE(TFFileEditor::ValidEventBytes(TFFileEditor::EventBytes("9003")));
    EXPECT_TRUE(TFFileEditor::ValidEventBytes(TFFileEditor::EventBytes("F07E7FF7")));
}

// A new event goes where the lane's cursor stands, which a new lane takes
// from the view; Delete with nothing selected asks nothing.
TEST_F(HostsTest, AddedEventsStandAtTheLanesCursor)
{
    CV_NEED_CORPUS(Pitches());
    TFFileEditor window;
    window.SetFileName(Pitches().string());
    TCvWindow& view = window.CvWindow();
    view.SetCursorMeasure(1, 128, false);
    window.ToggleEventStrip();
    auto& lane = static_cast<TCvEventEditor&>(window.EventStrip()->Control());
    EXPECT_EQ(lane.CursorMeasure(), 1);
    EXPECT_EQ(lane.CursorTime(), 128);
    // Nothing selected: Delete asks no question.
    ASSERT_FALSE(lane.HasSelection());
    {
        TModalAnswers none;
        none.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
        window.CBDeleteEventClick();
        QApplication::processEvents();
        EXPECT_EQ(none.Seen, 0);
    }
    TModalAnswers answers;
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFEventProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetEventText("B0075A");
        dialog->BBOk->click();
    });
    window.CBAddEventClick();
    const TCvPiece* piece = window.CvScore.ActivePiece();
    std::vector<std::pair<int, int>> found; // column, time
    for (int c = 0; c < piece->ColumnCount(); ++c)
        for (const TCvItem* item : piece->GetColumn(c)->Items())
            if (item->Kind() == ikMIDIEvent) found.push_back({c, item->GetU16(MIDIEventBlock::Word0)});
    EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{1, 128}}));
}

TEST_F(HostsTest, EditingWithoutASelectedEventChangesNothing)
{
    CV_NEED_CORPUS(Pitches());
    TFFileEditor window;
    window.SetFileName(Pitches().string());
    const uint8_t bytes[] = {0xB0, 0x07, 0x5A};
    // An event off the cursor's time: nothing is focused when the lane opens.
    window.CvScore.InsertMIDIEvent(96, bytes, 3);
    window.ToggleEventStrip();
    auto& lane = static_cast<TCvEventEditor&>(window.EventStrip()->Control());
    ASSERT_FALSE(lane.HasSelection());
    const bool modified = window.Modified();
    {
        TModalAnswers none;
        none.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
        window.CBEditEventClick();
        QApplication::processEvents();
        EXPECT_EQ(none.Seen, 0);
    }
    EXPECT_EQ(window.Modified(), modified);
    EXPECT_EQ(Events(window.CvScore), std::vector<std::string>{"B0075A"});
    // A selected event is edited, the document changed and the buttons follow the selection.
    TModalAnswers answers;
    ASSERT_EQ(lane.Measure(0).EventCount, 1);
    const TRect label = lane.ContentToClient(lane.Measure(0).Events[0]->Bounds);
    lane.MouseDown(mbLeft, ssLeft, label.Left + 2, label.Top + 2);
    ASSERT_TRUE(lane.HasSelection());
    EXPECT_TRUE(window.PEvent->findChild<QWidget*>("CBEditEvent")->isEnabled());
    EXPECT_TRUE(window.PEvent->findChild<QWidget*>("CBDeleteEvent")->isEnabled());
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFEventProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->EventText(), "B0075A");
        dialog->SetEventText("C505");
        dialog->BBOk->click();
    });
    window.EventStripMouse(ssLeft | ssDouble);
    EXPECT_EQ(Events(window.CvScore), std::vector<std::string>{"C505"});
    EXPECT_TRUE(window.Modified());
}

} // namespace

} // namespace FileEditorStripCommandsTestCases
