// The document window's insert routine: a click in the view, or a palette
// button in quick input, turned into the score's insert operations by the
// active palette's pressed buttons and settings.
#include "controls/ECFormLanguage.h"
#include "dialogs/MarkDialogs.h"
#include "libraries/DialogServices.h"
#include "libraries/Tones.h"
#include "palettes/Chords.h"
#include "palettes/DrumStyles.h"
#include "palettes/Notes.h"
#include "score/model/CalcItem.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"
#include "score/ui/PlayBackEditor.h"
#include "score/ui/QtLaneStrip.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Milliseconds after a click before its hint shows again, past the button's release.
constexpr int ReleasedHintDelay = 400;

// Turns clicks in the score view into calls on CvScore, chosen by the palette buttons that are
// down. A click reaches CvWindowScoreClick or CvWindowItemClick; the handlers of the other pages
// are asked first, and what they leave goes to InsertPaletteItem, which tests the Notes buttons in
// a fixed order and passes note values to InsertPaletteNote. Signs travel as a list of numeric
// codes with an alteration and a bracket, filled by PaletteMarks. The place of an entry comes from
// the cursor and pointer fields of the active window, so these must be set beforehand. A musical
// insertion waits for the button's release in CvWindowMouseUp.
TFNotes* ActiveNotes()
{
    if (!FProgramModule) return nullptr;
    TFNotes* notes = FProgramModule->Notes();
    return notes && FProgramModule->GetActiveToolSheet() == FProgramModule->ToolSheets[TFProgramModule::tpNotes]
        ? notes
        : nullptr;
}

} // namespace

// Answers 0 when there is no Notes palette or its drum button is up. It is more than a getter:
// with a drum style chosen, each call also hands the palette's styles to the score.
int TFFileEditor::GetActiveDrumNote()
{
    TFNotes* notes = FProgramModule ? FProgramModule->Notes() : nullptr;
    if (!notes || !notes->Down(notes->CBDrumNote)) return 0;
    // The styles become drum instruments of the score before a drum note goes in.
    if (notes->GetDrumStyle()) DrumStyles::PaletteStyles().AddToScore(CvScore);
    return notes->ActiveDrumNote();
}

// The strip's control is cast without a check, so FPlaybackStrip must hold a TCvPlaybackEditor.
// Without a strip the call does nothing.
void TFFileEditor::SetPlaybackEditorsTool(int Ticks)
{
    if (FPlaybackStrip) static_cast<TCvPlaybackEditor&>(FPlaybackStrip->Control()).SetTool(Ticks);
}

// The outputs are reset before the palette is looked at, so a caller gets an empty list and zeros
// when there is none. The palette is read even while another sheet is active.
void TFFileEditor::PaletteMarks(std::vector<int>& Marks, int& Alteration, int& Bracket) const
{
    TFNotes* notes = FProgramModule ? FProgramModule->Notes() : nullptr;
    Marks.clear();
    Alteration = Bracket = 0;
    if (!notes) return;
    const TCvStaff* staff = const_cast<TCvScore&>(CvScore).ActiveStaff();
    // On tablature only dots, tuplet, slur or slide and bracket are collected. Alteration stays 0,
    // because InsertPaletteNote works out the sign from the string and fret.
    if (staff && staff->Tablature()) {
        if (notes->Down(notes->CBDot))
            Marks.push_back(45);
        else if (notes->Down(notes->CBDoubleDot))
            Marks.push_back(46);
        // The tuplet's code is an offset from 85, so a GetTreole() of 2 gives 87. It is tested
        // apart from the dots, and both can be in the list.
        if (notes->Down(notes->CBTreole)) Marks.push_back(85 + notes->GetTreole());
        if (notes->Down(notes->CBLigaUp))
            Marks.push_back(30);
        else if (notes->Down(notes->CBLigaDown))
            Marks.push_back(31);
        else if (notes->Down(notes->CBSlide))
            Marks.push_back(29);
        // One is added so that 0 can mean no bracket: style 0 with the button down gives 1.
        Bracket = notes->Down(notes->CBBracketStyle) ? notes->BracketStyle + 1 : 0;
        return;
    }
    notes->GetNoteMarks(Marks, Alteration, Bracket);
}

