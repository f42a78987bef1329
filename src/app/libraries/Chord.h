#pragma once

#include "score/model/items/Chord.h"
#include "score/model/items/ChordNames.h"
#include "score/model/Score.h"

#include <array>
#include <cstdint>
#include <vector>

// Packed chord codes and what is made of them. A code is a, b, the root (bits
// 0-3 the letter 0 C .. 6 B, bits 4-7 1 sharp, 2 flat), a - 1 item bytes (bits
// 4-7 the kind, 0-3 its variant) and, when b = 1, the bass note; a = 0 is "no
// chord". Callers pass codes that hold a + b + 2 bytes.
namespace Chord {

// A chord note record: byte 2 the step 1-7 (0 = empty record), byte 5 the
// octave above the root's, byte 6 the accidental (0 none, 50 flat, 51 double
// flat, 52 sharp, 53 double sharp).
using TChordNote = std::array<uint8_t, 7>;
using TChordNotes = std::array<TChordNote, 8>;
namespace NoteByte {
constexpr size_t Step = 2;
constexpr size_t Octave = 5;
constexpr size_t Accidental = 6;
} // namespace NoteByte
constexpr uint8_t acNone = 0, acFlat = 50, acDoubleFlat = 51, acSharp = 52, acDoubleSharp = 53;

// The notes of the chord: record 0 the root, 1 the third, 2 the fifth, 3-6
// the seventh (or sixth), ninth, eleventh and thirteenth, 7 the bass. Returns
// how many records to read: 3 to 7, or 8 with a bass.
int ChordCodeToNotes(const uint8_t* Code, TChordNotes& Records);

// Raising: flat to none, sharp to double sharp, anything else to sharp.
// Lowering: flat to double flat, sharp to none, anything else to flat.
void RaiseAccidental(int Index, TChordNotes& Records);
void LowerAccidental(int Index, TChordNotes& Records);
// Record Index becomes the note Semitones above the root (record 0).
void PlaceChordNote(int Index, int Semitones, TChordNotes& Records);

// What the chord palette's buttons choose.
struct TPaletteChoice {
    bool NoChord = false;
    uint8_t Letter = 0; // 0 C .. 6 B
    bool Bemol = false, Diesis = false;
    bool Minor = false;
    uint8_t MinorVariant = 0; // 0 "m", 1 "mi", 2 "min"
    bool Major = false;
    uint8_t MajorVariant = 0; // 0 "maj", 1 "M"
    uint8_t Number = 0;       // 0 "5" (none), 1 "6", 2 "7", 3 "9", 4 "11", 5 "13"
    bool Sus = false;
    uint8_t SusVariant = 0;
    bool Omit = false;
    uint8_t OmitVariant = 0;
    bool Bracket = false, Place = false, Add = false;
    // The added tones 5, 7, 9, 11 and 13: whether each is down, its written
    // form page (0-3) and alteration (0 plain, 1 raised, 2 lowered).
    std::array<bool, 5> AddDown{};
    std::array<uint8_t, 5> AddPage{};
    std::array<uint8_t, 5> AddAlteration{};
    bool Bass = false;
    uint8_t BassLetter = 0;
    bool BassBemol = false, BassDiesis = false;
};
// The 20-byte code of the palette's choice.
std::vector<uint8_t> PaletteChordCode(const TPaletteChoice& Choice);

} // namespace Chord
