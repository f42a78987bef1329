/*
 * Shows the item tree of a menu component in a freshly built top-level list window at a requested
 * point. Popup places the window inside the work area, then arms the menu and starts the shared
 * ECMenu timer, whose ticks come back to this object. The last item opened by the timer is kept in
 * ECMenu, not here, so it is shared between menus.
 */
#include "controls/ECContextMenu.h"

#include "controls/ECMenuItem.h"
#include "controls/ECSubMenu.h"
#include "controls/ScreenArea.h"
#include "controls/Timer.h"

#include <QApplication>

TECContextMenu::TECContextMenu(QObject* AOwner) : TComponent(AOwner) { CreateRootItem(this); }

TECContextMenu::~TECContextMenu()
{
    // The window shows the root item, so it goes first.
    delete FPopup.data();
    DestroyRootItem();
}

void TECContextMenu::SetItem(const TECMenuItem& Source) { Item()->Assign(Source); }

TECMenuItem* TECContextMenu::TimerOpenedItem() const { return ECMenu::LastTimerOpened; }

void TECContextMenu::SetTimerOpenedItem(TECMenuItem* Value) { ECMenu::LastTimerOpened = Value; }

void TECContextMenu::ImagesChanged()
{
    if (QWidget* window = Item()->Window()) window->update();
}

bool TECContextMenu::Popup(int X, int Y, QWidget* ParentControl, bool AtTopLeft)
{
    delete FPopup.data();
    QWidget* parent = ParentControl ? ParentControl : qobject_cast<QWidget*>(Owner());
    FPopup = new TECSubMenu(parent);
    FPopup->SetItem(Item());

    const QRect area = WorkAreaAt(QPoint(X, Y));
    const int width = FPopup->width(), height = FPopup->height();
    int x = AtTopLeft ? X : X - width;
    int y = AtTopLeft ? Y : Y - height;
    if (x + width >= area.x() + area.width()) x -= width;
    // Moves up only if there is room above: with a work area from 0 to 1080, a 300 high menu at
    // 900 moves to 600.
    if (y + height >= area.y() + area.height() && y - height > area.y()) y -= height;

    FPopup->Popup(QPoint(x, y), area);
    SetArmed(true);
    ECMenu::SetTimerHandler(this);
    ECMenu::PendingItem = nullptr;
    ECMenu::NoCurrentList = nullptr;
    ECMenu::StartTimer();
    // Must come before the popup takes the focus.
    RememberFocus(QApplication::focusWidget());
    FPopup->SetClosing(true);
    FPopup->activateWindow();
    FPopup->setFocus(Qt::PopupFocusReason);
    FPopup->SetClosing(false);
    return Shown();
}
