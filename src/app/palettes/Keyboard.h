#pragma once

#include "palettes/Palette.h"

#include <array>
#include <string>
#include <utility>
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
    // Style 1: rows 2 and 3 give way to the panel of dynamics and ornaments,
    // whose buttons enter their marks at the cursor, and to the panel that
    // repeats the accidental, articulation, dot, tuplet and bracket buttons.
    QWidget *PSymbols = nullptr, *PRepeat = nullptr;
    TECCharButton *CBPianissimo = nullptr, *CBPiano = nullptr, *CBMezzoPiano = nullptr, *CBMezzoForte = nullptr,
                  *CBForte = nullptr, *CBFortissimo = nullptr, *CBCrechendo = nullptr, *CBDiminuendo = nullptr;
    TECCharButton *CBTrill = nullptr, *CBMordent = nullptr, *CBGruppetto = nullptr, *CBFermata = nullptr,
                  *CBAccentTop = nullptr, *CBAccentRight = nullptr;
    // Each repeating button with the button it repeats; the tuplet number's twin.
    std::vector<std::pair<TECCharButton*, TECCharButton*>> Repeats;
    TUpDown* UDTreoleRepeat = nullptr;

    // Settings of the [Keyboard] section.
    int Style = 0, Octave = 5, BracketStyle = 0, Clef = 0;

    void ActivateTool() override;
    void ResetTool() override {}
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    bool TakesCtrlKey(int Key, Qt::KeyboardModifiers Shift) const override
    {
        return (Key == Qt::Key_Plus || Key == Qt::Key_Minus) && (Shift & Qt::KeypadModifier);
    }
    void ArrangeControls();
    void LoadSettings();

    // Row 0..2, step 0..6.
    void CBNoteC1Click(int Row, int Step);
    void CBPauseClick();
    void CBClefClick();
    // A button of the dynamics and ornaments panel: its mark at the cursor.
    void SymbolClick(TECCharButton* Button);
    // The repeating buttons show the state of the buttons they repeat.
    void SyncRepeats();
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
    void OpenBracketStyles(TECCharButton* Under);
    void BuildStylePanels();
    // The button a repeating button stands for; the button itself otherwise.
    TECCharButton* Repeated(TECCharButton* Button) const;
};
