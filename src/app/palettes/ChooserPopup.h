#pragma once

#include "platform/Object.h"

#include <QWidget>

#include <functional>
#include <vector>

class TECCharButton;
class TECFormDesigner;
class TECFormLanguage;

// A chooser popup: a stay-on-top tool window under the button that opened
// it, with the small skin. It reports a choice through OnChoose and closes on
// Esc, when it loses the activation or the keyboard focus (not while it is
// being moved nor while HoldOpen is set) and after a single choice; closing
// frees it. Its key handler (keyPressEvent) sees the keys of its controls
// first; a handler that leaves Esc alone keeps the popup open on Esc.
class QLabel;
class QScrollArea;

class TFChooserPopup : public QWidget, public TObject {
public:
    explicit TFChooserPopup(const QString& Caption, bool Skin = true, QWidget* AParent = nullptr);
    ~TFChooserPopup() override;

    // Sizes the form to a client area of W x H.
    void SetClientSize(int W, int H);
    QWidget* Client() const { return FClient; }
    TECFormDesigner* Designer() const { return FDesigner; }

    TNotifyEvent OnChoose;
    // Set while the popup handles its own move.
    bool Moving = false;
    // Set while a window opened from the popup is active.
    bool HoldOpen = false;
    // Cleared, the popup closes on a loss of focus even while it is moved.
    bool MoveGuard = true;

    // Fires OnChoose; with Close the popup then closes.
    void Choose(bool Close = true);

    // The popup's texts: its record (its objectName) of the interface
    // language; nil until TranslateTexts.
    TECFormLanguage* Language() const { return FLanguage; }

    // A group's heading over its buttons in the library popups: bold, dark
    // red, on Panel; the caller places and shows it.
    static QLabel* NewGroupHeading(const QString& Text, QWidget* Panel);

protected:
    // Once the controls exist: the record goes on and follows a change of language.
    void TranslateTexts();
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Closes unless moving or held open.
    void Leave();

    TECFormDesigner* FDesigner = nullptr;
    TECFormLanguage* FLanguage = nullptr;
    QWidget* FClient = nullptr;
    bool FPreviewing = false;
};

// A library popup: a column of a "+" and a "-" button (CBPlus, CBMinus) at
// the client area's left edge, 25 pixels wide, and right of it a scroll box
// (SBButtons) without a horizontal bar whose contents (PButtons) hold the
// library's buttons under their group headings.
class TFLibraryPopup : public TFChooserPopup {
public:
    TFLibraryPopup(const QString& Caption, const char* Name, int ClientWidth, const QString& PlusHint,
                   const QString& MinusHint, const std::function<void()>& Plus, const std::function<void()>& Minus,
                   QWidget* AParent);

    TECCharButton *CBPlus = nullptr, *CBMinus = nullptr;
    QScrollArea* SBButtons = nullptr;
    QWidget* PButtons = nullptr;

    // The library's buttons in layout order and the group headings.
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }
    const std::vector<QLabel*>& Labels() const { return FLabels; }

protected:
    // Frees the group headings.
    void ClearLabels();

    std::vector<TECCharButton*> FButtons;
    std::vector<QLabel*> FLabels;
};
