#pragma once

#include "controls/ECMenuComponent.h"
#include "platform/Object.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

class TECMenuItem;

// The popup window that shows one open submenu (or a context menu's top list):
// a bordered tool window that takes no activation, with a vertical scroll bar
// for lists taller than their MenuHeight. It frees itself on release.
class TECSubMenu : public QWidget, public TObject, public TECMenuWindow {
    Q_OBJECT

public:
    static constexpr int ScrollBarWidth = 17;

    explicit TECSubMenu(QWidget* AParent);
    ~TECSubMenu() override;

    TECMenuItem* Item() const { return FItem; }
    // Binds the window to the item, lays its list out and sizes the window.
    void SetItem(TECMenuItem* Value);
    // Moves the window there, kept right of and below the top-left corner of
    // the work area of its anchor's screen, and shows it.
    void Popup(QPoint P, const QRect& Area);
    // Sets the closing guard and frees the window once control returns to the event loop.
    void Release();
    bool Closing() const { return FClosing; }
    void SetClosing(bool Value) { FClosing = Value; }

    QScrollBar* ScrollBar() const { return FScrollBar; }
    void ScrollBarScroll(int Position);
    // Sizes the window; with a scroll range (Max > 0) the scroll bar shows.
    void SetListSize(int Width, int Height, int Max, int Page);

    // Keys reach the deepest open submenu.
    void KeyDown(int Key);

    TSize ClientSize() const override;
    int ScrollPosition() const override;
    void InvalidateList(const TRect& R) override;
    void RepaintList(const TRect& R) override;
    QPoint ListToScreen(TPoint P) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint ListPoint(const QPoint& p) const;
    bool ContextMenuWindow() const;

    QPointer<TECMenuItem> FItem;
    QScrollBar* FScrollBar;
    int FPosition = 0;
    bool FClosing = false;
    bool FActivated = false;
};
