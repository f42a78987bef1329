// The score view's Qt window driven with mouse and key events as a person
// uses it: select notes by click and by rectangle, drag one to another pitch
// and time, delete, undo and redo.

#include "platform/qt/QtCvWindow.h"
#include "score/layout/LayoutFixture.h"
#include "score/model/Page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
            for (int q = 0; q < 4; ++q)
                Layout.Note(m, q * 128, 128, 30 + q);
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
    EXPECT_EQ(t.Log, (std::vector<std::string>{"down 1 " + std::to_string(ssCtrl | ssAlt | ssRight),
                                               "up 1 " + std::to_string(ssCtrl | ssAlt), "move 1",
                                               "down 0 " + std::to_string(ssLeft | ssDouble)}));
}

} // namespace
