#pragma once

#include "platform/Object.h"

#include <QWidget>

class TECFormDesigner;

// A chooser popup: a stay-on-top tool window under the button that opened
// it, with the small skin. It reports a choice through OnChoose and closes on
// Esc, when it loses the activation (not while it is being moved nor while
// HoldOpen is set) and after a single choice; closing frees it.
class TFChooserPopup : public QWidget, public TObject {
public:
    explicit TFChooserPopup(const QString& Caption, bool Skin = true, QWidget* AParent = nullptr);

    // Sizes the form to a client area of W x H.
    void SetClientSize(int W, int H);
    QWidget* Client() const { return FClient; }
    TECFormDesigner* Designer() const { return FDesigner; }

    TNotifyEvent OnChoose;
    // Set while the popup is being moved by its caption.
    bool Moving = false;
    // Set while a window opened from the popup is active.
    bool HoldOpen = false;

    // Fires OnChoose; with Close the popup then closes.
    void Choose(bool Close = true);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    TECFormDesigner* FDesigner = nullptr;
    QWidget* FClient = nullptr;
};
