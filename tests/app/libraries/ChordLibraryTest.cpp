// Chord codes turned into notes, the chord palette's code, and user chords
// with their files and list file.

#include "libraries/Chord.h"
#include "libraries/ChordDescription.h"
#include "LibraryFiles.h"
#include "platform/IniFile.h"
#include "score/exchange/MusicXMLTestScore.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace ChordLibraryTestCases {

namespace {

using LibTest::TBytes;
namespace fs = std::filesystem;

// "C E G Bb D'": a letter per used record with its accidental and an
// apostrophe per octave above the root's; "-" for an empty record.
std::string Notes(const std::vector<uint8_t>& Code)
{
    // The code array goes in as a bare pointer, so its own leading bytes must tell the converter
    // where it ends. The records are filled with 0xAA first, so a used record left partly
    // unwritten would show up as a wrong letter, accidental or octave instead of passing as zero.
    Chord::TChordNotes records;
    for (auto& r : records) r.fill(0xAA); // what was there goes
    const int count = Chord::ChordCodeToNotes(Code.data(), records);
    std::string text;
    for (int i = 0; i < count; ++i) {
        const Chord::TChordNote& r = records[static_cast<size_t>(i)];
        if (!text.empty()) text += ' ';
        // Step 0 marks a used record with no note in it, such as a third that was left out. It
        // must be caught before the letter lookup, where step - 1 would index in front of the
        // string.
        if (r[Chord::NoteByte::Step] == 0) {
            text += '-';
            continue;
        }
        // Steps count from 1 here, so 1 is C and 7 is B, while the root byte of a chord code
        // counts its letters from 0.
        text += "CDEFGAB"[r[Chord::NoteByte::Step] - 1];
        switch (r[Chord::NoteByte::Accidental]) {
        case Chord::acFlat: text += "b"; break;
        case Chord::acDoubleFlat: text += "bb"; break;
        case Chord::acSharp: text += "#"; break;
        case Chord::acDoubleSharp: text += "##"; break;
        default: break;
        }
        // The octave is a repeat count: 0 adds nothing and 2 adds two apostrophes.
        text += std::string(r[Chord::NoteByte::Octave], '\'');
    }
    return text;
}

TEST(ChordLibrary, CodesGiveTheNotesOfTheChord)
{
    // A code starts with the number of root and modifier bytes, then a flag for a bass byte after
    // them. In {3, 1, 0x13, 0x10, 0x20, 0x22} the three bytes are F sharp, the base number and
    // minor, and 0x22 is the bass, E flat. A root or bass byte holds its accidental in the high
    // four bits (1 sharp, 2 flat) and its letter in the low four (C is 0). Bass goes to the eighth
    // record, so the four unused ones before it print as "-".
    const struct {
        std::vector<uint8_t> Code;
        const char* Notes;
    } cases[] = {
        {{0, 0}, ""},
        {{2, 0, 0x00, 0x10}, "C E G"},
        {{2, 0, 0x00, 0x11}, "C E G A"},
        {{3, 0, 0x00, 0x12, 0x20}, "C Eb G Bb"},
        {{2, 0, 0x00, 0x13}, "C E G Bb D'"}, // a ninth is D, an octave up
        {{2, 0, 0x00, 0x14}, "C E G Bb D' F'"},
        {{2, 0, 0x00, 0x15}, "C E G Bb D' - A'"},
        {{3, 0, 0x00, 0x10, 0x30}, "C E G#"},
        {{3, 0, 0x00, 0x10, 0x40}, "C F G"}, // the fourth replaces the third
        {{3, 0, 0x00, 0x10, 0x50}, "C - G"},
        {{3, 0, 0x00, 0x10, 0x53}, "C E -"},
        {{3, 0, 0x00, 0x12, 0x96}, "C E Gb Bb"},
        {{3, 0, 0x00, 0x10, 0xB1}, "C E G B"},
        {{3, 0, 0x00, 0x12, 0xC5}, "C E G Bb D#'"},
        {{3, 0, 0x00, 0x10, 0xD0}, "C E G - - F'"},
        {{3, 0, 0x00, 0x12, 0xE0}, "C E G Bb - - A'"},
        {{2, 0, 0x22, 0x12}, "Eb G Bb Db'"},
        {{2, 0, 0x06, 0x13}, "B D#' F#' A' C#''"},
        {{3, 1, 0x13, 0x10, 0x20, 0x22}, "F# A C#' - - - - Eb"},
    };
    // Root byte and last byte are printed on failure, because the rows carry no names of their
    // own.
    for (const auto& c : cases) EXPECT_EQ(Notes(c.Code), c.Notes) << int(c.Code[2]) << " " << int(c.Code.back());
}

TEST(ChordLibrary, AccidentalsRiseAndFall)
{
    const struct {
        uint8_t From, Raised, Lowered;
    } cases[] = {
        {Chord::acNone, Chord::acSharp, Chord::acFlat},        {Chord::acFlat, Chord::acNone, Chord::acDoubleFlat},
        {Chord::acSharp, Chord::acDoubleSharp, Chord::acNone}, {Chord::acDoubleFlat, Chord::acSharp, Chord::acFlat},
        {Chord::acDoubleSharp, Chord::acSharp, Chord::acFlat},
    };
    for (const auto& c : cases) {
        Chord::TChordNotes r{};
        // The functions take a record index and change that record in place; 3 is an arbitrary one
        // within the array.
        r[3][Chord::NoteByte::Accidental] = c.From;
        Chord::RaiseAccidental(3, r);
        EXPECT_EQ(r[3][Chord::NoteByte::Accidental], c.Raised);
        // Raising has already changed the record, so the starting value is put back. Without this,
        // a flat raised to none would be lowered to a flat again, not to the double flat in the
        // table.
        r[3][Chord::NoteByte::Accidental] = c.From;
        Chord::LowerAccidental(3, r);
        EXPECT_EQ(r[3][Chord::NoteByte::Accidental], c.Lowered);
    }
}

TEST(ChordLibrary, PaletteChoicesBecomeCodes)
{
    Chord::TPaletteChoice none;
    // The no-chord choice overrides the minor button set below it, and the result is still twenty
    // bytes long, all zero.
    none.NoChord = true;
    none.Minor = true;
    EXPECT_EQ(Chord::PaletteChordCode(none), std::vector<uint8_t>(20, 0));

    Chord::TPaletteChoice minorSeventh;
    // The letter keeps its default of C, so the sharp alone makes the root byte 0x10.
    minorSeventh.Diesis = true;
    minorSeventh.Minor = true;
    minorSeventh.Major = true; // minor wins
    // Number is an index, not an interval: 2 selects the seventh and gives 0x12.
    minorSeventh.Number = 2;
    minorSeventh.Bass = true;
    minorSeventh.BassLetter = 6;
    minorSeventh.BassBemol = true;
    // Six bytes carry the chord: count 3, bass flag 1, root 0x10, minor 0x20, seventh 0x12, and
    // bass 0x26, a B (6) with a flat (2 in the high four bits). The bass is not part of the count,
    // and the rest of the twenty bytes must stay zero.
    std::vector<uint8_t> expected(20, 0);
    const uint8_t head[] = {3, 1, 0x10, 0x20, 0x12, 0x26};
    std::copy(std::begin(head), std::end(head), expected.begin());
    EXPECT_EQ(Chord::PaletteChordCode(minorSeventh), expected);

    Chord::TPaletteChoice busy;
    busy.Letter = 4;
    busy.Bemol = true;
    busy.Major = true;
    busy.MajorVariant = 1;
    busy.Sus = true;
    busy.SusVariant = 2;
    busy.Omit = true; // suspension wins
    busy.Bracket = busy.Place = busy.Add = true;
    // The three arrays run side by side over the tones 5, 7, 9, 11 and 13, and a tone counts when
    // its AddDown entry is true. Here the 5, 9 and 13 are down, giving 0x90, 0xC6 and 0xE3: the
    // high four bits name the tone, and the low four combine its page and alteration.
    busy.AddDown = {true, false, true, false, true};
    busy.AddPage = {3, 0, 2, 0, 1};
    busy.AddAlteration = {0, 0, 2, 0, 1};
    const std::vector<uint8_t> code = Chord::PaletteChordCode(busy);
    const uint8_t items[] = {10, 0, 0x24, 0x31, 0x10, 0x42, 0x70, 0x60, 0x80, 0x90, 0xC6, 0xE3};
    // Just the twelve listed bytes are compared. The count of 10 covers the root 0x24 and the nine
    // bytes behind it, with no bass flag set.
    EXPECT_TRUE(std::equal(std::begin(items), std::end(items), code.begin()));
    // Turning the code back into text checks that the palette and the naming code agree on the
    // bytes. The base number byte 0x10 adds no word, and the bracket closes after the last added
    // tone.
    std::vector<TCvChordRecord> tokens;
    CvElements::ChordCodeToTokens(code.data(), tokens);
    std::string text;
    for (const auto& t : tokens) text += t.Text + " ";
    EXPECT_EQ(text, "G b M sus4 ( add 5 b9 +13 ) ");
}

// The palette's choice for a row of buttons: the root ("D", "Bb"), then
// "m", "maj", "sus4", "omit5", "add", a base number ("base7"), tones ("t7",
// "t9b": a tone with its alteration on the sharp-and-flat page) and "/E".
Chord::TPaletteChoice Buttons(const std::string& Row)
{
    Chord::TPaletteChoice c;
    std::istringstream words(Row);
    std::string w;
    // Gives C as 0 up to B as 6, the numbering of the palette's letters. A character outside the
    // seven becomes 255, because find's npos is cut to one byte.
    auto letter = [](char L) { return static_cast<uint8_t>(std::string("CDEFGAB").find(L)); };
    words >> w;
    c.Letter = letter(w[0]);
    c.Bemol = w.size() > 1 && w[1] == 'b';
    c.Diesis = w.size() > 1 && w[1] == '#';
    // The order of these lists matters, since a word's position is stored as the variant number:
    // "sus4" is at 2, the same value that gives 0x42 in a code.
    const std::vector<std::string> sus = {"sus", "sus2", "sus4"}, omit = {"omit3", "omit5", "no3", "no5"};
    const std::vector<std::string> tones = {"5", "7", "9", "11", "13"};
    while (words >> w) {
        // The lambda captures w by reference, so it looks up the word as it stands at the call,
        // including after a prefix has been cut off. A word that is not found gives the list's
        // size, which the sus and omit branches use as their test.
        const auto at = [&](const std::vector<std::string>& List) {
            return static_cast<uint8_t>(std::find(List.begin(), List.end(), w) - List.begin());
        };
        if (w == "m" || w == "mi" || w == "min") {
            c.Minor = true;
            c.MinorVariant = at({"m", "mi", "min"});
        } else if (w == "maj" || w == "M") {
            c.Major = true;
            c.MajorVariant = at({"maj", "M"});
        } else if (w.rfind("base", 0) == 0) {
            // With the prefix gone, "base9" becomes "9" at position 3, which is the base number
            // for a ninth.
            w = w.substr(4);
            c.Number = at({"5", "6", "7", "9", "11", "13"});
        } else if (at(sus) < sus.size()) {
            c.Sus = true;
            c.SusVariant = at(sus);
        } else if (at(omit) < omit.size()) {
            c.Omit = true;
            c.OmitVariant = at(omit);
        } else if (w == "add") {
            c.Add = true;
        } else if (w[0] == 't') {
            // A trailing sign is taken off together with the leading t: "t9b" leaves "9", index 2,
            // with the sign b.
            const char sign = w.back() == '#' || w.back() == 'b' ? w.back() : 0;
            w = w.substr(1, w.size() - 1 - (sign ? 1 : 0));
            // The index goes straight into the three arrays, so a tone word must be one of the
            // five in the list.
            const size_t i = at(tones);
            c.AddDown[i] = true;
            c.AddPage[i] = 2;
            c.AddAlteration[i] = sign == '#' ? 1 : sign == 'b' ? 2 : 0;
        } else if (w[0] == '/') {
            c.Bass = true;
            c.BassLetter = letter(w[1]);
            c.BassBemol = w.size() > 2 && w[2] == 'b';
            c.BassDiesis = w.size() > 2 && w[2] == '#';
        }
    }
    // A word that matches no branch leaves the choice as it was, so a misspelt button shows up
    // later as a wrong chord name.
    return c;
}

std::string NameOf(const TCvChord& Chord)
{
    // Tokens are joined in record order with nothing between them, so a raised or lowered token
    // reads like any other.
    std::string name;
    for (const TCvChordRecord& token : Chord.Records()) name += token.Text;
    return name;
}

// Every chord the palette's buttons make is written with the MusicXML kind
// that names it, and a score that reads it back names it as it was entered
// ("C" with the tone "7" is C7, a dominant seventh, never C with an added 7).
TEST(ChordLibrary, PaletteChordsKeepTheirKindThroughMusicXML)
{
    // Name and kind can part ways. Tones are named from the fifth upward whatever their order in
    // the row, so "C m t7 t5b" is entered as "Cmb57", yet its kind is half-diminished and it
    // returns as "Cm7b5". With "add" a tone stays outside the kind: "E add t7" is written as
    // major, where "D t7" is dominant. Spelling variants are lost too, so "Cmi7" returns as "Cm7".
    const struct {
        const char* Buttons;
        const char* Name; // as entered
        const char* Kind; // as written
        const char* Back; // as read back, where its spelling differs
    } rows[] = {
        {"C", "C", "major", nullptr},
        {"C m", "Cm", "minor", nullptr},
        {"D t7", "D7", "dominant", nullptr},
        {"C maj t7", "Cmaj7", "major-seventh", nullptr},
        {"A m t7", "Am7", "minor-seventh", nullptr},
        {"A m t7 /G", "Am7/G", "minor-seventh", nullptr},
        {"C t7#", "C#7", "major-seventh", "Cmaj7"},
        {"C m t7#", "Cm#7", "major-minor", "Cmmaj7"},
        {"G t9", "G9", "dominant-ninth", nullptr},
        {"F maj t9", "Fmaj9", "major-ninth", nullptr},
        {"D m t11", "Dm11", "minor-11th", nullptr},
        {"G t13", "G13", "dominant-13th", nullptr},
        {"G t7 t9", "G79", "dominant-ninth", "G9"},
        {"G t7 t9b", "G7b9", "dominant", nullptr},
        {"C m t7 t5b", "Cmb57", "half-diminished", "Cm7b5"},
        {"C t7 t5#", "C#57", "dominant", "C7#5"},
        {"C t5#", "C#5", "major", nullptr},
        {"C t5", "C5", "power", nullptr},
        {"E add t9", "Eadd9", "major", nullptr},
        {"E add t7", "Eadd7", "major", nullptr},
        {"C base6", "C6", "major-sixth", nullptr},
        {"C m base6", "Cm6", "minor-sixth", nullptr},
        {"D base7", "D7", "dominant", nullptr},
        {"C maj base7", "Cmaj7", "major-seventh", nullptr},
        {"A m base7", "Am7", "minor-seventh", nullptr},
        {"C base9", "C9", "dominant-ninth", nullptr},
        {"C maj base9", "Cmaj9", "major-ninth", nullptr},
        {"C m base9", "Cm9", "minor-ninth", nullptr},
        {"C base11", "C11", "dominant-11th", nullptr},
        {"C base13", "C13", "dominant-13th", nullptr},
        {"C m base13", "Cm13", "minor-13th", nullptr},
        {"C sus2", "Csus2", "suspended-second", nullptr},
        {"C sus4", "Csus4", "suspended-fourth", nullptr},
        {"G base7 sus4", "G7sus4", "suspended-fourth", "Gsus4b7"}, // the same tones, the seventh read as added
        {"C omit5", "Comit5", "major", nullptr},
        {"C mi base7", "Cmi7", "minor-seventh", "Cm7"},
        {"Bb base7 /Ab", "Bb7/Ab", "dominant", nullptr},
        {"F# m base7 t5b", "F#m7b5", "half-diminished", nullptr},
    };
    // One 4/4 measure with a whole note and a C major harmony. The harmony is there so that the
    // score holds a chord symbol whose code each row can replace.
    const std::string document =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1"><part-name>Guitar</part-name>)"
        R"(</score-part></part-list><part id="P1"><measure><attributes><divisions>1</divisions><time><beats>4)"
        R"(</beats><beat-type>4</beat-type></time></attributes><harmony><root><root-step>C</root-step></root>)"
        R"(<kind>major</kind></harmony><note><pitch><step>C</step><octave>4</octave></pitch><duration>4)"
        R"(</duration><type>whole</type></note></measure></part></score-partwise>)";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Buttons);
        // A new score is read for every row, so nothing of the previous chord can reach the next
        // one.
        TCvScore score;
        MusicXMLTest::ReadText(score, document);
        const std::vector<TCvItem*> chords = MusicXMLTest::ItemsOf(score, 0, 0, ikChordSymbol);
        ASSERT_EQ(chords.size(), 1u);
        // The cast relies on the items having been selected by the chord symbol kind.
        auto& chord = static_cast<TCvChord&>(*chords[0]);
        const std::vector<uint8_t> code = Chord::PaletteChordCode(Buttons(r.Buttons));
        // The code bytes must be set before GetChordText, which takes them as input and fills the
        // chord's records, the ones NameOf reads next.
        chord.SetData(code.data(), code.size());
        score.GetChordText(&score, chord.Data().data(), &chord.Records());
        EXPECT_EQ(NameOf(chord), r.Name);

