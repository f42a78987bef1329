/*
 * Shows one open menu list in a frameless window with its own scroll bar and hands painting, mouse
 * and keys to the TECMenuItem behind it. SetItem ties the window to its item, SetListSize sets the
 * size and scroll range, Popup shows the window and Release ends it. The item works in list
 * coordinates, which start inside a one-pixel frame and shift with the scroll position. Once
 * FClosing is set, mouse and focus events no longer reach the item.
 */
#include "controls/ECSubMenu.h"

#include "controls/ControlPaint.h"
#include "controls/ECMenuItem.h"
#include "platform/qt/QtCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Windows that drop down never take the activation from the window that opened them.
constexpr Qt::WindowFlags kDropDownFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
    Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint;
// A context menu's top list takes the focus.
constexpr Qt::WindowFlags kContextFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

} // namespace

TECSubMenu::TECSubMenu(QWidget* AParent)
    : QWidget(AParent, kDropDownFlags),
      FScrollBar(new QScrollBar(Qt::Vertical, this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    FScrollBar->hide();
    FScrollBar->setFocusPolicy(Qt::NoFocus);
    FScrollBar->setPageStep(100);
    FScrollBar->installEventFilter(this);
    // Dragging the bar and ScrollBarScroll both end here, so this is where a new position is taken
    // over and painted.
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (value == FPosition) return;
        FPosition = value;
        repaint();
    });
}

TECSubMenu::~TECSubMenu()
{
    FClosing = true;
    // The item may have been given another window since, and that link must stay.
    if (FItem && FItem->Window() == this) FItem->SetWindow(nullptr);
}

bool TECSubMenu::ContextMenuWindow() const
{
    // True for the top list of a menu that is no menu bar; a submenu's item has a parent.
    return FItem && FItem->Menu() && !FItem->Menu()->IsMenuBar() && !FItem->Parent();
}

void TECSubMenu::SetItem(TECMenuItem* Value)
{
    FItem = Value;
    if (!FItem) return;
    FItem->SetWindow(this);
    // An empty item passes the range 0 to -1.
    FItem->Relayout(0, FItem->Count() - 1);
    FScrollBar->setSingleStep(FItem->ButtonHeight());
}

