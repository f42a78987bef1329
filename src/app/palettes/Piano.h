#pragma once

#include "palettes/Palette.h"

#include <QImage>

#include <string>
#include <vector>

class TCanvas;
class TECCharButton;
class TECMusicKeyboard;
class TFChooseDrum;
class TUpDown;
struct TRect;

// The Piano palette: every key released on the on-screen keyboard enters a
// note of that pitch (or a rest) at the cursor of the active view at once,
// with the duration of the keyboard's duration column and the modifiers of
// the palette's buttons; the cursor then moves on.
class TFPiano : public TFPalette {
public:
    explicit TFPiano(QWidget* AParent = nullptr);
    ~TFPiano() override;

    QWidget* PClient = nullptr;
    TECMusicKeyboard* MKKeyboard = nullptr;
    QWidget* PPianoSymbols = nullptr;
    TECCharButton *CBNote = nullptr, *CBPause = nullptr, *CBDot = nullptr, *CBDoubleDot = nullptr;
    TECCharButton *CBTreole = nullptr, *CBTremolo = nullptr, *CBBlankNote = nullptr, *CBDrumNote = nullptr;
    TECCharButton *CBDrumStyles = nullptr, *CBChord = nullptr;
    TUpDown *UDTreole = nullptr, *UDTremolo = nullptr;

    // [Piano] "DrumStyle": an index of the Notes palette's drum styles, 255 the score's drum map.
    int DrumStyle = 0;

    void ActivateTool() override;
    void ResetTool() override;
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    bool TakesCtrlKey(int Key, Qt::KeyboardModifiers) const override
    {
        switch (Key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Delete:
        case Qt::Key_Backspace: return true;
        default: return false;
        }
    }
    // A non-empty name other than the last loads that cursor into the tool
    // cursor slot for the keyboard; an empty one gives it the default pointer.
    void SetKeyboardCursor(const std::string& Name);
    const std::string& KeyboardCursor() const { return FKeyboardCursor; }
    void ArrangeControls();
    void LoadSettings();

    // The keyboard's released key: octave, accidental -1..1, step 1..7 or -1 for a rest.
    void MKKeyboardKeyClick(int Octave, int Note, int Tone);
    void MKKeyboardTrackMouse(bool Keys);
    // The drum style chooser of the drop part; a choice calls DrumStyleChosen.
    TFChooseDrum* ShowDrumStyles();
    void DrumStyleChosen(int Style);
    // The chooser while it is open.
    TFChooseDrum* DrumStylePopup() const { return FPopup; }

    void PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey);
    // The pictures of the chord, blank-note and drum-note buttons, shared with the Recording palette.
    static QImage ChordPicture();
    static QImage BlankNotePicture();
    static QImage DrumNotePicture();
    // A button's Down state, for readers without the control headers.
    bool Down(const TECCharButton* Button) const;
    // Flips a button's Down state and repaints it.
    static void Toggle(TECCharButton* Button);
    // The note button shows the value chosen in the duration column.
    void ShowValue();
    // After the Chord button or R: a chord closed at the cursor is stepped past.
    void ChordToggled();
    // Where notes went in while Chord was down; -1 none.
    int FChordMeasure = -1, FChordTime = -1;
    // The symbol buttons the Recording palette shares, and their keys: Esc
    // releases all but Note and Pause, N presses Note, P Pause, U steps dot,
    // double dot and none; T, J, K and M toggle Tremolo, Treole, BlankNote and
    // DrumNote. False for any other key.
    struct TSymbolButtons {
        TECCharButton *Note, *Pause, *Chord, *Dot, *DoubleDot, *Treole, *Tremolo, *BlankNote, *DrumNote;
    };
    static bool SymbolKey(int Key, const TSymbolButtons& B);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void WriteInt(const char* Key, int Value);
    std::vector<TECCharButton*> Buttons() const;

    bool FSettingsLoading = false;
    std::string FKeyboardCursor;
    TFChooseDrum* FPopup = nullptr;
};
