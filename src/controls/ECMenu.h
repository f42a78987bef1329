#pragma once

#include "controls/ControlEvents.h"
#include "controls/ECMenuComponent.h"
#include "platform/Object.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class TECMenuItem;

// A menu bar or toolbar: the control that shows its root item's list and
// opens the submenus of its entries. It keeps the focus while submenus are
// open and passes keys to the deepest one.
class TECMenu : public QWidget, public TObject, public TECMenuComponent, public TECMenuWindow {
    Q_OBJECT

public:
    explicit TECMenu(QWidget* AParent = nullptr);
    ~TECMenu() override;

    // Copies another item into the root item.
    void SetItem(const TECMenuItem& Source);

    // Building in code: stored properties are set inside ReadState, then Loaded lays the list out.
    void ReadState(const std::function<void()>& readProperties);
    void Loaded();

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TQtKeyEvent OnKeyDown;
    TQtKeyPressEvent OnKeyPress;
    TQtKeyEvent OnKeyUp;

    QObject* MenuObject() override { return this; }
    bool MenuLoading() const override { return FLoading; }
    bool IsMenuBar() const override { return true; }
    void TimerTick() override { HoverTick(); }
    TECMenuItem* TimerOpenedItem() const override { return FLastTimerOpened; }
    void SetTimerOpenedItem(TECMenuItem* Value) override { FLastTimerOpened = Value; }

    TSize ClientSize() const override { return {width(), height()}; }
    void InvalidateList(const TRect& R) override;
    void RepaintList(const TRect& R) override;
    QPoint ListToScreen(TPoint P) const override { return mapToGlobal(QPoint(P.X, P.Y)); }

    // Key handling of the bar when no submenu is open.
    void KeyDown(int Key, Qt::KeyboardModifiers Shift);

protected:
    void ImagesChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool FLoading = false;
    QPointer<TECMenuItem> FLastTimerOpened;
};
