/*
 * Turns constant tables into the bytes of library, list, score and MIDI files, all in memory. Most
 * builders fill one of the engine's objects from table rows and pass its writer to Written, which
 * returns the bytes; Make pairs each result with its path. Chord kinds given as short strings
 * become chord codes through Choice and Code, which the guitar frames, the user chords and the
 * example score share. The example needs its order kept: the MusicXML is read, its chord symbols
 * are renamed, the native score is written, and the MIDI file comes from that score read back.
 */
#include "ShippedContent.h"

#include "libraries/Chord.h"
#include "libraries/ChordDescription.h"
#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "libraries/Transports.h"
#include "platform/Stream.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ShippedContent {

namespace {

constexpr uint8_t Treble = 1, Bass = 2, Alto = 3, TrebleOctaveDown = 5, Tab = 13, Drums = 14, OneLine = 15;
// Zero is a real style, the brace, so having no accolade needs a value of its own, 255.
constexpr uint8_t Brace = 0, Bracket = 1, NoAccolade = 255;
constexpr uint8_t ModeNone = 0, ModeInstrument = 1, ModeGroup = 2;

// Runs Write on a memory stream and returns the bytes by value, so they outlive the local stream.
// An exception from the writer passes through, and no half-written result is returned.
template <class F> std::vector<uint8_t> Written(F&& Write)
{
    TMemoryStream stream;
    Write(stream);
    return stream.Bytes();
}

// Copies the characters one to one, without a closing zero or any line-end translation, so a list
// file has the same bytes on every platform.
std::vector<uint8_t> Text(const std::string& S) { return {S.begin(), S.end()}; }

// ---- transpositions and instruments ----

std::vector<uint8_t> TranspositionLibrary()
{
    TCvTransports library;
    for (const TTranspositionRow& row : Transpositions()) {
        TCvTransportDescription* d = library.Add();
        d->Name = row.Name;
        // The count is set before entry 0 is assigned; keep that order. Every row has just one
        // entry, its shift in semitones.
        d->SetEntryCount(1);
        d->Entries()[0] = Transport::MakeEntry(row.Semitones);
    }
    return Written([&](TStream& S) { library.WriteToStream(S); });
}

// The staff count is tested before the group, so an instrument on several staves gets its own
// brace whatever its group: Piano and Marimba, with two clefs, take the brace, Violin takes the
// group bracket, and Flute does too. Classical Guitar, with one staff and a group not named here,
// gets no accolade.
void Accolade(const std::string& Group, uint8_t Staves, TCvInstrumentDescription& D)
{
    // The names must match the Group column of Instruments to the letter; a new or respelled group
    // falls through to no accolade.
    const bool bracketed = Group == "Woodwinds" || Group == "Brass" || Group == "Voices" || Group == "Strings";
    if (Staves > 1) {
        D.SetAccoladeStyle(Brace);
        D.SetAccoladeMode(ModeInstrument);
    } else if (bracketed) {
        D.SetAccoladeStyle(Bracket);
        D.SetAccoladeMode(ModeGroup);
    } else {
        D.SetAccoladeStyle(NoAccolade);
        D.SetAccoladeMode(ModeNone);
    }
}

std::vector<uint8_t> InstrumentLibrary()
{
    TCvInstruments library;
    for (const TInstrumentRow& row : Instruments()) {
        TCvInstrumentDescription* d = library.Add();
        d->Name = row.Name;
        d->Abbreviation = row.Abbreviation;
        d->Group = row.Group;
        d->SetTimbre(row.Timbre);
        // The number of clefs in the row is the number of staves, and it is set before the clefs
        // are stored by staff index.
        d->SetStaffCount(static_cast<uint8_t>(row.Clefs.size()));
        for (size_t s = 0; s < row.Clefs.size(); ++s) d->SetClef(static_cast<int>(s), row.Clefs[s]);
        d->SetLineCount(row.LineCount);
        d->SetTablature(row.Tablature);
        d->SetOrder(row.Order);
        Accolade(row.Group, static_cast<uint8_t>(row.Clefs.size()), *d);
        // An instrument that sounds as written gets no transposition entry at all, not an entry of
        // zero. The clarinet in B flat gets one entry, made from -2.
        if (row.Semitones != 0) {
            const TCvTransportEntry entry = Transport::MakeEntry(row.Semitones);
            d->SetTransposition(1, &entry);
        }
    }
    return Written([&](TStream& S) { library.WriteToStream(S); });
}

// ---- chords ----

Chord::TPaletteChoice Choice(uint8_t Letter, const std::string& Kind)
{
    // Kinds are compared as whole strings, and one kind may pass several tests: "m7" sets Minor
    // and Number 2, "maj9" sets Major and Number 3. The empty kind passes none and leaves the
    // plain major triad on Letter. An unknown kind would do the same without an error, so a new
    // kind needs its tests here before a table uses it.
    Chord::TPaletteChoice c;
    c.Letter = Letter;
    if (Kind == "m" || Kind == "m7" || Kind == "m6" || Kind == "m9") c.Minor = true;
    if (Kind == "maj7" || Kind == "maj9") c.Major = true;
    // Number is a code and not the figure itself: 2 stands for a seventh, 1 for a sixth, 3 for a
    // ninth and 5 for a thirteenth.
    if (Kind == "7" || Kind == "m7" || Kind == "maj7" || Kind == "7sus4" || Kind == "7b9" || Kind == "7#9")
        c.Number = 2;
    if (Kind == "6" || Kind == "m6") c.Number = 1;
    if (Kind == "9" || Kind == "m9" || Kind == "maj9") c.Number = 3;
    if (Kind == "13") c.Number = 5;
    // Number is already 2 from the test above, so the suspension is added to a seventh chord.
    if (Kind == "7sus4") {
        c.Sus = true;
        c.SusVariant = 2;
    }
    if (Kind == "7b9" || Kind == "7#9") {
        // Slot 2 holds the ninth, here and for "add9". The alteration counts along the page's pair
        // of signs, 1 for "#9" and 2 for "b9", while the seventh under it comes from Number 2
        // above.
        c.AddDown[2] = true;
        c.AddPage[2] = 2; // "#9", "b9"
        c.AddAlteration[2] = Kind == "7b9" ? 2 : 1;
    }
    // Number stays unset, which is what keeps a seventh out: "add9" is the triad and a ninth,
    // while "9" goes through Number 3.
    if (Kind == "add9") {
        c.Add = true;
        c.AddDown[2] = true;
    }
    return c;
}

// The chord code as the palette builds it, cut to its counted length.
std::vector<uint8_t> Code(uint8_t Letter, const std::string& Kind)
{
    std::vector<uint8_t> code = Chord::PaletteChordCode(Choice(Letter, Kind));
    // The first two bytes are counts, so the used length is 2 plus their sum; counts of 3 and 1
    // would keep 6 bytes. Callers take the size of this vector as the length of the chord, so
    // bytes left past the counted end would go into the files.
    code.resize(static_cast<size_t>(2 + code[0] + code[1]));
    return code;
}

// A chord diagram: frets from the lowest string up, -1 muted; fingers 0 none.
struct TFrameRow {
    uint8_t Letter;
    const char* Kind;
    int Frets[6];
    uint8_t Fingers[6];
    int Barre; // the fret of a barre, 0 none
};

// Each row lists its strings in the order of the six-string tuning in GuitarKind. The G row reads:
// lowest string at fret 3 with finger 2, the next at fret 2 with finger 1, three open strings, and
// the highest at fret 3 with finger 3. A fretted string needs a finger from 1 to 4; the tests
// check this.
const std::vector<TFrameRow>& GuitarFrames()
{
    // Letters count from C and not from A, as Choice and the chord code expect.
    constexpr uint8_t C = 0, D = 1, E = 2, F = 3, G = 4, A = 5, B = 6;
    static const std::vector<TFrameRow> rows = {
        {C, "", {-1, 3, 2, 0, 1, 0}, {0, 3, 2, 0, 1, 0}, 0},     {D, "", {-1, -1, 0, 2, 3, 2}, {0, 0, 0, 1, 3, 2}, 0},
        {E, "", {0, 2, 2, 1, 0, 0}, {0, 2, 3, 1, 0, 0}, 0},      {F, "", {1, 3, 3, 2, 1, 1}, {1, 3, 4, 2, 1, 1}, 1},
        {G, "", {3, 2, 0, 0, 0, 3}, {2, 1, 0, 0, 0, 3}, 0},      {A, "", {-1, 0, 2, 2, 2, 0}, {0, 0, 1, 2, 3, 0}, 0},
        {D, "m", {-1, -1, 0, 2, 3, 1}, {0, 0, 0, 2, 3, 1}, 0},   {E, "m", {0, 2, 2, 0, 0, 0}, {0, 2, 3, 0, 0, 0}, 0},
        {A, "m", {-1, 0, 2, 2, 1, 0}, {0, 0, 2, 3, 1, 0}, 0},    {B, "m", {-1, 2, 4, 4, 3, 2}, {0, 1, 3, 4, 2, 1}, 2},
        {C, "7", {-1, 3, 2, 3, 1, 0}, {0, 3, 2, 4, 1, 0}, 0},    {D, "7", {-1, -1, 0, 2, 1, 2}, {0, 0, 0, 2, 1, 3}, 0},
        {E, "7", {0, 2, 0, 1, 0, 0}, {0, 2, 0, 1, 0, 0}, 0},     {G, "7", {3, 2, 0, 0, 0, 1}, {3, 2, 0, 0, 0, 1}, 0},
        {A, "7", {-1, 0, 2, 0, 2, 0}, {0, 0, 2, 0, 3, 0}, 0},    {B, "7", {-1, 2, 1, 2, 0, 2}, {0, 2, 1, 3, 0, 4}, 0},
        {C, "maj7", {-1, 3, 2, 0, 0, 0}, {0, 3, 2, 0, 0, 0}, 0}, {D, "m7", {-1, -1, 0, 2, 1, 1}, {0, 0, 0, 2, 1, 1}, 0},
        {E, "m7", {0, 2, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}, 0},    {A, "m7", {-1, 0, 2, 0, 1, 0}, {0, 0, 2, 0, 1, 0}, 0},
    };
    return rows;
}

// Guitar must already have its string count and tuning, because both are read here for each string
// mark. It may have at most six strings, the length of the arrays in Row.
void AddFrame(TCvGuitarDescription& Guitar, const TFrameRow& Row)
{
    // Four rows from start fret 0 are enough for the table, whose highest fret is the 4 of B
    // minor; a shape further up the neck needs other values. Muted is 255 because 0 already means
    // an open string or no finger.
    constexpr uint8_t Rows = 4, Muted = 255;
    Guitars::TCvFrame* frame = Guitar.AddFrame();
    frame->SetStartFret(0);
    frame->SetFretRowCount(Rows);
    const std::vector<uint8_t> code = Code(Row.Letter, Row.Kind);
    frame->SetChordSize(code.size());
    frame->ChordCode() = code;
    // Fret flags count from 0: the barre of F at fret 1 sets flag 0, that of B minor at fret 2
    // sets flag 1. The test on Barre also keeps the index from becoming -1.
    if (Row.Barre > 0) frame->SetFretFlag(Row.Barre - 1, 1);
    for (int s = 0; s < Guitar.StringCount(); ++s) {
        const bool muted = Row.Frets[s] < 0;
        const uint8_t finger = muted ? Muted : Row.Fingers[s];
        const uint8_t fret = muted ? Muted : static_cast<uint8_t>(Row.Frets[s]);
        // Packs three bytes: the tuning lowest, then the finger, then the fret. On the C chord the
        // second string has tuning 57, finger 3 and fret 3, which gives 0x030339; the muted lowest
        // string, tuning 52, gives 0xFFFF34.
        frame->SetStringMark(s, Guitar.GetTuning(s) | finger << 8 | fret << 16);
    }
}

std::vector<uint8_t> GuitarKind(bool BassGuitar)
{
    TCvGuitarDescription guitar;
    // These are written pitches, an octave above the sound. With the transposition of -12 set
    // below, the guitar's lowest string 52 sounds as MIDI note 40, and the bass's 40 as 28.
    const std::vector<uint8_t> tuning =
        BassGuitar ? std::vector<uint8_t>{40, 45, 50, 55} : std::vector<uint8_t>{52, 57, 62, 67, 71, 76};
    guitar.Name = BassGuitar ? "Bass guitar" : "Guitar";
    // The same name is the stem of the .gtr path and the entry in Guitars.ini, both set in Make;
    // change all three together.
    guitar.FileName = BassGuitar ? "Bass4" : "Guitar6";
    guitar.SetStringCount(static_cast<int>(tuning.size()));
    guitar.SetFretCount(BassGuitar ? 20 : 19);
    guitar.SetTimbre(BassGuitar ? 33 : 24);
    for (size_t s = 0; s < tuning.size(); ++s) guitar.SetTuning(static_cast<int>(s), tuning[s]);
    // Written an octave above the sound, as guitars and basses are.
    const TCvTransportEntry down = Transport::MakeEntry(-12);
    guitar.SetTransposition(1, &down);
    // The diagrams are drawn for six strings, so the bass gets none. They come last because
    // AddFrame reads the string count and the tuning set above.
    if (!BassGuitar)
        for (const TFrameRow& row : GuitarFrames()) AddFrame(guitar, row);
    return Written([&](TStream& S) { guitar.WriteToStream(S); });
}

// A user chord stored on C: its name after the root, its notes (steps from C
// in the octave of middle C, -1 flat, +1 sharp).
struct TUserChordRow {
    // Also the stem of the .chd file and the entry in Chords.ini, so it must be unique. It may
    // differ from the name shown: "aug" is shown as "+".
    const char* FileName;
    const char* Kind;   // a palette kind, or "" for Tokens
    const char* Tokens; // a name the palette cannot build
    const char* Description;
    const char* Group;
    // Steps count letters and not semitones: {6, -1} is B flat, and {8, 0} is the D of the next
    // octave, the ninth.
    std::vector<std::pair<int, int>> Notes; // step from C (0..), alteration
};

// The order of the rows is the numbering in Chords.ini, where the first row becomes Chord0. Only
// the sign of an alteration is used later, so a double flat cannot be given; "dim7" has its top
// note as A, {5, 0}.
const std::vector<TUserChordRow>& UserChords()
{
    static const std::vector<TUserChordRow> rows = {
        {"maj7", "maj7", "", "major seventh", "Seventh chords", {{0, 0}, {2, 0}, {4, 0}, {6, 0}}},
        {"m7", "m7", "", "minor seventh", "Seventh chords", {{0, 0}, {2, -1}, {4, 0}, {6, -1}}},
        {"7sus4",
         "7sus4",
         "",
         "dominant seventh with a suspended fourth",
         "Seventh chords",
         {{0, 0}, {3, 0}, {4, 0}, {6, -1}}},
        {"m7b5", "", "m7b5", "half-diminished seventh", "Seventh chords", {{0, 0}, {2, -1}, {4, -1}, {6, -1}}},
        {"dim7", "", "dim7", "diminished seventh", "Seventh chords", {{0, 0}, {2, -1}, {4, -1}, {5, 0}}},
        {"aug", "", "+", "augmented triad", "Triads", {{0, 0}, {2, 0}, {4, 1}}},
        {"6", "6", "", "major sixth", "Added tones", {{0, 0}, {2, 0}, {4, 0}, {5, 0}}},
        {"m6", "m6", "", "minor sixth", "Added tones", {{0, 0}, {2, -1}, {4, 0}, {5, 0}}},
        {"add9", "add9", "", "major triad with an added ninth", "Added tones", {{0, 0}, {2, 0}, {4, 0}, {8, 0}}},
        {"9", "9", "", "dominant ninth", "Extended chords", {{0, 0}, {2, 0}, {4, 0}, {6, -1}, {8, 0}}},
        {"maj9", "maj9", "", "major ninth", "Extended chords", {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}},
        {"m9", "m9", "", "minor ninth", "Extended chords", {{0, 0}, {2, -1}, {4, 0}, {6, -1}, {8, 0}}},
        {"7b9",
         "7b9",
         "",
         "dominant seventh with a flat ninth",
         "Altered chords",
         {{0, 0}, {2, 0}, {4, 0}, {6, -1}, {8, -1}}},
        {"7#9",
         "7#9",
         "",
         "dominant seventh with a sharp ninth",
         "Altered chords",
         {{0, 0}, {2, 0}, {4, 0}, {6, -1}, {8, 1}}},
    };
    return rows;
}

// Builds one chord in two parts, the name as token records and the sound as note items, and
// returns it as file bytes. Nothing compares the two, so a row's Notes must be kept in step with
// its Kind or Tokens.
std::vector<uint8_t> UserChord(const TUserChordRow& Row)
{
    TCvChordDescription chord;
    chord.FileName = Row.FileName;
    chord.Description = Row.Description;
    chord.Group = Row.Group;
    chord.FixedOctave = 1;
    // Looks at the first character, so an unused Kind must be an empty string and never null.
    if (*Row.Kind) {
        // The engine's own name of the chord on C, without its root.
        std::vector<TCvChordRecord> tokens;
        Chord::ChordCodeToTokens(Code(0, Row.Kind).data(), tokens);
        // Dropping the first record relies on the root being a record of its own at the front, and
        // on the list not being empty.
        chord.Tokens.assign(tokens.begin() + 1, tokens.end());
    } else {
        // The whole name goes into one record, "m7b5" for instance, unlike the palette kinds,
        // whose records come from the engine.
        TCvChordRecord token;
        token.Text = Row.Tokens;
        token.SetLevel(1);
        token.SetAnchor(1);
        chord.Tokens.push_back(token);
    }
    constexpr uint8_t MiddleOctave = 5, Flat = 0, Sharp = 2;
    for (const auto& [step, alteration] : Row.Notes) {
        // The second argument is what attaches the note to the chord, and below it the accidental
        // to its note; nothing else here links them before the chord is written.
        auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, &chord));
        const int octave = MiddleOctave + step / 7;
        // The octave goes into the high four bits and the step within it into the low four. The
        // root {0, 0} gives 0x50; the ninth {8, 0} gives octave 5 + 1 and step 1, so 0x61. Steps
        // must not be negative, since / and % would then give no valid pair.
        note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(octave << 4 | step % 7));
        if (alteration != 0) {
            TCvItem* mark = CvEditor::CreateItem(ikAccidental, note);
            mark->PutU8(MarkBlock::Value, alteration < 0 ? Flat : Sharp);
        }
    }
    return Written([&](TStream& S) { chord.WriteToStream(S); });
}