namespace {

// A note of the cursor's voice at the cursor's time with that pitch byte and notated value.
bool HasNoteAtCursor(TCvWindow& View, int Pitch, int Duration)
{
    const TCvMeasure* measure = View.CursorMeasure();
    // No measure at the cursor counts as no note there, so the entry goes ahead.
    if (!measure) return false;
    // Staff and voice are packed into one number to match CvRhythm::Key: staff 2, voice 1 gives
    // 33. Voices must stay below 16, or two staves would share a key.
    const int key = View.FCursorStaff * 16 + View.FCursorVoice;
    for (const TCvItem* item : measure->Items())
        if (CvRhythm::IsNote(item) && CvRhythm::Key(*item) == key && CvRhythm::Start(*item) == View.FCursorTime &&
            CvRhythm::Notated(*item) == Duration && item->GetU8(NoteBlock::Pitch) == Pitch)
            return true;
    return false;
}

// The alteration a note entered with the palette's codes sounds: its sign's
// (Alteration, the palette's, with the two natural signs that alter), or
// without a sign the one in force.
int EnteredAlteration(const std::vector<int>& Marks, int Alteration, int InForce)
{
    auto has = [&](int Code) { return std::find(Marks.begin(), Marks.end(), Code) != Marks.end(); };
    // Codes 55 and 56 lie outside the ranges tested below, so without these two returns such a
    // note would take the alteration in force.
    if (has(55)) return -1;
    if (has(56)) return 1;
    const bool sign = std::any_of(Marks.begin(), Marks.end(), [](int Code) {
        return (Code >= 50 && Code <= 54) || (Code >= 101 && Code <= 104) || (Code >= 133 && Code <= 138);
    });
    // A sign wins even when Alteration is 0: with code 53 in the list and InForce at 1, the result
    // is 0, not 1.
    return sign ? Alteration : InForce;
}

// A symbol of the Notes palette that goes on a note: its button and the
// symbol's code, bracket, variant and value.
struct TNoteSymbolRow {
    // Borrowed from the palette. ApplyButtonToSelection compares this pointer with the button it
    // was given, while CvWindowItemClick asks whether the button is down.
    TECCharButton* Button;
    // The rows are filled by position, and this order differs from the arguments of
    // ApplyNoteSymbol, which takes code, value, variant, bracket. Keep both in mind when adding a
    // row.
    int Code, Bracket, Variant, Value;
};

// The accidentals (in brackets of style Bracket), dots, glissandi, falls and lift.
std::vector<TNoteSymbolRow> NoteSymbolRows(const TFNotes& Notes, int Bracket)
{
    // The table is built anew on each call, so the microtone row carries the palette's present
    // value. Accidentals share code 50 and differ by Value, while the two dots share 45 and differ
    // by Variant. Row order counts in CvWindowItemClick, where the first pressed button wins.
    return {{Notes.CBBemol, 50, Bracket, 0, 0},
            {Notes.CBDoubleBemol, 50, Bracket, 0, 1},
            {Notes.CBDiesis, 50, Bracket, 0, 2},
            {Notes.CBDoubleDiesis, 50, Bracket, 0, 3},
            {Notes.CBMicrotone, 50, Bracket, 0, Notes.MicroTone},
            {Notes.CBBecarre, 50, Bracket, 0, 4},
            {Notes.CBBecarreBemol, 50, Bracket, 0, 5},
            {Notes.CBBecarreDiesis, 50, Bracket, 0, 6},
            {Notes.CBDot, 45, 0, 0, 0},
            {Notes.CBDoubleDot, 45, 0, 1, 0},
            {Notes.CBGlissandoUp, 70, 0, 0, 0},
            {Notes.CBGlissandoDown, 70, 0, 0, 1},
            {Notes.CBFallUp, 71, 0, 0, 0},
            {Notes.CBFallDown, 71, 0, 0, 1},
            {Notes.CBLift, 72, 0, 0, 0}};
}

} // namespace

