#include "libraries/Chord.h"

#include <string>

namespace Chord {

namespace {

const char Letters[] = "CDEFGAB";

// The letter of a root or bass byte, with its accidental.
std::string NoteName(uint8_t Byte)
{
    std::string name(1, Letters[(Byte & 0x0F) % 7]);
    if ((Byte >> 4) == 1) name += '#';
    if ((Byte >> 4) == 2) name += 'b';
    return name;
}

// The text of an altered tone of a degree, by its variant.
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

} // namespace

void ChordCodeToTokens(const uint8_t* Code, std::vector<TCvChordRecord>& Tokens)
{
    Tokens.clear();
    auto add = [&](const std::string& Text) {
        TCvChordRecord token;
        token.Settings[3] = static_cast<uint8_t>(Tokens.empty() ? 0 : Tokens.size() - 1);
        token.Text = Text;
        Tokens.push_back(token);
    };
    if (!Code || Code[0] == 0) {
        add("N.C.");
        return;
    }
    const int a = Code[0];
    const std::string root = NoteName(Code[2]);
    add(root.substr(0, 1));
    if (root.size() > 1) add(root.substr(1));

    // The kind first (minor, or major where a seventh or more makes it
    // differ from the plain chord), then the number, then what follows.
    int number = 0, flavour = 0, flavourVariant = 0;
    for (int i = 3; i <= a + 1; ++i) {
        const int kind = Code[i] >> 4, variant = Code[i] & 0x0F;
        if (kind == 1) number = variant;
        if (kind == 2 || kind == 3) flavour = kind, flavourVariant = variant;
    }
    if (flavour == 2) add(flavourVariant == 1 ? "mi" : flavourVariant == 2 ? "min" : "m");
    if (flavour == 3 && number >= 2) add(flavourVariant == 1 ? "M" : "maj");
    static const char* const Numbers[] = {"", "6", "7", "9", "11", "13"};
    if (number > 0 && number <= 5) add(Numbers[number]);

    bool bracket = false;
    for (int i = 3; i <= a + 1; ++i) {
        const int kind = Code[i] >> 4, variant = Code[i] & 0x0F;
        switch (kind) {
        case 4: add(variant == 1 ? "sus2" : variant == 2 ? "sus4" : "sus"); break;
        case 5: add(variant == 1 ? "omit5" : variant == 2 ? "no3" : variant == 3 ? "no5" : "omit3"); break;
        case 7:
            add("(");
            bracket = true;
            break;
        case 8: add("add"); break;
        case 9: add(ToneText(5, variant)); break;
        case 11: add(ToneText(7, variant)); break;
        case 12: add(ToneText(9, variant)); break;
        case 13: add(ToneText(11, variant)); break;
        case 14: add(ToneText(13, variant)); break;
        default: break;
        }
    }
    if (bracket) add(")");
    if (Code[1] == 1) {
        add("/");
        add(NoteName(Code[a + 2]));
    }
}

TCvGetChordTextEvent ChordTextEvent()
{
    return [](TObject*, const uint8_t* Code, void* Text) {
        ChordCodeToTokens(Code, *static_cast<std::vector<TCvChordRecord>*>(Text));
    };
}

} // namespace Chord
