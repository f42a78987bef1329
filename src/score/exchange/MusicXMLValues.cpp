/*
 * Turns texts of a MusicXML document into numbers, step indexes and item words, and stored item
 * words back into musical values. The functions keep no state between calls. Number parsing starts
 * from Trimmed; DecimalOf raises on bad text, and DecimalOr, and through it AlterOf, turn that
 * into a fallback value. Several functions are inverse pairs that must change together:
 * RestOffsetAt with RestDiatonicAt, OwnKeyAlteration with OwnKeyAlterationCode. Times are in
 * ticks, 512 to a whole note.
 */
#include "score/exchange/MusicXMLValues.h"

#include "score/layout/PlacedItems.h"
#include "score/layout/TimeSignature.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace CvExchange {

std::string Trimmed(const std::string& s)
{
    // The comparisons use unsigned char because the bytes of a multi-byte UTF-8 character could
    // otherwise be negative and be cut off as blanks. A text of blanks alone ends with first equal
    // to last and gives an empty string.
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

void AddToI16(TCvItem* Item, size_t Offset, long long Amount)
{
    // The sum is formed in long long and then clamped, so 32000 plus 1000 stays at 32767 instead
    // of wrapping to a negative word.
    Item->PutI16(Offset, ToI16(Item->GetI16(Offset) + Amount));
}

int IntOf(const std::string& Text, int Default)
{
    const std::string t = Trimmed(Text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // An empty text and a lone sign both end here.
    if (i == t.size()) return Default;
    long long value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return Default;
        value = value * 10 + (t[i] - '0');
        // Checked at each digit, so that value cannot overflow however long the text is. One more
        // than the largest int is let through because -2147483648 needs it; the range check after
        // the sign is applied refuses it for a positive number.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return Default;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return Default;
    return static_cast<int>(value);
}

double DecimalOf(const std::string& Text)
{
    const std::string t = Trimmed(Text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    double value = 0;
    int digits = 0;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digits)
        value = value * 10 + (t[i] - '0');
    // Digits are counted on both sides of the point, so "5." and ".5" are numbers while "." alone
    // is not.
    if (i < t.size() && t[i] == '.') {
        double scale = 0.1;
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digits, scale /= 10)
            value += (t[i] - '0') * scale;
    }
    // Without digits after the "e", i stays on that letter and the check for leftover text below
    // raises.
    if (digits > 0 && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) negativeExponent = t[j++] == '-';
        int exponent = 0, exponentDigits = 0;
        for (; j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])); ++j, ++exponentDigits)
            exponent = std::min(exponent * 10 + (t[j] - '0'), 9999);
        if (exponentDigits > 0) {
            value *= std::pow(10.0, negativeExponent ? -exponent : exponent);
            i = j;
        }
    }
    // An exponent too large makes the power infinite, and the product infinite or, for a zero
    // mantissa, not a number; both are refused here. One far below zero simply gives 0.
    if (digits == 0 || i != t.size() || !std::isfinite(value))
        throw Exception("'" + Text + "' is not a valid floating point value");
    return negative ? -value : value;
}

double DecimalOr(const std::string& Text, double Default)
{
    try {
        const double value = DecimalOf(Text);
        return std::isfinite(value) ? value : Default;
    } catch (const Exception&) {
        return Default;
    }
}

int AlterOf(const std::string& Text)
{
    // Clamping comes before the cast, since converting a double beyond the range of int is
    // undefined. "-1.5" gives -1.
    return static_cast<int>(std::clamp(std::trunc(DecimalOr(Text, 0)), -63.0, 63.0));
}

int DisplayStepIndex(const std::string& Text)
{
    const std::string t = Trimmed(Text);
    for (int i = 0; i < 7; ++i)
        if (t.size() == 1 && std::toupper(static_cast<unsigned char>(t[0])) == CvTypes::StepLetters[i]) return i;
    return -1;
}