        MusicXMLTest::LayOut(*score.GetPiece(0));
        const std::string xml = MusicXMLTest::WriteText(score);
        // Finding the tag without its closing bracket steps over attributes it may carry, so the
        // text starts after the next ">". If there is no kind at all, npos + 1 wraps to 0 and the
        // comparison fails, where substr with npos would throw.
        const size_t kind = xml.find(">", xml.find("<kind")) + 1;
        EXPECT_EQ(xml.substr(kind, xml.find("</kind>") - kind), r.Kind);
        TCvScore back;
        MusicXMLTest::ReadText(back, xml);
        const std::vector<TCvItem*> read = MusicXMLTest::ItemsOf(back, 0, 0, ikChordSymbol);
        ASSERT_EQ(read.size(), 1u);
        // The records are read without another GetChordText call, so reading the score must have
        // filled them itself. The written XML is printed on failure.
        EXPECT_EQ(NameOf(static_cast<const TCvChord&>(*read[0])), r.Back ? r.Back : r.Name) << xml;
    }
}

// A user chord of two tokens and one note with a flat.
void FillChord(TCvChordDescription& Chord)
{
    // The two tokens set different style fields, so that mixed-up bytes would be noticed in the
    // file: the level of the first lands in its fourth style byte, the anchor of the second in its
    // third.
    Chord.Tokens.resize(2);
    Chord.Tokens[0].Text = "m";
    Chord.Tokens[0].SetLevel(1);
    Chord.Tokens[1].Text = "7";
    Chord.Tokens[1].Settings[0] = 12;
    Chord.Tokens[1].SetAnchor(1);
    Chord.Description = "minor seventh";
    Chord.Group = "Jazz";
    Chord.FixedOctave = 0;
    // Creating the note with the chord as owner also adds it to the chord, which is why GetItem(0)
    // finds it later.
    auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, &Chord));
    // The pitch byte holds the octave in its high four bits and the step, counted from C as 0, in
    // the low four: 0x52 is E in octave 5.
    note->PutU8(NoteBlock::Pitch, 0x52);
    // The accidental belongs to the note, not to the chord, so the chord still counts one item.
    CvEditor::CreateItem(ikAccidental, note);
}

