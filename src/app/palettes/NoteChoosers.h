#pragma once

#include "palettes/ChooserPopup.h"
#include "platform/Canvas.h"

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSlider;
class TCvTones;
class TECCharButton;
class TECEditor;
class TECPageControl;
class TUpDown;

// The choosers of the Notes palette's drop parts and the duration chooser.
// Each is a TFChooserPopup: the owner creates it, places it under its button
// (BrevantInterface::PlacePopupUnder), presets it with the setters, assigns
// OnChoose and shows it; the popup frees itself when it closes. Single-choice
// choosers close after a click on a choice button; live ones report every
// change and stay open.

// A popup whose OnChoose carries values besides the sender.
template <class... TValues> class TFValueChooser : public TFChooserPopup {
public:
    using TFChooserPopup::TFChooserPopup;
    std::function<void(TObject* Sender, TValues... Values)> OnChoose;

protected:
    void Report(bool Close, TValues... Values)
    {
        if (OnChoose) OnChoose(this, Values...);
        if (Close) close();
    }
};

// A popup that reports only itself; the owner reads the getters.
class TFNotifyChooser : public TFChooserPopup {
public:
    using TFChooserPopup::TFChooserPopup;

protected:
    void Report(bool Close) { Choose(Close); }
};

// "Clef": fifteen owner-drawn clef buttons, three to a row. Esc does not close it.
class TFChooseClef : public TFValueChooser<int> {
public:
    explicit TFChooseClef(QWidget* AParent = nullptr);
    // 1-based position of the first pressed button; 0 when none.
    int GetClef() const;
    // Presses the button at position Clef (1..15); other values nothing.
    void SetClef(int Clef);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::vector<TECCharButton*> FButtons;
};

// "Key signature": C..Cis in the first column, F..Ces in the second from the
// second row, then the user keys of Tones; Major/Minor and "Modify notes".
class TFChooseTone : public TFNotifyChooser {
public:
    explicit TFChooseTone(const TCvTones* Tones = nullptr, QWidget* AParent = nullptr);
    QRadioButton *RBMajor = nullptr, *RBMinor = nullptr;
    QCheckBox* CBModify = nullptr;

    // 0-7 sharps, 11-17 flats, 20 + k the k-th user key; 0 when none pressed.
    int GetTone() const;
    void SetTone(int Tone);
    bool IsMinor() const;
    void SetMinor(bool Minor);
    bool GetModify() const;
    void SetModify(bool Modify);
    // The key buttons, built-in ones first.
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void AddUserKeyButtons();
    TECCharButton* NewKeyButton(int Code, int X, int Y);
    void UpdateHints();
    void Press(int Position);

    const TCvTones* FTones;
    int FClientHeight = 0;
    std::vector<TECCharButton*> FButtons;
    std::vector<int> FCodes; // the key code each button shows
};

// "Accolade": the brace, the curved and the square bracket, and an optional
// none button. Esc does not close it.
class TFChooseAccolade : public TFNotifyChooser {
public:
    explicit TFChooseAccolade(QWidget* AParent = nullptr);
    TECCharButton* CBAccolade0 = nullptr;
    // 0, 1, 2 for the accolades, 255 for the none button; 0 when none pressed.
    int GetAccolade() const;
    void SetAccolade(int Kind);
    void ShowNoneButton();
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::vector<TECCharButton*> FButtons;
};

// "Duration": whole to 1/32 notes; a click reports the ticks.
class TFDuration : public TFValueChooser<int> {
public:
    explicit TFDuration(QWidget* AParent = nullptr);
    // 512 .. 16 for the pressed button; 8 when none.
    int GetDuration() const;
    void SetDuration(int Ticks);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

private:
    std::vector<TECCharButton*> FButtons;
};

// "Time Signature": numerator 1-12, denominator from a list, and the
// common-time and cut-time buttons; every change reports size and symbol.
class TFChooseSize : public TFValueChooser<int, int> {
public:
    explicit TFChooseSize(QWidget* AParent = nullptr);
    QLineEdit* ENumerator = nullptr;
    TUpDown* UDNumerator = nullptr;
    QListWidget* LBDenominator = nullptr;
    TECCharButton *CBCommon = nullptr, *CBCut = nullptr;