// Enters one note of the given value, on tablature from the cursor's string and fret, elsewhere
// from a vertical position. True means that InsertNote gave back a note; a grace note always
// returns false, and so neither sounds here nor advances the cursor.
bool TFFileEditor::InsertPaletteNote(int Duration, bool PitchFromCursor, bool Advance)
{
    TFNotes* notes = FProgramModule ? FProgramModule->Notes() : nullptr;
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    if (!notes || !view) return false;
    std::vector<int> marks;
    int alteration = 0, bracket = 0;
    PaletteMarks(marks, alteration, bracket);
    // Taken before the entry, so that AdvanceCursor is told the place the note went to, whatever
    // the entry does to the cursor.
    const int measure = view->FCursorMeasure, time = view->FCursorTime;
    const bool grace = notes->Down(notes->CBVorschlag);
    // 0x10 stands for the short form, and the lowest bit is set when the grace note is not of the
    // before kind: short and before gives 0x10, long and not before gives 0x01.
    const uint8_t graceFlags =
        static_cast<uint8_t>((notes->VorschlagShort ? 0x10 : 0) + (notes->VorschlagBefore ? 0 : 1));
    const TCvStaff* staff = CvScore.ActiveStaff();
    int octave = 0, step = 0, key = 0;
    bool entered = false;
    if (staff && staff->Tablature()) {
        // Both tables are indexed by the semitone within the octave. A black key first gets the
        // step of the white key below it.
        static const int steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
        static const bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
        // The open string's pitch plus the fret, in semitones. It must not be negative, as its
        // remainder indexes the tables.
        const int s = staff->GetTuning(view->FCursorString) + view->FCursorFret;
        step = steps[s % 12];
        int sign = 0;
        if (black[s % 12]) {
            // Black keys above steps 1 and 5 are written as a flat of the next step, the others as
            // a sharp. Pitch 51 has remainder 3, so step 1 becomes 2 with code 0x32 and sign -1;
            // pitch 54 has remainder 6 and stays on step 3 with code 0x34 and sign 1. The raised
            // step is at most 6, so the octave holds.
            if (step == 1 || step == 5) {
                ++step;
                marks.push_back(0x32);
                sign = -1;
            } else {
                marks.push_back(0x34);
                sign = 1;
            }
        }
        octave = s / 12;
        key = CvRoutins::EnteredKey(octave, step, sign);
        if (grace)
            CvScore.InsertGraceNote(octave, step, static_cast<uint16_t>(Duration), graceFlags,
                                    static_cast<uint8_t>(notes->VorschlagInterval),
                                    static_cast<uint16_t>(notes->VorschlagDuration), notes->VorschlagLiga ? 1 : 0,
                                    &marks, static_cast<uint8_t>(bracket), static_cast<uint8_t>(GetActiveDrumNote()));
        else
            entered =
                CvScore.InsertNote(octave, step, Duration, &marks, static_cast<uint8_t>(bracket), 0, true) != nullptr;
    } else {
        // The position counts in scale steps, not semitones, and the clef's offset turns it into a
        // pitch. The caller chooses between the cursor's step and that of the mouse pointer.
        const int line = (PitchFromCursor ? view->FCursorStep : view->FPointerStep) + view->ClefOffset(-1, -1, -1, -1);
        step = ((line - 25) % 7 + 7) % 7;
        octave = (line - 25 - step) / 7;
        // A pressed head style wins over the drum note, and GetActiveDrumNote with its effect on
        // the score is then not called.
        const int head = notes->Down(notes->CBHeadStyle) ? notes->HeadStyle : GetActiveDrumNote();
        // A click on a head of the same pitch and value changes nothing: the
        // chord never gets a second, unison head.
        int clampedOctave = octave, clampedStep = step; // as the entry stores the pitch
        CvRoutins::ClampPitch(clampedOctave, clampedStep);
        // The pitch is packed as in the note's pitch byte: octave 5, step 2 gives 82. Leaving here
        // also skips the sound and the cursor's advance. Grace notes are not held back by this
        // test.
        if (!grace && HasNoteAtCursor(*view, clampedOctave * 16 + clampedStep, Duration)) return false;
        if (grace)
            CvScore.InsertGraceNote(octave, step, static_cast<uint16_t>(Duration), graceFlags,
                                    static_cast<uint8_t>(notes->VorschlagInterval),
                                    static_cast<uint16_t>(notes->VorschlagDuration), notes->VorschlagLiga ? 1 : 0,
                                    &marks, static_cast<uint8_t>(bracket), static_cast<uint8_t>(head));
        else
            entered = CvScore.InsertNote(octave, step, Duration, &marks, static_cast<uint8_t>(bracket), head, false) !=
                nullptr;
        // AccidentalAtCursor has to be asked before AdvanceCursor below moves the cursor off the
        // new note.
        if (entered) {
            // As entered: clamped, and without a sign of its own altered as the key and the measure say.
            alteration =
                EnteredAlteration(marks, alteration, view->AccidentalAtCursor(static_cast<uint8_t>(clampedStep)));
            key = CvRoutins::EnteredKey(clampedOctave, clampedStep, alteration);
        }
    }
    // Sound and advance both take the length the score kept for its last entry, not the Duration
    // argument, so no other entry may come in between.
    if (entered && FProgramModule && FProgramModule->BoolSetting(psPlayMouse))
        PlayCursorNote(key, CvScore.FLastEntryDuration, 3);
    if (entered && Advance) view->AdvanceCursor(CvScore.FLastEntryDuration, measure, time, true);
    return entered;
}

