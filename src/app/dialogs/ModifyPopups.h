#pragma once

#include "platform/Object.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class TCanvas;
class TECCharButton;
class TECFormLanguage;
struct TRect;

// The pop-ups the Modify palette opens under its buttons: they report each
// change at once through OnChange and close, and free themselves, when they
// lose the focus, are deactivated or get Esc. In dialog use (SetModal true)
// they stay open and are freed by their owner.
class TModifyPopup : public QDialog, public TObject {
public:
    explicit TModifyPopup(QWidget* AParent);

    // Shows the pop-up modeless under Control (pop-up use); it frees itself on closing.
    void Popup(QWidget* Control);
    bool DialogUse() const { return FDialogUse; }
    // Set by the owner while it loads values: no reports.
    bool Busy = false;

protected:
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool FDialogUse = false;
    // Set while the window handles a move: losing the focus then keeps it open.
    bool FMoving = false;
};

// "Transpose": a count of semitones, typed or taken from the transposition library.
class TFHeightTranspose : public TModifyPopup {
public:
    explicit TFHeightTranspose(QWidget* AParent = nullptr);

    QLabel* LPitch = nullptr;
    QLineEdit* EPitch = nullptr;
    QSpinBox* UDPitch = nullptr;
    QTreeWidget* LVNames = nullptr;
    TECFormLanguage* FLHeightTranspose = nullptr;

    // 1 direct, 0 reverse.
    void SetDirect(uint8_t Mode) { FDirect = Mode; }
    // The count, and the first library entry whose first offset is Value
    // (direct) or -Value (reverse) selected.
    void SetPitch(int Value);
    int GetPitch() const;
    // A click on a library entry: its offset is reported and the pop-up closes.
    void LVNamesClick(int Index);
    std::function<void(TObject* Sender, int Value)> OnChange;

private:
    uint8_t FDirect = 1;
    // The library entries' first offsets, by list row.
    std::vector<int> FOffsets;
};

// "Beaming note style": how the notes of a measure are beamed.
class TFBarUnion : public TModifyPopup {
public:
    explicit TFBarUnion(QWidget* AParent = nullptr);

    QCheckBox* CBActive = nullptr;
    QGroupBox* GBBarUnion = nullptr;
    TECCharButton *CBNone = nullptr, *CBFull = nullptr, *CBSize = nullptr, *CBCustom = nullptr;
    QLabel *LNone = nullptr, *LFull = nullptr, *LSize = nullptr, *LCustom = nullptr;
    QLineEdit* EUnionCount = nullptr;
    QSpinBox* UDUnionCount = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLanguage = nullptr;

    void SetModal(bool Modal);
    bool GetActive() const;
    void SetActive(bool A);
    // 0 not beamed, 1 one group, 2 by the time signature, n + 1 n groups.
    uint8_t GetUnionStyle() const;
    void SetUnionStyle(uint8_t S);
    void UpdateControls();
    TNotifyEvent OnChange;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void Changed();
};

// "Measures alignment style": how the notes of measures are spaced.
class TFAlignMeasure : public TModifyPopup {
public:
    explicit TFAlignMeasure(QWidget* AParent = nullptr);

    QCheckBox* CBActive = nullptr;
    QGroupBox* GBNoteInterval = nullptr;
    TECCharButton *CBEvenly = nullptr, *CBProportional = nullptr, *CBPositional = nullptr;
    QLabel *LEvenly = nullptr, *LProportional = nullptr, *LPositional = nullptr;
    QLabel *LNoteInterval = nullptr, *LMeasureCount = nullptr;
    QLineEdit *ENoteInterval = nullptr, *EMeasureCount = nullptr;
    QSpinBox *UDNoteInterval = nullptr, *UDMeasureCount = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLanguage = nullptr;

    void SetModal(bool Modal);
    bool GetActive() const;
    void SetActive(bool A);
    // 0 evenly, 1 proportionally, 2 by position.
    int GetAlignStyle() const;
    void SetAlignStyle(int S);
    int GetNoteInterval() const;
    void SetNoteInterval(int Value);
    int GetMeasureCount() const;
    void SetMeasureCount(int Value);
    void UpdateControls();
    TNotifyEvent OnChange;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void Changed();
};

// "Properties" with "Page count": the empty pages after a page break.
class TFPageCount : public QDialog {
public:
    explicit TFPageCount(QWidget* AParent = nullptr);

    QLabel* LCount = nullptr;
    QLineEdit* ECount = nullptr;
    QSpinBox* UDCount = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLanguage = nullptr;
};
