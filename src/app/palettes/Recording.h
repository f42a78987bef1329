#pragma once

#include "palettes/Palette.h"

#include <QPointer>

#include <vector>

class TCanvas;
class TECCharButton;
class TFChooseDrum;
class TUpDown;
struct TRect;

// The Recording palette: the options of recording from a MIDI keyboard. Its
// quantisation, real-time, metronome, two-hand and play-along switches are
// the main window's settings; the other buttons are read by the document
// window's recording step for every recorded note. It has no tool.
class TFRecording : public TFPalette {
public:
    explicit TFRecording(QWidget* AParent = nullptr);
    ~TFRecording() override;
    // Docked or floating, the place is kept.
    void WriteBounds() override;

    QWidget* PClient = nullptr;
    TECCharButton *CBWholeNote = nullptr, *CBNote2 = nullptr, *CBNote4 = nullptr, *CBNote8 = nullptr,
                  *CBNote16 = nullptr, *CBNote32 = nullptr, *CBNote64 = nullptr;
    TECCharButton *CBNote = nullptr, *CBPause = nullptr, *CBChord = nullptr, *CBDot = nullptr, *CBDoubleDot = nullptr;
    TECCharButton *CBTreole = nullptr, *CBTremolo = nullptr, *CBBlankNote = nullptr, *CBDrumNote = nullptr,
                  *CBDrumStyles = nullptr;
    TECCharButton *CBRealTime = nullptr, *CBMetronome = nullptr, *CBTwoHands = nullptr, *CBPlayRecord = nullptr;
    TUpDown *UDTreole = nullptr, *UDTremolo = nullptr;

    // The chosen drum style: an index of the Notes palette's styles, 255 the
    // score's drum map.
    int DrumStyle() const { return FDrumStyle; }
    void SetDrumStyle(int Style);
    void DrumStyleChosen(int Style);
    // The drum-style chooser of the drop part; a choice calls DrumStyleChosen.
    TFChooseDrum* ShowDrumStyles();

    // Chord and Rest only without real time; the dots only without real
    // time and without the recording metronome.
    void UpdateButtonStates();
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;

    // What a recorded note becomes, read from the buttons.
    struct TChoices {
        bool Note = true, Chord = false, Dot = false, DoubleDot = false;
        int Tuplet = 0;   // notes of the tuplet, 0 none
        int Tremolo = -1; // strokes, -1 none
        bool BlankNote = false, DrumNote = false;
        int DrumStyle = 255;
    };
    TChoices Choices() const;
    // The duration of the first pressed duration button, 0 when none is down.
    int Quantize() const;

    void CBNote4Click();
    void CBRealTimeClick();
    void CBMetronomeClick();
    void CBTwoHandsClick();
    void CBPlayRecordClick();
    void CBChordClick();

    void PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey);
    void ArrangeControls();

protected:
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    // Floating, the form takes its keys itself.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void BuildForm();
    std::vector<TECCharButton*> DurationButtons() const;
    void WriteInt(const char* Key, int Value);
    void PressDuration(int Index);

    int FDrumStyle = 0;
    QPointer<TFChooseDrum> FPopup; // cleared when the chooser goes
};