// Writes a count and then keys numbered from 0, so the last number is one less than the count. Two
// guitars give "[Guitar]", "GuitarMax=2", "Guitar0=Guitar6" and "Guitar1=Bass4", each on its own
// line. Names go in unescaped and must not hold a line break.
std::vector<uint8_t> ListFile(const char* Section, const char* CountKey, const char* Key,
                              const std::vector<std::string>& Names)
{
    std::string text = std::string("[") + Section + "]\n" + CountKey + "=" + std::to_string(Names.size()) + "\n";
    for (size_t i = 0; i < Names.size(); ++i) text += Key + std::to_string(i) + "=" + Names[i] + "\n";
    return Text(text);
}

// ---- the example score ----

std::vector<uint8_t> ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    // Without this check a missing source would come back as an empty vector, just like an empty
    // file.
    if (!in) throw std::runtime_error("cannot read " + Path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The song's chord symbols as the Chords palette writes them, one a measure
// of the voice (the MusicXML chord kinds only say which chord sounds).
void NameChords(TCvScore& Score)
{
    constexpr uint8_t C = 0, D = 1, E = 2, G = 4, A = 5;
    const std::pair<uint8_t, const char*> chords[] = {{G, ""},  {D, ""},   {C, ""},  {G, ""},
                                                      {E, "m"}, {A, "m7"}, {D, "7"}, {G, ""}};
    // Counts the symbols renamed so far across all measures, so the table follows the order of the
    // items in the first part of the first piece and not the measure numbers.
    size_t next = 0;
    for (TCvMeasure* measure : Score.GetPiece(0)->GetPart(0)->Measures())
        for (TCvItem* item : measure->Items())
            if (item->Kind() == ikChordSymbol && next < std::size(chords)) {
                const std::vector<uint8_t> code = Code(chords[next].first, chords[next].second);
                auto* chord = static_cast<TCvChord*>(item);
                // The data and the records are separate and both must come from the same code, or
                // the symbol would show another name than the chord it holds. The sixth symbol,
                // {A, "m7"}, becomes letter 5 with Minor and Number 2 and shows as Am7.
                chord->SetData(code.data(), code.size());
                // The texts the score shows, as the program names every chord symbol.
                Chord::ChordCodeToTokens(code.data(), chord->Records());
                ++next;
            }
    // Stops the build when the song has fewer symbols than the table, which would otherwise leave
    // the last names unused without notice.
    if (next != std::size(chords)) throw std::runtime_error("the song has another number of chord symbols");
}

} // namespace

