#pragma once

#include "score/ui/PerformanceSettings.h"
#include "score/ui/SettingsPopup.h"

#include <array>

class QLabel;
class QPushButton;
class TECFormDesigner;
class TECImageTrack;
class TECPageControl;
class TECTabSheet;
class TECTermList;
class TFTermSettings;
class TIniFile;

// The dynamics pop-up: the level of each dynamic sign and the amounts of
// hairpins, accents, bracketed notes and tremolo strokes on the page
// "Symbols", the dynamic terms on a second page. Every change goes at once to
// the settings; closing writes the term list.
class TFDynamics : public TFSettingsPopup {
public:
    // The thirteen level tracks, left to right.
    enum { LevelCount = 13 };

    TFDynamics(TPerformanceSettings& Settings, TECTermList* Terms, QWidget* AOwner = nullptr,
               TIniFile* ProgramSettings = nullptr);

    TECPageControl* PCDynamics = nullptr;
    TECTabSheet* TSSymbols = nullptr;
    // ITPianoPianissimo ... ITExtraforzato and LPianoPianissimo ... LExtraforzato.
    std::array<TECImageTrack*, LevelCount> LevelTracks{};
    std::array<QLabel*, LevelCount> LevelLabels{};
    TECImageTrack *ITTremolo = nullptr, *ITCrechendo = nullptr, *ITDiminuendo = nullptr, *ITAccentus = nullptr,
                  *ITBracket = nullptr;
    QLabel *LTremolo = nullptr, *LVCrechendo = nullptr, *LVDiminuendo = nullptr, *LVAccentus = nullptr,
           *LBracket = nullptr;
    QPushButton* BBDefault = nullptr;
    // The docked expression page (made when the pop-up shows).
    TFTermSettings* TermSettings() const { return FTermSettings; }

    // The setting of each level track.
    static TPerformanceSetting LevelSetting(int Track);

    void LevelChange(int Track);
    void AmountChange(TECImageTrack* Track);
    void BBDefaultClick();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    TPerformanceSettings& FSettings;
    TECTermList* FTerms;
    TIniFile* FProgramSettings;
    TECFormDesigner* FSkin = nullptr;
    TFTermSettings* FTermSettings = nullptr;
};
