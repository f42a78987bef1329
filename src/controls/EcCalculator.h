#pragma once

#include "controls/ECOverEditor.h"
#include "controls/ECPopupWindow.h"
#include "controls/MessageBeep.h"
#include "controls/SpeedButton.h"
#include "controls/Timer.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <string>

// A key of the calculator's keypad; Tag is its place in the key list of
// FindButton (kind - 1).
class TECCalcButton : public TSpeedButton {
public:
    TECCalcButton(QWidget* AParent, int AKind);
    int Kind() const { return FKind; }
    // The character the key stands for.
    QChar KeyChar() const;

private:
    int FKind;
};

enum TCalcState : uint8_t { csFirst, csValid, csError };

// A pocket calculator in immediate-execution order: an operator applies the
// pending one to the stored operand and the display, then becomes pending.
class TECCalculatorPanel : public QFrame, public TObject {
public:
    explicit TECCalculatorPanel(QWidget* AParent);

    const std::string& DisplayText() const { return FText; }
    TCalcState State() const { return FStatus; }
    QChar PendingOperator() const { return FOperator; }
    double Operand() const { return FOperand; }
    int Precision = 15;
    bool BeepOnError = true;

    TNotifyEvent OnError;
    TECResultEvent OnResultClick;
    TNotifyEvent OnChange;
    std::function<void(TObject* Sender, QChar& Key)> OnCalcKey;
    TNotifyEvent OnDisplayChange;
    // Receives the display text when assigned.
    std::function<void(const std::string& Text)> DisplayControl;

    virtual void TextChanged();
    void SetText(const std::string& S, bool Notify);
    void SetDisplay(double X);
    double GetDisplay() const;
    void CheckFirst();
    void Error();
    void Clear();
    // Shows a loaded value: a new calculation starts from it.
    void LoadValue(double X);
    void Copy();
    void Paste();
    void CalcKey(QChar Key);
    void BtnClick(TObject* Sender);
    TECCalcButton* FindButton(QChar Key) const;
    // The keyboard of the popup: Escape cancels; characters press their key.
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void KeyPress(QChar Key);
    // Ends a running key flash at once; without Report a result key it
    // clicks computes its result but asks nobody to close.
    void FinishFlash(bool Report = true);

private:
    std::string FText = "0";
    TCalcState FStatus = csFirst;
    QChar FOperator;
    double FOperand = 0;
    TTimer* FFlashTimer;
    QPointer<TECCalcButton> FFlashing;
};

// The keypad as it sits in the popup: never takes the focus.
class TECLocCalculator : public TECCalculatorPanel {
public:
    explicit TECLocCalculator(QWidget* AParent);
};

// The number popup: the keypad; the host shows the number.
class TECPopupCalculator : public TEcPopupWindow {
public:
    explicit TECPopupCalculator(QWidget* AOwner);

    TVariant GetValue() override;
    void SetValue(const TVariant& V) override;
    void CloseUp(bool Accept) override;
    std::string GetText() override { return FPanel->DisplayText(); }
    TECLocCalculator* Panel() const { return FPanel; }

protected:
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override { FPanel->KeyDown(Key, Shift); }
    void KeyPress(QChar& Key) override { FPanel->KeyPress(Key); }

private:
    TECLocCalculator* FPanel;
};

// The number kind of the popup editors.
class TECOverCalculator : public TECOverKind {
public:
    explicit TECOverCalculator(QWidget* AOwner);

    void SetOnChange(TNotifyEvent Value) override;
    void SetOnResult(TECResultEvent Value) override;
    std::string GetText() override;
    void SetText(const std::string& S) override;
    bool IsValidChar(QChar Key) override;
    bool IsValidKey(QChar Key) override;

protected:
    TEcPopupWindow* CreatePopup() override;
    void BindPopup() override;
    TECPopupCalculator* Popup() const { return static_cast<TECPopupCalculator*>(FPopup.data()); }
};
