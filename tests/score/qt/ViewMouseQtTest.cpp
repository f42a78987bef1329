// The score view's Qt window driven with mouse and key events as a person
// uses it: select notes by click and by rectangle, drag one to another pitch
// and time, delete, undo and redo.

#include "score/layout/LayoutFixture.h"
#include "score/model/items/Note.h"
#include "score/model/Page.h"
#include "score/ui/QtCvWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ViewMouseQtTestCases {

namespace {

// One staff, four measures of quarter notes on the steps 30..33, in the
// program's view window.
struct TMouseWindow {
    TLayoutScore Layout;
    TQtCvWindow Window;
    std::vector<std::string> Log;

    TMouseWindow()
    {
        Layout.Score.BeginUpdate();
        Layout.Score.Page()->SetDimension(TCvPage::diWidth, 210);
        Layout.Score.Page()->SetDimension(TCvPage::diHeight, 297);
        for (int m = 0; m < 4; ++m)
            for (int q = 0; q < 4; ++q) Layout.Note(m, q * 128, 128, 30 + q);
        Layout.Score.EndUpdate();
        Window.resize(900, 700);
        Window.View().SetScore(&Layout.Score);
        Layout.Format();
        Window.show();
        QApplication::processEvents();
        Window.View().OnMouseDown = [this](TObject*, TMouseButton B, TShiftState S, int, int) {
            Log.push_back("down " + std::to_string(B) + " " + std::to_string(S));
        };
        Window.View().OnMouseUp = [this](TObject*, TMouseButton B, TShiftState S, int, int) {
            Log.push_back("up " + std::to_string(B) + " " + std::to_string(S));
        };
        Window.View().OnMouseMove = [this](TObject*, TShiftState S, int, int) {
            Log.push_back("move " + std::to_string(S));
        };
    }
    ~TMouseWindow() { Window.View().SetScore(nullptr); }

    TCvWindow& View() { return Window.View(); }

    void Mouse(QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QMouseEvent e(Type, QPointF(P), QPointF(Window.mapToGlobal(P)), Button, Buttons, Modifiers);
        QApplication::sendEvent(&Window, &e);
    }
    void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton, Modifiers);
        const QPoint mid = (From + To) / 2;
        Mouse(QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton, Modifiers);
        Mouse(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton, Modifiers);
        Mouse(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton, Modifiers);
    }
    void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, Key, Modifiers);
        QApplication::sendEvent(&Window, &e);
    }
};

// Buttons, modifiers and the double-click flag reach the view's handlers.
TEST(ViewMouseQt, EventsReachTheViewWithButtonsAndModifiers)
{
    TMouseWindow t;
    const QPoint p(300, 300);
    t.Mouse(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    t.Mouse(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton, Qt::ControlModifier | Qt::AltModifier);
    t.Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    t.Mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    t.Mouse(QEvent::MouseButtonPress, p, Qt::BackButton, Qt::BackButton);
    EXPECT_EQ(t.Log,
              (std::vector<std::string>{"down 1 " + std::to_string(ssCtrl | ssAlt | ssRight),
                                        "up 1 " + std::to_string(ssCtrl | ssAlt), "move 1",
                                        "down 0 " + std::to_string(ssLeft | ssDouble)}));
}

// What a person does in the program's window: click a note, rectangle-select
// a measure, drag a note to another pitch, delete, undo and redo by keys.
TEST(ViewMouseQt, SelectDragDeleteUndoAndRedo)
{
    TMouseWindow t;
    TCvWindow& v = t.View();
    auto box = [&](TCvItem* Item) {
        PCvCalcItem e = Item->Placement();
        return v.ElementToClientRect(e, e->Box, v.ElementPage(e));
    };
    auto centre = [&](TCvItem* Item) {
        const TRect r = box(Item);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    auto notes = [&](int m) {
        std::vector<TCvItem*> found;
        for (TCvItem* item : t.Layout.Measure(m)->Items())
            if (item->Kind() == ikNote) found.push_back(item);
        return found;
    };
    TCvItem* a = notes(0)[0];
    const QPoint c = centre(a);
    t.Mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    t.Mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(v.FSelCount, 1);
    EXPECT_TRUE(v.IsSelected(a->Placement()));

    // A band from empty paper above the staff around measure 1's notes.
    const std::vector<TCvItem*> m1 = notes(1);
    const TRect first = box(m1.front()), last = box(m1.back());
    t.Drag(QPoint(first.Left - 3, first.Top - 40), QPoint(last.Right + 3, last.Bottom + 40));
    // The band meets each note's head and stem, and each add of a note counts.
    EXPECT_EQ(v.FSelCount, 8);
    EXPECT_EQ(v.SelectedMusicItems(), 4);
    for (TCvItem* n : m1) EXPECT_TRUE(v.IsSelected(n->Placement()));

    // Click the first note again and drag it a staff space (two steps) up.
    const uint8_t pitch = a->GetU8(NoteBlock::Pitch);
    t.Mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    t.Mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
    t.Drag(c, c + QPoint(0, -6));
    a = notes(0)[0];
    EXPECT_EQ(a->GetU8(NoteBlock::Pitch), pitch + 2);

    // Delete, undo and redo from the keyboard.
    const size_t count = notes(0).size();
    t.Key(Qt::Key_Delete);
    EXPECT_EQ(notes(0).size(), count - 1);
    t.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(notes(0).size(), count);
    t.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(notes(0).size(), count - 1);
}

} // namespace

} // namespace ViewMouseQtTestCases