namespace {

// Half a line space of the staff at full score scale, in the units of a
// rest's offset (the layout scales the offset by the score's scale only).
double HalfSpace(const TCvScore& Score, const TCvStaff* Staff)
{
    // A missing staff or a scale of 0 counts as 100 per cent. Without a page the result is 0,
    // which both callers test for before they use it.
    const int percent = Staff && Staff->Scale() ? Staff->Scale() : 100;
    const TCvPage* page = Score.Page();
    return page ? CvPlaced::ExactLineDistance(page->Tenths(TCvPage::diLineSpace), 100, percent) / 2 : 0;
}

// Half spaces below the top line where the layout draws a rest alone.
int RestHome(bool Whole) { return Whole ? 2 : 4; }

// Half spaces below the top line of a diatonic value in a clef.
int StaffStep(int Clef, int Diatonic) { return TCvMeasure::ClefCodeOffset(Clef) - Diatonic + 45; }

} // namespace

bool RestDrawnWhole(const TCvItem& Rest, int MeasureLength, bool PickupMeasure)
{
    const int length = Rest.GetI16(PauseBlock::Length);
    if (length >= 512) return true;
    // For instance, a rest of 384 ticks at position 0 fills a 3/4 measure and is drawn whole, but
    // not in a pickup. A MeasureLength of 0 switches this test off.
    return MeasureLength > 0 && !PickupMeasure && Rest.GetU16(PauseBlock::Position) == 0 &&
        (length == MeasureLength || Rest.GetI16(PauseBlock::Duration) == MeasureLength);
}

int16_t RestOffsetAt(const TCvScore& Score, const TCvStaff* Staff, int Clef, int Diatonic, bool Whole)
{
    const double half = HalfSpace(Score, Staff);
    if (!(half > 0)) return 0;
    // Positive offsets go down. A short rest wanted 6 half spaces below the top line is 2 below
    // its home at 4, so with a half space of 10 units its offset is 20.
    long long offset = std::llround((StaffStep(Clef, Diatonic) - RestHome(Whole)) * half);
    // The layout's own offset would let it move the rest: one unit further
    // keeps the place the document gives.
    if (std::llabs(offset) == PauseBlock::VoiceOffset) offset += offset > 0 ? 1 : -1;
    return static_cast<int16_t>(std::clamp<long long>(offset, -32768, 32767));
}

int RestDiatonicAt(const TCvScore& Score, const TCvStaff* Staff, int Clef, int Offset, bool Whole)
{
    const double half = HalfSpace(Score, Staff);
    if (Offset == 0 || std::abs(Offset) == PauseBlock::VoiceOffset || !(half > 0)) return -1;
    const long long steps = std::llround(Offset / half);
    // Solves the equation of RestOffsetAt for the diatonic value. The extra unit added there
    // vanishes in the rounding above as long as a half space is more than two units.
    const long long diatonic = TCvMeasure::ClefCodeOffset(Clef) + 45 - (RestHome(Whole) + steps);
    // 7 is C of octave 0 and 76 is B of octave 9.
    return diatonic >= 7 && diatonic < 77 ? static_cast<int>(diatonic) : -1;
}

int StepIndex(const std::string& Text)
{
    // Nothing is trimmed, and a bad text looks the same as "C"; DisplayStepIndex tells them apart.
    for (int i = 0; i < 7; ++i)
        if (Text.size() == 1 && std::toupper(static_cast<unsigned char>(Text[0])) == CvTypes::StepLetters[i]) return i;
    return 0;
}

