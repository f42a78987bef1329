#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "platform/Geometry.h"

#include "controls/ImageList.h"
class TECMenuItem;
class TTimer;

// A window that shows the list of an item: the menu bar itself or a submenu.
// List coordinates include the scroll position of a scrolled submenu.
class TECMenuWindow {
public:
    virtual ~TECMenuWindow() = default;
    virtual TSize ClientSize() const = 0;
    virtual int ScrollPosition() const { return 0; }
    virtual void InvalidateList(const TRect& R) = 0;
    // Paints that part of the list at once.
    virtual void RepaintList(const TRect& R) = 0;
    virtual QPoint ListToScreen(TPoint P) const = 0;
};

// What the items of a tree ask of the menu component that owns the tree: the
// menu bar (TECMenu) or the context menu (TECContextMenu).
class TECMenuComponent {
public:
    virtual ~TECMenuComponent();

    virtual QObject* MenuObject() = 0;
    virtual bool MenuLoading() const = 0;
    virtual bool IsMenuBar() const = 0;
    // The item whose submenu this component's timer opened last.
    virtual TECMenuItem* TimerOpenedItem() const = 0;
    virtual void SetTimerOpenedItem(TECMenuItem* Value) = 0;
    // The tick of the shared timer while this component is the active menu.
    virtual void TimerTick() = 0;

    TECMenuItem* Item() const { return FItem; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    unsigned TickInterval() const { return FTickInterval; }
    void SetTickInterval(unsigned Value) { FTickInterval = Value; }

    // Armed (menu bar) or shown (context menu): hovering opens submenus.
    bool Armed() const { return FArmed; }
    void SetArmed(bool Value) { FArmed = Value; }
    bool TimerOpened() const { return FTimerOpened; }
    void SetTimerOpened(bool Value) { FTimerOpened = Value; }
    // The window that had the focus before the menu took it.
    QWidget* PreviousFocus() const { return FPreviousFocus; }
    void RememberFocus(QWidget* Window) { FPreviousFocus = Window; }
    // Gives the focus back to that window.
    void ReturnFocus();
    // Becomes the active menu; the previous one is armed while its root still has a submenu open.
    void Activate();
    // The shared timer's tick: opens the pending item's submenu once the
    // pointer rested on it long enough.
    void HoverTick();

protected:
    // Creates the root item, owned by owner and named name + "Item".
    void CreateRootItem(QObject* owner);
    void DestroyRootItem();
    virtual void ImagesChanged() = 0;

private:
    TECMenuItem* FItem = nullptr;
    QPointer<TCustomImageList> FImages;
    TChangeLink FImagesLink;
    unsigned FTickInterval = 300;
    bool FArmed = false;
    bool FTimerOpened = false;
    QPointer<QWidget> FPreviousFocus;
};

// The state all menus of the program share.
namespace ECMenu {

// One timer of 100 ms; its handler is the active menu's tick.
TTimer& MenuTimer();
// The menu component the mouse entered last.
extern TECMenuComponent* ActiveMenu;
// The last item that became current in any list; the timer opens its submenu.
extern QPointer<TECMenuItem> PendingItem;
// The item whose list just lost its current item.
extern QPointer<TECMenuItem> NoCurrentList;
// Tick count of the last change of current item.
extern uint32_t LastHoverTick;
// The item whose submenu a context menu's timer opened last.
extern QPointer<TECMenuItem> LastTimerOpened;

void StartTimer();
void StopTimer();
// The timer's handler becomes the component's tick (nil: none).
void SetTimerHandler(TECMenuComponent* Menu);

} // namespace ECMenu
