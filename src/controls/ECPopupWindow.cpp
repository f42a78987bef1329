/*
 * Gives a drop-down window its frame, its filling child and its routing of mouse and keys, and
 * leaves the value to subclasses. A left release becomes CloseUp, which here does nothing but tell
 * the OnCloseUp handler. Keys pass through OnKeyDown, KeyDown and KeyPress in turn.
 */
#include "controls/ECPopupWindow.h"

#include "platform/qt/QtCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr Qt::WindowFlags kPopupFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
    Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint;

} // namespace

void MakeUnfocusable(QWidget* Control)
{
    Control->setFocusPolicy(Qt::NoFocus);
    Control->setAttribute(Qt::WA_ShowWithoutActivating);
}

TEcPopupWindow::TEcPopupWindow(QWidget* AOwner) : QWidget(AOwner, kPopupFlags)
{
    MakeUnfocusable(this);
    hide();
    // The default reaction to a release: inside the border accepts, on the border or outside
    // cancels. Assigning another handler to OnMouseUp replaces it, and closing by mouse with it.
    OnMouseUp = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        if (Button == Qt::LeftButton) CloseUp(PtInRect(ClientRect(), {X, Y}));
    };
}

void TEcPopupWindow::CloseUp(bool Accept)
{
    if (OnCloseUp) OnCloseUp(this, Accept);
}

void TEcPopupWindow::RepaintOwner()
{
    if (OwnerControl()) OwnerControl()->repaint();
}

void TEcPopupWindow::SetColor(TColor Value)
{
    FColor = Value;
    update();
}

void TEcPopupWindow::SetClientControl(QWidget* Control)
{
    FClientControl = Control;
    const TRect r = ClientRect();
    Control->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void TEcPopupWindow::KeyDown(int&, Qt::KeyboardModifiers) {}
void TEcPopupWindow::KeyPress(QChar&) {}

void TEcPopupWindow::paintEvent(QPaintEvent*)
{
    TQtCanvas canvas(this);
    canvas.SetBrush({FColor, bsSolid});
    canvas.SetPen({clWindowFrame});
    canvas.Rectangle(0, 0, width(), height());
}

void TEcPopupWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (FClientControl) SetClientControl(FClientControl);
}

void TEcPopupWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TEcPopupWindow::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    if (OnKeyDown) OnKeyDown(this, key, event->modifiers());
    if (key) KeyDown(key, event->modifiers());
    // Both earlier steps get the key by reference and can set it to 0 to swallow it. Keys without
    // text, such as arrows, stop here too.
    if (key == 0 || event->text().isEmpty()) return;
    QChar ch = event->text()[0];
    KeyPress(ch);
}
