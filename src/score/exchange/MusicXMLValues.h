#pragma once

// What the MusicXML reader and writer share beside the name table: how
// numbers and words are taken from texts, the alterations of a key, and the
// small steps of building items.

#include "score/exchange/MusicXMLNames.h"
#include "score/model/items/ItemFactory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

class TCvItem;
class TCvItemOwner;
class TCvMeasure;
class TCvScore;
class TCvStaff;

namespace CvExchange {

// The staves of a part a voice key can name (its staff nibble).
constexpr int MaxStaves = 16;

// The text trimmed of blanks and control characters.
std::string Trimmed(const std::string& Text);

// Rounding of the layout: halves to the even neighbour.
inline long long Round(double v) { return std::llrint(v); }

// The text trimmed of blanks and control characters, as an integer; Default
// when it is not one (or does not fit 32 bits).
int IntOf(const std::string& Text, int Default);

// A decimal number with "." as its separator, whatever the locale; raises the
// conversion error "'text' is not a valid floating point value" otherwise.
double DecimalOf(const std::string& Text);
// The same, Default when the text is no finite decimal number.
double DecimalOr(const std::string& Text, double Default);

// An alteration in semitones ("1", "-1.0", "1.5"), whole semitones toward
// zero (a microtone keeps the accidental it goes beyond), within -63..63; 0
// when the text is no number.
int AlterOf(const std::string& Text);

// The same text without regard to the case of ASCII letters; nothing trimmed.
bool SameText(const std::string& A, const char* B);

// The step index of a step letter (C..B 0..6); 0 for anything else.
int StepIndex(const std::string& Text);

// The step index of a display step letter; -1 for anything else.
int DisplayStepIndex(const std::string& Text);

// Rests at a place of their own. The document gives the place as a display
// step and octave read in the clef in force (Diatonic = 7 * (octave + 1) +
// step); the model keeps the rest's offset from where the layout draws it
// alone: on the middle line, a whole rest hanging from the line above it.
// Whether the layout draws the rest whole: a whole or longer rest, or one
// that fills its measure (not a pickup).
bool RestDrawnWhole(const TCvItem& Rest, int MeasureLength, bool PickupMeasure);
// The offset of a rest at Diatonic in the clef of code Clef on Staff, never
// the offset of a rest the layout places.
int16_t RestOffsetAt(const TCvScore& Score, const TCvStaff* Staff, int Clef, int Diatonic, bool Whole);
// The diatonic value a rest's offset puts it at in a clef; -1 for a rest the
// layout places, or one beyond the octaves 0..9.
int RestDiatonicAt(const TCvScore& Score, const TCvStaff* Staff, int Clef, int Offset, bool Whole);

// Alterations of the steps C..B under a key signature code: 1..9 sharps on
// F, C, G, D, A, E, B (seven at most), 11 and more flats on B, E, A, D, G, C, F.
std::array<int, 7> KeyAlterations(int Code);

// The code of a key signature that carries its own table of alterations, and
// the alteration of one of its table words' codes (1 -1, 2 -2, 3 +1, 4 +2,
// 5 0; false for a code that sets none); the code of an alteration.
constexpr int OwnKeyCode = 20;
bool OwnKeyAlteration(int Code, int& Alter);
int OwnKeyAlterationCode(int Alter);
// Alterations of the steps under a key signature mark: by its code, or by its
// own table.
std::array<int, 7> KeyAlterationsOf(const TCvItem& Key);
// The time signature word whose measure holds Ticks, exactly where the word
// can say it (in the Denominator given where that can), else rounded up to
// the next length it can; 0 for none.
uint16_t LengthWord(int Ticks, int Denominator);

// The tempo a metronome mark sounds, in quarters per minute: its number of
// beats of the note its value names (2 the quarter).
double TempoQuarters(const TCvItem& Mark);
// The value of a dynamic mark for a MusicXML dynamics element ("p" 0, "pp"
// 1 ... "sfz" 12); -1 for a sign the mark does not draw.
int DynamicSignValue(const std::string& Name);
// The dynamics elements by the values of the dynamic mark.
extern const char* const DynamicSigns[13];
// Bold italic: the style of a dynamic written as its letters.
constexpr uint8_t DynamicTextStyle = 3;

// The flag of a rest that is not drawn.
constexpr uint8_t HiddenRest = 0x80;

// The term kind of a text that changes the tempo by per cent.
constexpr uint8_t TermKindTempo = 2;

// The key signature of a measure that stands last in it (the latest one); nil
// for none. The layout alters the steps of the whole measure by it.
const TCvItem* LastKeyOf(const TCvMeasure& M);

// Whether a record's parent context is that element.
inline bool Is(int Parent, CvTypes::TMusicXMLName Name) { return Parent == Name + 1; }

// Values kept within the words of item blocks.
inline uint16_t ToU16(long long v) { return static_cast<uint16_t>(std::clamp<long long>(v, 0, 0xFFFF)); }
inline int16_t ToI16(long long v) { return static_cast<int16_t>(std::clamp<long long>(v, -32768, 32767)); }

// Adds to a signed word of an item's block, within what the word holds.
void AddToI16(TCvItem* Item, size_t Offset, long long Amount);

// A new item of a kind, registered with its owner.
template <class T> T* NewItem(uint8_t Kind, TCvItemOwner* Owner)
{
    return static_cast<T*>(CvEditor::CreateItem(Kind, Owner));
}

} // namespace CvExchange
