#pragma once

#include "dialogs/LibraryListDialog.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCanvas;
class TCvTones;
class TECFormLanguage;
class TFToneProperties;

// The staff of the key-signature editor: shows the accidentals and the
// current slot, takes the slot from clicks and the keys of the editor.
class TToneSample : public QWidget {
public:
    TToneSample(TFToneProperties* Owner, QWidget* AParent);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    TFToneProperties* FOwner;
};

// "Key signature properties": edits a working copy of the seven accidental
// entries of a key signature and its two names.
class TFToneProperties : public QDialog {
public:
    using TBlock = std::array<uint8_t, 14>;
    explicit TFToneProperties(QWidget* AParent = nullptr);

    QLineEdit *EMajor = nullptr, *EMinor = nullptr;
    TToneSample* SPSample = nullptr;
    QPushButton *CBLeft = nullptr, *CBRight = nullptr, *CBUp = nullptr, *CBDown = nullptr, *CBMoveLeft = nullptr,
                *CBMoveRight = nullptr;
    // The accidental buttons; index 0 is the flat (kind 1) ... 4 the natural (kind 5).
    QPushButton *CBBemol = nullptr, *CBDoubleBemol = nullptr, *CBDiesis = nullptr, *CBDoubleDiesis = nullptr,
                *CBBecarre = nullptr;
    QPushButton* BBOk = nullptr;
    TECFormLanguage* FLToneProperties = nullptr;

    void SetAccidentals(const TBlock& Block);
    void GetAccidentals(TBlock& Block) const;
    int Slot() const { return FSlot; }
    // The slot within 0-6; updates the buttons and repaints.
    void SetSlot(int Slot);
    uint16_t Entry(int Slot) const;
    // An accidental button pressed (Down) or released for the current slot.
    void AccidentalClick(int Kind, bool Down);
    void MoveStep(int Delta);
    void MoveSlot(int Delta);
    void BBOkClick();

    void PaintSample(TCanvas& Canvas, bool Focused) const;
    void SampleClick(int X);
    // A key of the focused sample; false when it is not one of the editor's.
    bool SampleKey(int Key);

private:
    QPushButton* KindButton(int Kind) const;
    void SetEntry(int Slot, uint16_t Entry);
    void UpdateButtons();

    TBlock FBlock{};
    int FSlot = 0;
};

// "Key signature list": the key-signature library, changed in place and saved
// whenever the dialog closes after a change.
class TFToneList : public TLibraryListDialog {
public:
    explicit TFToneList(TCvTones& Library, QWidget* AParent = nullptr);

    QTreeWidget* LVNames = nullptr;
    QWidget* SPSample = nullptr;
    QPushButton *BBAdd = nullptr, *BBEdit = nullptr, *BBDelete = nullptr, *BBUp = nullptr, *BBDown = nullptr,
                *BBOk = nullptr, *BBHelp = nullptr;
    TECFormLanguage* FLToneList = nullptr;

    void FillList() override;
    void BBAddClick();
    void BBEditClick();
    void BBDeleteClick();
    void BBUpClick();
    void BBDownClick();
    void BBHelpClick() override;
    void PaintSample(TCanvas& Canvas) const;

protected:
    void SaveLibrary() override;

private:
    QTreeWidgetItem* InsertRow(int Index);
    void Move(int Delta);

    TCvTones& FLibrary;
};
