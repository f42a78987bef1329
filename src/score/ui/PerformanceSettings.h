#pragma once

// The effect and dynamics settings the pop-ups edit: program settings kept by
// the main window, which stores each value and writes its key when it changes.
enum TPerformanceSetting {
    pfStaccato,
    pfArpeggio,
    pfFermata,
    pfPianoPianissimo,
    pfPianissimo,
    pfPiano,
    pfMezzoPiano,
    pfFortePiano,
    pfMezzoForte,
    pfForte,
    pfFortissimo,
    pfForteFortissimo,
    pfSForzato,
    pfExtraForzato,
    pfForzando,
    pfSForzando,
    pfTremolo,
    pfCrechendo,
    pfDiminuendo,
    pfAccentus,
    pfBracket,
    pfCount
};

class TPerformanceSettings {
public:
    virtual ~TPerformanceSettings() = default;
    virtual int PerformanceValue(TPerformanceSetting Setting) const = 0;
    virtual void SetPerformanceValue(TPerformanceSetting Setting, int Value) = 0;
};

// The default of each setting.
int PerformanceDefault(TPerformanceSetting Setting);

// The answer to the score's performance query (item kind, sub-kind) from the
// settings; 64 for every code they do not cover.
int PerformanceAnswer(const TPerformanceSettings& Settings, int ItemType, int Kind);
