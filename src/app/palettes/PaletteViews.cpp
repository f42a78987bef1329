/*
 * Carries the palettes' commands and questions to the views of one score. The score hands out its
 * windows as a base type, so they are cast first, and one that is not a TCvWindow is passed over.
 * Commands for all views loop over the window list; the rest go through Active and, when it yields
 * null, do nothing or answer 0, -1, null, false or an empty list. No state is kept here, so each
 * call works on the view that is active at that moment.
 */
#include "palettes/PaletteViews.h"

#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>

#include <Qt>

namespace {

// Null both without an active window and when that window is of another type; the callers need
// only the one test.
TCvWindow* Active(TCvScore& Score) { return dynamic_cast<TCvWindow*>(Score.ActiveWindow()); }

} // namespace

namespace PaletteViews {

void SetToolCursor(TCvScore& Score, int Index, bool ActiveOnly)
{
    if (ActiveOnly) {
        if (TCvWindow* view = Active(Score)) view->SetToolCursor(Index);
        return;
    }
    for (int i = 0; i < Score.WindowCount(); ++i)
        if (auto* view = dynamic_cast<TCvWindow*>(Score.GetWindow(i))) view->SetToolCursor(Index);
}

void SetTool(TCvScore& Score, int InsertKind, bool VoiceSnap, bool ShowPitchHint)
{
    for (int i = 0; i < Score.WindowCount(); ++i)
        if (auto* view = dynamic_cast<TCvWindow*>(Score.GetWindow(i))) {
            // The kind travels as one byte: a value above 255 would lose its upper bits, so 256
            // would arrive as 0.
            view->SetInsertKind(static_cast<uint8_t>(InsertKind));
            view->SetVoiceSnap(VoiceSnap);
            view->SetShowPitchHint(ShowPitchHint);
        }
}

void SetInsertKind(TCvScore& Score, int InsertKind)
{
    for (int i = 0; i < Score.WindowCount(); ++i)
        if (auto* view = dynamic_cast<TCvWindow*>(Score.GetWindow(i))) {
            view->SetInsertKind(static_cast<uint8_t>(InsertKind));
            // Clears a snap that an earlier SetTool may have left on; the pitch hint is not
            // touched here and keeps its last state.
            view->SetVoiceSnap(false);
        }
}

void SetActiveOffsetsToLevel(TCvScore& Score)
{
    if (TCvWindow* view = Active(Score))
        view->FPointerSystemY = view->FPointerPartY = view->FPointerStaffY = view->FObjectLevel;
}

void SetActiveInsertKind(TCvScore& Score, int InsertKind)
{
    if (TCvWindow* view = Active(Score)) view->SetInsertKind(static_cast<uint8_t>(InsertKind));
}

void SetClickOffsets(TCvScore& Score, int Level, int X)
{
    if (TCvWindow* view = Active(Score)) {
        view->FPointerSystemY = view->FPointerPartY = view->FPointerStaffY = Level;
        view->FPointerRowOffset = static_cast<int16_t>(X);
    }
}

void SetActivePartOffset(TCvScore& Score, int Offset)
{
    if (TCvWindow* view = Active(Score)) view->FPointerPartY = Offset;
}

void FocusActive(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    if (view && view->Host()) view->Host()->SetFocus();
}

void ClearActiveTool(TCvScore& Score)
{
    if (TCvWindow* view = Active(Score)) {
        view->SetToolCursor(0);
        view->SetInsertKind(0);
    }
}

void SetActiveLevel(TCvScore& Score, int Level)
{
    if (TCvWindow* view = Active(Score)) view->SetObjectLevel(Level);
}

bool ActiveEditsText(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    return view && view->TextElement();
}

void StepActiveFret(TCvScore& Score, int Step)
{
    if (TCvWindow* view = Active(Score)) view->SetFret(static_cast<uint8_t>(view->FCursorFret + Step));
}

int CursorStep(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    return view ? view->FCursorStep : 0;
}

int ObjectLevel(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    return view ? view->FObjectLevel : 0;
}

int PointerStaffY(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    return view ? view->FPointerStaffY : 0;
}

const uint8_t* CursorChordCode(TCvScore& Score, bool Frame)
{
    // Stays null when there is no view or when the view's call leaves it alone.
    const uint8_t* code = nullptr;
    if (TCvWindow* view = Active(Score)) {
        if (Frame)
            view->CursorFrameChord(code);
        else
            view->CursorChordSymbol(code);
    }
    return code;
}

bool CursorFrame(TCvScore& Score, TCursorFrame& Frame)
{
    TCvWindow* view = Active(Score);
    if (!view) return false;
    uint8_t flags[TCvWindow::FrameRoom] = {};
    std::array<uint8_t, 3> marks[TCvWindow::FrameRoom] = {};
    if (!view->ReadCursorFrame(flags, Frame.StartFret, Frame.UsedFretCount, Frame.FretCount, Frame.StringCount, marks))
        return false;
    // The local arrays hold FrameRoom entries, so the counts are cut to that before the copies
    // below use them as bounds.
    Frame.UsedFretCount = std::min<uint8_t>(Frame.UsedFretCount, TCvWindow::FrameRoom);
    Frame.StringCount = std::min<uint8_t>(Frame.StringCount, TCvWindow::FrameRoom);
    Frame.FretFlags.assign(flags, flags + Frame.UsedFretCount);
    // The score keeps a record as pitch, fret, finger; the palettes' order is pitch, finger, fret.
    Frame.StringMarks.clear();
    // A record {64, 3, 1}, fret 3 and finger 1, is handed on as {64, 1, 3}.
    for (int s = 0; s < Frame.StringCount; ++s) Frame.StringMarks.push_back({marks[s][0], marks[s][2], marks[s][1]});
    return true;
}

std::vector<TCursorNote> CursorNotes(TCvScore& Score, bool Sorted)
{
    std::vector<TCursorNote> notes;
    TCvWindow* view = Active(Score);
    if (!view) return notes;
    TCvWindow::TCvCursorNote found[CursorNoteCount];
    view->GetCursorNotes(found);
    // Key 0 marks an empty slot; it is skipped rather than taken as the end, so notes in later
    // slots still count.
    for (const auto& n : found)
        if (n.Key != 0) notes.push_back({n.Key, n.Step, n.Accidental});
    if (!Sorted) return notes;
    // Stable, so notes with the same key keep their list order.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const TCursorNote& a, const TCursorNote& b) { return a.Key < b.Key; });
    return notes;
}

int CursorNoteKey(TCvScore& Score, bool Before, bool Highest)
{
    TCvWindow* view = Active(Score);
    const TCvNote* note = view ? view->FindCursorNote(Before, Highest) : nullptr;
    if (!note) return -1;
    // The written key, as the staff shows it; the played key (MidiPitch) also
    // holds the part's transposition, the octave lines and the drum map.
    static constexpr int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    // The upper four bits hold the octave, the lower four the step, capped at 6 to stay inside the
    // table. The alteration is a size in the low six bits with 0x40 as its minus sign. Pitch 0x52
    // with alteration 0x41 gives 12 * 5 + 4 - 1 = 63. A sum below 0 becomes 0, so -1 keeps its
    // meaning of no note.
    const int pitch = note->GetU8(NoteBlock::Pitch);
    const int amount = note->SoundingAlteration & 0x3F;
    return std::max(0,
                    12 * (pitch >> 4) + semitones[std::min(pitch & 0x0F, 6)] +
                        (note->SoundingAlteration & 0x40 ? -amount : amount));
}

bool ViewEditKey(TCvScore& Score, int Key)
{
    TCvWindow* view = Active(Score);
    // A focused view gets false, which leaves the key to the caller's further handling.
    if (!view || view->FFocused) return false;
    switch (Key) {
    case Qt::Key_Left: view->CursorLeft(false); return true;
    case Qt::Key_Right: view->CursorRight(false); return true;
    case Qt::Key_Up: view->CursorUp(); return true;
    case Qt::Key_Down: view->CursorDown(); return true;
    case Qt::Key_Home: view->CursorLineStart(false); return true;
    case Qt::Key_End: view->CursorLineEnd(false); return true;
    case Qt::Key_Delete: view->DeleteAtCursor(false); return true;
    case Qt::Key_Backspace: view->DeleteAtCursor(true); return true;
    default: return false;
    }
}

bool CursorPosition(TCvScore& Score, int& Measure, int& Time)
{
    TCvWindow* view = Active(Score);
    // Measure and Time stay as the caller set them when this returns false.
    if (!view) return false;
    Measure = view->FCursorMeasure;
    Time = view->FCursorTime;
    return true;
}

int AccidentalAtCursor(TCvScore& Score, int Step)
{
    TCvWindow* view = Active(Score);
    return view ? view->AccidentalAtCursor(static_cast<uint8_t>(Step)) : 0;
}

void AdvanceCursor(TCvScore& Score, int Duration, int Measure, int Time, bool AppendMeasures)
{
    if (TCvWindow* view = Active(Score)) view->AdvanceCursor(Duration, Measure, Time, AppendMeasures);
}
} // namespace PaletteViews
