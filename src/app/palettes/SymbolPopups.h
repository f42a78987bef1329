#pragma once

#include "palettes/ChooserPopup.h"
#include "platform/Colors.h"

#include <functional>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TECCharButton;

// "Rehearsal marks settings": numeration, kind and border of the rehearsal
// marks. Every change by the user reports at once; the popup stays open.
class TFRehearsalMark : public TFChooserPopup {
public:
    explicit TFRehearsalMark(QWidget* AParent = nullptr);

    QGroupBox *RGNumeration = nullptr, *RGKind = nullptr, *RGBorder = nullptr;
    // While set nothing is reported (the owner fills the popup).
    bool Setup = false;

    // 0 automatic, 1 custom.
    int GetNumeration() const;
    void SetNumeration(int Value);
    // 0 letters, 1 digits.
    int GetKind() const;
    void SetKind(int Value);
    // 0 none, 1 rectangle, 2 circle.
    int GetBorder() const;
    void SetBorder(int Value);
    // Always 1; the setter changes nothing.
    int GetBorderWidth() const { return 1; }
    void SetBorderWidth(int) {}
    QRadioButton* Item(const QGroupBox* Group, int Index) const;

private:
    QButtonGroup *FNumeration = nullptr, *FKind = nullptr, *FBorder = nullptr;
};

// "Measure numeration": where measure numbers stand. A choice by the user
// reports and closes the popup.
class TFNumber : public TFChooserPopup {
public:
    explicit TFNumber(QWidget* AParent = nullptr);

    QRadioButton *RBBar = nullptr, *RBRow = nullptr, *RBPage = nullptr, *RBTen = nullptr;
    bool Setup = false;

    // 0 every measure, 1 first of each line, 2 first of each page, 3 every tenth.
    int GetStyle() const;
    void SetStyle(int Style);

private:
    void RBBarClick();
};

// "Colors": sixteen colour buttons and "Other colors" (the colour dialog).
// A pick reports the colour; it closes the popup once the popup was moved.
class TFColors : public TFChooserPopup {
public:
    explicit TFColors(QWidget* AParent = nullptr);

    TECCharButton* Buttons[16] = {};
    QFrame* Bevel = nullptr;
    QPushButton* CBOther = nullptr;
    std::function<void(TObject* Sender, TColor Color)> OnChoose;

    TColor Color() const { return FColor; }
    // A new colour becomes current and presses the first button of that
    // colour; a colour of no button presses none.
    void SetColor(TColor Value);
    bool Busy() const { return FBusy; }
    bool Moved() const { return FMoved; }
    // The sixteen colours, row by row.
    static const TColor Palette[16];

    void ECCharButton1Click(TECCharButton* Sender);
    void CBOtherClick();

protected:
    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    TColor FColor = 0;
    bool FBusy = false, FShown = false, FMoved = false;
};
