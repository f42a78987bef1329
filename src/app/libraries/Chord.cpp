/*
 * Turns packed chord codes into note records and builds such codes from the palette's choice.
 * Decoding sets the root first, because the other chord notes are measured from record 0. It then
 * lays a triad and applies the flavour, the number and the altered tones in that order, so later
 * steps may overwrite earlier ones. Encoding writes the item bytes in the layout that decoding
 * reads. No state is kept between calls; the records belong to the caller.
 */
#include "libraries/Chord.h"

#include <algorithm>
#include <string>

namespace Chord {

namespace {

// Values of an item byte's high four bits. The altered tones use 9 and 11 to 14, listed in Degree;
// kStack, kBracket and kAdd change no notes here.
enum : int { kNumber = 1, kMinor = 2, kMajor = 3, kSus = 4, kOmit = 5, kStack = 6, kBracket = 7, kAdd = 8 };

int Accidental(uint8_t Byte) { return Byte >> 4; } // 1 sharp, 2 flat

// The degree of an altered-tone kind (9, 11-14); 0 for other kinds.
int Degree(int Kind)
{
    switch (Kind) {
    case 9: return 5;
    case 11: return 7;
    case 12: return 9;
    case 13: return 11;
    case 14: return 13;
    default: return 0;
    }
}

uint8_t AccidentalCode(uint8_t Byte)
{
    return Accidental(Byte) == 1 ? acSharp : Accidental(Byte) == 2 ? acFlat : acNone;
}

void Clear(TChordNote& Record) { Record.fill(0); }

// Places a note by the semitones above the root and alters it by an
// altered tone's variant: odd raises, even (not 0) lowers.
void Alter(int Index, int Variant, TChordNotes& Records)
{
    if (Variant == 0) return;
    if (Variant % 2)
        RaiseAccidental(Index, Records);
    else
        LowerAccidental(Index, Records);
}

} // namespace

void RaiseAccidental(int Index, TChordNotes& Records)
{
    if (Index < 0 || Index >= static_cast<int>(Records.size())) return;
    uint8_t& a = Records[static_cast<size_t>(Index)][NoteByte::Accidental];
    a = a == acFlat ? acNone : a == acSharp ? acDoubleSharp : acSharp;
}

void LowerAccidental(int Index, TChordNotes& Records)
{
    if (Index < 0 || Index >= static_cast<int>(Records.size())) return;
    uint8_t& a = Records[static_cast<size_t>(Index)][NoteByte::Accidental];
    a = a == acFlat ? acDoubleFlat : a == acSharp ? acNone : acFlat;
}

void PlaceChordNote(int Index, int Semitones, TChordNotes& Records)
{
    if (Index < 0 || Index >= static_cast<int>(Records.size())) return;
    static const int StepSize[] = {2, 2, 1, 2, 2, 2, 1}; // from C upward
    const TChordNote& root = Records[0];
    int step = root[NoteByte::Step], octave = root[NoteByte::Octave], distance = 0;
    if (step < 1 || step > 7) step = 1;
    // Walks up the natural scale while the next step still fits. From D, 4 semitones pass E (2)
    // and F (3); G would need 5, so the walk stops at F, one short, and F is raised to F sharp.
    while (Semitones >= distance + StepSize[step - 1]) {
        distance += StepSize[step - 1];
        if (++step > 7) {
            step = 1;
            ++octave;
        }
    }
    TChordNote& record = Records[static_cast<size_t>(Index)];
    record[NoteByte::Step] = static_cast<uint8_t>(step);
    record[NoteByte::Octave] = static_cast<uint8_t>(octave);
    // The root's own accidental shifts the whole scale. For B flat, 7 semitones end on F at
    // distance 6; F takes the flat, and the raise below cancels it, giving F natural.
    record[NoteByte::Accidental] = root[NoteByte::Accidental];
    if (distance < Semitones) RaiseAccidental(Index, Records);
}

int ChordCodeToNotes(const uint8_t* Code, TChordNotes& Records)
{
    for (TChordNote& record : Records) Clear(record);
    if (!Code || Code[0] == 0) return 0;
    const int a = Code[0];
    // The second modulo keeps the step within 1-7 even for letters above 6. A root byte of 0x14
    // gives step 5 with a sharp, G sharp.
    Records[0][NoteByte::Step] = static_cast<uint8_t>(Code[2] % 16 % 7 + 1);
    Records[0][NoteByte::Accidental] = AccidentalCode(Code[2]);

    int number = 0, flavour = 0, flavourVariant = 0;
    int altered[16];
    bool hasAltered[16] = {};
    // The a - 1 items lie at indices 3 to a + 1. When several items set the same value, the last
    // one wins.
    for (int i = 3; i <= a + 1; ++i) {
        const int kind = Code[i] >> 4, variant = Code[i] & 0x0F;
        if (kind == kNumber) number = variant;
        if (kind >= kMinor && kind <= kOmit) flavour = kind, flavourVariant = variant;
        if (Degree(kind)) altered[kind] = variant, hasAltered[kind] = true;
    }

    PlaceChordNote(1, 4, Records);
    PlaceChordNote(2, 7, Records);
    switch (flavour) {
    case kMinor: LowerAccidental(1, Records); break;
    case kMajor: RaiseAccidental(2, Records); break;
    case kSus: PlaceChordNote(1, 5, Records); break; // the fourth takes the third's place
    // The cleared record stays within the count, so readers must skip records whose step is 0.
    case kOmit: Clear(Records[flavourVariant == 1 || flavourVariant == 3 ? 2 : 1]); break;
    default: break;
    }
    int count = 3;

    // A ninth, eleventh and thirteenth lie 14, 17 and 21 semitones above the root.
    if (number >= 2) {
        // Placed at 11 and lowered, not placed at 10, to get the right letter: above C this gives
        // B flat, where 10 would give A sharp.
        PlaceChordNote(3, 11, Records);
        LowerAccidental(3, Records);
        count = 4;
    } else if (number == 1) {
        PlaceChordNote(3, 9, Records);
        count = 4;
    }
    if (number >= 3) {
        PlaceChordNote(4, 14, Records);
        count = 5;
    }
    if (number >= 5) {
        PlaceChordNote(6, 21, Records);
        // A thirteenth chord has no eleventh, though its empty record is counted.
        Clear(Records[5]);
        count = 7;
    } else if (number == 4) {
        PlaceChordNote(5, 17, Records);
        count = 6;
    }

    if (hasAltered[9]) Alter(2, altered[9], Records);
    if (hasAltered[11]) {
        // Placed afresh, so an altered seventh replaces a sixth that the number put in this
        // record.
        PlaceChordNote(3, 11, Records);
        LowerAccidental(3, Records);
        Alter(3, altered[11], Records);
        count = std::max(count, 4);
    }
    if (hasAltered[12]) {
        PlaceChordNote(4, 14, Records);
        Alter(4, altered[12], Records);
        count = std::max(count, 5);
    }
    if (hasAltered[13]) {
        PlaceChordNote(5, 17, Records);
        Alter(5, altered[13], Records);
        count = std::max(count, 6);
    }
    if (hasAltered[14]) {
        PlaceChordNote(6, 21, Records);
        Alter(6, altered[14], Records);
        count = 7;
    }

    // The bass goes to record 7 whatever the chord's size, so 8 is returned. A triad with a bass
    // leaves records 3 to 6 empty.
    if (Code[1] == 1) {
        const uint8_t bass = Code[a + 2];
        Records[7][NoteByte::Step] = static_cast<uint8_t>(bass % 16 % 7 + 1);
        Records[7][NoteByte::Octave] = 0;
        Records[7][NoteByte::Accidental] = AccidentalCode(bass);
        return 8;
    }
    return count;
}

std::vector<uint8_t> PaletteChordCode(const TPaletteChoice& Choice)
{
    // At most 11 item bytes follow the three leading bytes, so the bass lands no further than
    // index 14.
    std::vector<uint8_t> code(20, 0);
    if (Choice.NoChord) return code;
    code[2] = static_cast<uint8_t>(Choice.Letter % 7 + (Choice.Bemol ? 0x20 : Choice.Diesis ? 0x10 : 0));
    size_t at = 3;
    auto append = [&](int Byte) { code[at++] = static_cast<uint8_t>(Byte); };
    if (Choice.Minor)
        append(0x20 + (Choice.MinorVariant & 0x0F));
    else if (Choice.Major)
        append(0x30 + (Choice.MajorVariant & 0x0F));
    // Appended even for 0, so a plain C is 2, 0, 0, 0x10.
    append(0x10 + (Choice.Number & 0x0F));
    if (Choice.Sus)
        append(0x40 + (Choice.SusVariant & 0x0F));
    else if (Choice.Omit)
        append(0x50 + (Choice.OmitVariant & 0x0F));
    if (Choice.Bracket) append(0x70);
    if (Choice.Place) append(0x60);
    if (Choice.Add) append(0x80);
    static const int AddKinds[] = {0x90, 0xB0, 0xC0, 0xD0, 0xE0};
    for (size_t i = 0; i < 5; ++i) {
        if (!Choice.AddDown[i]) continue;
        const int alteration = Choice.AddAlteration[i];
        // Raised forms come out odd and lowered ones even, as Alter expects: page 1 gives 3 raised
        // and 4 lowered, page 3 lowered gives 8.
        append(AddKinds[i] + (alteration == 0 ? 0 : (2 * Choice.AddPage[i] + alteration) & 0x0F));
    }
    // The item count plus one. The bass is not counted; it goes to index a + 2, where decoding
    // looks for it.
    code[0] = static_cast<uint8_t>(at - 2);
    if (Choice.Bass) {
        code[1] = 1;
        code[at] = static_cast<uint8_t>(Choice.BassLetter % 7 +
                                        (Choice.BassBemol        ? 0x20
                                             : Choice.BassDiesis ? 0x10
                                                                 : 0));
    }
    return code;
}

} // namespace Chord
