#pragma once

// What note and rest entry at the cursor share: the mode, the measures the
// entry writes into, the tuplet slot at the cursor, the overwrite slot and
// the whole-measure rests of earlier empty measures.

#include "score/edit/EditFrame.h"

#include <cstdint>
#include <optional>
#include <vector>

class TCvItem;
class TCvMark;
class TCvMeasure;
class TCvNote;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvScoreView;

namespace CvEntry {

struct TEntry {
    TCvScore& Score;
    TCvEditFrame& Frame;
    TCvScoreView& View;
    TCvPart* Part;
    TCvPiece* Piece;
    int Staff;
    int Voice;
    int Key;     // Staff * 16 + Voice
    bool Insert; // later items of the voice move on
};

bool InsertMode(const TCvScore& Score);

// The page a measure's own layout record stands on; -1 when it has none.
int PageOfMeasure(const TCvPiece& Piece, int Index);

// The entry at the cursor of the frame's view, in the score's active part;
// nothing without a view or a part in a piece.
std::optional<TEntry> EntryAtCursor(TCvScore& Score, TCvEditFrame& Frame, bool Insert);

// The part's measure Index, appended when missing; appended measures are
// recorded so that undo takes them away again.
TCvMeasure* NeedMeasure(TEntry& E, int Index);

// Length and beat of the measure from its record; false when it has none.
bool MeasureTime(const TCvMeasure& Measure, int& Length, int& Beat);

// A whole-measure rest for the entry's voice in every earlier measure of the
// part the layout left empty on the cursor staff; lowers Page to the first.
void FillEarlierMeasures(TEntry& E, int Index, int& Page);

// The dot codes set D's duration; the first tuplet code of the list makes
// the tuplet at the cursor unless Tuplet is set.
int ApplyModifiers(TEntry& E, TCvMeasure& Measure, const std::vector<int>* Modifiers, int D, TCvMark*& Tuplet);

// Whether the tuplet that the list's first tuplet code would begin at Time
// with unit D ends past the measure: such an entry is refused before anything
// changes. False when the measure has no record to tell its length.
bool TupletPastBarLine(const TCvMeasure& Measure, const std::vector<int>* Modifiers, int D, int Time);

// Ends an entry that enters nothing. Measures appended for the cursor (the
// part had MeasuresBefore) stay and are laid out; nothing else changes.
void RefuseEntry(TEntry& E, int MeasuresBefore);

// The duration and written value of the tuplet place Time stands in. A
// shortened value that would end one tick before the place's end takes the
// tick when WidenToEnd.
void TupletSlot(const TCvMark& Tuplet, int Time, int& D, int& Duration, bool WidenToEnd = true);

// Overwrite mode: the index of the first note, rest or slash item that starts
// after Time, or at Time for the cursor's voice or a later one; the item count
// when none does.
int SlotIndex(const TEntry& E, const TCvMeasure& Measure, int Time);

// Clears [Time, Time + Length) of the voice as TCvMeasure::ClearRange does
// and returns its latest end; an item begun before Time goes whole, so the
// part of it before Time becomes rests and the voice keeps its time.
int ClearKeepingTime(TCvMeasure& Measure, int Key, int Time, int Length);

// The multi-measure rest marks of the column of Index go.
void DropMultiRests(TEntry& E, int Index);

// The largest power of two up to a whole note not above Rest that fits
// between Time and Length; 0 when none fits.
int SplitValue(int Rest, int Time, int Length);

// The alteration of Step (0 = C) on Staff at Time of Measure as laid out:
// the key signature's, then the sounding one of the step's last earlier note
// on that staff.
int AlterationInForce(const TCvMeasure& Measure, int Step, int Time, int Staff);

// Removes every Code from the list.
void RemoveCode(std::vector<int>* Modifiers, int Code);
bool HasCode(const std::vector<int>* Modifiers, int Code);

// The score's current colour and symbol font on a new item.
void Stamp(const TCvScore& Score, TCvItem& Item);

// A mark attached to a note or rest, stamped, first or last in its list (the
// owner's lock keeps it from appending itself); nil for any other owner.
TCvMark* AttachMark(const TCvScore& Score, TCvItem& Owner, uint8_t Kind, int SubCode, int Value, bool First);

// The accidental, glissando, fall or lift a modifier code attaches to a note;
// false for the other codes.
bool AttachPitchMark(const TCvScore& Score, TCvItem& Note, int Code);

// A tie or slide spanning the note's duration.
void AttachLiga(const TCvScore& Score, TCvNote& Note, uint8_t Flags);
// A mark of the measure directly before the note, at its position and voice.
void MeasureMark(const TCvScore& Score, TCvMeasure& Measure, TCvNote& Note, uint8_t Kind, int SubCode, int Value);
// The attached items and measure marks the modifier codes ask for.
void ApplyCodes(const TCvScore& Score, TCvMeasure& Measure, TCvNote& Note, const std::vector<int>* Modifiers,
                bool SkipDots);
// The measure's own beaming style (Own set) or the score's AutoJoin.
uint8_t BeamingMode(const TCvScore& Score, const TCvMeasure& Measure, bool& Own);

// Shows the hidden rests of the voice when the fill setting asks for it.
void ShowHiddenRests(const TEntry& E, TCvMeasure& Measure);

} // namespace CvEntry
