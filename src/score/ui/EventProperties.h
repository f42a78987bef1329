#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;
class QToolButton;
class TECEditor;
class TECFormLanguage;
class TIniFile;

// The event properties dialog: one raw MIDI message written as hexadecimal
// text, directly or through fields for its kind, channel, note, velocity,
// program, controller and value; text and fields follow each other. The
// caller sets EEvent's text, shows the dialog and reads the text after OK.
class TFEventProperties : public QDialog {
public:
    // With a settings file the dialog takes its place from its "Bounds" and
    // writes it back when it goes.
    explicit TFEventProperties(QWidget* AParent = nullptr, TIniFile* Settings = nullptr);
    ~TFEventProperties() override;

    TECEditor* EEvent;
    QTreeWidget* LVEvents;
    QLabel* LChannel;
    QComboBox* CBChannel;
    QLabel* LNote;
    TECEditor* ENote;
    QLabel* LVelocity;
    QSlider* TBVelocity;
    QLabel* LProgram;
    TECEditor* EProgram;
    QToolButton* SBProgram;
    QLabel* LControl;
    TECEditor* EControl;
    QToolButton* SBControl;
    QLabel* LValue;
    QSlider* TBValue;
    QPushButton* BBOk;
    QPushButton* BBCancel;
    TECFormLanguage* FLEvent;
    // Shows the instrument chooser, which answers through SetProgram; the
    // program's main window sets it.
    std::function<void(TFEventProperties& Sender)> OnChooseProgram;

    // EEvent's text.
    std::string EventText() const;
    void SetEventText(const std::string& Text);
    uint8_t Program() const { return FProgram; }
    uint8_t Controller() const { return FController; }
    // The selected row of LVEvents; -1 when none.
    int SelectedKind() const;
    void SelectKind(int Row);

    void BuildEventText();
    void ParseEventText();
    void ShowKindFields();
    void BBOkClick();
    // The instrument and controller choosers give their choice here.
    void SetProgram(int Program);
    void SetController(int Controller);
    // Opens the pitch chooser under the note box.
    void ENoteButtonClick();
    void SBControlClick();

    // The value of up to four hex digits of a text (other characters count
    // as their code - 55).
    static uint16_t HexValue(const std::string& Text);
    // The name of a key: its octave, a blank and its note.
    static std::string NoteName(int Key);
    // The bytes of hex digit pairs (a last odd digit is ignored); nothing
    // for a text with any other character.
    static std::vector<uint8_t> EventBytes(const std::string& Text);

protected:
    // Enter or Alt+Down in the program and controller boxes opens their chooser.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ReadBounds();
    void WriteBounds();
    void VelocityMoved();
    void ValueMoved();

    TIniFile* FSettings;
    uint8_t FProgram = 0;
    uint8_t FController = 0;
    bool FBusy = false;
};
