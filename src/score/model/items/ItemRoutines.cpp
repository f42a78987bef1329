/*
 * Answers questions about items straight from their block bytes and tables, keeping no state of
 * its own. One routine picks the glyph of a mark and one tests a repeat pass against a volta. Two
 * tell how a key signature alters a step, one from a bare code and table, the other from the mark
 * itself. The last two hide that item kinds keep their time and voice key at different offsets.
 */
#include "score/model/items/ItemRoutines.h"

#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"

#include <algorithm>

namespace CvEditor {

int MarkGlyph(int Kind, int Sub)
{
    switch (Kind) {
    case ikDynamic: return Sub <= 12 ? 105 + Sub : 0;                                          // dynamics
    case ikTrill: return Sub >= 1 && Sub <= 4 ? 156 + Sub : 0;                                 // trills
    case ikTurn: return Sub == 0 ? 124 : Sub == 1 ? 125 : Sub == 2 ? 126 : Sub == 3 ? 127 : 0; // turns
    case ikMordent: return Sub <= 3 ? 134 + Sub : 0;                                           // mordents
    case ikFermata: {                                                                          // fermatas
        // Variants 2 to 4 have no glyph; the numbering resumes with 142 for variant 5 and ends
        // with 145 for variant 8.
        static constexpr int Glyphs[9] = {140, 141, 0, 0, 0, 142, 143, 144, 145};
        return Sub <= 8 ? Glyphs[Sub] : 0;
    }
    case ikAccent: // accents and articulations
        // Variants 10 to 23 map in order to 168 to 181, while the few below 10 follow no order and
        // are picked one by one.
        if (Sub >= 10 && Sub <= 23) return 168 + Sub - 10;
        return Sub == 0 ? 164 : Sub == 1 ? 166 : Sub == 3 ? 165 : Sub == 9 ? 223 : 0;
    case ikPedal: return Sub == 0 ? '{' : Sub == 1 ? 'z' : 0;         // pedal
    case ikStringNumber: return Sub >= 1 && Sub <= 8 ? 147 + Sub : 0; // string numbers
    case ikBreath: return 128;                                        // breath
    case ikOpenHat: return 'g';
    case ikHalfOpenHat: return 'h';
    case ikBow: return Sub == 0 ? 130 : Sub == 1 ? 131 : 0; // bow marks
    case ikSegno: return 'x';                               // segno
    case ikCoda: return 'y';                                // coda
    default: return 0;
    }
}

int MatchPassNumber(const TCvMark& Mark, int Pass)
{
    // With a list the result is 0 or -1, never 1; only the single value can report that the mark's
    // number lies above the pass.
    const std::string& list = Mark.PassList();
    if (list.empty()) {
        int value = Mark.GetU8(MarkBlock::Value);
        return value == Pass ? 0 : value < Pass ? -1 : 1;
    }
    constexpr long Cap = 1L << 30; // digits beyond this cannot match an int pass
    long number = -1, rangeStart = -1;
    // Ends one entry and clears both numbers for the next. In "1-3,5" the dash moves 1 to
    // rangeStart, and the comma closes the range 1 to 3, which pass 2 matches.
    auto close = [&] {
        bool match = false;
        if (number >= 0)
            match = rangeStart >= 0 ? rangeStart <= Pass && Pass <= number : number == Pass;
        else if (rangeStart >= 0)
            match = rangeStart == Pass; // "3-" with no end: the number alone
        number = rangeStart = -1;
        return match;
    };
    for (char c : list) {
        if (c >= '0' && c <= '9') {
            number = std::min(Cap, (number < 0 ? 0 : number) * 10 + (c - '0'));
        } else if (c == '-' && number >= 0 && rangeStart < 0) {
            // Only a dash directly after a number opens a range. Other characters, a space
            // included, close the entry, so "1 - 3" matches 1 and 3 but not 2.
            rangeStart = number;
            number = -1;
        } else if (close()) {
            return 0;
        }
    }
    // The last entry has no separator after it, so it is closed here: pass 5 of "1-3,5" matches
    // only at this point.
    return close() ? 0 : -1;
}

int KeyAltersStep(int Step, int KeyCode, const std::vector<uint16_t>& Table)
{
    static const int sharpSteps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static const int flatSteps[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    if (KeyCode == 20) {
        size_t n = std::min<size_t>(Table.size(), 7);
        for (size_t i = 0; i < n; ++i)
            if (((Table[i] >> 8) & 0x0F) == Step) return 1;
        return 0;
    }
    const int* order = KeyCode < 10 ? sharpSteps : flatSteps;
    // The clamp makes codes 8 and 9 act as 7, and lets 0 and 10 alter nothing. Code 12 gives a
    // count of 2, so steps 6 and 2 (B and E) are altered.
    int count = std::clamp(KeyCode < 10 ? KeyCode : KeyCode - 10, 0, 7);
    for (int i = 0; i < count; ++i)
        if (order[i] == Step) return 1;
    return 0;
}

int KeyStepAlteration(const TCvMark& Key, int Step)
{
    const int k = Key.GetU8(MarkBlock::Value);
    if (k == 20) {
        for (uint16_t entry : Key.Table()) {
            const int accidental = entry & 0xFF;
            // A zero word is an unfilled place; without this skip it would count as an entry for
            // step 0, which is C.
            if (accidental == 0 || ((entry >> 8) & 0x0F) != Step) continue;
            // These codes are one above those AccidentalCode in Note.cpp gives, since 0 means no
            // entry here. The word 0x0301 lowers step 3 (F) by a semitone. The first filled entry
            // for the step decides.
            switch (accidental) {
            case 1: return -1;
            case 2: return -2;
            case 3: return 1;
            case 4: return 2;
            default: return 0;
            }
        }
        return 0;
    }
    static constexpr int sharps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static constexpr int flats[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    // std::find returns the end pointer when the step is not among the first k, so code 2 gives 1
    // for F and C and 0 for G.
    if (k >= 1 && k <= 9) return std::find(sharps, sharps + std::min(k, 7), Step) != sharps + std::min(k, 7) ? 1 : 0;
    const int count = k >= 11 ? std::min(k - 10, 7) : 0;
    return std::find(flats, flats + count, Step) != flats + count ? -1 : 0;
}

int ItemTime(const TCvItem& Item)
{
    const uint8_t kind = Item.Kind();
    // The range test relies on the numeric order of the kind codes: whatever is numbered from
    // ikDynamic to ikBreath has its time read at offset 2, as in a mark block.
    if (kind == ikNote || TCvMark::IsMarkKind(kind) || (kind >= ikDynamic && kind <= ikBreath)) return Item.GetU16(2);
    switch (kind) {
    case ikPause:
    case ikChordSymbol:
    case ikGraceGroup:
    case ikLyric:
    case ikInscription:
    case ikInstrumentName:
    case ikChordFrame: return Item.GetU16(0);
    default: return -1;
    }
}

int ItemVoiceKey(const TCvItem& Item)
{
    const uint8_t kind = Item.Kind();
    // The offsets must agree with each class's block layout, such as 2 in LyricBlock and 14 in
    // MarkBlock, so moving a field there means a change here too.
    switch (kind) {
    case ikNote: return Item.GetU8(NoteBlock::VoiceKey);
    case ikPause:
    case ikChordFrame: return Item.GetU8(6);
    case ikChordSymbol: return Item.GetU8(8);
    case ikGraceGroup:
    case ikLyric:
    case ikInscription:
    case ikInstrumentName: return Item.GetU8(2);
    case ikBend: return Item.GetU8(18);
    default: return TCvMark::IsMarkKind(kind) ? Item.GetU8(MarkBlock::VoiceKey) : -1;
    }
}

} // namespace CvEditor
