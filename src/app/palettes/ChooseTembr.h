#pragma once

#include <QDialog>

#include <cstdint>
#include <map>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TECFormLanguage;
class TECPropertyNode;
class TECPropertyView;
class TUpDown;

// The modal "MIDI instruments" dialog: a tree of the sixteen General MIDI
// families with their eight programs each, an optional "none" row, and
// optional bank select values.
class TFChooseTembr : public QDialog {
public:
    explicit TFChooseTembr(QWidget* AParent = nullptr);

    TECPropertyView* CVInstruments = nullptr;
    QCheckBox *CBBankMSB = nullptr, *CBBankLSB = nullptr;
    QLineEdit *EBankMSB = nullptr, *EBankLSB = nullptr;
    TUpDown *UDBankMSB = nullptr, *UDBankLSB = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr, *BBTest = nullptr;
    TECFormLanguage* FLChooseTembr = nullptr;

    // 0..254: selects that program's row (its family expanded); not found:
    // nothing. Any other value selects the first top-level row.
    void SetProgram(int Program);
    // The selected row's program: a family gives its first program, the none
    // row -1, nothing selected 0.
    int GetProgram() const;
    // Shows the bank controls and loads the word: bit 15 MSB sent, bits 8-14
    // MSB, bit 7 LSB sent, bits 0-6 LSB.
    void SetBank(int16_t Bank);
    uint16_t GetBank() const;
    void ShowNoneItem(bool Show);
    // Sounds the chosen program with its bank through the main window's MIDI
    // output on channel 1: key 40 for the low programs, else 64.
    void BBTestClick();
    // The value a row carries: 255 a family, -1 the none row.
    int RowValue(const TECPropertyNode* Node) const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void ShowBank(bool Show);
    TECPropertyNode* NoneNode() const;

    std::map<const TECPropertyNode*, int> FValues;
};
