#pragma once

#include "palettes/Palette.h"

#include <string>
#include <vector>

class TCanvas;
class TECCharButton;
class TUpDown;
struct TRect;

// The Intervals palette: one click on an interval button enters a note that
// many semitones above or below the note at the score cursor, after it (the
// cursor moves on) or into its chord.
class TFIntervals : public TFPalette {
public:
    explicit TFIntervals(QWidget* AParent = nullptr);

    static constexpr int IntervalCount = 25;

    QWidget* PClient = nullptr;
    TECCharButton *CBIntervalDuration = nullptr, *CBUp = nullptr, *CBDown = nullptr, *CBChordAddition = nullptr;
    TECCharButton *CBOctave = nullptr, *CBTreole = nullptr, *CBTremolo = nullptr, *CBDot = nullptr,
                  *CBDoubleDot = nullptr;
    TUpDown *UDOctave = nullptr, *UDTreole = nullptr, *UDTremolo = nullptr;
    std::vector<TECCharButton*> IntervalButtons;

    // [Intervals] "IntervalDuration".
    int IntervalDuration = 64;

    // The caption of the interval of N semitones ("s.3") and its hint in whole tones ("1 1/2").
    static std::string IntervalName(int N);
    static std::string IntervalHint(int N);

    void SelectTool() override;
    void ActivateTool() override;
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    // The main window's hook after docking.
    void UpdateAttached() {}

    // Enters the interval of N semitones from the note at the cursor.
    void IntervalClick(int N);
    void SetDuration(int Ticks);
    void CBIntervalDurationClick();
    void ShowDurations();
    void SetOctave(int Count);
    void PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey);
    void ArrangeControls();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void LoadSettings();
    void WriteInt(const char* Key, int Value);
    void WriteUp();
    void Toggle(TECCharButton* Button);
};
