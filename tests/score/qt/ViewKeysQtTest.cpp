// Key, text and wheel events of the score view's Qt window reach the view in
// the view's order: the key first, then each UTF-16 unit of its text.

#include "score/layout/LayoutFixture.h"
#include "score/ui/QtCvWindow.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ViewKeysQtTestCases {

namespace {

struct TKeyWindow {
    TLayoutScore Layout;
    TQtCvWindow Window;
    std::vector<std::string> Log;

    TKeyWindow()
    {
        Window.View().SetScore(&Layout.Score);
        Window.View().OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
            Log.push_back("down " + std::to_string(Key) + " " + std::to_string(Shift));
        };
        Window.View().OnKeyPress = [this](TObject*, uint16_t& Key) { Log.push_back("char " + std::to_string(Key)); };
    }
    ~TKeyWindow() { Window.View().SetScore(nullptr); }

    void Press(int Key, Qt::KeyboardModifiers Modifiers, const QString& Text)
    {
        QKeyEvent e(QEvent::KeyPress, Key, Modifiers, Text);
        QApplication::sendEvent(&Window, &e);
    }
};

TEST(ViewKeysQt, TheKeyComesFirstThenEachUnitOfItsText)
{
    struct {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
        std::vector<std::string> Log;
    } const cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", {"down 65 0", "char 97"}},
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, "A", {"down 65 5", "char 65"}},
        // Keys of the table are consumed; their text still arrives.
        {Qt::Key_C, Qt::NoModifier, "c", {"char 99"}},
        {Qt::Key_Plus, Qt::KeypadModifier, "+", {"char 43"}},
        {Qt::Key_Minus, Qt::KeypadModifier, "-", {"char 45"}},
        // The main keyboard's + is no fret key.
        {Qt::Key_Plus, Qt::ShiftModifier, "+", {"down 0 1", "char 43"}},
        {Qt::Key_1, Qt::KeypadModifier, "1", {"down 97 0", "char 49"}},
        {Qt::Key_F2, Qt::AltModifier, "", {"down 113 2"}},
        {Qt::Key_unknown,
         Qt::NoModifier,
         QString::fromUtf8("\xF0\x9D\x84\x9E"),
         {"down 0 0", "char 55348", "char 56606"}},
    };
    for (const auto& c : cases) {
        TKeyWindow t;
        t.Press(c.Key, c.Modifiers, c.Text);
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(t.Log, c.Log);
    }
}

TEST(ViewKeysQt, InputMethodCommitsArriveAsCharacters)
{
    TKeyWindow t;
    QInputMethodEvent e(QString(), {});
    e.setCommitString(QString::fromUtf8("\xC3\xA9\xE6\xBC\xA2"));
    QApplication::sendEvent(&t.Window, &e);
    EXPECT_EQ(t.Log, (std::vector<std::string>{"char 233", "char 28450"}));
}

TEST(ViewKeysQt, WheelStepsGatherWholeNotches)
{
    TKeyWindow t;
    const auto turn = [&](QPoint Angle, Qt::KeyboardModifiers Modifiers) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), Angle, Qt::NoButton, Modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&t.Window, &e);
    };
    for (int z : {100, 100, 125}) {
        turn({0, 40}, Qt::ControlModifier);
        EXPECT_EQ(t.Window.View().Zoom(), z);
    }
    // With Alt some platforms turn the vertical wheel into a horizontal one.
    const int fret = t.Window.View().FCursorFret;
    turn({120, 0}, Qt::AltModifier);
    EXPECT_NE(t.Window.View().FCursorFret, fret);
}

// A plain turn is accepted only when the view moves: at its top (or end)
// it goes on to the widgets around the view.
TEST(ViewKeysQt, APlainTurnIsAcceptedOnlyWhenTheViewMoves)
{
    TKeyWindow t;
    t.Window.resize(300, 200);
    t.Window.View().WMSize();
    const auto turn = [&](int Delta) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        e.setAccepted(false);
        QApplication::sendEvent(&t.Window, &e);
        return e.isAccepted();
    };
    ASSERT_EQ(t.Window.View().VertScrollBar().Position(), 0);
    EXPECT_FALSE(turn(120));
    EXPECT_TRUE(turn(-120));
    EXPECT_GT(t.Window.View().VertScrollBar().Position(), 0);
}

} // namespace

} // namespace ViewKeysQtTestCases
