#pragma once

#include "dialogs/LibraryListDialog.h"

#include <QDialog>
#include <QPushButton>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCvInstrumentDescription;
class TCvInstruments;
class TCvTransports;
class TECFormLanguage;
class TUpDown;

// A push button showing a clef or an accolade with the glyph painters.
class TGlyphButton : public QPushButton {
public:
    // A clef, an accolade, or a staff with a key signature.
    enum TKind { gkClef, gkAccolade, gkKey };
    // A key's staff with the key's name under it.
    static constexpr int KeyHeight = 46;
    TGlyphButton(TKind Kind, QWidget* AParent);
    int Value() const { return FValue; }
    void SetValue(int Value);
    bool Minor() const { return FMinor; }
    void SetMinor(bool Minor);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TKind FKind;
    int FValue = 0;
    bool FMinor = false;
};

// "Instrument properties": every field of one instrument template.
class TFInstrumentProperties : public QDialog {
public:
    TFInstrumentProperties(TCvInstruments& Instruments, TCvTransports& Transports, QWidget* AParent = nullptr);
    ~TFInstrumentProperties() override;

    QLineEdit *EName = nullptr, *EBrief = nullptr, *EInstrument = nullptr, *EStaffCount = nullptr, *EOrder = nullptr;
    QComboBox *CBGroup = nullptr, *CBLineCount = nullptr, *CBTransport = nullptr;
    QPushButton* SBInstrument = nullptr;
    TUpDown *UDStaffCount = nullptr, *UDOrder = nullptr;
    std::array<TGlyphButton*, 3> CBClefs{};
    std::array<QLabel*, 3> LClefs{};
    TGlyphButton* CBAccolade = nullptr;
    QCheckBox* CBTab = nullptr;
    QRadioButton *RGAccoladeNone = nullptr, *RGAccoladeInstrument = nullptr, *RGAccoladeGroup = nullptr;
    QPushButton *BBOk = nullptr, *BBHelp = nullptr;
    TECFormLanguage* FLInstrumentProperties = nullptr;

    // Fills the controls from the description; OK stores them into it.
    void SetInstrument(TCvInstrumentDescription* Description);
    void BBOkClick();
    void SBInstrumentClick();
    void BBHelpClick();
    // The clef chooser under button Index (0-2), the accolade chooser under its button.
    void ClefClick(int Index);
    void AccoladeClick();
    int StaffCount() const;
    void SetStaffCount(int Count);
    int Timbre() const { return FTimbre; }
    uint16_t Bank() const { return FBank; }
    // Stores what the MIDI instruments dialog gave.
    void SetTimbre(int Program, uint16_t Bank);

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void ShowClefs();

    TCvInstruments& FInstruments;
    TCvTransports& FTransports;
    TCvInstrumentDescription* FInstrument = nullptr;
    int FTimbre = 0;
    uint16_t FBank = 0;
};

// "Instrument list": the instrument library, changed in place and saved on
// every close after a change.
class TFInstrumentList : public TLibraryListDialog {
public:
    TFInstrumentList(TCvInstruments& Library, TCvTransports& Transports, QWidget* AParent = nullptr);

    QTreeWidget* LVNames = nullptr;
    QPushButton *BBAdd = nullptr, *BBEdit = nullptr, *BBDelete = nullptr, *BBOk = nullptr, *BBHelp = nullptr;
    TECFormLanguage* FLInstrumentList = nullptr;

    void FillList() override;
    void BBAddClick();
    void BBEditClick();
    void BBDeleteClick();
    void BBHelpClick() override;

protected:
    void SaveLibrary() override;

private:
    QTreeWidgetItem* InsertRow(int Index);

    TCvInstruments& FLibrary;
    TCvTransports& FTransports;
};
