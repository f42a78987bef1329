#pragma once

// The kind table of the score items, once: every code the item factory makes,
// with its meaning, the block size of its class and the families it belongs to.
// Code elsewhere names kinds and asks for families here; no file keeps kind
// numbers of its own.

#include <cstdint>

enum TCvItemKind : uint8_t {
    ikAccolade = 1, // bracket, square bracket or brace joining staves
    ikClef = 2,
    ikKeySignature = 3,
    ikTimeSignature = 4,
    ikTempo = 6, // metronome mark
    ikSwing = 8, // rhythm-equivalence (swing) mark
    ikNote = 20,
    ikPause = 21,  // rest
    ikEffect = 22, // ornament note made by the playback effects
    ikMeasureNumber = 27,
    ikRehearsal = 28,
    ikSlur = 30, // slur or tie, owned by the note where it begins
    ikChordSymbol = 31,
    ikGraceGroup = 32,
    ikLyric = 33,
    ikInscription = 34, // performance term
    ikInstrumentName = 35,
    ikChordFrame = 36,
    ikSlantedBars = 37,
    ikSlash = 40, // beat-repeat slashes, take the time of notes
    ikMeasureRepeat = 41,
    ikMultiRest = 42,
    ikDots = 45, // augmentation dots of the owning note or rest
    ikAccidental = 50,
    ikGlissando = 70,
    ikFall = 71,
    ikLift = 72,
    ikTuplet = 85,
    ikDynamic = 110, // dynamic sign or hairpin
    ikArpeggio = 111,
    ikCornerHook = 112,
    ikTrill = 113,
    ikTurn = 114,
    ikMordent = 115,
    ikFermata = 116,
    ikAccent = 117,
    ikBracket = 118, // bracket over or under a passage
    ikBend = 119,
    ikVibrato = 120,
    ikPedal = 121,
    ikFingering = 122,
    ikStringNumber = 123,
    ikTechnique = 124, // hammer-on, pull-off, tapping or slide letter
    ikBreath = 125,
    ikMuting = 130, // palm mute or muting with continuation line
    ikOpenHat = 131,
    ikHalfOpenHat = 132,
    ikBow = 133,
    ikStaccato = 141,
    ikTenuto = 142,
    ikTremolo = 143,
    ikStrum = 149,
    ikSegno = 150,
    ikCoda = 151,
    ikDaCapo = 153,
    ikDalSegno = 154,
    ikBeginRepeat = 155,
    ikEndRepeat = 156,
    ikDoubleBar = 157,
    ikFinalBar = 158,
    ikHeavyLight = 159,
    ikUserSymbol = 160,
    ikOleObject = 161,
    ikOctaveLine = 169,
    ikBarre = 170,
    ikVolta = 171,
    ikHarmonic = 172,
    ikChordBracket = 173, // vertical bracket before a chord
    ikText = 200,
    ikImage = 201,
    ikLine = 202,
    ikRectangle = 203,
    ikEllipse = 204,
    ikArc = 205,
    ikPie = 206,
    ikSegment = 207,
    ikPageMark = 215,
    ikMIDIEvent = 220,
};

// A column kind that erasing names though no class is made for it.
constexpr uint8_t ikUnmadeColumnMark = 76;

// Families of kinds. Where two operations gather "the same" items differently,
// each set has its own family here so that the difference shows.
enum : uint32_t {
    kfMark = 1u << 0,             // made as TCvMark
    kfLyric = 1u << 1,            // made as TCvLyric: lyric, inscription, instrument name
    kfPageObject = 1u << 2,       // placed by page and coordinates: OLE objects, drawings, page fields
    kfDrawingObject = 1u << 3,    // page objects the attribute setters walk: no OLE objects
    kfErasedObject = 1u << 4,     // page objects erasing snapshots as objects: no pictures, no page fields
    kfArcShape = 1u << 5,         // arc, pie and segment: an ellipse box and two points
    kfAttachedToHead = 1u << 6,   // marks owned by a note or rest that move with it
    kfBarline = 1u << 7,          // repeats and barlines, kept in the measure column
    kfErasedColumnItem = 1u << 8, // marks erasing snapshots through their column
    kfExtenderLine = 1u << 9,     // marks whose right end a handle drags along the notes
    kfLineMark = 1u << 10,        // marks drawn as a line from their note to an end point
    kfMarkText = 1u << 11,        // marks that store a text
    kfMarkExtraByte = 1u << 12,   // marks that store block byte 20 a second time
    kfStaffSymbol = 1u << 13,     // symbols standing at a time of their own in a staff's measure
    kfVoiceItem = 1u << 14,       // keyed to one voice, and go where it goes (not the staff's clefs,
                                  // dynamics, pedals, octave lines and terms)
};

struct TCvKindInfo {
    const char* Meaning; // nil for a code outside the kind table
    uint8_t BlockSize;   // of the class the factory makes
    uint32_t Families;

    bool Known() const { return Meaning != nullptr; }
};

// The row of a kind code; an empty row (no meaning, size 0, no family) for a
// code outside the table.
const TCvKindInfo& KindInfo(uint8_t Kind);

inline bool HasFamily(uint8_t Kind, uint32_t Families) { return (KindInfo(Kind).Families & Families) != 0; }
