#pragma once

#include "score/model/Item.h"

#include <cstdint>
#include <vector>

class TCvMeasure;
class TCvPart;
class TCvScore;
struct TCvMeasureLayout;

// Uniform access to the items that take time in a voice (notes, rests, slash
// items) and to the tuplets and measure repeats beside them, for the time,
// rest, chord and beam operations of a measure.
namespace CvRhythm {

inline bool IsNote(const TCvItem* Item) { return Item->Kind() == ikNote; }
inline bool IsRest(const TCvItem* Item) { return Item->Kind() == ikPause; }
inline bool IsSlash(const TCvItem* Item) { return Item->Kind() == ikSlash; }
inline bool IsMeasureRepeat(const TCvItem* Item) { return Item->Kind() == ikMeasureRepeat; }
bool IsTuplet(const TCvItem* Item);
// Notes, rests and slash items.
inline bool TakesTime(const TCvItem* Item) { return IsNote(Item) || IsRest(Item) || IsSlash(Item); }

// Starts of the notes, rests and slash items of a measure around a position:
// the latest below T, -1 when none; the earliest above T, NoTime when none
// (a start from NoTime on counts as none).
constexpr int NoTime = 10000;
int LastStartBefore(const TCvMeasure& Measure, int T);
int FirstStartAfter(const TCvMeasure& Measure, int T);

// Position in ticks; the setter keeps it inside 0..65535.
int Start(const TCvItem& Item);
void SetStart(TCvItem& Item, int Position);
int Key(const TCvItem& Item);
// The time an item takes: a note's sounding length, a rest's length with
// dots, a slash item's length; a tuplet's span. Never negative.
int Duration(const TCvItem& Item);
inline int End(const TCvItem& Item) { return Start(Item) + Duration(Item); }
// Written length without dots (notes and rests); a slash item's length.
int Notated(const TCvItem& Item);
// Sets the written and the sounding length (a slash item has only the latter).
void SetLengths(TCvItem& Item, int Notated, int Duration);

// Beams or flags of a written length: one for an eighth, one more for each
// halving; none from a quarter on.
int BeamCount(int Notated);
// Beams as the painter stacks them, in pixels at full size: each
// BeamThickness thick, BeamPitch from the one before.
constexpr int BeamThickness = 3, BeamPitch = 4;
// The flags of the symbol font stand about a staff space apart, 6 pixels at
// full size.
constexpr int FlagPitch = 6;
// How much further than a sixteenth's a stem with Beams beams or flags,
// stacked Pitch apart, reaches, so that its innermost one keeps a
// sixteenth's clear stem from the head.
constexpr int StemExtension(int Beams, int Pitch) { return Beams > 2 ? (Beams - 2) * Pitch : 0; }

// step + 7 * octave of a note's pitch.
int Diatonic(const TCvItem& Note);

uint8_t NoteFlags(const TCvItem& Note);
void SetNoteFlags(TCvItem& Note, uint8_t Set, uint8_t Clear);
// Beam bits of block byte 17: 0x01 beamed to the next note, 0x02 cleared with it.
enum : uint8_t { jbJoin = 0x01, jbJoinBits = 0x03 };
uint8_t JoinBits(const TCvItem& Note);
void SetJoinBits(TCvItem& Note, uint8_t Set, uint8_t Clear);

// For each staff of the part, the last measure with a note, rest, slash item
// or measure repeat on it; -1 when none.
std::vector<int> LastMeasuresOfStaves(const TCvPart& Part);
// The measure's FillWithRests(true, Length, false, -1), whether a later
// measure uses a staff read from LastMeasures: LastMeasuresOfStaves taken
// before the measures are filled, first to last.
void FillWithRests(TCvMeasure& Measure, int Length, const std::vector<int>& LastMeasures);

// Whether the measure treats the voices of all staves as one.
bool AllVoices(const TCvMeasure& Measure);
// Whether item belongs to the voice: its key, or any key with AllVoices.
bool OfVoice(const TCvMeasure& Measure, const TCvItem& Item, int VoiceKey);

// The layout record that gives the measure its time: its own, or the piece's
// record of its index (the last one past the laid-out measures); nil when none.
const TCvMeasureLayout* MeasureRecord(const TCvMeasure& Measure);

// Length and time signature in force. A zero numerator or denominator is
// taken as 4/4; a zero length as numerator * WholeNote / denominator.
struct TMeasureTime {
    int Length = WholeNote;
    int Numerator = 4;
    int Denominator = 4;
};
// False (and 4/4) when the measure has no layout record.
bool GetMeasureTime(const TCvMeasure& Measure, TMeasureTime& Time);

TCvScore* ScoreOf(const TCvMeasure& Measure);

} // namespace CvRhythm
