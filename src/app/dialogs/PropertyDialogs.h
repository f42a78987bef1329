#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class TCvPart;
class TCvPiece;
class TCvStaff;
class TCvVoice;
class TECFormDesigner;
class TECFormLanguage;
class TECStringGrid;
class TUpDown;

// What the four property dialogs share: the skin, "Bounds" in the section
// named after the form (left and top restored, all four written on closing),
// Esc as Cancel, the helper topic while shown and F1 for the help topic.
class TFPropertyDialog : public QDialog {
public:
    QPushButton *BBOk = nullptr, *BBCancel = nullptr, *BBHelp = nullptr;
    // The form's translation client; its texts go on once FinishForm made the buttons.
    TECFormLanguage* FLanguage = nullptr;

protected:
    // HelperTopic and HelpTopic may be empty (no topic, no "Help" button).
    TFPropertyDialog(const char* FormName, const char* Caption, std::string HelperTopic, std::string HelpTopic,
                     QWidget* AParent);
    QWidget* Client() const;
    // The OK and Cancel buttons (and "Help") under the controls; restores the place.
    void FinishForm(class QGridLayout* Grid, int Row, int Columns);
    // Writes the values; only called with an object loaded.
    virtual void WriteValues() = 0;
    virtual bool Loaded() const = 0;
    void BBOkClick();

    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

    TECFormDesigner* FDesigner = nullptr;

private:
    std::string FSection, FHelperTopic, FHelpTopic;
};

// The volume or pan of a part or voice: a track bar 0..127 with its check box
// and value label; 255 ("not set") shows position 63 unchecked.
struct TLevelControls {
    QSlider* Bar = nullptr;
    QCheckBox* Check = nullptr;
    QLabel* Value = nullptr;
    void Load(uint8_t Level);
    uint8_t Level() const;
    // The controls under the form's own names.
    void Expose(QSlider*& ABar, QCheckBox*& ACheck, QLabel*& AValue) const
    {
        ABar = Bar;
        ACheck = Check;
        AValue = Value;
    }
};

// "Section properties": name, tempo and upbeat of a section.
class TFPieceProperties : public TFPropertyDialog {
public:
    explicit TFPieceProperties(QWidget* AParent = nullptr);

    QLineEdit* EName = nullptr;
    QSpinBox* UDTempo = nullptr;
    QGroupBox* GBAufTakt = nullptr;
    QCheckBox* CBAuftakt = nullptr;
    QSpinBox* UDAufTaktNotes = nullptr;
    QComboBox* CBAuftaktSize = nullptr;

    void SetPiece(TCvPiece* Piece);

protected:
    void WriteValues() override;
    bool Loaded() const override { return FPiece != nullptr; }

private:
    void WritePiece();

    TCvPiece* FPiece = nullptr;
    uint16_t FLoadedPickup = 4;
};

// "Part properties": name, timbre, channel, volume, pan, mute, transposition
// and the staff interval of a part.
class TFPartProperties : public TFPropertyDialog {
public:
    explicit TFPartProperties(QWidget* AParent = nullptr);

    QLineEdit *EName = nullptr, *EInstrument = nullptr, *EVST = nullptr, *EInterval = nullptr;
    QPushButton *SBInstrument = nullptr, *SBVST = nullptr;
    QComboBox *CBChannel = nullptr, *CBTransport = nullptr;
    QSlider *TBVolume = nullptr, *TBPan = nullptr;
    QCheckBox *CBVolume = nullptr, *CBPan = nullptr, *CBMute = nullptr, *CBStaffInterval = nullptr;
    QLabel *LVolumeValue = nullptr, *LPanValue = nullptr;
    TUpDown* UDInterval = nullptr;

    void SetPart(TCvPart* Part);
    // The VST list with its Select button; the selected plug-in's name goes
    // to EVST.
    void SBVSTClick();
    // The timbre dialog's choice.
    void TimbreChosen(uint8_t Program, uint16_t Bank);
    uint8_t Program() const { return FProgram; }
    uint16_t Bank() const { return FBank; }
    // The remembered staff interval, in the page's unit.
    double Interval() const { return FInterval; }
    // The text of an interval in the page's unit; its number back (the leading
    // run of digits and decimal separators, 0 for none; nothing when that run
    // is no number).
    std::string FormatInterval(double Value) const;
    std::optional<double> ParseInterval(const std::string& Text) const;
    void UDIntervalClick();

protected:
    void WriteValues() override;
    bool Loaded() const override { return FPart != nullptr; }
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void WritePart();
    void EIntervalChange();
    int Metrix() const;

    TCvPart* FPart = nullptr;
    uint8_t FProgram = 0;
    uint16_t FBank = 0;
    double FInterval = 0;
    int FBusy = 0;
    TLevelControls FVolume, FPan;
};

// "Staff properties": lines, tablature with frets and tuning, mute and scale.
class TFStaffProperties : public TFPropertyDialog {
public:
    explicit TFStaffProperties(QWidget* AParent = nullptr);

    QComboBox* CBLineCount = nullptr;
    QCheckBox *CBMute = nullptr, *CBTab = nullptr, *CBStem = nullptr;
    QGroupBox *GBTab = nullptr, *GBScale = nullptr;
    QLabel *LFretCount = nullptr, *LTuning = nullptr;
    QLineEdit* EFretCount = nullptr;
    QSpinBox* UDFretCount = nullptr;
    TECStringGrid* SGTuning = nullptr;
    QPushButton* BBGuitars = nullptr;
    QRadioButton *RBNormal = nullptr, *RBSmall = nullptr, *RBCustom = nullptr;
    QSlider* TBScale = nullptr;

    void SetStaff(TCvStaff* Staff);
    void UpdateControls();
    void SetTablatureDefaults();
    // The pitch and guitar pop-ups' choices.
    void PitchChosen(uint8_t Pitch);
    void GuitarChosen(int Index);
    // The 128 pitch names of the tuning grid ("4 E" for 52).
    static const std::vector<std::string>& PitchNames();

protected:
    void WriteValues() override;
    bool Loaded() const override { return FStaff != nullptr; }

private:
    void WriteStaff();
    // The number CBLineCount shows; the loaded staff's line count when it shows none.
    int ShownLineCount() const;
    void RebuildRows();
    void PitchButtonClick();
    void SelectLineCount(int Count, const char* Otherwise);

    TCvStaff* FStaff = nullptr;
    int FBusy = 0;
};

// "Voice properties": timbre, channel, mute, volume and pan of a voice.
class TFVoiceProperties : public TFPropertyDialog {
public:
    explicit TFVoiceProperties(QWidget* AParent = nullptr);

    QLineEdit* EInstrument = nullptr;
    QPushButton* SBInstrument = nullptr;
    QComboBox* CBChannel = nullptr;
    QCheckBox *CBMute = nullptr, *CBVolume = nullptr, *CBPan = nullptr, *CBUnion = nullptr;
    QSlider *TBVolume = nullptr, *TBPan = nullptr;
    QLabel *LVolumeValue = nullptr, *LPanValue = nullptr;

    void SetVoice(TCvVoice* Voice);
    void TimbreChosen(uint8_t Program, uint16_t Bank);
    uint8_t Program() const { return FProgram; }
    uint16_t Bank() const { return FBank; }

protected:
    void WriteValues() override;
    bool Loaded() const override { return FVoice != nullptr; }

private:
    TCvVoice* FVoice = nullptr;
    uint8_t FProgram = 0;
    uint16_t FBank = 0;
    TLevelControls FVolume, FPan;
};