    // Numerator shl 8 or denominator; without a chosen denominator "4" is chosen.
    int GetSize();
    void SetSize(int Size);
    // 1 common time, 2 cut time, 0 none; a disabled button reports nothing.
    int GetSymbol() const;
    void SetSymbol(int Symbol);
    void UpdateSymbolButtons();

private:
    void Changed();
    int Numerator() const;
    bool FUpdating = false;
};

// "Tempo": the beat note and the tempo value; every change reports.
class TFChooseTempo : public TFNotifyChooser {
public:
    explicit TFChooseTempo(QWidget* AParent = nullptr);
    TECEditor* ETempo = nullptr;
    // 0 whole .. 4 sixteenth; 2 when none.
    int GetTempoNote() const;
    void SetTempoNote(int Note);
    int GetTempo() const;
    void SetTempo(int Tempo);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

private:
    std::vector<TECCharButton*> FButtons;
    bool FUpdating = false;
};

// "Grace notes": place, style, duration track, slur and spacing; every
// change reports.
class TFChooseVorschlag : public TFNotifyChooser {
public:
    explicit TFChooseVorschlag(QWidget* AParent = nullptr);
    QRadioButton *RBBefore = nullptr, *RBAfter = nullptr, *RBShort = nullptr, *RBLong = nullptr;
    QCheckBox *CBDefault = nullptr, *CBSlur = nullptr;
    QSlider* TBDuration = nullptr;
    QLineEdit* EInterval = nullptr;
    TUpDown* UDInterval = nullptr;

    bool IsBefore() const;
    bool IsShort() const;
    // 0 while "Default" is on, else 72 minus the track position.
    int GetDuration() const;
    bool GetSlur() const;
    int GetInterval() const;
    void SetBefore(bool Before);
    void SetShort(bool Short);
    // 0 turns "Default" on; else the track goes to 72 minus the value.
    void SetDuration(int Duration);
    void SetSlur(bool Slur);
    void SetInterval(int Interval);

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void Changed();
    bool FUpdating = false;
};

// "Microtones": two pages of microtone accidentals; a click reports the code.
class TFMicrotone : public TFValueChooser<int> {
public:
    explicit TFMicrotone(QWidget* AParent = nullptr);
    TECPageControl* PCPages = nullptr;
    // The pressed button's code on the active page; 0 when none there.
    int GetMicrotone() const;
    // Page "2" for codes above 132, else page "1".
    void SetMicrotone(int Code);
    TECCharButton* Button(int Code) const;

private:
    struct TEntry {
        TECCharButton* Button;
        int Code;
        int Page;
    };
    std::vector<TEntry> FEntries;
};

// "Bracket style": "(  )", "[  ]", "{  }".
class TFBracketStyles : public TFValueChooser<int> {
public:
    explicit TFBracketStyles(QWidget* AParent = nullptr);
    int GetBracketStyle() const;
    void SetBracketStyle(int Style);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

private:
    std::vector<TECCharButton*> FButtons;
};

// "Head Styles": small, blank, flageolet and rhythmic heads (1-4).
class TFHeadStyles : public TFValueChooser<int> {
public:
    explicit TFHeadStyles(QWidget* AParent = nullptr);
    int GetHeadStyle() const;
    void SetHeadStyle(int Style);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

private:
    std::vector<TECCharButton*> FButtons;
};

namespace NoteChoosers {

// The face of head style 1-4 with (x, y) the rect's top-left; TwoPass paints
// grey at +1,+1 and black at -1,-1. Other styles draw nothing.
void DrawHeadStyleGlyph(TCanvas& Canvas, int Style, const TRect& R, bool TwoPass);
// The face of a clef chooser button: staff, wrapped name and glyph.
void DrawClefFace(TCanvas& Canvas, int Clef, const TRect& R, bool TwoPass);

} // namespace NoteChoosers