// Shifts run from the written to the sounding pitch, so negative ones sound lower; -14 is an
// octave and a major second. Keep each shift unique, because the tests look a row up by its
// offsets and expect its own index back.
const std::vector<TTranspositionRow>& Transpositions()
{
    static const std::vector<TTranspositionRow> rows = {
        {"B flat (major second down)", -2},
        {"A (minor third down)", -3},
        {"G (fourth down)", -5},
        {"F (fifth down)", -7},
        {"E flat (major sixth down)", -9},
        {"Octave down", -12},
        {"B flat (major ninth down)", -14},
        {"E flat (octave and major sixth down)", -21},
        {"D (major second up)", 2},
        {"E flat (minor third up)", 3},
        {"Octave up", 12},
        {"Two octaves up", 24},
    };
    return rows;
}

// The values fill TInstrumentRow by position: the tablature guitar has timbre 24, one Tab clef,
// shift -12, order 59, six lines and the tablature flag. Timbres are General MIDI programs counted
// from 0, so the violin is 40. Any shift other than 0 needs a row in Transpositions, which the
// tests check. Order rises down the table with gaps between the groups, which leave room for
// additions.
const std::vector<TInstrumentRow>& Instruments()
{
    static const std::vector<TInstrumentRow> rows = {
        {"Piccolo", "Picc.", "Woodwinds", 72, {Treble}, 12, 10, 5, false},
        {"Flute", "Fl.", "Woodwinds", 73, {Treble}, 0, 11, 5, false},
        {"Oboe", "Ob.", "Woodwinds", 68, {Treble}, 0, 12, 5, false},
        {"English Horn", "E.H.", "Woodwinds", 69, {Treble}, -7, 13, 5, false},
        {"Clarinet in B flat", "Cl.", "Woodwinds", 71, {Treble}, -2, 14, 5, false},
        {"Bass Clarinet", "B. Cl.", "Woodwinds", 71, {Treble}, -14, 15, 5, false},
        {"Bassoon", "Bsn.", "Woodwinds", 70, {Bass}, 0, 16, 5, false},
        {"Contrabassoon", "Cbsn.", "Woodwinds", 70, {Bass}, -12, 17, 5, false},
        {"Soprano Saxophone", "S. Sax.", "Woodwinds", 64, {Treble}, -2, 18, 5, false},
        {"Alto Saxophone", "A. Sax.", "Woodwinds", 65, {Treble}, -9, 19, 5, false},
        {"Tenor Saxophone", "T. Sax.", "Woodwinds", 66, {Treble}, -14, 20, 5, false},
        {"Baritone Saxophone", "Bar. Sax.", "Woodwinds", 67, {Treble}, -21, 21, 5, false},
        {"Horn in F", "Hn.", "Brass", 60, {Treble}, -7, 30, 5, false},
        {"Trumpet in B flat", "Tpt.", "Brass", 56, {Treble}, -2, 31, 5, false},
        {"Trombone", "Tbn.", "Brass", 57, {Bass}, 0, 32, 5, false},
        {"Bass Trombone", "B. Tbn.", "Brass", 57, {Bass}, 0, 33, 5, false},
        {"Tuba", "Tba.", "Brass", 58, {Bass}, 0, 34, 5, false},
        {"Timpani", "Timp.", "Percussion", 47, {Bass}, 0, 40, 5, false},
        {"Drum Set", "Dr.", "Percussion", 0, {Drums}, 0, 41, 5, false},
        {"Percussion", "Perc.", "Percussion", 0, {OneLine}, 0, 42, 1, false},
        {"Glockenspiel", "Glk.", "Percussion", 9, {Treble}, 24, 43, 5, false},
        {"Xylophone", "Xyl.", "Percussion", 13, {Treble}, 12, 44, 5, false},
        {"Vibraphone", "Vib.", "Percussion", 11, {Treble}, 0, 45, 5, false},
        {"Marimba", "Mar.", "Percussion", 12, {Treble, Bass}, 0, 46, 5, false},
        {"Piano", "Pno.", "Keyboards", 0, {Treble, Bass}, 0, 50, 5, false},
        {"Harpsichord", "Hpd.", "Keyboards", 6, {Treble, Bass}, 0, 51, 5, false},
        {"Organ", "Org.", "Keyboards", 19, {Treble, Bass}, 0, 52, 5, false},
        {"Celesta", "Cel.", "Keyboards", 8, {Treble, Bass}, 12, 53, 5, false},
        {"Harp", "Hp.", "Keyboards", 46, {Treble, Bass}, 0, 54, 5, false},
        {"Classical Guitar", "Gtr.", "Guitars", 24, {Treble}, -12, 56, 5, false},
        {"Acoustic Guitar", "A. Gtr.", "Guitars", 25, {Treble}, -12, 57, 5, false},
        {"Electric Guitar", "E. Gtr.", "Guitars", 27, {Treble}, -12, 58, 5, false},
        {"Guitar (tablature)", "Gtr.", "Guitars", 24, {Tab}, -12, 59, 6, true},
        {"Electric Bass", "E. Bass", "Guitars", 33, {Bass}, -12, 60, 5, false},
        {"Soprano", "S.", "Voices", 52, {Treble}, 0, 62, 5, false},
        {"Alto", "A.", "Voices", 52, {Treble}, 0, 63, 5, false},
        {"Tenor", "T.", "Voices", 52, {TrebleOctaveDown}, 0, 64, 5, false},
        {"Bass", "B.", "Voices", 52, {Bass}, 0, 65, 5, false},
        {"Violin", "Vln.", "Strings", 40, {Treble}, 0, 70, 5, false},
        {"Viola", "Vla.", "Strings", 41, {Alto}, 0, 71, 5, false},
        {"Violoncello", "Vc.", "Strings", 42, {Bass}, 0, 72, 5, false},
        {"Contrabass", "Cb.", "Strings", 43, {Bass}, -12, 73, 5, false},
    };
    return rows;
}