// The handlers of the other pages run in turn, and the first that answers true ends the call. Only
// then are the Notes buttons considered, and only while the Notes sheet is active.
void TFFileEditor::InsertPaletteItem(bool FromViewClick, bool PitchFromCursor, bool Advance)
{
    if (InsertSymbolsItem(FromViewClick)) return;
    if (InsertExpandedItem(FromViewClick)) return;
    if (InsertTermsItem(FromViewClick)) return;
    if (InsertDesignItem()) return;
    TFNotes* notes = ActiveNotes();
    if (!notes) return;
    // In quick input the palette button does the inserting, so a click in the view must not insert
    // as well.
    if (FromViewClick && notes->InputMode() == TFPalette::imQuick) return;
    ApplyTextStyle();
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    std::vector<int> marks;
    int alteration = 0, bracket = 0;
    PaletteMarks(marks, alteration, bracket);
    const int staffOffset = view ? view->FPointerStaffY : 0;
    const int partOffset = view ? view->FPointerPartY : 0;
    // Offset comes before Word in this helper, while InsertMark takes the word first. Kind and
    // value are cut to a byte, so values above 255 would not survive.
    auto mark = [&](int Kind, int Value, int Offset, int Word) {
        CvScore.InsertMark(static_cast<uint8_t>(Kind), static_cast<uint8_t>(Value), static_cast<uint16_t>(Word), 0,
                           static_cast<int16_t>(Offset), 2);
    };
    // The position in this array sets the note value, 1024 >> i, so the order must not change.
    TECCharButton* noteButtons[] = {notes->CBWholeNote, notes->CBNote,   notes->CBNote2,  notes->CBNote4,
                                    notes->CBNote8,     notes->CBNote16, notes->CBNote32, notes->CBNote64};
    // Rests start at 512 >> 0, not 1024, and there are seven of them against eight notes.
    TECCharButton* restButtons[] = {notes->CBPause,   notes->CBPause2,  notes->CBPause4, notes->CBPause8,
                                    notes->CBPause16, notes->CBPause32, notes->CBPause64};
    // The chain is a lambda called at once, so a return inside leaves only the chain. The step
    // after it, which releases the tool in single input, still runs, also after a cancelled
    // dialog.
    [&] {
        if (notes->Down(notes->CBAccolade)) {
            TFPauseCount dialog(this);
            dialog.LCount->setText(QString::fromStdString(FLFileEditor->GetMessage(54)));
            dialog.UDCount->setMinimum(1);
            dialog.UDCount->setValue(1);
            // The mark holds the count less one: 3 in the dialog is passed as 2. The minimum of 1
            // set above keeps this from going below 0.
            if (dialog.exec() == QDialog::Accepted) mark(1, notes->Accolade, 0, dialog.UDCount->value() - 1);
            return;
        }
        if (notes->Down(notes->CBClef)) return mark(2, notes->Clef, 0, 0);
        if (notes->Down(notes->CBTone)) {
            const int k = notes->Tone;
            // Codes from FirstUserCode upward are places in the key library: FirstUserCode + 2
            // asks for entry 2.
            if (k >= ToneEntry::FirstUserCode) {
                // A user key signature; an index beyond the library inserts nothing.
                const TCvToneDescription* key = DialogServices::Tones().Get(k - ToneEntry::FirstUserCode);
                if (!key) return;
                uint16_t table[ToneEntry::Count];
                for (size_t i = 0; i < ToneEntry::Count; ++i) table[i] = key->GetEntry(static_cast<int>(i));
                // The score gets the copied table and the fixed code FirstUserCode, not k, so the
                // library index is not passed on.
                CvScore.InsertKeySignature(ToneEntry::FirstUserCode, table, static_cast<uint8_t>(notes->ToneStyle));
                return;
            }
            CvScore.InsertKeySignature(static_cast<uint8_t>(k), nullptr, static_cast<uint8_t>(notes->ToneStyle));
            return;
        }
        if (notes->Down(notes->CBSize)) {
            CvScore.InsertColumnMark(4, 0, static_cast<uint16_t>(notes->Size), static_cast<uint8_t>(notes->SizeStyle),
                                     0, "");
            return;
        }
        // The palette's note and tempo are only the dialog's starting values; the mark takes what
        // the dialog holds when accepted, and a cancel inserts nothing.
        if (notes->Down(notes->CBTempo)) {
            TFTempoProperties dialog(this);
            dialog.SetTempoNote(notes->TempoNote);
            dialog.SetTempo(static_cast<uint16_t>(notes->TempoSize));
            if (dialog.exec() == QDialog::Accepted)
                CvScore.InsertColumnMark(6, static_cast<uint8_t>(dialog.GetTempoNote()), dialog.GetTempo(), 0,
                                         static_cast<int16_t>(partOffset), "");
            return;
        }
        if (notes->Down(notes->CBBluse)) {
            TFBluseProperties dialog(this);
            if (dialog.exec() == QDialog::Accepted)
                CvScore.InsertColumnMark(8, dialog.GetTripletFeel(), dialog.GetTripletNote(), 0,
                                         static_cast<int16_t>(partOffset), "");
            return;
        }
        if (notes->Down(notes->CBRepeatBar)) return mark(41, notes->GetRepeatBar(), 0, 0);
        if (notes->Down(notes->CBRepeatNote)) return mark(40, notes->GetRepeatNote(), 0, 0);
        // The shift halves the value at each button, so i = 3 gives 128. The first button found
        // down is the one used.
        for (int i = 0; i < 8; ++i)
            if (notes->Down(noteButtons[i])) {
                InsertPaletteNote(1024 >> i, PitchFromCursor, Advance);
                return;
            }
        if (notes->Down(notes->CBMeasurePause)) {
            TFPauseCount dialog(this);
            dialog.UDCount->setValue(notes->MeasurePause);
            if (dialog.exec() != QDialog::Accepted) return;
            const int count = dialog.UDCount->value();
            // The accepted count goes back to the palette as well as into the score. A cancel has
            // returned before this and changes neither.
            notes->SetMeasureRestCount(count);
            CvScore.InsertColumnMark(42, 0, static_cast<uint16_t>(count), 0, 0, "");
            return;
        }
        for (int i = 0; i < 7; ++i)
            if (notes->Down(restButtons[i])) {
                // The advance below goes through the view, and without one no rest is entered at
                // all.
                if (!view) return;
                const int measure = view->FCursorMeasure, time = view->FCursorTime;
                if (CvScore.InsertRest(512 >> i, &marks, static_cast<uint8_t>(bracket)) && Advance)
                    view->AdvanceCursor(CvScore.FLastEntryDuration, measure, time, true);
                return;
            }
        // Reached when no note value or rest is down. These signs go at the pointer's offset from
        // the staff; the tremolo uses the part offset instead and adds its own value from the
        // palette.
        if (notes->Down(notes->CBStaccato)) return mark(141, 0, staffOffset, 0);
        if (notes->Down(notes->CBPortamento)) return mark(142, 0, staffOffset, 0);
        if (notes->Down(notes->CBAccentTop)) return mark(117, 0, staffOffset, 0);
        if (notes->Down(notes->CBAccentRight)) return mark(117, 3, staffOffset, 0);
        if (notes->Down(notes->CBTremolo)) return mark(143, 0, partOffset, notes->GetTremolo());
        if (notes->Down(notes->CBOpenHat)) return mark(131, 0, staffOffset, 0);
        if (notes->Down(notes->CBHalfOpenHat)) return mark(132, 0, staffOffset, 0);
        if (notes->Down(notes->CBHandUp)) return mark(149, 0, staffOffset, 0);
        if (notes->Down(notes->CBHandDown)) return mark(149, 1, staffOffset, 0);
    }();
    // A musical insertion is placed at the release, which disarms the tool then.
    if (notes->InputMode() == TFPalette::imSingle && !notes->Down(notes->CBInserted)) notes->PressPoint();
}

