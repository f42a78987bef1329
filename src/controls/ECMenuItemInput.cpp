/*
 * Turns pointer and key input on a list into entry states, clicks and submenu windows. A press
 * sets FPressed, moves choose the current entry, and a release goes through ReleaseOnList, which
 * opens, closes or clicks depending on whether the current entry's submenu is already open. Keys
 * reach the same opening and closing methods. Event handlers run in the middle of this and may
 * destroy the item or its entries, so QPointer copies are tested before members are used again.
 */
#include "controls/ECMenuItem.h"

#include "controls/ECMenuComponent.h"
#include "controls/ECSubMenu.h"
#include "controls/ScreenArea.h"
#include "platform/Clock.h"

#include <QCursor>
#include <QToolTip>

// ---- Mouse ----

bool TECMenuItem::InDropPart(const TECMenuItem* Item, int X) const
{
    // FOffset is that of the list, not of the entry. With Right 200 and FOffset 4 the limit is
    // 184: X 184 is still the main part, 185 the strip.
    return HasDropPartKind(Item->FKind) && X > Item->FItemRect.Right - FOffset - DropWidth;
}

void TECMenuItem::PointerState(TECMenuItem* Item, int X, int Y, bool Pressed)
{
    const bool drop = InDropPart(Item, X);
    if (drop && Item->FKind == ikUpDown) {
        // The midpoint itself counts as the upper half: for Top 0 and Bottom 20, Y 10 is upper and
        // 11 is lower.
        const bool lower = Y > (Item->FItemRect.Top + Item->FItemRect.Bottom) / 2;
        // Crossing between the halves leaves the state value the same, so the change of half asks
        // for its own repaint.
        if (lower != Item->FUpDownLower) {
            Item->FUpDownLower = lower;
            Item->Repaint();
        }
    }
    if (drop)
        Item->SetState(Pressed ? stPressedDrop : stHotDrop);
    else
        Item->SetState(Pressed ? stPressed : stHot);
}

// FPressed is set even when no entry is hit, and the button is not looked at.
void TECMenuItem::MouseDown(Qt::MouseButton, Qt::MouseButtons, int X, int Y)
{
    FPressed = true;
    if (TECMenuItem* item = ItemAtPos(X, Y)) PointerState(item, X, Y, true);
}

void TECMenuItem::MouseMove(Qt::MouseButtons Buttons, int X, int Y)
{
    TECMenuItem* item = ItemAtPos(X, Y);
    // Only a held left button gives the pressed look here, so dragging with it presses each entry
    // the pointer crosses.
    if (item) PointerState(item, X, Y, Buttons & Qt::LeftButton);
    // Must run before SetCurrentItem below: comparing with the old FCurrent shows the tip once per
    // entry instead of on every move.
    if (FMenuStyle == msToolbar && item && item != FCurrent && FWindow && item->FShowHint) {
        FWindow->setToolTip(item->FCaption);
        QToolTip::showText(QCursor::pos(), item->FCaption, FWindow);
    }
    SetCurrentItem(item);
    // This entry opens its submenu only once the pointer rests on it.
    if (item && item->objectName() == QLatin1String("MITmpSymbols")) ECMenu::LastHoverTick = GetTickCount();
    if (FMenu) FMenu->SetTimerOpened(false);
}

void TECMenuItem::MouseUp(Qt::MouseButton, Qt::MouseButtons, int X, int Y)
{
    // Ignores a release whose press did not begin on this list.
    if (!FPressed) return;
    FPressed = false;
    TECMenuItem* E = ItemAtPos(X, Y);
    // Taken before any handler runs, because E may be gone afterwards. An entry without a caption
    // is looked up by its object name.
    const QString name = !E ? QString() : E->FCaption.isEmpty() ? E->objectName() : E->FCaption;
    QPointer<TECMenuItem> self(this);
    if (FMenu) ReleaseOnList(E, X);
    // E may point to a destroyed entry by now, so from here on it is only tested for nil.
    if (!self || !E) return;
    // The click may have rebuilt the list.
    TECMenuItem* found = Find(name);
    if (!found) return;
    if (InDropPart(found, X)) {
        if (found->FState == stPressedDrop && found->OnDropDownClick) {
            // A copy, so that the function being run survives if the handler replaces
            // OnDropDownClick or destroys the entry.
            TNotifyEvent handler = found->OnDropDownClick;
            QPointer<TECMenuItem> target(found);
            handler(found);
            if (!self || !target) return;
        }
        found->SetState(stHotDrop);
    } else {
        found->SetState(stHot);
    }
}

