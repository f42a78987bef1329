/*
 * Translates chord symbols in both directions between MusicXML kinds with degrees and item bytes,
 * whose high nibble is a kind and low nibble a variant. Going in, HarmonyItems looks the kind up
 * in a table and appends the degrees, and HarmonyTokens lays out a chord whose quality is shown as
 * free text. Going out, HarmonyKindOf picks a kind from the items and writes the remaining tones
 * as degrees, while QualityText recovers the free text. The quality items must come first in a
 * code, because HarmonyTokens replaces that leading run with the text.
 */
#include "score/exchange/MusicXMLHarmony.h"

#include "score/exchange/MusicXMLValues.h"
#include "score/model/items/ChordData.h"
#include "score/model/items/ChordNames.h"

#include <algorithm>

namespace CvExchange {

namespace {

// Item kinds of a chord code (high nibble).
enum : int { kNumber = 1, kMinor = 2, kMajor = 3, kSus = 4, kOmit = 5, kAdd = 8, kFifth = 9 };
// In a tone's variant, odd raises and even lowers: 0x96 is a fifth (9) lowered (6), 0x93 a fifth
// raised (3). Tone() writes a raised fifth as 0x95, which is not equal to RaisedFifth, so a
// dominant chord with an altered fifth goes back out as "dominant" plus a degree, not as
// "augmented-seventh".
constexpr uint8_t Minor = 0x20, Major = 0x30, FlatFifth = 0x96, RaisedFifth = 0x93, PlainFifth = 0x90,
                  DiminishedSeventh = 0xB6;
constexpr uint8_t Number(int n) { return static_cast<uint8_t>(0x10 | n); } // 1 "6", 2 "7", 3 "9", 4 "11", 5 "13"

struct TKindRow {
    const char* Name;
    std::vector<uint8_t> Items;
    const char* Text; // set for a kind the code has no token for
};

// HarmonyKindOf does not read this table; it has its own name arrays and branches, so a row added
// here needs a matching case there to survive a round trip.
const std::vector<TKindRow>& Kinds()
{
    static const std::vector<TKindRow> rows = {
        {"major", {}, nullptr},
        {"minor", {Minor}, nullptr},
        {"augmented", {RaisedFifth}, nullptr},
        {"diminished", {Minor, FlatFifth}, "dim"},
        {"dominant", {Number(2)}, nullptr},
        {"major-seventh", {Major, Number(2)}, nullptr},
        {"minor-seventh", {Minor, Number(2)}, nullptr},
        {"diminished-seventh", {Minor, FlatFifth, DiminishedSeventh}, "dim7"},
        {"augmented-seventh", {Number(2), RaisedFifth}, nullptr},
        {"half-diminished", {Minor, Number(2), FlatFifth}, nullptr},
        {"major-minor", {Minor, Major, Number(2)}, nullptr},
        {"major-sixth", {Number(1)}, nullptr},
        {"minor-sixth", {Minor, Number(1)}, nullptr},
        {"dominant-ninth", {Number(3)}, nullptr},
        {"major-ninth", {Major, Number(3)}, nullptr},
        {"minor-ninth", {Minor, Number(3)}, nullptr},
        {"dominant-11th", {Number(4)}, nullptr},
        {"major-11th", {Major, Number(4)}, nullptr},
        {"minor-11th", {Minor, Number(4)}, nullptr},
        {"dominant-13th", {Number(5)}, nullptr},
        {"major-13th", {Major, Number(5)}, nullptr},
        {"minor-13th", {Minor, Number(5)}, nullptr},
        {"suspended-second", {0x41}, nullptr},
        {"suspended-fourth", {0x42}, nullptr},
        {"power", {PlainFifth}, nullptr},
    };
    return rows;
}

// The altered-tone kind of a degree (9, 11-14); 0 for none. Seconds, fourths
// and sixths count as the ninth, eleventh and thirteenth.
int ToneKind(int Degree)
{
    switch (Degree) {
    case 5: return 9;
    case 7: return 11;
    case 2:
    case 9: return 12;
    case 4:
    case 11: return 13;
    case 6:
    case 13: return 14;
    default: return 0;
    }
}

// Inverse of ToneKind, except that seconds, fourths and sixths come back as 9, 11 and 13. The 0
// for other kinds lets callers skip items that are not tones.
int DegreeOf(int ToneKind)
{
    switch (ToneKind) {
    case 9: return 5;
    case 11: return 7;
    case 12: return 9;
    case 13: return 11;
    case 14: return 13;
    default: return 0;
    }
}

// Only the sign of Alter is kept. A raised ninth gives 12 << 4 | 5 = 0xC5, a lowered fifth 0x96,
// the same byte as FlatFifth.
uint8_t Tone(int Degree, int Alter)
{
    return static_cast<uint8_t>(ToneKind(Degree) << 4 | (Alter > 0 ? 5 : Alter < 0 ? 6 : 0));
}

// A tone's variant as semitones: odd variants raise, even ones (not 0) lower.
int AlterOf(int Variant) { return Variant == 0 ? 0 : Variant % 2 ? 1 : -1; }

} // namespace

// Copies the table row's items, then appends the degrees in a fixed order. "dominant" with an
// added, unaltered 13 becomes 0x12, 0x80, 0xE0 with Quality 1.
THarmonyItems HarmonyItems(const std::string& Kind, const std::vector<THarmonyDegree>& Degrees)
{
    THarmonyItems result;
    if (SameText(Kind, "none")) {
        result.NoChord = true;
        return result;
    }
    const auto& rows = Kinds();
    auto row = std::find_if(rows.begin(), rows.end(), [&](const TKindRow& r) { return SameText(Kind, r.Name); });
    if (row == rows.end()) {
        // "other" and kinds MusicXML names without a symbol of ours: the document's text.
        result.Named = false;
    } else {
        result.Items = row->Items;
        result.Named = row->Text == nullptr;
        if (row->Text) result.Text = row->Text;
    }
    // Must be taken before the degrees are appended, since it marks where the kind's own items
    // end.
    result.Quality = result.Items.size();
    // Altered tones first (an added tone with an alteration is named like
    // one: "7#9", not "7add#9"), then the plain added ones behind one "add",
    // then what is left out.
    std::vector<uint8_t> added, omitted;
    for (const THarmonyDegree& d : Degrees) {
        if (SameText(d.Type, "subtract")) {
            // Only the third and fifth can be left out; a subtraction of another degree adds
            // nothing. An "alter" by 0 is likewise dropped below.
            if (d.Value == 3) omitted.push_back(0x50);
            if (d.Value == 5) omitted.push_back(0x51);
        } else if (ToneKind(d.Value) != 0) {
            if ((SameText(d.Type, "alter") || SameText(d.Type, "add")) && d.Alter != 0)
                result.Items.push_back(Tone(d.Value, d.Alter));
            else if (SameText(d.Type, "add"))
                added.push_back(Tone(d.Value, d.Alter));
        }
    }
    // One marker serves all the plain tones behind it; HarmonyKindOf treats the tones after it as
    // added.
    if (!added.empty()) result.Items.push_back(static_cast<uint8_t>(kAdd << 4));
    result.Items.insert(result.Items.end(), added.begin(), added.end());
    result.Items.insert(result.Items.end(), omitted.begin(), omitted.end());
    return result;
}

// Reads the items in passes: collect the flags and the number, let plain tones stand in for a
// missing number, choose one kind and remove the tones it implies, then write the rest as degrees.
// Items 0x12, 0xC5 give "dominant" and an added ninth raised by 1.
THarmonyKind HarmonyKindOf(const std::vector<uint8_t>& Code)
{
    THarmonyKind result;
    if (Code.size() < 3 || Code[0] == 0) {
        result.Kind = "none";
        return result;
    }
    // Code[0] counts the root and the items, so the items end at Code[0] + 2 and a bass byte after
    // them is left out. The limits keep the range valid when the code is shorter than it claims,
    // or has no items.
    const size_t end = std::min<size_t>(Code.size(), static_cast<size_t>(Code[0]) + 2);
    std::vector<uint8_t> items(Code.begin() + 3, Code.begin() + static_cast<long>(std::max<size_t>(end, 3)));
    // The number "5" is the triad's own: nothing to write.
    items.erase(std::remove(items.begin(), items.end(), Number(0)), items.end());
    bool minor = false, major = false;
    // Number 0 means a plain triad, and values stay within 0 to 5 because they index the name
    // arrays and Highest. The sus variant starts at -1 since 0 is a possible variant.
    int number = 0, sus = -1;
    for (uint8_t item : items) {
        const int kind = item >> 4, variant = item & 0x0F;
        if (kind == kMinor) minor = true;
        if (kind == kMajor) major = true;
        if (kind == kNumber && variant <= 5) number = variant;
        if (kind == kSus) sus = variant;
    }
    // Without a number, a seventh, ninth, eleventh or thirteenth written as
    // a tone before any "add" names the chord as the number does ("C" and
    // "7" read "C7"): the highest one takes the number's place, the plain
    // ones below it are in the kind, and a raised seventh is the major one.
    if (number == 0) {
        static const int Numbers[] = {0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5}; // by degree
        // Erasing moves the next item into place i, so i advances only past items that are kept. A
        // lone 0xB0 yields number 2 and "dominant"; 0xB5 also sets major and yields
        // "major-seventh". A lowered seventh, 0xB6, stays in the list for the diminished-seventh
        // test below.
        for (size_t i = 0; i < items.size() && items[i] >> 4 != kAdd;) {
            const int degree = DegreeOf(items[i] >> 4), variant = items[i] & 0x0F;
            const bool raisedSeventh = degree == 7 && AlterOf(variant) > 0;
            if (degree < 7 || (variant != 0 && !raisedSeventh)) {
                ++i;
                continue;
            }
            number = std::max(number, Numbers[degree]);
            major = major || raisedSeventh;
            items.erase(items.begin() + static_cast<long>(i));
        }
    }
    auto has = [&](uint8_t item) { return std::find(items.begin(), items.end(), item) != items.end(); };
    // Removes a tone the chosen kind already implies; otherwise it would be written again as a
    // degree.
    auto take = [&](uint8_t item) {
        auto it = std::find(items.begin(), items.end(), item);
        if (it != items.end()) items.erase(it);
    };
    static const char* const minors[] = {"minor",       "minor-sixth", "minor-seventh",
                                         "minor-ninth", "minor-11th",  "minor-13th"};
    static const char* const majors[] = {"major",       "major-sixth", "major-seventh",
                                         "major-ninth", "major-11th",  "major-13th"};
    static const char* const plains[] = {"major",          "major-sixth",   "dominant",
                                         "dominant-ninth", "dominant-11th", "dominant-13th"};
    if (sus >= 0) {
        result.Kind = sus == 1 ? "suspended-second" : "suspended-fourth";
        if (number == 2) result.Degrees.push_back({7, -1, "add"});
    } else if (minor && major && number == 2) {
        result.Kind = "major-minor";
    } else if (minor && number == 0 && has(FlatFifth) && has(DiminishedSeventh)) {
        // Tested before "diminished", whose condition this chord meets as well.
        result.Kind = "diminished-seventh";
        take(FlatFifth);
        take(DiminishedSeventh);
    } else if (minor && number == 0 && has(FlatFifth)) {
        result.Kind = "diminished";
        take(FlatFifth);
    } else if (minor && number == 2 && has(FlatFifth)) {
        result.Kind = "half-diminished";
        take(FlatFifth);
    } else if (minor) {
        result.Kind = minors[number];
    } else if (major) {
        result.Kind = majors[number];
    } else if (number == 0 && has(RaisedFifth)) {
        result.Kind = "augmented";
        take(RaisedFifth);
    } else if (number == 2 && has(RaisedFifth)) {
        result.Kind = "augmented-seventh";
        take(RaisedFifth);
    } else if (number == 0 && items.size() == 1 && items[0] == PlainFifth) {
        // Requires the plain fifth to be the only item. Clearing it keeps the fifth from being
        // written as an added degree too.
        result.Kind = "power";
        items.clear();
    } else {
        result.Kind = plains[number];
    }
    // What is left: altered tones, the tones after "add", omissions.
    static const int Highest[] = {5, 6, 7, 9, 11, 13}; // by the number item
    bool adding = false;
    for (uint8_t item : items) {
        const int kind = item >> 4, variant = item & 0x0F;
        if (kind == kAdd) {
            adding = true;
        } else if (kind == kOmit) {
            // Matches what HarmonyItems writes: 0x51 is the fifth, 0x50 the third. Minor, major,
            // number and sus items match no branch here, as the kind already covers them.
            result.Degrees.push_back({variant == 1 || variant == 3 ? 5 : 3, 0, "subtract"});
        } else if (const int degree = DegreeOf(kind)) {
            // A tone above the kind's highest one is added, altered or not.
            const int alter = AlterOf(variant);
            // With number 2 the highest tone is 7, so a raised ninth is an "add"; with number 3 it
            // is 9, and the same ninth is an "alter".
            const bool above = degree > Highest[number];
            result.Degrees.push_back({degree, alter, adding || alter == 0 || above ? "add" : "alter"});
        }
    }
    return result;
}

namespace {

// Packs the layout the readers expect: item count plus one for the root, bass flag, root, items,
// optional bass. One item with a bass gives 2, 1, root, item, bass: 5 bytes.
std::vector<uint8_t> CodeOf(uint8_t Root, const std::vector<uint8_t>& Items, bool Bass, uint8_t BassNote)
{
    std::vector<uint8_t> code = {static_cast<uint8_t>(Items.size() + 1), static_cast<uint8_t>(Bass ? 1 : 0), Root};
    code.insert(code.end(), Items.begin(), Items.end());
    if (Bass) code.push_back(BassNote);
    return code;
}

} // namespace

// Renders the root alone, then the chord without its quality items, and puts the text between the
// root's tokens and what follows them. When there is no chord, Text replaces the single token's
// text, if there is exactly one.
void HarmonyTokens(const std::vector<uint8_t>& Code, size_t Quality, const std::string& Text,
                   std::vector<TCvChordRecord>& Tokens)
{
    std::vector<uint8_t> code = Code;
    CvElements::NormalizeChordData(code);
    if (code.size() < 3 || code[0] == 0) {
        CvElements::ChordCodeToTokens(code.data(), Tokens);
        if (!code.empty() && code[0] == 0 && !Text.empty() && Tokens.size() == 1) Tokens[0].Text = Text;
        return;
    }
    const size_t a = code[0];
    const bool bass = code[1] == 1;
    std::vector<uint8_t> items(code.begin() + 3, code.begin() + static_cast<long>(a + 2));
    // The bass byte follows the a - 1 items directly, at index a + 2. It is read without a bounds
    // check, so the code's length must agree with its first two bytes.
    const uint8_t bassNote = bass ? code[a + 2] : 0;
    std::vector<TCvChordRecord> root;
    CvElements::ChordCodeToTokens(CodeOf(code[2], {}, false, 0).data(), root);
    const size_t r = root.size();
    std::vector<TCvChordRecord> rest;
    // The limit covers a Quality larger than the number of items left after normalizing.
    const std::vector<uint8_t> after(items.begin() + static_cast<long>(std::min(Quality, items.size())), items.end());
    CvElements::ChordCodeToTokens(CodeOf(code[2], after, bass, bassNote).data(), rest);
    Tokens = root;
    TCvChordRecord text;
    text.Text = Text;
    text.SetAnchor(static_cast<uint8_t>(r - 1));
    text.SetLevel(1);
    Tokens.push_back(text);
    // The first r tokens of rest are the root again and are skipped.
    for (size_t i = r; i < rest.size(); ++i) {
        TCvChordRecord token = rest[i];
        // The inserted text moves later tokens up by one, so their anchors move too. A token
        // anchored to the last root token now hangs on the text: with r = 1, anchor 0 becomes 1.
        if (static_cast<size_t>(token.Anchor()) + 1 >= r) token.SetAnchor(static_cast<uint8_t>(token.Anchor() + 1));
        Tokens.push_back(token);
    }
}

// Counterpart of HarmonyTokens: renders the code's own tokens and, if the given ones differ,
// returns the token at the position where the text was inserted.
std::string QualityText(const std::vector<uint8_t>& Code, const std::vector<TCvChordRecord>& Tokens)
{
    std::vector<uint8_t> code = Code;
    CvElements::NormalizeChordData(code);
    if (code.size() < 3) return {};
    std::vector<TCvChordRecord> own;
    CvElements::ChordCodeToTokens(code.data(), own);
    if (own == Tokens || code[0] == 0) return {};
    std::vector<TCvChordRecord> root;
    CvElements::ChordCodeToTokens(CodeOf(code[2], {}, false, 0).data(), root);
    // Tokens no longer than the root's hold no quality, so the result is empty.
    return Tokens.size() > root.size() ? Tokens[root.size()].Text : std::string();
}

} // namespace CvExchange
