#pragma once

#include "palettes/Palette.h"

#include <string>
#include <vector>

class TCanvas;
class TECCharButton;
class TECDrumDescription;
class TECScrollPanel;
class TUpDown;
struct TRect;

// The Notes palette: notes, rests and everything that belongs to single
// notes, and the staff-level elements (clef, key and time signature, tempo,
// triplet feel, accolade, repeat signs, measure rests). The tool is the set
// of its pressed buttons; the document window's insert routine reads them.
class TFNotes : public TFPalette {
public:
    explicit TFNotes(QWidget* AParent = nullptr);

    QWidget* PClient = nullptr;
    TECScrollPanel* SPNotes = nullptr;
    // The left column.
    TECCharButton *CBPointNotes = nullptr, *CBEraseNotes = nullptr, *CBInserted = nullptr;
    TECCharButton *CBSingleNotes = nullptr, *CBMultiplyNotes = nullptr, *CBQuickNotes = nullptr;
    // The tool buttons of SPNotes.
    TECCharButton *CBWholeNote = nullptr, *CBNote = nullptr, *CBNote2 = nullptr, *CBNote4 = nullptr, *CBNote8 = nullptr,
                  *CBNote16 = nullptr, *CBNote32 = nullptr, *CBNote64 = nullptr;
    TECCharButton* CBMeasurePause = nullptr;
    TECCharButton *CBPause = nullptr, *CBPause2 = nullptr, *CBPause4 = nullptr, *CBPause8 = nullptr,
                  *CBPause16 = nullptr, *CBPause32 = nullptr, *CBPause64 = nullptr;
    TECCharButton *CBClef = nullptr, *CBTone = nullptr, *CBSize = nullptr, *CBTempo = nullptr, *CBBluse = nullptr;
    TECCharButton *CBRepeatBar = nullptr, *CBRepeatNote = nullptr, *CBAccolade = nullptr;
    TECCharButton *CBBemol = nullptr, *CBDoubleBemol = nullptr, *CBDiesis = nullptr, *CBDoubleDiesis = nullptr;
    TECCharButton *CBBecarre = nullptr, *CBBecarreBemol = nullptr, *CBBecarreDiesis = nullptr, *CBMicrotone = nullptr;
    TECCharButton *CBDot = nullptr, *CBDoubleDot = nullptr;
    TECCharButton *CBStaccato = nullptr, *CBPortamento = nullptr, *CBAccentTop = nullptr, *CBAccentRight = nullptr;
    TECCharButton *CBOpenHat = nullptr, *CBHalfOpenHat = nullptr, *CBHandUp = nullptr, *CBHandDown = nullptr;
    TECCharButton *CBGlissandoUp = nullptr, *CBGlissandoDown = nullptr, *CBFallUp = nullptr, *CBFallDown = nullptr,
                  *CBLift = nullptr;
    TECCharButton *CBTremolo = nullptr, *CBTreole = nullptr;
    TECCharButton *CBDrumStyles = nullptr, *CBBracketStyle = nullptr, *CBDrumNote = nullptr, *CBHeadStyle = nullptr;
    TECCharButton *CBVorschlag = nullptr, *CBLigaUp = nullptr, *CBLigaDown = nullptr, *CBSlide = nullptr;
    TUpDown *UDTreole = nullptr, *UDTremolo = nullptr, *UDRepeatBar = nullptr, *UDRepeatNote = nullptr;

    // Settings of the [Notes] section.
    int Accolade = 1, Clef = 1, Tone = 0, ToneStyle = 0;
    bool ToneModify = true;
    int Size = 1028, SizeStyle = 0, TempoNote = 2, TempoSize = 120;
    bool VorschlagBefore = true, VorschlagShort = true;
    int VorschlagDuration = 0, VorschlagInterval = 1;
    bool VorschlagLiga = true;
    int MeasurePause = 10, HeadStyle = 1, DrumStyle = 0, MicroTone = 101, BracketStyle = 0;

