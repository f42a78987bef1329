#pragma once

#include "palettes/Palette.h"
#include "platform/Canvas.h"

#include <string>
#include <vector>

class TECCharButton;
class TECScrollPanel;
class TFNumber;
class TFRehearsalMark;
class TObject;

// The Symbols palette: the score symbols that are not notes (structure
// marks, lines, dynamics, ornaments, articulations, pedals, fingerings and
// the guitar techniques). The tool is the pressed button; the document
// window's insert routine reads it. Nine group buttons hide and show the
// rarer buttons of their section.
class TFSymbols : public TFPalette {
public:
    explicit TFSymbols(QWidget* AParent = nullptr);

    QWidget* PClient = nullptr;
    TECScrollPanel* SPSymbols = nullptr;
    // The fixed column.
    TECCharButton *CBPointSymbols = nullptr, *CBEraseSymbols = nullptr, *CBBlockSeparator = nullptr;
    TECCharButton *CBSingleSymbols = nullptr, *CBMultiplySymbols = nullptr, *CBQuickSymbols = nullptr;
    // Section 0.
    TECCharButton *CBMeasureNumber = nullptr, *CBRehearsal = nullptr, *CBBeginComposition = nullptr,
                  *CBEndComposition = nullptr, *CBEndPartion = nullptr, *CBPartComposition = nullptr,
                  *CBBeginRepeat = nullptr, *CBEndRepeat = nullptr, *CBBeginCoda = nullptr, *CBSegno = nullptr,
                  *CBDaCapo = nullptr, *CBDalSegno = nullptr, *CBOttavaUp = nullptr, *CBOttavaDown = nullptr,
                  *CBQuindicesimaAlta = nullptr, *CBQuindicesimaBassa = nullptr;
    TECCharButton *CBForte = nullptr, *CBPiano = nullptr, *CBDinamics = nullptr, *CBFortissimo = nullptr,
                  *CBPianissimo = nullptr, *CBFortississimo = nullptr, *CBPianississimo = nullptr,
                  *CBMezzoForte = nullptr, *CBMezzopiano = nullptr, *CBFortepiano = nullptr, *CBForzando = nullptr,
                  *CBSForzando = nullptr, *CBExtraForzato = nullptr, *CBSForzato = nullptr;
    // Section 1.
    TECCharButton *CBCrechendo = nullptr, *CBDiminuendo = nullptr, *CBArpeggio = nullptr, *CBVibrato = nullptr,
                  *CBArpeggios = nullptr, *CBArpeggioUp = nullptr, *CBWideVibrato = nullptr, *CBArpeggioDown = nullptr,
                  *CBVibratoBar = nullptr;
    // Section 2.
    TECCharButton *CBBottomHang = nullptr, *CBTopHang = nullptr, *CBTrill = nullptr, *CBMordent = nullptr,
                  *CBTrills = nullptr, *CBTrillB = nullptr, *CBStrikeMordent = nullptr, *CBTrillD = nullptr,
                  *CBDoubleMordent = nullptr, *CBTrillBk = nullptr, *CBStrikeDoubleMordent = nullptr;
    // Section 3.
    TECCharButton *CBGroup1 = nullptr, *CBGroup2 = nullptr, *CBBracketUp = nullptr, *CBBracketDown = nullptr,
                  *CBFermataUp = nullptr, *CBFermataDown = nullptr, *CBFermata = nullptr, *CBShortFermata1 = nullptr,
                  *CBShortFermata2 = nullptr, *CBLongFermata1 = nullptr, *CBLongFermata2 = nullptr;
    // Section 4.
    TECCharButton *CBBreath = nullptr, *CBTenuto = nullptr, *CBAccepts = nullptr;
    TECCharButton *CBTenutoStaccato1 = nullptr, *CBTenutoStaccato2 = nullptr, *CBStaccatoPressurePercussive1 = nullptr,
                  *CBStaccatoPressurePercussive2 = nullptr, *CBTenutoPressurePercussive1 = nullptr,
                  *CBTenutoPressurePercussive2 = nullptr, *CBTenutoPercussive1 = nullptr,
                  *CBTenutoPercussive2 = nullptr, *CBStaccatoPercussive1 = nullptr, *CBStaccatoPercussive2 = nullptr,
                  *CBTenutoWedge1 = nullptr, *CBTenutoWedge2 = nullptr, *CBWedgePressurePercussive1 = nullptr,
                  *CBWedgePressurePercussive2 = nullptr;
    // Section 5.
    TECCharButton *CBPedalDown = nullptr, *CBPedalUp = nullptr, *CBZero = nullptr, *CBOne = nullptr, *CBTwo = nullptr,
                  *CBThree = nullptr, *CBFour = nullptr, *CBFive = nullptr, *CBFingers = nullptr, *CBRFinger1 = nullptr,
                  *CBRFinger2 = nullptr, *CBRFinger3 = nullptr, *CBRFinger4 = nullptr, *CBRFinger5 = nullptr;
    // Section 6.
    TECCharButton *CBBowDown = nullptr, *CBBowUp = nullptr, *CBBarre = nullptr, *CBBarreBracket = nullptr,
                  *CBTabulature = nullptr, *CBContinueUntil = nullptr, *CBFlajolet = nullptr, *CBPalmMute = nullptr,
                  *CBMute = nullptr, *CBHammerOn = nullptr, *CBPullOff = nullptr, *CBTapOn = nullptr,
                  *CBSlide = nullptr;
    // Section 7.
    TECCharButton *CB1String = nullptr, *CB2String = nullptr, *CBStrings = nullptr, *CB3String = nullptr,
                  *CB4String = nullptr, *CB5String = nullptr, *CB6String = nullptr, *CB7String = nullptr,
                  *CB8String = nullptr;
    // Section 8.
    TECCharButton *CBPreBend = nullptr, *CBBendUp = nullptr, *CBBends = nullptr, *CBPreBendReleaseOverTime = nullptr,
                  *CBBendUpRelease = nullptr, *CBPreBendRelease = nullptr, *CBBendUpReleaseOverTime = nullptr;