// Needs FMenu set, which MouseUp checks. If the current entry's submenu is not open, it is opened
// or the entry clicked; if it is open, a root list closes or keeps it and a nested list leaves it
// alone.
void TECMenuItem::ReleaseOnList(TECMenuItem* E, int X)
{
    QPointer<TECMenuItem> self(this);
    const bool bar = FMenu->IsMenuBar();
    if (!FParent) {
        ECMenu::StopTimer();
        FMenu->SetArmed(false);
    }
    // With no current entry and nothing open the two are equal as well, so nothing is opened or
    // clicked.
    if (FOpenChild != FCurrent) {
        // A drop-down with a handler released on its main part opens nothing;
        // in a context menu it closes this list.
        const bool handledDropDown = E && E->OnClick() && HasDropPartKind(E->FKind) && E->FState == stPressed;
        const bool hadCurrent = FCurrent != nullptr;
        if (!handledDropDown)
            OpenSubMenu();
        else if (!bar)
            CloseSubMenu();
        if (!self) return;
        // A release on the strip is no click; MouseUp calls OnDropDownClick for it.
        if (!(E && InDropPart(E, X))) {
            // The bar clicks its current entry, a context menu the entry released on.
            if (bar && FCurrent)
                FCurrent->Click();
            else if (!bar && hadCurrent && E)
                E->Click();
        }
        if (self && FMenu) FMenu->SetTimerOpenedItem(nullptr);
    } else if (!FParent) {
        if (FOpenChild && FOpenChild == FMenu->TimerOpenedItem()) {
            // A click keeps a submenu the timer opened.
            FMenu->SetArmed(true);
            // Undoes the StopTimer at the top, since the menu stays in use.
            ECMenu::StartTimer();
        } else {
            // A second click on an entry opened by a click closes its submenu again.
            if (FOpenChild) FOpenChild->CloseSubMenu();
            if (bar) ECMenu::LastHoverTick = GetTickCount();
        }
    }
}

// ---- Keys ----

void TECMenuItem::KeyDown(int Key)
{
    // Arrows along the list step through it and arrows across it open or close: in a vertical list
    // Up and Down step, Right opens and Left closes; in a horizontal one Left and Right step, Down
    // opens and Up closes.
    const bool horizontal = FOrientation == ioHorizontal;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (FCurrent) FCurrent->Click();
        break;
    case Qt::Key_Home:
        if (!FItems.empty()) SetCurrentItem(FindSelectable(0));
        break;
    case Qt::Key_End:
        if (!FItems.empty()) SetCurrentItem(FindSelectable(1));
        break;
    case Qt::Key_Left:
        if (horizontal)
            SelectPrevious();
        else
            CloseSubMenu();
        break;
    // On the root of a bar this has no effect, as CloseSubMenu returns for a bar item without a
    // parent.
    case Qt::Key_Escape: CloseSubMenu(); break;
    case Qt::Key_Up:
        if (horizontal)
            CloseSubMenu();
        else
            SelectPrevious();
        break;
    case Qt::Key_Right:
        if (horizontal)
            SelectNext();
        else
            OpenSubMenu();
        break;
    case Qt::Key_Down:
        if (horizontal)
            OpenSubMenu();
        else
            SelectNext();
        break;
    default: break;
    }
}

// ---- Opening and closing ----

