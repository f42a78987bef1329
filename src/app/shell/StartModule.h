#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TECFormDesigner;
class TECFormLanguage;
class TFProgramModule;
class TMidiOutputTest;
class TRadioGroup;

// "Main settings", shown on the first start: the MIDI devices with a test of
// the output, the desktop's volume control, the interface language, the news
// switch and whether the example score opens afterwards. Its choices take
// effect at once.
class TFStartModule : public QDialog {
public:
    explicit TFStartModule(TFProgramModule& Main);
    ~TFStartModule() override;

    QGroupBox* GBDevices = nullptr;
    QLabel *LInput = nullptr, *LOutput = nullptr;
    QComboBox *CBInput = nullptr, *CBOutput = nullptr;
    QPushButton *BBTest = nullptr, *BBStop = nullptr, *BBVolume = nullptr, *BBClose = nullptr;
    TRadioGroup* RGLanguage = nullptr;
    QWidget* PFlags = nullptr;
    std::array<QLabel*, 6> Images{}; // Image1 ... Image6
    QCheckBox *CBNews = nullptr, *CBShowExamples = nullptr;
    TECFormLanguage* FLStartModule = nullptr;
    TECFormDesigner* Designer() const { return FDesigner; }

    void FormCreate();
    void CBInputChange();
    void CBOutputChange();
    void RGLanguageClick();
    void CBNewsClick();
    void BBTestClick();
    void BBStopClick();
    void BBVolumeClick();
    void FormKeyDown(int Key);
    // The end of the test (its messages go to the main window's output in TMidiOutputTest).
    void TestPlayEnd();

    // The language item of a code and the code of an item.
    static int LanguageItem(const std::string& Code);
    static std::string LanguageCode(int Item);
    // The volume control program kept for the button; empty when it is hidden.
    const std::string& VolumeProgram() const { return FVolumeProgram; }
    TMidiOutputTest* Test() const { return FTest.get(); }

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void PlaceFlags();

    TFProgramModule& FMain;
    TECFormDesigner* FDesigner = nullptr;
    std::unique_ptr<TMidiOutputTest> FTest;
    std::string FVolumeProgram;
};

namespace ProgramModule {

// The first start: while [Tools] "StartModule" is true, shows "Main settings"
// modally, then opens the example score when asked, writes the chosen MIDI
// devices and writes "StartModule" false (also when a step raises). A
// settings file that could not be read is reported instead.
void RunFirstStart(TFProgramModule& Main);
// The dialog while the first start shows it, else nil.
TFStartModule* StartModule();
// The example score, relative to the program's resources.
std::string ExamplesFile();

} // namespace ProgramModule