    // Settings of the [Symbols] section.
    int RehearsalMarkNumeration = 0, RehearsalMarkKind = 0, RehearsalMarkBorderKind = 1, RehearsalMarkBorderWidth = 1,
        RehearsalMarkNumber = 1;
    uint8_t NumberStyle = 0;

    // The protocol.
    void SelectTool() override;
    void ActivateTool() override;
    void ResetTool() override;
    void PressPoint() override;
    bool HasLevel() const override { return true; }
    int Level() const override { return FLevel; }
    // A new level is stored and written to [Symbols] "Level".
    void SetLevel(int Value) override;
    // The palette's keyboard: Esc/Q Point, W the next input mode, E Erase,
    // letters and digits step through their buttons (with Shift they only
    // press the first).
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    // The tool name of the first pressed button in the selection order:
    // "ERASE" for Erase, empty for none.
    std::string ToolName() const;
    int InsertKind() const;
    // The rehearsal mark's style byte: kind + 1 in bits 6-7, border kind in
    // bits 2-5, border width in bits 0-1.
    uint8_t RehearsalMarkFlags() const;
    // A stored custom number for the next rehearsal mark, written to the ini.
    void SetRehearsalMarkNumber(int Value);
    bool Down(const TECCharButton* Button) const;
    // The button is one of this palette's.
    bool Owns(const TECCharButton* Button) const;
    bool Created() const { return !FLoading; }

    // Clicks.
    void CBPointSymbolsClick();
    void CBEraseSymbolsClick();
    void CBMeasureNumberClick(TECCharButton* Sender);
    // A group button: collapses an expanded group, expands a collapsed one.
    void GroupButtonClick(TECCharButton* Group);
    bool Collapsed(const TECCharButton* Group) const;
    void CBRehearsalButtonClick();
    void CBMeasureNumberButtonClick();
    void RehearsalSettingsChanged(TObject* Popup);
    void NumberStyleChanged(TObject* Popup);

    // Releases every button of the scroll panel but Keep.
    void ReleaseSymbolButtons(TECCharButton* Keep);
    // Every symbol button of the scroll panel (the group buttons not).
    std::vector<TECCharButton*> SymbolButtons() const;
    std::vector<TECCharButton*> GroupButtons() const;
    // The section number of a control of the scroll panel.
    static int Section(const QWidget* Control);

    // A group button with its members and the ini key of its state.
    struct TGroup;

    // The faces the symbol font has no character for.
    void CBCrechendoDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBDiminuendoDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBTopHangDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBBottomHangDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBBracketUpDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBBracketDownDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBBarreDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBContinueUntilDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBBarreBracketDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBFlajoletDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBPalmMuteDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBMuteDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBArpeggioDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBArpeggioUpDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);
    void CBArpeggioDownDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect);

    // The scroll panel from x 52 to 2 pixels before the client's right edge.
    void PClientResize();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void LoadSettings();
    const TGroup* GroupOf(const TECCharButton* Button) const;
    void WriteInt(const char* Key, int Value);

    int FLevel = -140;
};
