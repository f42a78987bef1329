#pragma once

#include "libraries/Guitars.h"
#include "palettes/Palette.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TECCharButton;
class TECGuitar;
class TFGuitarName;
struct TCvChordNote;
struct TRect;

// The Guitar palette: a fretboard of the current guitar kind. Every fret set
// or cleared enters the whole chord the fretboard shows at the score cursor
// with the palette duration; the fretboard also shows the chord at the cursor
// and the notes played through MIDI. The palette owns the program's list of
// guitar kinds ("Guitars.ini" and one ".gtr" file per guitar).
class TFGuitar : public TFPalette {
public:
    explicit TFGuitar(QWidget* AParent = nullptr);
    ~TFGuitar() override;

    QWidget* PClient = nullptr;
    TECGuitar* GGuitar = nullptr;
    TECCharButton *CBGuitarKind = nullptr, *CBGuitarDuration = nullptr, *CBPlay = nullptr;
    // The guitar kinds, owned, in list order.
    std::vector<std::unique_ptr<TCvGuitarDescription>> Guitars;

    // [Guitar] "GuitarKind", "GuitarDuration", "GuitarDirection".
    int GuitarKind = 0;
    int GuitarDuration = 64;

    // The listed guitars whose files exist and read; one that raises is left out.
    void LoadGuitars();
    // Writes the list file and every guitar's file.
    void SaveGuitars() const;

    void ActivateTool() override;
    void ResetTool() override { ResetDefaults(); }
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    bool TakesCtrlKey(int Key, Qt::KeyboardModifiers) const override
    {
        switch (Key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End: return true;
        default: return false;
        }
    }
    // The lesson start: kind 0, duration 64, gdLeftTop, every string cleared.
    void ResetDefaults();
    // The fretboard from the notes at the active view's cursor.
    void ShowSelection();
    // A MIDI message the active view plays, shown on the fretboard.
    void ShowMidiNote(uint8_t Status, uint8_t Key);

    // The description of the current kind; nil when the list has none for it.
    TCvGuitarDescription* Guitar() const;
    // The fretboard's strings: from the description, else 6.
    int StringCount() const;
    // The open pitch of fretboard string I (0 the top string); Row picks the
    // default tuning row without a description (rows past the table take row 0).
    int OpenPitch(int I, int Row) const;
    // The second course's open pitch of fretboard string I (with a description).
    int SecondOpenPitch(int I) const;
    // The name of a fret cell: fret index F (-1 the open string) on string S.
    std::string NoteName(int F, int S) const;
    // The chord records of the fretboard's frets, duplicates left out, at most 24.
    std::vector<TCvChordNote> ChordRecords() const;

    // Handlers.
    void GGuitarFretChanged();
    void CBPlayClick();
    void CBGuitarKindClick();
    // The drop part: the guitar-kind popup.
    TFGuitarName* ShowGuitarNames();
    void GuitarNameChosen(int Index, int Style);
    void CBGuitarDurationClick();
    void ShowDurations();
    void SetDuration(int Ticks, bool Write);
    // Applies the kind: the fretboard's string and fret counts, the kind button.
    void ApplyGuitar();
    void SetGuitarKind(int Kind);
    void PaintKindButton(TCanvas& Canvas, const TRect& R);
    // A guitar-kind button's face: a grey line per string of Guitar (6 without
    // one), doubled for double courses, and the string count over them.
    static void PaintKindButton(TCanvas& Canvas, const TRect& R, const TCvGuitarDescription* Guitar);

    void ArrangeControls();
    // Set while the palette changes the fretboard itself: nothing is entered.
    bool Suppress = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void LoadSettings();
    void ClearStrings();
    // The fretboard string from the highest down whose range holds Key among
    // those not in Used; -1 when none.
    int StringFor(int Key, const std::vector<bool>& Used) const;
    // The pitch span the fretboard can show: lowest open .. highest open + frets.
    bool InSpan(int Key) const;
    QPointer<TFGuitarName> FNames;
};

// The one guitar palette; nil while none exists.
extern TFGuitar* FGuitar;
