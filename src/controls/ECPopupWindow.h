#pragma once

#include "controls/ControlEvents.h"
#include "platform/Canvas.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QWidget>

#include <functional>
#include <string>

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

// A popup's verdict: mrOk takes its value, mrCancel discards it.
using TECResultEvent = std::function<void(TObject* Sender, TModalResult AResult)>;
using TECCloseUpEvent = std::function<void(TObject* Sender, bool Accept)>;

// The window that drops down under a host control with a value to pick. It is
// a tool window with a one-pixel border that never takes the activation or the
// focus: the host keeps the focus and passes its keys on (KeyDown, then
// KeyPress with the character).
class TEcPopupWindow : public QWidget, public TObject {
public:
    // AOwner is the host control, which also owns the window.
    explicit TEcPopupWindow(QWidget* AOwner);

    virtual TVariant GetValue() = 0;
    virtual void SetValue(const TVariant& V) = 0;
    // Asks to be closed; Accept tells whether the value is to be taken.
    virtual void CloseUp(bool Accept);
    virtual std::string GetText() { return ""; }

    QWidget* OwnerControl() const { return parentWidget(); }
    // Repaints the owner at once (the panels' change notification until a
    // strategy replaces it).
    void RepaintOwner();
    // The area inside the border, in the window's coordinates.
    TRect ClientRect() const { return {1, 1, width() - 1, height() - 1}; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    TECCloseUpEvent OnCloseUp;
    TMouseEvent OnMouseUp;
    TQtKeyEvent OnKeyDown;

protected:
    // The child that fills the client area.
    void SetClientControl(QWidget* Control);
    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    virtual void KeyPress(QChar& Key);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* FClientControl = nullptr;
    TColor FColor = clBtnFace;
};

// Keeps a child control from taking the focus while it still gets the mouse:
// the popups' panels and calendar.
void MakeUnfocusable(QWidget* Control);