// Applies the button passed in, not the ones that happen to be down. A null item in the calls
// below stands for the selection in place of a single clicked item.
void TFFileEditor::ApplyButtonToSelection(TECCharButton* Button)
{
    if (ApplySymbolToSelection(Button)) return;
    TFNotes* notes = FProgramModule ? FProgramModule->Notes() : nullptr;
    if (!notes || !Button) return;
    const int style = notes->BracketStyle;
    std::vector<TNoteSymbolRow> rows = NoteSymbolRows(*notes, style);
    // The two accents share code 117, and the two hand signs 149; Value tells them apart. The
    // bracket and drum rows carry the palette's current settings, which is why the table cannot be
    // static.
    rows.insert(rows.end(),
                {{notes->CBStaccato, 141, 0, 0, 0},
                 {notes->CBPortamento, 142, 0, 0, 0},
                 {notes->CBAccentTop, 117, 0, 0, 0},
                 {notes->CBAccentRight, 117, 0, 0, 3},
                 {notes->CBOpenHat, 131, 0, 0, 0},
                 {notes->CBHalfOpenHat, 132, 0, 0, 0},
                 {notes->CBHandUp, 149, 0, 0, 0},
                 {notes->CBHandDown, 149, 0, 0, 1},
                 {notes->CBTremolo, 143, 0, 0, 0},
                 {notes->CBBracketStyle, 30, 0, 0, style},
                 {notes->CBDrumNote, 40, style, 0, GetActiveDrumNote()}});
    for (const TNoteSymbolRow& r : rows)
        if (r.Button == Button) {
            CvScore.ApplyNoteSymbol(nullptr, static_cast<uint8_t>(r.Code), r.Value, r.Variant, r.Bracket);
            return;
        }
    // The head style has no row, because its code depends on the chosen style and is picked in
    // ApplyHeadStyle.
    if (Button == notes->CBHeadStyle) ApplyHeadStyle(nullptr);
}

