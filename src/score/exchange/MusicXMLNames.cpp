/*
 * Turns MusicXML words into integer codes and tick lengths, and back through constant tables.
 * LookupName trims and folds a name on the stack, then probes a hash table built once from
 * MusicXMLNames. Its result is the table index plus one, which leaves 0 for an unknown name; the
 * reader's walk takes the one off again. Note types go another way: NoteTypeTicks tries each
 * length against NoteTypeName, so both directions share one set of names.
 */
#include "score/exchange/MusicXMLNames.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace CvTypes {

// Entries must be lower case, as lookups compare folded input with them byte for byte. An inserted
// entry shifts the code of each one after it.
const char* const MusicXMLNames[MusicXMLAllNameCount] = {
    "work",
    "identification",
    "part-list",
    "part",
    "work-number",
    "work-title",
    "creator",
    "rights",
    "encoding",
    "score-part",
    "id",
    "measure",
    "type",
    "software",
    "encoding-date",
    "part-name",
    "score-instrument",
    "midi-instrument",
    "midi-channel",
    "midi-program",
    "number",
    "attributes",
    "divisions",
    "key",
    "fifths",
    "mode",
    "time",
    "staves",
    "beats",
    "beat-type",
    "clef",
    "sign",
    "line",
    "note",
    "rest",
    "duration",
    "voice",
    "staff",
    "pitch",
    "step",
    "alter",
    "octave",
    "stem",
    "lyric",
    "syllabic",
    "text",
    "chord",
    "beam",
    "direction",
    "tie",
    "backup",
    "forward",
    "notations",
    "slur",
    "articulations",
    "staccato",
    "portamento",
    "placement",
    "direction-type",
    "dynamics",
    "relative-y",
    "relative-x",
    "sound",
    "fff",
    "ff",
    "f",
    "fp",
    "p",
    "pp",
    "ppp",
    "directive",
    "wedge",
    "barline",
    "bar-style",
    "repeat",
    "ending",
    "location",
    "time-modification",
    "actual-notes",
    "normal-notes",
    "dot",
    "double-dot",
    "words",
    "font-style",
    "font-weight",
    "pedal",
    "print",
    "new-system",
    "new-page",
    "movement-number",
    "movement-title",
    "fermata",
    "tied",
    "tempo",
    "normal-type",
    "staff-details",
    "staff-lines",
    "staff-tuning",
    "tuning-step",
    "tuning-octave",
    "technical",
    "string",
    "fret",
    "harmony",
    "root",
    "root-step",
    "root-alter",
    "kind",
    "bass",
    "bass-step",
    "bass-alter",
    "accent",
    "instrument-name",
    "grace",
    "steal-time-previous",
    "steal-time-following",
    "default-x",
    "default-y",
    "defaults",
    "scaling",
    "millimeters",
    "tenths",
    "page-layout",
    "page-height",
    "page-width",
    "page-margins",
    "system-layout",
    "system-margins",
    "left-margin",
    "top-margin",
    "right-margin",
    "bottom-margin",
    "system-distance",
    "staff-layout",
    "staff-distance",
    "top-system-distance",
    "mp",
    "mf",
    "sf",
    "esf",
    "fz",
    "sfz",
    "orientation",
    "credit",
    "credit-words",
    "page",
    "justify",
    "valign",
    "font-size",
    "unpitched",
    "display-step",
    "display-octave",
    "key-step",
    "key-alter",
    "tenuto",
    "arpeggiate",
    "strong-accent",
    "rehearsal",
    "octave-shift",
    "segno",
    "coda",
    "ornaments",
    "trill-mark",
    "wavy-line",
    "mordent",
    "inverted-mordent",
    "turn",
    "inverted-turn",
    "delayed-turn",
    "tremolo",
    "fingering",
    "non-arpeggiate",
    "accidental-mark",
    "accidental",
    "tuplet",
    "clef-octave-change",
    "breath-mark",
    "caesura",
    "extend",
    "halign",
    "staccatissimo",
    "spiccato",
    "transpose",
    "instrument",
    "midi-unpitched",
};

const char* const NoteTypeNames[NoteTypeCount] = {"whole", "half", "quarter", "eighth", "16th",
                                                  "32nd",  "64th", "128th",   "256th"};

