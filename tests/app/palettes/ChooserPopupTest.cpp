// The behaviour every chooser popup shares: when it closes, and the keys it sees first.

#include "palettes/ChooserPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ChooserPopupTestCases {

namespace {

void Settle()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Activate(QWidget* Window)
{
    Window->show();
    Window->activateWindow();
    QApplication::processEvents();
}

// A popup whose move handling takes the activation away, as a change of skin
// in the move handler does.
class TMovingPopup : public TFChooserPopup {
public:
    TMovingPopup(QWidget* Other) : TFChooserPopup("Moving"), FOther(Other) {}

protected:
    void moveEvent(QMoveEvent* Event) override
    {
        TFChooserPopup::moveEvent(Event);
        if (isVisible()) Activate(FOther);
    }

private:
    QWidget* FOther;
};

// A control that takes every key it gets.
class TKeyEater : public QWidget {
public:
    TKeyEater(QWidget* Parent) : QWidget(Parent) { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> Keys;

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        Keys.push_back(Event->key());
        Event->accept();
    }
};

// A chooser whose key handler takes "A" and leaves Esc alone.
class TKeyChooser : public TFChooserPopup {
public:
    TKeyChooser() : TFChooserPopup("Keys") {}
    int Seen = 0;

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_A) {
            ++Seen;
            return;
        }
        QWidget::keyPressEvent(Event);
    }
};

TEST(ChooserPopup, ClosesWhenAnotherWindowTakesTheActivationOrTheFocus)
{
    QWidget owner;
    Activate(&owner);
    // A second popup from the same button: the first one closes as the second takes the activation.
    QPointer<TFChooserPopup> first = new TFChooserPopup("Clef");
    Activate(first);
    ASSERT_TRUE(first->isActiveWindow());
    QPointer<TFChooserPopup> second = new TFChooserPopup("Clef");
    Activate(second);
    Settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // Held open (a window it opened is active) it stays; then the focus going to another window closes it.
    second->HoldOpen = true;
    Activate(&owner);
    Settle();
    ASSERT_FALSE(second.isNull());
    second->HoldOpen = false;
    Activate(second);
    auto* field = new QSpinBox(second->Client());
    field->show();
    field->setFocus();
    QApplication::processEvents();
    owner.setFocusPolicy(Qt::StrongFocus);
    Activate(&owner);
    owner.setFocus();
    Settle();
    EXPECT_TRUE(second.isNull());

    // A choice without a listener just closes.
    QPointer<TFChooserPopup> silent = new TFChooserPopup("Duration");
    Activate(silent);
    silent->Choose();
    Settle();
    EXPECT_TRUE(silent.isNull());
}

TEST(ChooserPopup, MovingDoesNotCloseIt)
{
    QWidget other;
    QPointer<TMovingPopup> popup = new TMovingPopup(&other);
    popup->setGeometry(100, 100, 80, 60);
    Activate(popup);
    ASSERT_TRUE(popup->isActiveWindow());
    popup->move(160, 140);
    QApplication::processEvents();
    Settle();
    ASSERT_FALSE(popup.isNull());
    EXPECT_FALSE(popup->Moving);
    EXPECT_FALSE(popup->isActiveWindow());
    // Losing the activation afterwards closes it.
    Activate(popup);
    Activate(&other);
    Settle();
    EXPECT_TRUE(popup.isNull());
}

// Without the move guard a popup closes on any loss of the activation, a
// move of its own included.
TEST(ChooserPopup, WithoutTheMoveGuardMovingClosesIt)
{
    QWidget other;
    QPointer<TMovingPopup> popup = new TMovingPopup(&other);
    popup->MoveGuard = false;
    popup->setGeometry(100, 100, 80, 60);
    Activate(popup);
    ASSERT_TRUE(popup->isActiveWindow());
    popup->move(160, 140);
    QApplication::processEvents();
    Settle();
    EXPECT_TRUE(popup.isNull());
}

TEST(ChooserPopup, ALiveChooserReportsEveryValueAndTheLastOneStays)
{
    QWidget owner;
    Activate(&owner);
    int stored = 0;
    std::vector<int> reported;
    QPointer<TFChooserPopup> popup = new TFChooserPopup("Tempo");
    auto* tempo = new QSpinBox(popup->Client());
    tempo->setRange(20, 300);
    popup->OnChoose = [&](TObject*) {
        stored = tempo->value();
        reported.push_back(stored);
    };
    QObject::connect(tempo, &QSpinBox::valueChanged, popup, [&] { popup->Choose(false); });
    Activate(popup);
    tempo->setFocus();
    for (int value : {100, 101, 102, 120}) tempo->setValue(value);
    ASSERT_FALSE(popup.isNull());
    Activate(&owner);
    Settle();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(reported, (std::vector<int>{100, 101, 102, 120}));
    EXPECT_EQ(stored, 120);
}

TEST(ChooserPopup, ItsKeyHandlerSeesTheKeysFirst)
{
    auto press = [](QWidget* W, int Key) {
        QKeyEvent e(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(W, &e);
        Settle();
    };
    // Esc closes even while a control that takes every key has the focus.
    QPointer<TFChooserPopup> popup = new TFChooserPopup("Key signature");
    auto* eater = new TKeyEater(popup->Client());
    Activate(popup);
    press(eater, Qt::Key_B);
    EXPECT_EQ(eater->Keys, std::vector<int>{Qt::Key_B});
    press(eater, Qt::Key_Escape);
    EXPECT_TRUE(popup.isNull());

    // A handler that leaves Esc alone keeps the popup; the keys it takes never reach the control.
    QPointer<TKeyChooser> keys = new TKeyChooser;
    auto* control = new TKeyEater(keys->Client());
    Activate(keys);
    press(control, Qt::Key_A);
    press(control, Qt::Key_Escape);
    ASSERT_FALSE(keys.isNull());
    EXPECT_EQ(keys->Seen, 1);
    EXPECT_EQ(control->Keys, std::vector<int>{Qt::Key_Escape});
    delete keys;
}

} // namespace

} // namespace ChooserPopupTestCases
