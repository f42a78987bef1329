#pragma once

#include "controls/Component.h"
#include "controls/ECMenuComponent.h"

#include <QPointer>
#include <QWidget>

class TECMenuItem;
class TECSubMenu;

// A menu shown at a point on request; its top list is a TECSubMenu window
// that takes the focus and closes when it loses it.
class TECContextMenu : public TComponent, public TECMenuComponent {
    Q_OBJECT

public:
    explicit TECContextMenu(QObject* AOwner);
    ~TECContextMenu() override;

    // Copies another item into the root item.
    void SetItem(const TECMenuItem& Source);
    // Shows the menu with its top-left corner at (X, Y), or without AtTopLeft
    // its bottom-right corner; ParentControl nil: the owner. Returns whether it shows.
    bool Popup(int X, int Y, QWidget* ParentControl, bool AtTopLeft);
    bool Shown() const { return Armed(); }
    TECSubMenu* PopupWindow() const { return FPopup; }

    QObject* MenuObject() override { return this; }
    bool MenuLoading() const override { return Loading(); }
    bool IsMenuBar() const override { return false; }
    void TimerTick() override { HoverTick(); }
    TECMenuItem* TimerOpenedItem() const override;
    void SetTimerOpenedItem(TECMenuItem* Value) override;

protected:
    void ImagesChanged() override;

private:
    QPointer<TECSubMenu> FPopup;
};
