#pragma once
// The small dialogs that ask for the values of a mark: counts, rehearsal
// marks, voltas, tempo, triplet feel, barre, harmonic and grace notes.

#include <QDialog>

#include <cstdint>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class TECFormLanguage;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;
class TECFormDesigner;

// "Properties" with a measure count.
class TFPauseCount : public QDialog {
public:
    explicit TFPauseCount(QWidget* AParent = nullptr);
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    QLabel* LCount = nullptr;
    QSpinBox* UDCount = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
};

// "Properties" with a rehearsal mark's number or letters.
class TFRehearsalMarkCount : public QDialog {
public:
    explicit TFRehearsalMarkCount(QWidget* AParent = nullptr);

    QLabel* LValue = nullptr;
    QComboBox* CBValue = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;

    void SetNumeric(bool Numeric);
    bool Numeric() const { return FNumeric; }
    void SetValue(int Value);
    // Numeric mode throws std::invalid_argument for a text that is no number.
    int GetValue() const;
    // OK with a text that is no number in numeric mode says so and stays open.
    void accept() override;

    TECFormLanguage* FLRehearsalMarkCount = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool FNumeric = true;
};

namespace RehearsalMarkCount {
// Bijective base 26 from 0: 0 "A", 25 "Z", 26 "AA".
std::string LettersOf(int N);
} // namespace RehearsalMarkCount

// "Volta properties": the numbers and the measure count of a volta.
class TFPartComposition : public QDialog {
public:
    explicit TFPartComposition(QWidget* AParent = nullptr);
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    QLineEdit* ENumber = nullptr;
    QSpinBox* UDCount = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
};

// "Tempo": the note a tempo counts and the count.
class TFTempoProperties : public QDialog {
public:
    explicit TFTempoProperties(QWidget* AParent = nullptr);
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    QToolButton *CBNote = nullptr, *CBNote2 = nullptr, *CBNote4 = nullptr, *CBNote8 = nullptr, *CBNote16 = nullptr;
    QSpinBox* ETempo = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;

    // 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth.
    void SetTempoNote(int Code);
    int GetTempoNote() const;
    void SetTempo(uint16_t Value);
    uint16_t GetTempo() const;

private:
    QButtonGroup* FNotes = nullptr;
};

// "Triplet Feel".
class TFBluseProperties : public QDialog {
public:
    explicit TFBluseProperties(QWidget* AParent = nullptr);
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    QRadioButton *RBNo = nullptr, *RB8th = nullptr, *RB16th = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;

    // 0 without triplet feel, else 2.
    uint8_t GetTripletFeel() const;
    // 64 eighths, 32 sixteenths, else 0.
    uint16_t GetTripletNote() const;
};

// The button that shows and chooses a pen style (0 solid .. 5 clear).
class TLineStyleButton : public QWidget {
public:
    explicit TLineStyleButton(QWidget* AParent = nullptr);
    uint8_t LineStyle() const { return FStyle; }
    void SetLineStyle(uint8_t Style);
    // The chooser of the styles under the button, modeless.
    void Drop();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    uint8_t FStyle = 0;
};

// "Properties" of a barre: fret, type, amount, brackets and line.
class TFBarreProperties : public QDialog {
public:
    explicit TFBarreProperties(QWidget* AParent = nullptr);
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    QSpinBox* UDFret = nullptr;
    QRadioButton* RGType[3] = {};
    QRadioButton *RBAll = nullptr, *RB16 = nullptr, *RB13 = nullptr, *RB12 = nullptr, *RB23 = nullptr, *RB56 = nullptr;
    QCheckBox* CBBrackets = nullptr;
    TLineStyleButton* CBLineStyle = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;

    // Bits 0-3 amount, 4-6 type, 7 brackets.
    void SetBarreStyle(uint8_t Style);
    uint8_t GetBarreStyle() const;
    void SetFret(uint8_t Fret);
    uint8_t GetFret() const;
    void SetLineStyle(uint8_t Style);
    uint8_t GetLineStyle() const;

private:
    QRadioButton* Amount(int Index) const;
};

// "Properties" of a harmonic: one of 24 frets, continue and line.
class TFFlajoletProperties : public QDialog {
public:
    explicit TFFlajoletProperties(QWidget* AParent = nullptr);
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    static constexpr int StripWidth = 368;
    static constexpr int ButtonStep = 23;

    QWidget *PFret = nullptr, *PButtons = nullptr;
    QToolButton* Frets[24] = {};
    QToolButton *CBFretLeft = nullptr, *CBFretRight = nullptr;
    QCheckBox* CBContinue = nullptr;
    TLineStyleButton* CBLineStyle = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;

    void SetButtonIndex(int Index);
    // The pressed button, 0 when none is down.
    int GetButtonIndex() const;
    void SetContinue(uint8_t Value);
    uint8_t GetContinue() const;
    void SetLineStyle(uint8_t Style);
    uint8_t GetLineStyle() const;
    void FretLeft();
    void FretRight();

    // "I" .. "IX" after one "X" per ten.
    static std::string Roman(int N);
};

// "Grace notes": place, style, duration and spacing of a grace-note group.
class TFVorschlagProperties : public QDialog {
public:
    explicit TFVorschlagProperties(QWidget* AParent = nullptr);
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    QRadioButton *RBBefore = nullptr, *RBAfter = nullptr, *RBShort = nullptr, *RBLong = nullptr;
    QRadioButton* RBDefault = nullptr;
    QSlider* TBDuration = nullptr;
    QSpinBox* UDNoteInterval = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr, *BBHelp = nullptr;

    void SetBefore(bool Flag);
    bool GetBefore() const;
    void SetShort(bool Flag);
    bool GetShort() const;
    // Ticks; 0 the default length.
    void SetDuration(int Value);
    int16_t GetDuration() const;
    void SetNoteInterval(uint8_t Value);
    uint8_t GetNoteInterval() const;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
};