// Item may be null, as ApplyButtonToSelection passes it. Styles 1 to 4 each have a symbol code of
// their own, only 3 and 4 carry the bracket style, and any other style changes nothing.
void TFFileEditor::ApplyHeadStyle(TCvItem* Item)
{
    TFNotes* notes = FProgramModule ? FProgramModule->Notes() : nullptr;
    if (!notes) return;
    switch (notes->HeadStyle) {
    case 1: CvScore.ApplyNoteSymbol(Item, 43, 1, 0, 0); break;
    case 2: CvScore.ApplyNoteSymbol(Item, 41, 2, 0, 0); break;
    case 3: CvScore.ApplyNoteSymbol(Item, 42, 0, 0, notes->BracketStyle); break;
    case 4: CvScore.ApplyNoteSymbol(Item, 44, 0, 0, notes->BracketStyle); break;
    default: break;
    }
}

void TFFileEditor::CvWindowScoreClick()
{
    // A tool clicked beside no staff places nothing, and says so at the click.
    if (auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
        view && view->FInsertKind != 0 && view->FPointerOffStaves) {
        const std::string text = FLFileEditor->GetMessage(87);
        view->ShowPointerHint(text);
        // A tip goes with the button's release: it shows again once the release is over.
        QTimer::singleShot(ReleasedHintDelay, this, [this, text] {
            // The window is looked up again because the active one may have changed or closed
            // during the delay. The hint is dropped if the pointer is back on a staff. With this
            // as the timer's context, Qt does not run the lambda once the editor is gone.
            if (auto* shown = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow()); shown && shown->FPointerOffStaves)
                shown->ShowPointerHint(text);
        });
        return;
    }
    // The Chords page enters its chord at the click.
    if (FProgramModule && FChords && FProgramModule->GetActiveToolSheet() &&
        FProgramModule->GetActiveToolSheet() == FProgramModule->ToolSheets[TFProgramModule::tpChords]) {
        FChords->InsertChord();
        return;
    }
    // Passed on as a view click, with the pitch taken from the pointer and the cursor left where
    // it is.
    InsertPaletteItem(true, false, false);
}