std::array<int, 7> KeyAlterations(int Code)
{
    static const int sharps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static const int flats[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    std::array<int, 7> table{};
    // Code 2 raises F and C, code 13 lowers B, E and A. Code 10 and codes below 1 match neither
    // branch and leave every step unaltered.
    if (Code >= 1 && Code <= 9)
        for (int i = 0; i < std::min(Code, 7); ++i) table[static_cast<size_t>(sharps[i])] = 1;
    else if (Code > 10)
        for (int i = 0; i < std::min(Code - 10, 7); ++i) table[static_cast<size_t>(flats[i])] = -1;
    return table;
}

bool OwnKeyAlteration(int Code, int& Alter)
{
    static const int alterations[5] = {-1, -2, 1, 2, 0};
    if (Code < 1 || Code > 5) return false;
    // Alter is written only when the result is true; callers must test that before reading it.
    Alter = alterations[Code - 1];
    return true;
}

int OwnKeyAlterationCode(int Alter)
{
    switch (Alter) {
    case -1: return 1;
    case -2: return 2;
    case 1: return 3;
    case 2: return 4;
    default: return 5;
    }
}

std::array<int, 7> KeyAlterationsOf(const TCvItem& Key)
{
    const int code = Key.GetU8(MarkBlock::Value);
    // The own-table code must be caught first: KeyAlterations would read 20 as seven flats.
    if (code != OwnKeyCode) return KeyAlterations(code);
    std::array<int, 7> table{};
    if (const auto* mark = dynamic_cast<const TCvMark*>(&Key))
        for (uint16_t word : mark->Table()) {
            // The step is in the low four bits of the high byte, the alteration code in the low
            // byte: 0x0301 is F flat. A later word for the same step replaces an earlier one.
            const int step = (word >> 8) & 0x0F;
            int alter;
            if (step < 7 && OwnKeyAlteration(word & 0xFF, alter)) table[static_cast<size_t>(step)] = alter;
        }
    return table;
}

uint16_t LengthWord(int Ticks, int Denominator)
{
    if (Ticks <= 0) return 0;
    Ticks = std::min(Ticks, CvTime::MaxLength);
    // The word holds the beats in its high byte and the denominator in its low byte, so beats must
    // not exceed 255. 384 ticks in quarters are 384 * 4 / 512 = 3, giving 0x0304.
    if (CvTime::IsValid(static_cast<uint16_t>(1 << 8 | std::clamp(Denominator, 0, 255))) &&
        Ticks * Denominator % 512 == 0 && Ticks * Denominator / 512 <= 255)
        return static_cast<uint16_t>((Ticks * Denominator / 512) << 8 | Denominator);
    // Coarsest denominator first, so the exact length gets the fewest beats.
    for (int d = 1; d <= 64; d *= 2)
        if (Ticks * d % 512 == 0 && Ticks * d / 512 <= 255) return static_cast<uint16_t>((Ticks * d / 512) << 8 | d);
    // Finest first, to round up by the least: 100 ticks become 13/64, which is 104. Coarser ones
    // serve only when the beats would pass 255.
    for (int d = 64; d >= 1; d /= 2) {
        const int n = (Ticks * d + 511) / 512;
        if (n <= 255) return static_cast<uint16_t>(n << 8 | d);
    }
    return 0;
}

bool SameText(const std::string& A, const char* B)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    size_t i = 0;
    // The test for the end of B comes first and keeps the loop from reading past its terminator.
    for (; i < A.size(); ++i)
        if (!B[i] || fold(A[i]) != fold(B[i])) return false;
    return !B[i];
}

double TempoQuarters(const TCvItem& Mark)
{
    const int unit = std::min<int>(Mark.GetU8(MarkBlock::Value), 9);
    // Each step of the unit halves the note: a half (1) counts 2 quarters, an eighth (3) half of
    // one, so an eighth at 120 sounds 60 quarters.
    return std::ldexp(1.0, 2 - unit) * Mark.GetU16(MarkBlock::Length);
}

// The index is the value stored in the mark, so reordering the list would change what existing
// marks mean.
const char* const DynamicSigns[13] = {"p", "pp", "ppp", "mp", "fp", "mf", "f", "ff", "fff", "sf", "esf", "fz", "sfz"};

int DynamicSignValue(const std::string& Name)
{
    for (int v = 0; v < 13; ++v)
        if (Name == DynamicSigns[v]) return v;
    return -1;
}

const TCvItem* LastKeyOf(const TCvMeasure& M)
{
    const TCvItem* last = nullptr;
    // With >=, the later of two keys at the same position in the item order wins.
    for (const TCvItem* item : M.Items())
        if (item->Kind() == ikKeySignature &&
            (!last || item->GetU16(MarkBlock::Position) >= last->GetU16(MarkBlock::Position)))
            last = item;
    return last;
}

} // namespace CvExchange