TEST(ChordLibrary, UserChordsWriteTheirBytesAndReadThemBack)
{
    TCvChordDescription chord;
    FillChord(chord);
    // The note's bytes come from the note itself, so the expected file pins down the chord's own
    // layout without repeating how notes are stored.
    const std::vector<uint8_t> noteChunk = LibTest::Written([&](TStream& s) { chord.GetItem(0)->SaveToStream(s); });
    // After the header come the token count and, per token, a style length, the styles and the
    // text. Then follow the description, the item count with the items, the group and the fixed
    // octave.
    const std::vector<uint8_t> expected = TBytes()
                                              .Header(31, "Corvantide Chord file", 880, 5)
                                              .U16(2)
                                              .U8(5)
                                              .U8s({0, 0, 0, 1, 0})
                                              .Str("m")
                                              .U8(5)
                                              .U8s({12, 0, 1, 0, 0})
                                              .Str("7")
                                              .Str("minor seventh")
                                              .U16(1)
                                              .Append(noteChunk)
                                              .Str("Jazz")
                                              .U8(0)
                                              .Data;
    EXPECT_EQ(LibTest::Written([&](TStream& s) { chord.WriteToStream(s); }), expected);

    TCvChordDescription read;
    EXPECT_EQ(read.Loaded, 0);
    // Reading starts from the expected bytes, not from freshly written ones, so it is checked
    // independently of the writer.
    TMemoryStream stream(expected);
    read.ReadFromStream(stream);
    EXPECT_EQ(read.Loaded, 1);
    EXPECT_EQ(read.FileVersion, 880);
    EXPECT_EQ(read.Tokens, chord.Tokens);
    EXPECT_EQ(read.Description, "minor seventh");
    EXPECT_EQ(read.Group, "Jazz");
    EXPECT_EQ(read.FixedOctave, 0);
    ASSERT_EQ(read.ItemCount(), 1);
    EXPECT_EQ(read.GetItem(0)->Owner(), &read);
    // Saving the note again and comparing bytes also covers the accidental inside it, which is not
    // looked at separately.
    EXPECT_EQ(LibTest::Written([&](TStream& s) { read.GetItem(0)->SaveToStream(s); }), noteChunk);
    // A user chord stores no root, so the description puts an X in front of the joined tokens.
    EXPECT_EQ(Chord::ChordDescriptionText(read), "Xm7");
}

