#pragma once

#include "score/ui/PerformanceSettings.h"
#include "score/ui/SettingsPopup.h"

#include <string>

class QLabel;
class QPushButton;
class TECFormDesigner;
class TECImageTrack;

// The effects pop-up: the playback lengths of staccato, fermata and arpeggio.
// Every change goes at once to the settings.
class TFEffects : public TFSettingsPopup {
public:
    TFEffects(TPerformanceSettings& Settings, QWidget* AOwner = nullptr);

    TECImageTrack *ITStaccato = nullptr, *ITFermata = nullptr, *ITArpeggio = nullptr;
    QLabel *LStaccatoSize = nullptr, *LFermataSize = nullptr, *LArpeggioSize = nullptr;
    QPushButton* BBDefault = nullptr;

    void ITStaccatoChange();
    void ITFermataChange();
    void ITArpeggioChange();
    void BBDefaultClick();

    // "x 1.50" for a fermata setting, with the decimal separator in use.
    static std::string FermataText(int Fermata);

private:
    TPerformanceSettings& FSettings;
    TECFormDesigner* FSkin = nullptr;
};
