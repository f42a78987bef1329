#pragma once

#include "palettes/Palette.h"

#include <array>
#include <string>
#include <vector>

class TCanvas;
class TECCharButton;
class TECScrollPanel;
class TUpDown;
struct TRect;

// The Keyboard palette: music typed on the computer keyboard. Three rows of
// letter keys are the notes C to B of three adjacent octaves, the digits
// choose the duration, punctuation and letters toggle the modifiers; every
// note key enters a note at the cursor of the active view at once.
class TFKeyboard : public TFPalette {
public:
    explicit TFKeyboard(QWidget* AParent = nullptr);
    ~TFKeyboard() override;

    QWidget* PClient = nullptr;
    TECScrollPanel* SPKeyboard = nullptr;
    TECCharButton *CBNote = nullptr, *CBNote2 = nullptr, *CBNote4 = nullptr, *CBNote8 = nullptr, *CBNote16 = nullptr,
                  *CBNote32 = nullptr, *CBNote64 = nullptr;
    TECCharButton *CBPause = nullptr, *CBClef = nullptr;
    // The note rows: row 1 one octave below the current one, row 2 the current octave, row 3 one above.
    std::array<std::array<TECCharButton*, 7>, 3> NoteRows{};
    TECCharButton *CBOttavaDown = nullptr, *CBOttavaUp = nullptr, *CBChord = nullptr;
    TECCharButton *CBBemol = nullptr, *CBDoubleBemol = nullptr, *CBDiesis = nullptr, *CBDoubleDiesis = nullptr;
    TECCharButton *CBBecarre = nullptr, *CBDot = nullptr, *CBBracketStyle = nullptr, *CBTreole = nullptr;
    TECCharButton *CBLiga = nullptr, *CBStaccato = nullptr, *CBPortamento = nullptr, *CBTremolo = nullptr;
    TUpDown *UDClef = nullptr, *UDTreole = nullptr, *UDTremolo = nullptr;

    // Settings of the [Keyboard] section.
    int Style = 0, Octave = 5, BracketStyle = 0, Clef = 0;

    void ActivateTool() override;
    void ResetTool() override {}
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    void ArrangeControls();
    void LoadSettings();

    // Row 0..2, step 0..6.
    void CBNoteC1Click(int Row, int Step);
    void CBPauseClick();
    void CBClefClick();
    void SetOctave(int Value);
    void SetClef(int Value);
    void BracketStyleChosen(int Style);
    // The pressed duration in ticks; 64 when none is down.
    int Duration() const;
    // The attribute codes of the pressed buttons and the alteration (-2..2).
    std::vector<int> Attributes(int& Alteration) const;
    int BracketCode() const;
    // The note buttons' captions: the note letter and the row's octave.
    void BuildCaptions();
    std::vector<TECCharButton*> DurationButtons() const;

    void PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey);
    // A button's Down state, for readers without the control headers.
    bool Down(const TECCharButton* Button) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void WriteInt(const char* Key, int Value);
    void Toggle(TECCharButton* Button);
    void Cycle(TECCharButton* First, TECCharButton* Second);
    void PressDuration(TECCharButton* Button);
};