TEST(ChordLibrary, OlderChordFilesRead)
{
    // Version 800: the name is one token of a single string.
    TCvChordDescription v800;
    // There is no token count or style length here: the name follows the header directly, then the
    // description, an item count of 0, the group and the octave.
    TMemoryStream s800(TBytes().Header(31, "", 800, 5).Str("maj7").Str("d").U16(0).Str("g").U8(1).Data);
    v800.ReadFromStream(s800);
    ASSERT_EQ(v800.Tokens.size(), 1u);
    EXPECT_EQ(v800.Tokens[0].Text, "maj7");
    EXPECT_EQ(v800.Tokens[0].Settings, (std::array<uint8_t, 5>{}));
    EXPECT_EQ(v800.Group, "g");

    // Tokens of more than five style bytes keep five; fewer leave the rest 0.
    TCvChordDescription styles;
    // Each token's own length byte says how many style bytes to consume. The 6 and 7 are dropped
    // but must still be read past, or the text "a" would be looked for in the wrong place. This
    // stream ends after the tokens, and they are kept all the same.
    TMemoryStream sStyles(TBytes()
                              .Header(31, "", 880, 1)
                              .U16(2)
                              .U8(7)
                              .U8s({1, 2, 3, 4, 5, 6, 7})
                              .Str("a")
                              .U8(2)
                              .U8s({9, 9})
                              .Str("b")
                              .Data);
    styles.ReadFromStream(sStyles);
    ASSERT_EQ(styles.Tokens.size(), 2u);
    EXPECT_EQ(styles.Tokens[0].Settings, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(styles.Tokens[0].Text, "a");
    EXPECT_EQ(styles.Tokens[1].Settings, (std::array<uint8_t, 5>{9, 9, 0, 0, 0}));

    // Marker 51: per note its step and octave, then marks whose first byte names an accidental.
    TCvChordDescription old;
    // Notes and marks each begin with their length in bytes. A step is stored with 21 added, so 21
    // + 4 is G when C is 0, and the 3 in the last note falls below that range.
    TMemoryStream sOld(TBytes()
                           .Header(51, "", 880, 5)
                           .U16(0)
                           .Str("")
                           .U16(3)
                           .U8(2)
                           .U8s({21 + 4, 5}) // G, octave 5
                           .U16(2)
                           .U8(1)
                           .U8('i')
                           .U8(3)
                           .U8s({'z', 0, 0}) // no accidental
                           .U8(2)
                           .U8s({21 + 6, 4}) // B, octave 4
                           .U16(1)
                           .U8(1)
                           .U8('t')
                           .U8(2)
                           .U8s({3, 4}) // no step of the scale: left out
                           .U16(0)
                           .Str("grp")
                           .U8(1)
                           .Data);
    old.ReadFromStream(sOld);
    // Three notes are stored but two remain, since the one without a valid step is dropped.
    ASSERT_EQ(old.ItemCount(), 2);
    const auto* g = static_cast<TCvNote*>(old.GetItem(0));
    // Octave 5 and step 4 are packed into 0x54; the B below becomes 0x46 in the same way.
    EXPECT_EQ(g->GetU8(NoteBlock::Pitch), 0x54);
    // Of the two marks on this note one becomes an item: 'i' gives an accidental of value 2, and
    // 'z' adds nothing.
    ASSERT_EQ(g->ItemCount(), 1);
    EXPECT_EQ(g->GetItem(0)->Kind(), ikAccidental);
    EXPECT_EQ(g->GetItem(0)->GetU8(MarkBlock::Value), 2);
    const auto* b = static_cast<TCvNote*>(old.GetItem(1));
    EXPECT_EQ(b->GetU8(NoteBlock::Pitch), 0x46);
    EXPECT_EQ(b->GetItem(0)->GetU8(MarkBlock::Value), 6);
    // The group lies behind the notes, so reading it correctly shows that the dropped note and the
    // ignored mark were consumed to their last byte.
    EXPECT_EQ(old.Group, "grp");

    // A marker other than 31 or 51 is refused, and so is version 881 under both of them, one above
    // the 880 that reads. The messages are compared letter for letter.
    for (const auto& [file, message] : std::vector<std::pair<std::vector<uint8_t>, std::string>>{
             {TBytes().Header(30, "", 880, 0).Data, "File is not chord"},
             {TBytes().Header(31, "", 881, 0).Data, "Version of file is more then 3.2"},
             {TBytes().Header(51, "", 881, 0).Data, "Version of file is more then 3.2"}})
        EXPECT_EQ(LibTest::ReadMessage<TCvChordDescription>(file), message);
}

TEST(ChordLibrary, UserChordsAndTheirListFileRoundTrip)
{
    LibTest::TSettingsFolder folder("chords");
    std::vector<std::unique_ptr<TCvChordDescription>> chords;
    // "Gone" is put in the list but never saved, so it has an entry without a file. "Sus.Four" has
    // a dot in its name to test how the extension is added.
    for (const char* name : {"Minor7", "Gone", "Sus.Four"}) {
        chords.push_back(std::make_unique<TCvChordDescription>());
        chords.back()->FileName = name;
    }
    FillChord(*chords[0]);
    chords[0]->Save();
    chords[2]->Save();
    const std::string list = Chord::ListFileName();
    EXPECT_EQ(list, (folder.Settings() / "Chords.ini").string());
    Chord::SaveChordList(list, chords);
    const TIniFile ini(list);
    // The count covers all three names, "Gone" included: saving the list does not look for the
    // files. Entries are numbered from 0.
    EXPECT_EQ(ini.ReadInteger("Chords", "ChordMax", 0), 3);
    EXPECT_EQ(ini.ReadString("Chords", "Chord0", ""), "Minor7");

    // The listed chords whose files exist come back, not yet read.
    const auto read = Chord::LoadChordList(list);
    // "Gone" is skipped and the others keep their order, so "Sus.Four" moves from index 2 to 1.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->FileName, "Minor7");
    EXPECT_EQ(read[1]->FileName, "Sus.Four");
    EXPECT_EQ(read[0]->Loaded, 0);
    // Loading needs just the file name taken from the list; until then the chord reports itself as
    // not loaded.
    read[0]->Load();
    EXPECT_EQ(Chord::ChordDescriptionText(*read[0]), "Xm7");
    // The part after the dot is replaced by the extension, so "Sus.Four" is stored as "Sus.chd".
    // The list keeps the full name, and the lookup above still found the file.
    EXPECT_TRUE(fs::exists(folder.Templates() / "Sus.chd"));

    TCvChordDescription fromFile;
    fromFile.LoadFromFile((folder.Templates() / "Minor7.chd").string());
    // A chord loaded by path takes its name from the path, without folder and extension.
    EXPECT_EQ(fromFile.FileName, "Minor7");
    EXPECT_EQ(fromFile.ItemCount(), 1);
}

} // namespace

} // namespace ChordLibraryTestCases