// Returns the complete list or throws, for example when the MusicXML cannot be read; nothing is
// written to disk here. Source is used without a closing slash. The result must depend on the
// tables and the source alone, since the tests call this twice and compare the bytes.
std::vector<TFile> Make(const std::string& Source)
{
    std::vector<TFile> files;
    files.push_back({"defaults/Templates/Default.trn", TranspositionLibrary()});
    files.push_back({"defaults/Templates/Default.int", InstrumentLibrary()});
    files.push_back({"defaults/Templates/Guitar6.gtr", GuitarKind(false)});
    files.push_back({"defaults/Templates/Bass4.gtr", GuitarKind(true)});
    files.push_back({"defaults/Guitars.ini", ListFile("Guitar", "GuitarMax", "Guitar", {"Guitar6", "Bass4"})});
    std::vector<std::string> chords;
    for (const TUserChordRow& row : UserChords()) {
        // The file and its list entry come from the same pass over the rows, so Chords.ini names
        // exactly the chord files made here, in the same order.
        files.push_back({std::string("defaults/Templates/") + row.FileName + ".chd", UserChord(row)});
        chords.push_back(row.FileName);
    }
    files.push_back({"defaults/Chords.ini", ListFile("Chords", "ChordMax", "Chord", chords)});

    // The example: the song's MusicXML read by the engine, written as a native score and as MIDI.
    TCvScore score;
    TMemoryStream xml(ReadFile(Source + "/EveningSong.musicxml"));
    score.ReadMusicXML(xml);
    // Has to run between reading and writing, otherwise the native score and the MIDI file made
    // from it would keep the symbols as MusicXML gave them.
    NameChords(score);
    files.push_back({"DemoFiles/examples.sfd", Written([&](TStream& S) { score.WriteScoreStream(S); })});
    // The device test plays the song as the program plays the example it opens.
    TCvScore opened;
    // The last element is still the examples.sfd just added; a file pushed in between would be
    // loaded in its place.
    TMemoryStream native(files.back().Bytes);
    opened.LoadFromStream(native, "examples.sfd");
    files.push_back({"Templates/test.mid", Written([&](TStream& S) { opened.WriteMidiFile(S); })});
    return files;
}

} // namespace ShippedContent
