#pragma once

#include <array>
#include <cstdint>
#include <vector>

class TCvScore;

// What the palettes do to the score views of a document, kept apart from the
// control headers (the view's and the controls' key event types differ).
namespace PaletteViews {

// Every view (only the active one with ActiveOnly) to tool cursor Index (5
// the tool cursor slot, 0 the normal pointer).
void SetToolCursor(TCvScore& Score, int Index, bool ActiveOnly);
// Every view gets the insert kind and the note tool's flags.
void SetTool(TCvScore& Score, int InsertKind, bool VoiceSnap, bool ShowPitchHint);
// Every view gets the insert kind, without voice snapping.
void SetInsertKind(TCvScore& Score, int InsertKind);
// The active view's click offsets (system, part and staff) to its insertion level.
void SetActiveOffsetsToLevel(TCvScore& Score);
// The active view's part click offset.
void SetActivePartOffset(TCvScore& Score, int Offset);
// The active view gets the insert kind.
void SetActiveInsertKind(TCvScore& Score, int InsertKind);
// The active view's click offsets for an insertion at the cursor: the three
// vertical offsets take Level, the horizontal one X.
void SetClickOffsets(TCvScore& Score, int Level, int X);
// The active view's part offset (the vertical click offset within its part).
void SetActivePartOffset(TCvScore& Score, int Offset);
// The active view takes the keyboard focus.
void FocusActive(TCvScore& Score);
// The active view: normal pointer and no insert kind.
void ClearActiveTool(TCvScore& Score);
// The active view's insertion level.
void SetActiveLevel(TCvScore& Score, int Level);
// The active view is editing a text or lyric.
bool ActiveEditsText(TCvScore& Score);
// The active view's fret number moved by Step.
void StepActiveFret(TCvScore& Score, int Step);

// What the active view holds; 0 or nothing without one.
int CursorStep(TCvScore& Score);
int ObjectLevel(TCvScore& Score);
int PointerStaffY(TCvScore& Score);
// The chord code of the chord symbol (Frame: the guitar frame) at the
// cursor; nil when there is none.
const uint8_t* CursorChordCode(TCvScore& Score, bool Frame);
// The guitar frame at the active view's cursor, its string records as open
// pitch, finger, fret; false when there is none.
struct TCursorFrame {
    uint8_t StartFret = 0, UsedFretCount = 0, FretCount = 0, StringCount = 0;
    std::vector<uint8_t> FretFlags;
    std::vector<std::array<uint8_t, 3>> StringMarks;
};
bool CursorFrame(TCvScore& Score, TCursorFrame& Frame);
// The notes of the cursor voice at the cursor time, lowest first (unsorted:
// in list order).
struct TCursorNote {
    int Key;
    int Step;
    int Accidental;
};
// At most CursorNoteCount of them.
constexpr int CursorNoteCount = 11;
std::vector<TCursorNote> CursorNotes(TCvScore& Score, bool Sorted = true);
// The written MIDI key (as the staff shows it, without the part's transposition)
// of the highest or lowest note at the active view's cursor (with Before also
// one that ends there); -1 when there is none.
int CursorNoteKey(TCvScore& Score, bool Before, bool Highest);
// The editing keys on an active view without the keyboard focus: Left,
// Right, Up, Down move its cursor (not extending the selection), Home and End
// go to the line's start and end, Delete and Backspace delete at the cursor.
// False when the key is none of them, or no such view exists.
bool ViewEditKey(TCvScore& Score, int Key);
// The active view's cursor measure and time; false without an active view.
bool CursorPosition(TCvScore& Score, int& Measure, int& Time);
// The alteration in force at the active view's cursor for a step 0..6; 0 without a view.
int AccidentalAtCursor(TCvScore& Score, int Step);
// The active view's cursor Duration ticks on from (Measure, Time).
void AdvanceCursor(TCvScore& Score, int Duration, int Measure, int Time, bool AppendMeasures);

} // namespace PaletteViews