    // The protocol.
    void SelectTool() override;
    void ActivateTool() override;
    void ResetTool() override;
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    bool TakesCtrlKey(int Key, Qt::KeyboardModifiers Shift) const override
    {
        return (Key == Qt::Key_Plus || Key == Qt::Key_Minus) && (Shift & Qt::KeypadModifier);
    }
    void PressPoint() override;
    // The tool's cursor name as SelectTool finds it: "ERASE" for Erase, empty
    // for none; Changes is false when a refinement leaves the cursor as it was.
    std::string ToolName(bool& Changes) const;
    // The insert kind of the current tool.
    int InsertKind() const;

    void LoadSettings();
    // The marks of a note: appends the codes of the pressed mark buttons and
    // gives the alteration (-2..2) and the bracket value.
    void GetNoteMarks(std::vector<int>& Marks, int& Alteration, int& Bracket) const;
    // Ticks of the pressed note or rest button (whole 512 .. 1/64 8); 0 for none.
    int GetDuration() const;
    void SetDuration(int Ticks);
    int GetTremolo() const;
    int GetTreole() const;
    int GetRepeatBar() const;
    int GetRepeatNote() const;
    void SetMeasureRestCount(int Count);
    // The drum note the drum-note tool enters: 0 while it is up, else the
    // chosen style + 5.
    int ActiveDrumNote() const;
    // The chosen drum style; nil when "DrumStyle" is not below the list's count.
    TECDrumDescription* GetDrumStyle() const;
    void SetDrumStyleIndex(int Index);
    // A click on a button's drop part: opens its chooser under the button,
    // filled with the setting; a choice stores it and arms the button's tool.
    void DropClick(TECCharButton* Button);
    // A button's Down state, for readers without the control headers.
    bool Down(const TECCharButton* Button) const;

    // Button clicks.
    void CBPointNotesClick();
    void CBEraseNotesClick();
    void CBInsertedClick();
    void CBWholeNoteClick(TECCharButton* Sender);
    void CBPauseClick(TECCharButton* Sender);
    void CBClefClick(TECCharButton* Sender);
    void CBVorschlagClick(TECCharButton* Sender);
    void CBDotClick(TECCharButton* Sender);
    void CBBracketStyleClick(TECCharButton* Sender);
    // Keys and the wheel: in quick input only press, else press and click.
    void ClickNoteButton(TECCharButton* Button);
    void ClickRestButton(TECCharButton* Button);
    // Presses a button, inserts at the cursor at once and releases it.
    void InsertAtOnce(TECCharButton* Button);

    // The exclusion rules beyond the button groups (0 to 6).
    void ReleaseOtherTools(TECCharButton* Clicked, int Rule);
    // The eight note buttons (double whole first), the seven rests, the eight accidentals.
    std::vector<TECCharButton*> NoteButtons() const;
    std::vector<TECCharButton*> RestButtons() const;
    std::vector<TECCharButton*> Accidentals() const;
    // Every tool button of SPNotes.
    std::vector<TECCharButton*> ToolButtons() const;
    bool AnyDown(const std::vector<TECCharButton*>& Buttons) const;
    // A note button of CBNote to CBNote64 is down.
    bool ValueNoteDown() const;

    void ShowMicrotone();
    void ShowBracketStyle();
    void UpdateRepeatHints();
    // The faces the palette paints; Grey is the grey pass of the raised look.
    void PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey);
    static void DrawHeadStyleGlyph(TCanvas& Canvas, const TRect& R, int Style, bool TwoPass);

    // SPNotes to the client panel's size, wherever the panel is shown.
    void ArrangeClient();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void WriteInt(const char* Key, int Value);
    void WriteBool(const char* Key, bool Value);
    // The shared part of the click handlers: Rule when pressed, Stay when released.
    void ToolClick(TECCharButton* Sender, int Rule, bool Stay);
    bool Quick() const;
    void RunInsert(bool PitchFromCursor, bool Advance);
    void Toggle(TECCharButton* Button);
    void Press(TECCharButton* Button);
    void Cycle(const std::vector<TECCharButton*>& Buttons);
    // The handler Part of the key table binds to a button.
    void RunHandler(TECCharButton* Button);
};