// The sound comes first, so a head is heard even if the same click then erases or changes it.
// After that the pages are asked, and the Notes tools run from the most decisive, the eraser, down
// to the bracket.
void TFFileEditor::CvWindowItemClick(PCvCalcItem Element)
{
    // A clicked note head sounds (its stem does not).
    if (Element && Element->Item && Element->Item->Kind() == ikNote && Element->Role != prStem) {
        const auto& note = static_cast<const TCvNote&>(*Element->Item);
        CvWindowPlayNote(note.Channel, static_cast<uint8_t>(note.Program), note.MidiPitch,
                         note.GetU16(NoteBlock::Duration), note.GetU8(NoteBlock::Velocity));
    }
    // DesignItemClick answers true whenever the Design sheet is active, so nothing below runs for
    // that page.
    if (SymbolsItemClick(Element) || ExpandedItemClick(Element) || DesignItemClick(Element)) return;
    if (TermsItemClick(Element)) return;
    TFNotes* notes = ActiveNotes();
    if (!notes || !Element || !Element->Item) {
        // With another sheet active the click is treated as one on the score. With the Notes sheet
        // active but no item under the pointer, nothing happens.
        if (!notes && FProgramModule) CvWindowScoreClick();
        return;
    }
    TCvItem* item = Element->Item;
    if (notes->Down(notes->CBEraseNotes)) {
        CvScore.EraseItem(item);
        return;
    }
    // With a note value down the click enters a note instead of changing the clicked item. The
    // whole note button is tested by itself, so it counts even when GetDuration() answers 0.
    if (notes->GetDuration() > 0 || notes->Down(notes->CBWholeNote)) {
        InsertPaletteItem(true, false, false);
        return;
    }
    // Raised by one as in PaletteMarks: style 2 gives 3, and 0 is left for no bracket.
    const int bracket = notes->Down(notes->CBBracketStyle) ? notes->BracketStyle + 1 : 0;
    for (const TNoteSymbolRow& r : NoteSymbolRows(*notes, bracket))
        if (notes->Down(r.Button)) {
            CvScore.ApplyNoteSymbol(item, static_cast<uint8_t>(r.Code), r.Value, r.Variant, r.Bracket);
            return;
        }
    const std::pair<TECCharButton*, std::pair<int, int>> marks[] = {
        {notes->CBStaccato, {141, 0}},    {notes->CBPortamento, {142, 0}}, {notes->CBAccentTop, {117, 0}},
        {notes->CBAccentRight, {117, 3}}, {notes->CBOpenHat, {131, 0}},    {notes->CBHalfOpenHat, {132, 0}},
        {notes->CBHandUp, {149, 0}},      {notes->CBHandDown, {149, 1}},   {notes->CBTremolo, {143, 0}}};
    for (const auto& [button, kv] : marks)
        if (notes->Down(button)) {
            // The offset is 0 here, not the pointer's as in InsertPaletteItem, and the fourth
            // argument is 16 instead of 0. Only the tremolo brings a word of its own.
            CvScore.InsertMark(static_cast<uint8_t>(kv.first), static_cast<uint8_t>(kv.second),
                               static_cast<uint16_t>(button == notes->CBTremolo ? notes->GetTremolo() : 0), 16, 0, 2);
            return;
        }
    // A pressed bracket button shuts out drum note, head style and slurs, and the click ends at
    // the last line, which puts the bracket on the item.
    if (!notes->Down(notes->CBBracketStyle)) {
        if (notes->Down(notes->CBDrumNote)) {
            CvScore.ApplyNoteSymbol(item, 40, GetActiveDrumNote(), 0, notes->BracketStyle);
            return;
        }
        if (notes->Down(notes->CBHeadStyle)) {
            ApplyHeadStyle(item);
            return;
        }
        // 0xFF means that none of the three buttons is down; it must not become a real style
        // number.
        const uint8_t style = notes->Down(notes->CBLigaUp) ? 0
            : notes->Down(notes->CBLigaDown)               ? 1
            : notes->Down(notes->CBSlide)                  ? 8
                                                           : 0xFF;
        if (style != 0xFF) {
            // Nothing is inserted yet: this only prepares the view for a slur drag. Start and
            // moving point begin at the same place, so the drag starts with no length.
            TCvWindow& view = FocusedView();
            view.FSlurStyle = style;
            view.FDragKind = ikSlur;
            view.FDragStart = view.FDragPoint = view.SlurDragStart(Element, style);
            return;
        }
        InsertPaletteItem(true, false, false);
        return;
    }
    CvScore.ApplyNoteSymbol(item, 30, notes->BracketStyle, 0, 0);
}

// Only the left button counts. A line being drawn is ended first and does not stop the rest; a
// design object that was placed does.
void TFFileEditor::CvWindowMouseUp(TCvWindow& View, TMouseButton Button, int X, int Y)
{
    if (Button != mbLeft) return;
    if (FDrawnLine.Mark) EndDrawnLine(View, X, Y);
    if (PlaceDesignObject(View, X, Y)) return;
    // A musical insertion: a small section of its own at the point of the active view's cursor page.
    TFNotes* notes = ActiveNotes();
    auto* active = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    if (!notes || !active || !notes->Down(notes->CBInserted)) return;
    const TPoint at = active->ClientToModel({X, Y}, active->FCursorPage);
    CvScore.AddMusicalInsertion(static_cast<int16_t>(at.X), static_cast<int16_t>(at.Y));
    if (notes->InputMode() == TFPalette::imSingle) notes->PressPoint();
}