void TECMenuItem::OpenSubMenu()
{
    if (FOpenChild == FCurrent) return;
    if (FOpenChild) {
        FOpenChild->CloseSubMenu();
        // Cleared here too, because CloseSubMenu returns early, leaving this pointer set, when the
        // child has no window.
        FOpenChild = nullptr;
    }
    TECMenuItem* C = FCurrent;
    // By now the neighbour's submenu is closed, so moving to an entry without a list still closes
    // the old one.
    if (!C || !(C->FKind == ikButton || HasDropPartKind(C->FKind)) || !C->HasShownItems() || !FMenu) return;
    TECMenuWindow* listWindow = ListWindow();
    if (!listWindow) return;

    // A nested submenu gets the same parent widget as the window it opens from, so it is not
    // clipped inside that window.
    QWidget* parent = FMenu->IsMenuBar() ? qobject_cast<QWidget*>(FMenu->MenuObject()) : FWindow->parentWidget();
    auto* submenu = new TECSubMenu(parent);
    submenu->SetItem(C);

    const int width = submenu->width(), height = submenu->height();
    QPoint p;
    QRect area;
    if (FOrientation == ioVertical) {
        const QRect frame(FWindow->mapToGlobal(QPoint(0, 0)), FWindow->size());
        p = QPoint(frame.left() + frame.width() - FOffset, frame.top() + C->FItemRect.Top);
        // The screen of the entry, wherever the submenu would reach.
        area = WorkAreaAt(QPoint(frame.left(), p.y()));
        // Flips to the left side with the same overlap. For a frame at 1000, 200 wide, FOffset 4
        // and a work area ending at 1300, p.x is 1196; a 150 wide submenu would reach 1346, so p.x
        // becomes 854 and its right edge 1004.
        if (p.x() + width >= area.x() + area.width()) p.rx() += 2 * FOffset - width - frame.width();
    } else {
        p = listWindow->ListToScreen({C->FItemRect.Left, C->FItemRect.Bottom});
        area = WorkAreaAt(listWindow->ListToScreen({C->FItemRect.Left, C->FItemRect.Top}));
        // Kept on the screen by its right edge.
        if (p.x() + width > area.x() + area.width()) p.setX(std::max(area.x(), area.x() + area.width() - width));
    }
    // Opens upwards when the bottom is reached: p.y 700 and height 200 in an area ending at 800
    // give 504, so the submenu ends at 704.
    if (p.y() + height >= area.y() + area.height()) p.ry() += FOffset - height;

    submenu->Popup(p, area);
    FOpenChild = C;
    ECMenu::LastHoverTick = GetTickCount();
}

void TECMenuItem::ReleaseWindow()
{
    // The cast yields nil for no window and for any widget that is not a TECSubMenu, such windows
    // being left alone.
    if (auto* window = qobject_cast<TECSubMenu*>(FWindow.data())) window->Release();
}

void TECMenuItem::CloseSubMenu()
{
    const bool contextRoot = !FParent && FMenu && !FMenu->IsMenuBar();
    if (contextRoot) {
        FCurrent = nullptr;
        ECMenu::PendingItem = nullptr;
        // Its submenus are windows of their own; they close with it.
        if (FOpenChild) FOpenChild->CloseSubMenu();
        FOpenChild = nullptr;
        ReleaseWindow();
        return;
    }
    // A bar's root has no parent, so a bar is never closed this way; an item without a window has
    // nothing to close.
    if (!FParent || !FWindow) return;
    FCurrent = nullptr;
    ECMenu::PendingItem = nullptr;
    // Deeper submenus close first, each through the same call, before this window is released.
    if (FOpenChild) FOpenChild->CloseSubMenu();
    ReleaseWindow();
    FWindow = nullptr;
    // The parent may already point to another open child, which must not be cleared.
    if (FParent->FOpenChild == this) FParent->FOpenChild = nullptr;
}

void TECMenuItem::CloseMenu()
{
    ECMenu::StopTimer();
    if (!FMenu) return;
    if (FMenu->IsMenuBar()) {
        FMenu->SetArmed(false);
        if (TECMenuItem* previous = FCurrent) {
            // Cleared before the repaint, so that the entry is no longer current when it is drawn.
            FCurrent = nullptr;
            previous->Repaint();
        }
        if (FOpenChild) FOpenChild->CloseSubMenu();
        return;
    }
    FMenu->SetArmed(false);
    if (FParent) {
        // Also clears the parent's FOpenChild, which a root does not have.
        CloseSubMenu();
    } else {
        if (FOpenChild) FOpenChild->CloseSubMenu();
        ReleaseWindow();
    }
}