const char* const HarmonyKindNames[HarmonyKindCount] = {
    "major",         "minor",         "augmented",          "diminished",      "dominant",
    "major-seventh", "minor-seventh", "diminished-seventh", "half-diminished", "major-minor",
    "major-sixth",   "minor-sixth",   "dominant-ninth",     "major-ninth",     "minor-ninth",
    "dominant-11th", "major-11th",    "minor-11th",         "dominant-13th",   "major-13th",
    "minor-13th",
};

// Seven bare characters without a terminating zero: index them, never pass the array as a C
// string.
const char StepLetters[7] = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};

const char* NoteTypeName(int Ticks)
{
    if (Ticks == 2048) return "long";
    if (Ticks == 1024) return "breve";
    // Each entry is half the one before: 16 ticks is 512 >> 5, so "32nd". A dotted length such as
    // 768 equals no shift and gets nil.
    for (int i = 0; i < NoteTypeCount; ++i)
        if (Ticks == 512 >> i) return NoteTypeNames[i];
    return nullptr;
}

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Bytes outside A..Z, UTF-8 ones included, pass unchanged whatever the locale.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The names looked up, by a hash of their folded bytes (open addressing,
// linear probing): a lookup neither allocates nor calls the locale.
class TNameCodes {
public:
    // Also the size of LookupName's buffer: a longer entry would be stored here but never found.
    static constexpr size_t MaxLength = 32; // no name is longer

    TNameCodes()
    {
        // Skipped names leave a gap in the codes, so the others still match their table index.
        for (int i = 0; i < MusicXMLAllNameCount; ++i)
            if (i != xnInstrumentName && i != xnStealTimePrevious && i != xnStealTimeFollowing) {
                const std::string_view name = MusicXMLNames[i];
                size_t at = Hash(name) & Mask;
                while (FSlots[at].Code) {
                    if (FSlots[at].Name == name) break; // the first of a name stays
                    at = (at + 1) & Mask;
                }
                // A repeated name stopped the probe on a used slot, so it is not stored again.
                if (!FSlots[at].Code) FSlots[at] = {name, i + 1};
            }
    }

    // The code of a folded name; 0 when none.
    int Find(std::string_view Folded) const
    {
        // An empty slot ends the probe. At most 175 names in 512 slots guarantee one; a full table
        // would loop forever on an unknown name.
        for (size_t at = Hash(Folded) & Mask; FSlots[at].Code; at = (at + 1) & Mask)
            if (FSlots[at].Name == Folded) return FSlots[at].Code;
        return 0;
    }

private:
    // One less than a power of two, so that & wraps an index round the table.
    static constexpr size_t Mask = 511;
    struct TSlot {
        std::string_view Name;
        // 0 marks a free slot, hence codes start at 1.
        int Code = 0;
    };
    static size_t Hash(std::string_view s)
    {
        uint32_t h = 2166136261u;
        // The cast keeps bytes above 127 from sign-extending; the product wraps at 32 bits.
        for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        return h;
    }
    std::array<TSlot, Mask + 1> FSlots{};
};

const TNameCodes& NameCodes()
{
    // Built on the first call, which C++ makes thread-safe, and constant from then on.
    static const TNameCodes codes;
    return codes;
}

} // namespace

int NoteTypeTicks(const std::string& Name)
{
    const std::string name = Lower(Name);
    // Each power of two from 2048 to 2 has a name, so the comparison never meets nil. "Quarter"
    // matches at 128; blanks are not trimmed here.
    for (int ticks = 2048; ticks >= 2; ticks /= 2)
        if (name == NoteTypeName(ticks)) return ticks;
    return name == "32th" ? 16 : 0;
}

int LookupName(const std::string& Name)
{
    // " Part-List " shrinks to "part-list", index 2, and returns 3. Text of blanks alone becomes
    // empty and returns 0.
    size_t first = 0, last = Name.size();
    while (first < last && static_cast<unsigned char>(Name[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(Name[last - 1]) <= ' ') --last;
    // Must come before the copy, which has no bound of its own.
    if (last - first > TNameCodes::MaxLength) return 0;
    char folded[TNameCodes::MaxLength];
    for (size_t i = first; i < last; ++i) folded[i - first] = FoldAscii(Name[i]);
    return NameCodes().Find(std::string_view(folded, last - first));
}

} // namespace CvTypes
