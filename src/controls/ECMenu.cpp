/*
 * Turns Qt's widget events into calls on the root item, which does the layout, painting and mouse
 * handling of the bar. The mouse entering makes the bar the active menu for the shared timer. A
 * press takes the focus after remembering who had it; Escape or the loss of focus closes the open
 * submenu and gives the focus back. When built in code, ReadState has to be followed by Loaded,
 * since layout is held back in between.
 */
#include "controls/ECMenu.h"

#include "controls/ECMenuItem.h"
#include "controls/ECSubMenu.h"
#include "controls/Timer.h"
#include "platform/qt/QtCanvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TECMenu::TECMenu(QWidget* AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a button is held, and entries would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    resize(100, 60);
    CreateRootItem(this);
    Item()->SetWindow(this);
}

// The items go while the TECMenuComponent part still exists; QWidget would delete them as children
// only after it.
TECMenu::~TECMenu() { DestroyRootItem(); }

void TECMenu::SetItem(const TECMenuItem& Source) { Item()->Assign(Source); }

void TECMenu::ReadState(const std::function<void()>& readProperties)
{
    FLoading = true;
    if (readProperties) readProperties();
}

void TECMenu::Loaded()
{
    FLoading = false;
    Item()->Relayout(0, Item()->Count() - 1);
    update();
}

void TECMenu::ImagesChanged() { Item()->InvalidateMenu(); }

void TECMenu::InvalidateList(const TRect& R) { update(QRect(R.Left, R.Top, R.Width(), R.Height())); }

// Scheduled, not painted now: a synchronous paint of the menu bar would paint
// every pending region of the main window, the score view's inside an edit too.
void TECMenu::RepaintList(const TRect& R) { update(QRect(R.Left, R.Top, R.Width(), R.Height())); }

void TECMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    TQtCanvas canvas(&painter);
    const QRect area = event->rect();
    // QRect's right and bottom are inclusive: a 100 pixel wide area from 0 has right() 99, and the
    // clip needs 100.
    canvas.IntersectClipRect({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    Item()->PaintMenu(canvas);
}

void TECMenu::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    // Remembered before setFocus, or the bar itself would be what ReturnFocus goes back to. With
    // the focus already here the earlier window is kept.
    if (!hasFocus()) {
        RememberFocus(QApplication::focusWidget());
        setFocus(Qt::MouseFocusReason);
    }
    Item()->MouseDown(event->button(), event->buttons(), p.x(), p.y());
}

// Qt sends the second press of a quick pair as a double click, so it is handled as a press.
void TECMenu::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TECMenu::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(this, event->modifiers(), p.x(), p.y());
    Item()->MouseMove(event->buttons(), p.x(), p.y());
}

void TECMenu::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    Item()->MouseUp(event->button(), event->buttons(), p.x(), p.y());
}

void TECMenu::keyPressEvent(QKeyEvent* event)
{
    // Keys go to the deepest open submenu.
    if (TECMenuItem* open = Item()->OpenChild()) {
        if (auto* window = qobject_cast<TECSubMenu*>(open->Window())) {
            window->KeyDown(event->key());
            return;
        }
    }
    KeyDown(event->key(), event->modifiers());
    if (OnKeyPress && !event->text().isEmpty()) {
        QChar key = event->text().at(0);
        OnKeyPress(this, key);
    }
}

void TECMenu::KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    TECMenuItem* root = Item();
    root->KeyDown(Key);
    if (Key == Qt::Key_Escape && PreviousFocus()) {
        // Stopped first, so that no later tick opens a submenu again once the menu has been left.
        ECMenu::StopTimer();
        if (TECMenuItem* open = root->OpenChild()) open->CloseSubMenu();
        root->ClearStates();
        root->SetCurrentItem(nullptr);
        ReturnFocus();
    }
}

void TECMenu::keyReleaseEvent(QKeyEvent* event)
{
    int key = event->key();
    if (OnKeyUp) OnKeyUp(this, key, event->modifiers());
}

void TECMenu::enterEvent(QEnterEvent*) { Activate(); }

void TECMenu::leaveEvent(QEvent*)
{
    if (!Item()->OpenChild()) Item()->SetCurrentItem(nullptr);
}

void TECMenu::focusOutEvent(QFocusEvent*)
{
    TECMenuItem* open = Item()->OpenChild();
    if (!open) return;
    ECMenu::StopTimer();
    open->CloseSubMenu();
    ReturnFocus();
}

void TECMenu::resizeEvent(QResizeEvent*) { Item()->Relayout(0, Item()->Count() - 1); }
