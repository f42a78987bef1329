#pragma once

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
// The active view gets the insert kind.
void SetActiveInsertKind(TCvScore& Score, int InsertKind);
// The active view's click offsets for an insertion at the cursor: the three
// vertical offsets take Level, the horizontal one X.
void SetClickOffsets(TCvScore& Score, int Level, int X);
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
// The notes of the cursor voice at the cursor time, lowest first.
struct TCursorNote {
    int Key;
    int Step;
    int Accidental;
};
std::vector<TCursorNote> CursorNotes(TCvScore& Score);

} // namespace PaletteViews
