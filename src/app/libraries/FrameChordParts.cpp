/*
 * Converts between the button state of a chord dialog and a packed chord code, and words the
 * captions of the buttons. Building copies the fields into a palette choice and leaves the packing
 * to Chord::PaletteChordCode; loading takes the bytes apart here, nibble by nibble. The captions
 * are worked out from the same variant, alteration and style values that loading sets.
 */
#include "libraries/FrameChordParts.h"

#include "libraries/Chord.h"

namespace {

const int Degrees[] = {5, 7, 9, 11, 13};

} // namespace

std::vector<uint8_t> TFrameChordParts::BuildChordCode() const
{
    Chord::TPaletteChoice choice;
    choice.Letter = Root;
    choice.Bemol = Flat;
    choice.Diesis = Sharp;
    choice.Minor = Minor;
    choice.MinorVariant = MinorVariant;
    choice.Major = Major;
    choice.MajorVariant = MajorVariant;
    choice.Number = Base;
    choice.Sus = Sus;
    choice.SusVariant = SusVariant;
    choice.Omit = Omit;
    choice.OmitVariant = OmitVariant;
    for (size_t i = 0; i < 5; ++i) {
        choice.AddDown[i] = Add[i];
        choice.AddPage[i] = AddStyle;
        choice.AddAlteration[i] = Alteration[i];
    }
    choice.Bass = BassDown;
    choice.BassLetter = Bass;
    choice.BassBemol = BassFlat;
    choice.BassDiesis = BassSharp;
    return Chord::PaletteChordCode(choice);
}

void TFrameChordParts::ClearChordButtons()
{
    Flat = Sharp = Minor = Major = Sus = Omit = false;
    Add.fill(false);
    BassDown = BassFlat = BassSharp = false;
}

// Byte 0 is the length a of the chord part, byte 1 is nonzero when a bass follows, byte 2 is the
// root, the parts run up to byte a + 1 and the bass is at a + 2. In 3, 1, 0x02, 0x12, 0x21, 0x24
// the root is letter 2, the base is 2 ("7"), minor has variant 1 and the bass is letter 4, flat.
void TFrameChordParts::LoadChordCode(const std::vector<uint8_t>& Code)
{
    if (Code.size() < 3 || Code[0] == 0) {
        ClearChordButtons();
        return;
    }
    const size_t a = Code[0];
    Root = Code[2] & 0x0F;
    Flat = (Code[2] >> 4) == 2;
    Sharp = (Code[2] >> 4) == 1;
    // The toggles are gathered in locals, so a group missing from the code ends up raised while
    // its variant keeps the earlier value.
    bool minor = false, major = false, sus = false, omit = false;
    std::array<bool, 5> add{};
    for (size_t i = 3; i < 3 + (a - 1) && i < Code.size(); ++i) {
        const uint8_t byte = Code[i];
        if (byte >= 0xF0) continue;
        const uint8_t v = byte & 0x0F;
        switch (byte >> 4) {
        case 1: Base = v; break;
        case 2: MinorVariant = v, minor = true; break;
        case 3: MajorVariant = v, major = true; break;
        case 4: SusVariant = v, sus = true; break;
        case 5: OmitVariant = v, omit = true; break;
        case 9:
        case 0xB:
        case 0xC:
        case 0xD:
        case 0xE: {
            // High nibble 9 is the addition 5, and 0xB to 0xE are 7 to 13, so 0xA has no place
            // here.
            const size_t k = (byte >> 4) == 9 ? 0 : (byte >> 4) - 0xA;
            add[k] = true;
            // The low nibble joins alteration and style: 0 is plain, odd is raised, other even
            // values are lowered. For 0xC6 the alteration is 2 and the style (6 - 2) / 2 = 2,
            // captioned "b9". The style is shared, so the last altered addition decides it.
            Alteration[k] = v == 0 ? 0 : v % 2 ? 1 : 2;
            if (v != 0) AddStyle = static_cast<uint8_t>((v - Alteration[k]) / 2);
            break;
        }
        default: break;
        }
    }
    Minor = minor;
    Major = major;
    Sus = sus;
    Omit = omit;
    Add = add;
    const size_t bassAt = a + 2;
    BassDown = Code[1] != 0 && bassAt < Code.size();
    if (BassDown) {
        Bass = Code[bassAt] & 0x0F;
        BassFlat = (Code[bassAt] >> 4) == 2;
        BassSharp = (Code[bassAt] >> 4) == 1;
    } else
        BassFlat = BassSharp = false;
}

std::string TFrameChordParts::BaseCaption(int Base)
{
    static const char* const Captions[] = {"5", "6", "7", "9", "11", "13"};
    return Base >= 0 && Base <= 5 ? Captions[Base] : "5";
}

std::string TFrameChordParts::SusCaption(int Variant) { return Variant == 1 ? "sus2" : Variant == 2 ? "sus4" : "sus"; }

std::string TFrameChordParts::OmitCaption(int Variant)
{
    return Variant == 1 ? "omit5" : Variant == 2 ? "no3" : Variant == 3 ? "no5" : "omit3";
}

std::string TFrameChordParts::AdditionCaption(int I) const
{
    if (I < 0 || I > 4) return "";
    const std::string n = std::to_string(Degrees[I]);
    if (Alteration[static_cast<size_t>(I)] == 0) return n;
    const bool raised = Alteration[static_cast<size_t>(I)] == 1;
    switch (AddStyle) {
    case 0: return n + (raised ? "+" : "-");
    case 1: return (raised ? "+" : "-") + n;
    case 2: return (raised ? "#" : "b") + n;
    default: return (raised ? "aug" : "dim") + n;
    }
}
