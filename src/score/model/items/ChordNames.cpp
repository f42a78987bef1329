/*
 * Turns a packed chord code into text tokens, each with an anchor index and a level. In an item
 * byte the high four bits choose the kind and the low four its variant; in a root or bass byte
 * they hold the accidental and the letter. Anchors are indexes into the token list, so the order
 * in which tokens are added matters. Two values carry over from item to item: the token that
 * stacked tones hang on and the level of the next one.
 */
#include "score/model/items/ChordNames.h"

#include <string>

namespace CvElements {

namespace {

const char Letters[] = "CDEFGAB";
enum : int { kNumber = 1, kMinor = 2, kMajor = 3, kSus = 4, kOmit = 5, kStack = 6, kBracket = 7, kAdd = 8 };

// The low four bits count from C, so 0x21 is D flat; 7 wraps round to C again.
char Letter(uint8_t Byte) { return Letters[(Byte & 0x0F) % 7]; }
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

// Variant 0 and those above 8 give the bare number; degree 9 gives "9+" for variant 1 and "#9" for
// variant 5.
std::string ToneText(int Degree, int Variant)
{
    const std::string n = std::to_string(Degree);
    switch (Variant) {
    case 1: return n + "+";
    case 2: return n + "-";
    case 3: return "+" + n;
    case 4: return "-" + n;
    case 5: return "#" + n;
    case 6: return "b" + n;
    case 7: return "aug" + n;
    case 8: return "dim" + n;
    default: return n;
    }
}

std::string KindText(int Kind, int Variant)
{
    switch (Kind) {
    case kMinor: return Variant == 1 ? "mi" : Variant == 2 ? "min" : "m";
    case kMajor: return Variant == 1 ? "M" : "maj";
    case kSus: return Variant == 1 ? "sus2" : Variant == 2 ? "sus4" : "sus";
    default: return Variant == 1 ? "omit5" : Variant == 2 ? "no3" : Variant == 3 ? "no5" : "omit3";
    }
}

} // namespace

void ChordCodeToTokens(const uint8_t* Code, std::vector<TCvChordRecord>& Tokens)
{
    Tokens.clear();
    auto add = [&](const std::string& Text, int Anchor, int16_t Level) {
        TCvChordRecord token;
        token.Text = Text;
        token.SetAnchor(static_cast<uint8_t>(Anchor));
        token.SetLevel(Level);
        Tokens.push_back(token);
        return static_cast<int>(Tokens.size()) - 1;
    };
    // The root goes in before the first use, so this is never -1.
    auto previous = [&] { return static_cast<int>(Tokens.size()) - 1; };
    if (!Code || Code[0] == 0) {
        add("N.C.", 0, 0);
        return;
    }
    // The count includes the root byte, so the items take a - 1 bytes from Code + 3.
    const int a = Code[0];
    add(std::string(1, Letter(Code[2])), 0, 0);
    if (Accidental(Code[2]) == 1) add("#", 0, 0);
    if (Accidental(Code[2]) == 2) add("b", 0, 0);

    // The items in writing order, a number moved behind the minor or major
    // item that follows it: a minor seventh reads "m7", never "7m".
    std::vector<uint8_t> items(Code + 3, Code + 3 + (a > 1 ? a - 1 : 0));
    // Items 0x12 0x20 turn into 0x20 0x12 and read "m", then "7".
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i] >> 4 == kNumber && (items[i + 1] >> 4 == kMinor || items[i + 1] >> 4 == kMajor)) {
            std::swap(items[i], items[i + 1]);
            // Steps past the number just moved, so that it is not swapped again with a second
            // minor or major item.
            ++i;
        }
    int stack = 0, main = previous();
    bool bracket = false;
    for (const uint8_t item : items) {
        const int kind = item >> 4, variant = item & 0x0F;
        static const char* const Numbers[] = {"", "6", "7", "9", "11", "13"};
        switch (kind) {
        case kNumber:
            if (variant != 0) add(variant <= 5 ? Numbers[variant] : "", static_cast<int>(Tokens.size()), 1);
            break;
        case kStack: stack = -1; break;
        case kMinor:
        case kMajor:
        case kSus:
        case kOmit: main = add(KindText(kind, variant), previous(), 1); break;
        case kBracket:
            main = add("(", previous(), -2);
            bracket = true;
            break;
        case kAdd: main = add("add", previous(), -2); break;
        default:
            // Kinds 0, 10 and 15 have no degree and add nothing.
            if (const int degree = Degree(kind)) {
                if (stack == 0)
                    add(ToneText(degree, variant), previous(), -2);
                else {
                    // Stacked tones share the anchor main and climb three steps each: levels -1,
                    // -4, -7. Once a stack item has come, stack never returns to 0, so the later
                    // tones are stacked too.
                    add(ToneText(degree, variant), main, static_cast<int16_t>(stack));
                    stack -= 3;
                }
            }
            break;
        }
    }
    if (bracket) add(")", previous(), -2);
    if (Code[1] == 1) {
        add("/", previous(), 0);
        // The a bytes start at Code[2], so the bass is the first byte after them: with a = 3 it is
        // Code[5].
        const uint8_t bass = Code[a + 2];
        std::string name(1, Letter(bass));
        if (Accidental(bass) == 1) name += '#';
        if (Accidental(bass) == 2) name += 'b';
        add(name, previous(), 0);
    }
}

} // namespace CvElements