void TECSubMenu::Popup(QPoint P, const QRect& Area)
{
    if (ContextMenuWindow()) {
        // Must precede show(), because Qt hides a window whose flags change.
        setWindowFlags(kContextFlags);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // Holds the window to the area's left and top edges; the right and bottom edges are not
    // checked here.
    move(std::max(Area.x(), P.x()), std::max(Area.y(), P.y()));
    if (FItem && FItem->OnMenuShow) FItem->OnMenuShow(FItem);
    show();
    raise();
}

void TECSubMenu::Release()
{
    if (FClosing) return;
    // Set before hide(), whose focus and activation events would otherwise try to close the menu
    // again.
    FClosing = true;
    hide();
    // Deferred because the call can come from inside one of this window's own event handlers.
    deleteLater();
}

void TECSubMenu::ScrollBarScroll(int Position)
{
    Position = std::clamp(Position, 0, FScrollBar->maximum());
    if (Position == FPosition) return;
    FScrollBar->setValue(Position);
}

void TECSubMenu::SetListSize(int Width, int Height, int Max, int Page)
{
    resize(Width, Height);
    if (Max > 0) {
        // A list of 500 with a page of 200 scrolls from 0 to 300.
        FScrollBar->setRange(0, std::max(0, Max - Page));
        FScrollBar->setPageStep(Page);
        FScrollBar->setGeometry(Width - 1 - ScrollBarWidth, 1, ScrollBarWidth, Height - 2);
        FScrollBar->show();
    } else {
        FScrollBar->hide();
        FScrollBar->setValue(0);
        FPosition = 0;
    }
}

void TECSubMenu::KeyDown(int Key)
{
    if (!FItem) return;
    // Keys travel down to the deepest open submenu, whichever window received them.
    if (TECMenuItem* open = FItem->OpenChild()) {
        if (auto* window = qobject_cast<TECSubMenu*>(open->Window())) {
            window->KeyDown(Key);
            return;
        }
    }
    // Both are read before the key is handled, since the key may close the menu.
    const bool contextRoot = ContextMenuWindow();
    TECMenuComponent* menu = FItem->Menu();
    FItem->KeyDown(Key);
    if (contextRoot && Key == Qt::Key_Escape && menu) menu->ReturnFocus();
}

TSize TECSubMenu::ClientSize() const { return {std::max(0, width() - 2), std::max(0, height() - 2)}; }

// isVisibleTo also answers correctly before the window itself is shown.
int TECSubMenu::ScrollPosition() const { return FScrollBar->isVisibleTo(this) ? FPosition : 0; }

void TECSubMenu::InvalidateList(const TRect& R)
{
    // With the list scrolled by 100, list y 120 lies at window y 21; ListPoint does the reverse.
    update(QRect(R.Left + 1, R.Top + 1 - ScrollPosition(), R.Width(), R.Height()));
}

void TECSubMenu::RepaintList(const TRect& R)
{
    repaint(QRect(R.Left + 1, R.Top + 1 - ScrollPosition(), R.Width(), R.Height()));
}

QPoint TECSubMenu::ListToScreen(TPoint P) const { return mapToGlobal(QPoint(P.X + 1, P.Y + 1 - ScrollPosition())); }

QPoint TECSubMenu::ListPoint(const QPoint& p) const { return {p.x() - 1, p.y() - 1 + ScrollPosition()}; }

void TECSubMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    TQtCanvas canvas(&painter);
    const QRect area = event->rect();
    // QRect's right and bottom are inclusive, hence the + 1.
    canvas.IntersectClipRect({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    canvas.SetBrush({clWindowFrame, bsClear});
    TPen pen;
    pen.Color = clWindowFrame;
    canvas.SetPen(pen);
    canvas.Rectangle(0, 0, width(), height());
    canvas.IntersectClipRect({1, 1, width() - 1, height() - 1});
    // Allows for the frame alone; the scroll offset is not applied here.
    canvas.SetViewportOrg({1, 1});
    if (FItem) FItem->PaintMenu(canvas);
}

void TECSubMenu::mousePressEvent(QMouseEvent* event)
{
    if (!FItem || FClosing) return;
    const QPoint p = ListPoint(event->position().toPoint());
    FItem->MouseDown(event->button(), event->buttons(), p.x(), p.y());
}

// Qt sends this in place of the second press, so quick clicks would otherwise lose one.
void TECSubMenu::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TECSubMenu::mouseMoveEvent(QMouseEvent* event)
{
    if (!FItem || FClosing) return;
    const QPoint p = ListPoint(event->position().toPoint());
    FItem->MouseMove(Qt::NoButton, p.x(), p.y());
    if (FItem && FItem->Menu()) FItem->Menu()->SetTimerOpenedItem(nullptr);
}

void TECSubMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (!FItem || FClosing) return;
    const QPoint p = ListPoint(event->position().toPoint());
    FItem->MouseUp(event->button(), event->buttons(), p.x(), p.y());
}

void TECSubMenu::keyPressEvent(QKeyEvent* event) { KeyDown(event->key()); }

void TECSubMenu::enterEvent(QEnterEvent*)
{
    if (FItem && FItem->Menu()) FItem->Menu()->Activate();
}

void TECSubMenu::leaveEvent(QEvent*)
{
    // With a submenu open, the item leading to it stays current.
    if (FItem && !FItem->OpenChild()) FItem->SetCurrentItem(nullptr);
}

void TECSubMenu::focusOutEvent(QFocusEvent*)
{
    if (FClosing || !FItem || !FItem->Menu()) return;
    TECMenuComponent* menu = FItem->Menu();
    if (menu->IsMenuBar()) {
        FItem->CloseSubMenu();
        ECMenu::StopTimer();
        menu->SetArmed(false);
    } else {
        FItem->CloseMenu();
    }
}

void TECSubMenu::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    if (isActiveWindow()) {
        FActivated = true;
        return;
    }
    // The window is shown without activation, so losing it counts only after it was once active.
    if (!FActivated || FClosing || !FItem) return;
    if (FItem->Menu() && !FItem->Menu()->IsMenuBar()) FItem->CloseSubMenu();
}

bool TECSubMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The bar takes no focus itself, so a press on it gives the focus to the window.
    if (watched == FScrollBar && event->type() == QEvent::MouseButtonPress) setFocus(Qt::MouseFocusReason);
    return QWidget::eventFilter(watched, event);
}
