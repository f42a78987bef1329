#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TECFormLanguage;
class TFProgramModule;
class TMidiOutputTest;
class TRadioGroup;

// "Settings": the main window's program settings on seven pages. Its controls
// take the settings when it opens; "&Ok" hands every value to the main
// window's setters; Cancel leaves every setting and the MIDI devices as they
// were. The dialog keeps only its place and last page ([SettingsForm]).
class TFSettingsModule : public QDialog {
public:
    explicit TFSettingsModule(TFProgramModule& Main, QWidget* AParent = nullptr);
    ~TFSettingsModule() override;

    QTabWidget* PCSettings = nullptr;
    QWidget *TSKeys = nullptr, *TSLayout = nullptr, *TSMail = nullptr, *TSDevices = nullptr, *TSRecord = nullptr,
            *TSGeneral = nullptr, *TSMusic = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr, *BBHelp = nullptr, *BBDefault = nullptr;
    TECFormLanguage* FLSettingsModule = nullptr;
    // Keys, Layout.
    QTableWidget* SGNotes = nullptr;
    QSpinBox* SEStemLength = nullptr;
    // Mail.
    QLineEdit *EAddress = nullptr, *EMailName = nullptr, *ESMTPserver = nullptr, *ESMTPPort = nullptr,
              *EUserId = nullptr, *EPassword = nullptr;
    QComboBox* CBSecurity = nullptr;
    QCheckBox* CBAuthentication = nullptr;
    QGroupBox* GBAuthentication = nullptr;
    QLabel *LUserId = nullptr, *LPassword = nullptr;
    // Devices.
    QComboBox *CBInput = nullptr, *CBOutput = nullptr;
    QPushButton *BBTest = nullptr, *BBStop = nullptr, *BBVolume = nullptr;
    // Record/Play: quantize 1 ... 1/64, metronome duration 1/4 ... 1/64.
    std::array<QToolButton*, 7> CBNotes{};
    std::array<QToolButton*, 5> CBDurs{};
    QCheckBox *CBRealTime = nullptr, *CBTrim = nullptr, *CBDefaultVelocity = nullptr, *CBRecordMetronome = nullptr,
              *CBPlayMetronome = nullptr;
    QSpinBox *UDDefaultVelocity = nullptr, *UDFirstVelocity = nullptr, *UDOtherVelocity = nullptr;
    QLineEdit *EFirstTembr = nullptr, *EOtherTembr = nullptr;
    QPushButton *SBFirstTembr = nullptr, *SBOtherTembr = nullptr;
    QComboBox *CBFirstChannel = nullptr, *CBOtherChannel = nullptr;
    // General.
    QCheckBox *CBSaveBackUp = nullptr, *CBCountBackUp = nullptr, *CBAutosave = nullptr;
    QSpinBox* UDCountBackUp = nullptr;
    QLabel* LIntervalAutosave = nullptr;
    QComboBox* CBIntervalAutosave = nullptr;
    QCheckBox *CBPlayMouse = nullptr, *CBPlayPiano = nullptr, *CBShowNoteHint = nullptr, *CBShowPianoNote = nullptr,
              *CBPlayGuitar = nullptr, *CBPlayMIDI = nullptr, *CBPlayDrag = nullptr;
    QCheckBox *CBAutoEffect = nullptr, *CBAutovelocity = nullptr, *CBAutoMeasure = nullptr;
    QCheckBox *CBNews = nullptr, *CBOptimization = nullptr, *CBDisplayNews = nullptr, *CBInvertText = nullptr;
    TRadioGroup* RGAutoFill = nullptr; // "None", "First voice only", "All voices"
    // Music.
    std::array<QLineEdit*, 12> ENs{}; // EN1 ... EN12
    QPushButton *SBVariant1 = nullptr, *SBVariant2 = nullptr;
    QLineEdit* EFlazholetName = nullptr;
    // The tracks: the thirteen dynamic levels, Crechendo, Diminuendo, Accentus,
    // Bracket, Staccato, Fermata, Arpeggio; each with its value label.
    enum TTrack {
        tkPianoPianissimo,
        tkPianissimo,
        tkPiano,
        tkMezzoPiano,
        tkFortePiano,
        tkMezzoForte,
        tkForte,
        tkFortissimo,
        tkForteFortissimo,
        tkSforzato,
        tkExtraforzato,
        tkForzando,
        tkSforzando,
        tkCrechendo,
        tkDiminuendo,
        tkAccentus,
        tkBracket,
        tkStaccato,
        tkFermata,
        tkArpeggio,
        tkCount
    };
    std::array<QSlider*, tkCount> Tracks{};
    std::array<QLabel*, tkCount> TrackLabels{};
    TRadioGroup *RGOrientation = nullptr, *RGTabulature = nullptr;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void FormKeyDown(int Key);
    void BBOkClick();
    void BBDefaultClick();
    void BBHelpClick();
    void PCSettingsPageChange();
    void CBOutputChange();
    void BBTestClick();
    void BBStopClick();
    void BBVolumeClick();
    void CBAuthenticationClick();
    void CBSaveBackUpClick();
    void CBCountBackUpClick();
    void CBAutosaveClick();
    void CBNewsClick();
    void CBDefaultVelocityClick();
    void SBVariant1Click();
    void SBVariant2Click();
    void SBFirstTembrClick();
    void SBOtherTembrClick();
    void TrackChange(TTrack Track);
    // The end of the output test.
    void TestStopped();

    // The setting a track shows and whether it is shown as 127 - velocity.
    static const char* TrackName(TTrack Track);
    TMidiOutputTest* Test() const { return FTest.get(); }
    const std::string& VolumeProgram() const { return FVolumeProgram; }

    void done(int Result) override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void BuildKeys();
    void BuildLayout();
    void BuildMail();
    void BuildDevices();
    void BuildRecord();
    void BuildGeneral();
    void BuildMusic();
    void ReadTracks();
    void SetNoteEdits(const char* const* Names);

    TFProgramModule& FMain;
    std::unique_ptr<TMidiOutputTest> FTest;
    std::string FVolumeProgram;
    int FOldOutput = -1, FOldInput = -1;
    bool FDestroyed = false;
};
