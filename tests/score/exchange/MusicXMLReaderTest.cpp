// Reading MusicXML documents: the document walk, the note level and the
// finishing pass, on small documents that show one behaviour each.

#include "MusicXMLTestScore.h"

#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

using namespace MusicXMLTest;

namespace MusicXMLReaderTestCases {

namespace {

const char* const Head = R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise><part-list><score-part id="P1"><part-name>One</part-name></score-part></part-list>
<part id="P1">)";
const char* const Tail = "</part></score-partwise>";

// A one-part document with these measures.
std::string Doc(const std::string& Measures) { return Head + Measures + Tail; }

std::string Measure(const std::string& Content) { return "<measure>" + Content + "</measure>"; }

// The usual first attributes: divisions 1 (a quarter), C major, 4/4.
const std::string Start = "<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
                          "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>";

std::string NoteXml(const std::string& Pitch, int Duration, const std::string& More = "")
{
    std::string step(1, Pitch[0]), octave = Pitch.substr(Pitch.size() - 1), alter;
    if (Pitch.size() > 2)
        alter = "<alter>" + std::string(Pitch[1] == '#' ? "1" : Pitch[1] == 'b' ? "-1" : "0") + "</alter>";
    return "<note><pitch><step>" + step + "</step>" + alter + "<octave>" + octave + "</octave></pitch><duration>" +
        std::to_string(Duration) + "</duration>" + More + "</note>";
}

std::string RestXml(int Duration, const std::string& More = "")
{
    return "<note><rest/><duration>" + std::to_string(Duration) + "</duration>" + More + "</note>";
}

TCvScore& Read(TCvScore& Score, const std::string& Xml)
{
    ReadText(Score, Xml);
    return Score;
}

uint16_t U16(const TCvItem* Item, size_t Offset) { return Item->GetU16(Offset); }

} // namespace

// What is no partwise document is refused before the score changes: a load
// leaves the score it had.
TEST(MusicXMLReader, RefusesWhatIsNoPartwiseDocumentAndLeavesTheScore)
{
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "musicxml-refused";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& Name, const std::string& Text) {
        std::ofstream(dir / Name, std::ios::binary) << Text;
        return (dir / Name).string();
    };
    const std::string valid = Doc(Measure(Start + NoteXml("C4", 4)));
    const std::string bad[] = {
        "",
        "plain text",
        "<score-partwise/>", // no XML declaration
        R"(<?xml version="1.0"?><score-timewise><part-list><score-part id="P1"/></part-list></score-timewise>)",
        R"(<?xml version="1.0"?><html><body>score-partwise</body></html>)",
        R"(<?xml version="1.0"?><!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 1.1 Partwise//EN" "x">)",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        TCvScore score;
        score.LoadFromFile(write("good.musicxml", valid));
        ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
        score.Composer = "Mine";
        try {
            score.LoadFromFile(write("bad.xml", text));
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "This is not MusicXML file!");
        }
        EXPECT_EQ(score.PieceCount(), 1);
        EXPECT_EQ(score.GetPiece(0)->PartCount(), 1);
        EXPECT_EQ(ItemsOf(score, 0, 0, ikNote).size(), 1u);
        EXPECT_EQ(score.Composer, "Mine");
        EXPECT_FALSE(score.Importing);
    }
}

// A document without a part holds no score: it is refused with its sentence,
// before the score changes, whatever else it holds; one part, even an empty
// one, is a score.
TEST(MusicXMLReader, ADocumentWithoutAPartIsRefusedAndLeavesTheScore)
{
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "musicxml-partless";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& Name, const std::string& Text) {
        std::ofstream(dir / Name, std::ios::binary) << Text;
        return (dir / Name).string();
    };
    std::string unknown;
    for (int i = 0; i < 200000; ++i) unknown += "<x/>";
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    const std::string partless[] = {
        declaration + R"(<score-partwise version="3.1"/>)",
        declaration +
            R"(<score-partwise version="3.1"><part-list><score-part id="P1"><part-name>One</part-name>)"
            "</score-part></part-list></score-partwise>",
        declaration + "<score-partwise>" + unknown + "</score-partwise>",
        // A part without its id is none.
        declaration + R"(<score-partwise><part-list><score-part id="P1"/></part-list><part>)" +
            Measure(Start + NoteXml("C4", 4)) + "</part></score-partwise>",
    };
    for (const std::string& text : partless) {
        SCOPED_TRACE(text.substr(0, 160));
        TCvScore score;
        score.LoadFromFile(write("good.musicxml", Doc(Measure(Start + NoteXml("C4", 4)))));
        score.Composer = "Mine";
        try {
            score.LoadFromFile(write("partless.musicxml", text));
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "The MusicXML file has no part: there is no score in it");
        }
        ASSERT_EQ(score.PieceCount(), 1);
        EXPECT_EQ(score.GetPiece(0)->PartCount(), 1);
        EXPECT_EQ(ItemsOf(score, 0, 0, ikNote).size(), 1u);
        EXPECT_EQ(score.Composer, "Mine");
        EXPECT_FALSE(score.Importing);
    }
    TCvScore empty;
    empty.LoadFromFile(
        write("empty-part.musicxml", declaration + R"(<score-partwise><part id="P1"/></score-partwise>)"));
    ASSERT_EQ(empty.PieceCount(), 1);
    EXPECT_EQ(empty.GetPiece(0)->PartCount(), 1);
}

// A part of more measures than a score file stores is refused as soon as the
// count passes, not imported into a score that cannot be saved.
TEST(MusicXMLReader, MorePartMeasuresThanAScoreStoresAreRefused)
{
    std::string measures;
    for (int i = 0; i < 65536; ++i) measures += "<measure></measure>";
    TCvScore score;
    try {
        ReadText(score, Doc(measures));
        ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("65535"), std::string::npos) << e.what();
    }
    EXPECT_EQ(score.UpdateCount, 0);
}

// Likewise a part list of more parts than a score file stores. (The parts read
// before the refusal go before the layout, which would place them all.)
TEST(MusicXMLReader, MorePartsThanAScoreStoresAreRefused)
{
    std::string xml = R"(<?xml version="1.0"?><score-partwise><part-list>)";
    for (int i = 0; i < 65536; ++i) xml += "<score-part id=\"P" + std::to_string(i) + "\"/>";
    xml += "</part-list><part id=\"P0\">" + Measure("") + Tail;
    TCvScore score;
    TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
    score.BeginUpdate();
    try {
        score.ReadMusicXML(stream);
        ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("more parts"), std::string::npos) << e.what();
    }
    EXPECT_LE(score.GetPiece(0)->PartCount(), 65535);
    score.ClearPieces();
    score.EndUpdate();
}

TEST(MusicXMLReader, ProgressIsReportedAndACancelEndsTheImport)
{
    std::string measures;
    for (int i = 0; i < 3000; ++i) measures += Measure((i == 0 ? Start : "") + NoteXml("C4", 4));
    const std::string xml = Doc(measures);
    std::vector<std::pair<int64_t, int64_t>> reports;
    TCvScore score;
    score.OnImportProgress = [&](int64_t Done, int64_t Total) { reports.emplace_back(Done, Total); };
    ReadText(score, xml);
    ASSERT_GE(reports.size(), 3u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, static_cast<int64_t>(xml.size()));
        EXPECT_LE(reports[i].first, reports[i].second);
        if (i > 0) EXPECT_GT(reports[i].first, reports[i - 1].first);
    }
    EXPECT_EQ(score.GetPiece(0)->GetPart(0)->MeasureCount(), 3000);

    TCvScore cancelled;
    int seen = 0;
    cancelled.OnImportProgress = [&](int64_t, int64_t) {
        if (++seen == 2) throw EAbort();
    };
    EXPECT_THROW(ReadText(cancelled, xml), EAbort);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(cancelled.UpdateCount, 0);
}

TEST(MusicXMLReader, PartsTheirIdsAndMidiSettings)
{
    TCvScore score;
    Read(score, R"(<?xml version="1.0"?><score-partwise><part-list>
<score-part id="Vn"><part-name>Violin &amp; more</part-name>
  <midi-instrument id="i"><midi-channel>3</midi-channel><midi-program>41</midi-program></midi-instrument></score-part>
<score-part id="Vc"><part-name>Cello</part-name>
  <midi-instrument id="j"><midi-channel>0</midi-channel><midi-program>129</midi-program></midi-instrument></score-part>
<score-part id="Pn"><midi-instrument id="k"><midi-channel>17</midi-channel></midi-instrument></score-part>
</part-list>
<part id="vc"><measure><attributes><divisions>1</divisions></attributes><note><rest/><duration>4</duration></note></measure></part>
<part id="nobody"><measure><note><rest/><duration>2</duration></note></measure></part>
</score-partwise>)");
    const TCvPiece* piece = score.GetPiece(0);
    ASSERT_GE(piece->PartCount(), 3);
    EXPECT_EQ(piece->GetPart(0)->Name(), "Violin & more");
    EXPECT_EQ(piece->GetPart(0)->BriefName(), "Vn");
    EXPECT_EQ(piece->GetPart(0)->Channel(), 2);
    EXPECT_EQ(piece->GetPart(0)->Instrument(), 40);
    // Channels 0 and 17 and program 129 are refused: the part keeps its own.
    EXPECT_EQ(piece->GetPart(1)->Channel(), 0);
    EXPECT_EQ(piece->GetPart(1)->Instrument(), 0);
    EXPECT_EQ(piece->GetPart(2)->Channel(), 0);
    // Ids match without regard to case; an unknown id makes a part of its own.
    EXPECT_EQ(piece->GetPart(1)->MeasureCount(), 1);
    EXPECT_EQ(piece->GetPart(0)->MeasureCount(), 0);
    EXPECT_EQ(piece->GetPart(2)->MeasureCount(), 0);
    ASSERT_EQ(piece->PartCount(), 4);
    EXPECT_EQ(piece->GetPart(3)->BriefName(), "nobody");
    EXPECT_EQ(piece->GetPart(3)->MeasureCount(), 1);
}

// The model's names are single-byte: the flat and sharp signs of a name
// become the letters, not a question mark.
TEST(MusicXMLReader, FlatAndSharpSignsOfPartNames)
{
    TCvScore score;
    Read(score, R"(<?xml version="1.0"?><score-partwise><part-list>
<score-part id="P1"><part-name>B♭ Trumpet</part-name><part-abbreviation>B♭ Tpt.</part-abbreviation></score-part>
<score-part id="P2"><part-name>F♯ Horn é</part-name></score-part>
</part-list>
<part id="P1"><measure><attributes><divisions>1</divisions></attributes><note><rest/><duration>4</duration></note></measure></part>
<part id="P2"><measure><note><rest/><duration>4</duration></note></measure></part>
</score-partwise>)");
    const TCvPiece* piece = score.GetPiece(0);
    ASSERT_EQ(piece->PartCount(), 2);
    EXPECT_EQ(piece->GetPart(0)->Name(), "Bb Trumpet");
    EXPECT_EQ(piece->GetPart(0)->BriefName(), "Bb Tpt.");
    EXPECT_EQ(piece->GetPart(1)->Name(), "F# Horn \xE9");
}

TEST(MusicXMLReader, AttributesAndTheirLimits)
{
    TCvScore score;
    Read(score,
         Doc(Measure(R"(<attributes><divisions>0</divisions><key><fifths>-9</fifths><mode>minor</mode></key>
<time><beats>3</beats><beat-type>0</beat-type></time><staves>40</staves>
<clef number="2"><sign>F</sign></clef><clef number="0"><sign>C</sign></clef><clef><sign>A</sign></clef>
<staff-details number="2"><staff-lines>4</staff-lines>
<staff-tuning line="1"><tuning-step>E</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>
<staff-tuning line="30"><tuning-step>A</tuning-step></staff-tuning></staff-details></attributes>)" +
                     RestXml(1))));
    // Divisions 0 is refused (1 stays); beat type 0 reads as 4.
    EXPECT_EQ(U16(ItemsOf(score, 0, 0, ikPause).at(0), PauseBlock::Duration), 128);
    EXPECT_EQ(ColumnItems(score, 0, ikTimeSignature).at(0)->GetU16(MarkBlock::Length), 0x0304);
    // Seven flats at most.
    const TCvItem* key = ItemsOf(score, 0, 0, ikKeySignature).at(0);
    EXPECT_EQ(key->GetU8(MarkBlock::Value), 17);
    EXPECT_EQ(key->GetU8(MarkBlock::Flags), 1);
    const TCvPart* part = score.GetPiece(0)->GetPart(0);
    EXPECT_EQ(part->StaffCount(), 16);
    EXPECT_EQ(ItemsOf(score, 0, 0, ikAccolade).size(), 1u);
    std::vector<std::pair<int, int>> clefs; // value, voice key
    for (const TCvItem* clef : ItemsOf(score, 0, 0, ikClef))
        clefs.emplace_back(clef->GetU8(MarkBlock::Value), clef->GetU8(MarkBlock::VoiceKey));
    // The F clef on staff 2; the C clef of staff "0" (no staff) stays on the
    // first; "A", as older files spell the C clef, is the C clef too.
    EXPECT_EQ(clefs, (std::vector<std::pair<int, int>>{{3, 0}, {3, 0}, {2, 16}}));
    // Staff details go to the staff their number names; a line beyond the strings is skipped.
    EXPECT_EQ(part->GetStaff(0)->LineCount(), 5);
    EXPECT_EQ(part->GetStaff(1)->LineCount(), 4);
    EXPECT_TRUE(part->GetStaff(1)->Tablature());
    EXPECT_EQ(part->GetStaff(1)->GetTuning(0), 40);
}

// Numbers at the ends of the 32-bit range are kept to their fields before any
// arithmetic (the sanitizers stop the test on an overflow).
TEST(MusicXMLReader, ExtremeNumbersAreKeptToTheirFields)
{
    for (const char* n : {"2147483647", "-2147483648", "-2147483647"}) {
        SCOPED_TRACE(n);
        const std::string v = n;
        TCvScore score;
        Read(score,
             Doc(Measure("<attributes><divisions>1</divisions><time><beats>" + v +
                         "+1</beats><beat-type>4</beat-type></time><staff-details><staff-tuning line=\"" + v +
                         "\"><tuning-step>E</tuning-step><tuning-octave>" + v +
                         "</tuning-octave></staff-tuning></staff-details></attributes>" +
                         NoteXml("C4", 4,
                                 "<notations><technical><string>" + v + "</string><fret>" + v +
                                     "</fret></technical></notations><lyric number=\"" + v +
                                     "\"><text>la</text></lyric>"))));
        const TCvItem* lyric = ItemsOf(score, 0, 0, ikLyric).at(0);
        EXPECT_EQ(lyric->GetI16(LyricBlock::OffsetY), v[0] == '-' ? -32768 : 32767);
        EXPECT_EQ(ColumnItems(score, 0, ikTimeSignature).at(0)->GetU16(MarkBlock::Length), 0x0404);
        const TCvStaff* staff = score.GetPiece(0)->GetPart(0)->GetStaff(0);
        for (int i = 0; i < 6; ++i) EXPECT_LE(staff->GetTuning(i), 127);
    }
}

TEST(MusicXMLReader, TimeSignaturesAreSharedByTheParts)
{
    TCvScore score;
    Read(score, R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/><score-part id="B"/></part-list>
<part id="A"><measure><attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes></measure></part>
<part id="B"><measure><attributes><time><beats>6</beats><beat-type>8</beat-type></time></attributes></measure></part>
</score-partwise>)");
    // The second part finds the first part's mark and changes only its beat type.
    const std::vector<TCvItem*> times = ColumnItems(score, 0, ikTimeSignature);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0]->GetU16(MarkBlock::Length), 0x0308);
}

TEST(MusicXMLReader, DurationsDotsChordsAndTime)
{
    TCvScore score;
    Read(score,
         Doc(Measure("<attributes><divisions>24</divisions></attributes>" +
                     NoteXml("C4", 36, "<type>quarter</type><dot/>") + NoteXml("E4", 36, "<type>quarter</type><dot/>") +
                     "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>36</duration>"
                     "<type>quarter</type><dot/></note>" +
                     NoteXml("D4", 21, "<type>eighth</type><dot/><dot/>") +
                     NoteXml("F4", 21, "<type>eighth</type><double-dot/>") +
                     "<backup><duration>400</duration></backup>" + NoteXml("A3", 24, "<voice>2</voice>") +
                     "<forward><duration>24</duration><voice>2</voice></forward>" +
                     NoteXml("B3", 24, "<voice>2</voice>"))));
    // In pitch order of the document: C4 E4 G4 D4 F4 A3 B3.
    std::vector<TCvItem*> notes;
    for (const char* pitch : {"C4", "E4", "G4", "D4", "F4", "A3", "B3"})
        for (TCvItem* note : ItemsOf(score, 0, 0, ikNote))
            if (PitchName(note) == pitch) notes.push_back(note);
    ASSERT_EQ(notes.size(), 7u);
    // A dotted quarter: 192 ticks, one dot of count 0.
    EXPECT_EQ(U16(notes[0], NoteBlock::Duration), 192);
    const auto* dot = static_cast<const TCvNote*>(notes[0])->GetItem(0);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->Kind(), ikDots);
    EXPECT_EQ(dot->GetU16(MarkBlock::Length), 0);
    // The chord note starts where its chord started.
    EXPECT_EQ(U16(notes[1], NoteBlock::Position), 192);
    EXPECT_EQ(U16(notes[2], NoteBlock::Position), 192);
    EXPECT_TRUE(notes[1]->GetU8(NoteBlock::Flags) & nfChord);
    // Two dot elements are a double dot, as the double-dot element is.
    for (int i : {3, 4}) {
        EXPECT_EQ(U16(notes[i], NoteBlock::Duration), 112) << i;
        const auto* note = static_cast<const TCvNote*>(notes[i]);
        ASSERT_EQ(note->ItemCount(), 1) << i;
        EXPECT_EQ(note->GetItem(0)->GetU16(MarkBlock::Length), 1) << i;
    }
    // A backup longer than the time gone back starts at 0; a forward is a hidden rest.
    EXPECT_EQ(U16(notes[5], NoteBlock::Position), 0);
    const std::vector<TCvItem*> hidden = ItemsOf(score, 0, 0, ikPause);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(U16(hidden[0], PauseBlock::Position), 128);
    EXPECT_EQ(hidden[0]->GetU8(PauseBlock::Flags), 0x80);
    EXPECT_EQ(U16(notes[6], NoteBlock::Position), 256);

    // Rests take their dots as notes do: a dotted half rest lasts 384 ticks.
    TCvScore rests;
    Read(rests, Doc(Measure(Start + RestXml(3, "<type>half</type><dot/>") + RestXml(1, "<type>quarter</type>"))));
    const std::vector<TCvItem*> r = ItemsOf(rests, 0, 0, ikPause);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(U16(r[0], PauseBlock::Length), 256);
    EXPECT_EQ(U16(r[0], PauseBlock::Duration), 384);
    const auto* restDot = static_cast<const TCvPause*>(r[0])->GetItem(0);
    ASSERT_NE(restDot, nullptr);
    EXPECT_EQ(restDot->Kind(), ikDots);
    EXPECT_EQ(U16(r[1], PauseBlock::Position), 384);
}

TEST(MusicXMLReader, TupletsAndGraceNotes)
{
    const std::string triplet = "<type>eighth</type><time-modification><actual-notes>3</actual-notes>"
                                "<normal-notes>2</normal-notes></time-modification>";
    TCvScore score;
    Read(score,
         Doc(Measure("<attributes><divisions>3</divisions></attributes>" + NoteXml("C5", 1, triplet) +
                     NoteXml("D5", 1, triplet) + NoteXml("E5", 1, triplet) +
                     "<note><grace/><pitch><step>F</step><octave>5</octave></pitch><type>16th</type></note>"
                     "<note><grace/><chord/><pitch><step>A</step><octave>5</octave></pitch><type>16th</type></note>"
                     "<note><grace/><pitch><step>G</step><octave>5</octave></pitch><type>eighth</type>"
                     "<time-modification><actual-notes>3</actual-notes></time-modification></note>" +
                     NoteXml("F5", 3, "<type>quarter</type>") +
                     NoteXml("C4", 1,
                             "<type>eighth</type><time-modification><actual-notes>0</actual-notes>"
                             "</time-modification>"))));
    const std::vector<TCvItem*> notes = ItemsOf(score, 0, 0, ikNote);
    ASSERT_EQ(notes.size(), 5u);
    // Slots 42, 43, 43: the group takes a quarter.
    EXPECT_EQ(U16(notes[0], NoteBlock::Duration), 42);
    EXPECT_EQ(U16(notes[1], NoteBlock::Position), 42);
    EXPECT_EQ(U16(notes[1], NoteBlock::Duration), 43);
    EXPECT_EQ(U16(notes[2], NoteBlock::Position), 85);
    EXPECT_EQ(U16(notes[3], NoteBlock::Position), 128);
    // Zero actual notes are no tuplet; the note lasts what its duration gives.
    EXPECT_EQ(U16(notes[4], NoteBlock::Position), 256);
    EXPECT_EQ(U16(notes[4], NoteBlock::Duration), 42);
    const std::vector<TCvItem*> tuplets = ItemsOf(score, 0, 0, ikTuplet);
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(static_cast<const TCvMark*>(tuplets[0])->Table(), (std::vector<uint16_t>{42, 43, 43}));
    // The grace notes form one group at the note they lead to, counted from
    // the group's start, the chord note beside its note; a grace note takes
    // no time, in a tuplet neither.
    const std::vector<TCvItem*> groups = ItemsOf(score, 0, 0, ikGraceGroup);
    ASSERT_EQ(groups.size(), 1u);
    const auto* group = static_cast<const TCvVorschlag*>(groups[0]);
    EXPECT_EQ(U16(group, GraceBlock::Position), 128);
    ASSERT_EQ(group->NoteCount(), 3);
    EXPECT_EQ(U16(group->GetNote(0), NoteBlock::Position), 0);
    EXPECT_EQ(U16(group->GetNote(1), NoteBlock::Position), 0);
    EXPECT_EQ(U16(group->GetNote(2), NoteBlock::Position), 32);
    EXPECT_EQ(U16(group->GetNote(2), NoteBlock::Length), 64);
}

// Grace notes that nothing of their voice follows in the measure stand after
// the voice's last note (a group at the measure's end would be lost); grace
// notes before a note or rest keep their place.
TEST(MusicXMLReader, GraceNotesAtAMeasuresEndFollowTheLastNote)
{
    const std::string grace = "<note><grace/><pitch><step>G</step><octave>5</octave></pitch><type>16th</type></note>";
    struct TCase {
        const char* Name;
        std::string Content;
        int Position, Flags;
    } cases[] = {
        {"at the measure's end", NoteXml("E5", 2) + NoteXml("D5", 2) + grace + grace, 256, 0x01},
        {"a chord's grace notes at the end",
         NoteXml("E5", 3) + NoteXml("C5", 1) +
             "<note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration></note>" + grace,
         384, 0x01},
        {"before a note", NoteXml("E5", 2) + grace + NoteXml("D5", 2), 256, 0x00},
        {"before a rest", NoteXml("E5", 2) + grace + RestXml(2), 256, 0x00},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore score;
        Read(score, Doc(Measure(Start + c.Content)));
        const std::vector<TCvItem*> groups = ItemsOf(score, 0, 0, ikGraceGroup);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(U16(groups[0], GraceBlock::Position), c.Position);
        EXPECT_EQ(groups[0]->GetU8(GraceBlock::Flags), c.Flags);
    }
}

// Tuplet members last what their durations give, whatever ratio the
// document writes; the mark spans the group and no more.
TEST(MusicXMLReader, TupletMembersLastWhatTheirDurationsGive)
{
    auto modification = [](const char* Type, int Actual, int Normal) {
        return std::string("<type>") + Type + "</type><time-modification><actual-notes>" + std::to_string(Actual) +
            "</actual-notes><normal-notes>" + std::to_string(Normal) + "</normal-notes></time-modification>";
    };
    struct TCase {
        const char* Name;
        int Divisions, Count, Duration, Actual, Normal;
        const char* Type;
        int Span; // ticks of the group
    } cases[] = {
        {"four quarters in the time of two", 2, 4, 1, 4, 2, "quarter", 256},
        {"seventeen 16ths in the time of sixteen", 68, 17, 16, 17, 16, "16th", 512},
        {"a triplet of eighths", 3, 3, 1, 3, 2, "eighth", 128},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string content = "<attributes><divisions>" + std::to_string(c.Divisions) + "</divisions></attributes>";
        for (int i = 0; i < c.Count; ++i)
            content += NoteXml("C5", c.Duration, modification(c.Type, c.Actual, c.Normal));
        if (c.Span < 512) content += NoteXml("D5", (512 - c.Span) * c.Divisions / 128, "<type>half</type>");
        TCvScore score;
        Read(score, Doc(Measure(content)));
        const std::vector<TCvItem*> notes = ItemsOf(score, 0, 0, ikNote);
        ASSERT_EQ(notes.size(), static_cast<size_t>(c.Count + (c.Span < 512)));
        int end = 0;
        for (int i = 0; i < c.Count; ++i) {
            EXPECT_EQ(U16(notes[i], NoteBlock::Position), end) << i;
            EXPECT_EQ(U16(notes[i], NoteBlock::Position) + U16(notes[i], NoteBlock::Duration),
                      (i + 1) * c.Duration * 128 / c.Divisions)
                << i;
            end = U16(notes[i], NoteBlock::Position) + U16(notes[i], NoteBlock::Duration);
        }
        EXPECT_EQ(end, c.Span);
        const TCvMeasure* m = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
        const auto* tuplet =
            static_cast<const TCvMark*>(m->FindTuplet(0, U16(notes[c.Count - 1], NoteBlock::Position)));
        ASSERT_NE(tuplet, nullptr);
        EXPECT_EQ(tuplet->GetU8(MarkBlock::Value), c.Actual);
        int sum = 0;
        for (uint16_t slot : tuplet->Table()) sum += slot;
        EXPECT_EQ(sum, c.Span);
        if (c.Span < 512) {
            EXPECT_EQ(U16(notes[c.Count], NoteBlock::Position), c.Span);
            EXPECT_EQ(m->FindTuplet(0, c.Span), nullptr);
        }
    }
}

TEST(MusicXMLReader, AccidentalsSoundAsWritten)
{
    // G major: F sharp needs no sign; F natural does, and sounds natural for
    // the rest of the measure in its octave (another octave shows its own
    // natural); the next measure starts from the key again.
    TCvScore score;
    Read(score,
         Doc(Measure("<attributes><divisions>1</divisions><key><fifths>1</fifths></key></attributes>" +
                     NoteXml("F#4", 1) + NoteXml("Fn4", 1) + NoteXml("Fn5", 1) + NoteXml("F#4", 1)) +
             Measure(NoteXml("F#4", 1) + NoteXml("Bb4", 1) + NoteXml("Bb4", 1) + NoteXml("Bn4", 1)) +
             Measure(NoteXml("Fb4", 1) + NoteXml("F#4", 1) + NoteXml("Fn4", 1) + NoteXml("Fb4", 1))));
    EXPECT_EQ(Pitches(score, 0, 0), "F4 Fn4 Fn5 F#4");
    EXPECT_EQ(Pitches(score, 0, 1), "F4 Bb4 B4 Bn4");
    EXPECT_EQ(Pitches(score, 0, 2), "Fb4 F#4 Fn4 Fb4");
    score.Recalculate(0);
    EXPECT_EQ(static_cast<const TCvNote*>(ItemsOf(score, 0, 1, ikNote)[1])->SoundingAlteration, 0x41);
    const std::vector<std::vector<int>> sounding = {{66, 65, 77, 66}, {66, 70, 70, 71}, {64, 66, 65, 64}};
    for (int m = 0; m < 3; ++m) {
        std::vector<int> keys;
        for (const TCvItem* note : ItemsOf(score, 0, m, ikNote))
            keys.push_back(static_cast<const TCvNote*>(note)->MidiPitch);
        EXPECT_EQ(keys, sounding[static_cast<size_t>(m)]) << "measure " << m;
    }
    // Written and read again, the notes keep their accidentals.
    TCvScore back;
    LayOut(*score.GetPiece(0));
    ReadText(back, WriteText(score));
    for (int m = 0; m < 3; ++m) EXPECT_EQ(Pitches(back, 0, m), Pitches(score, 0, m)) << "measure " << m;
}

TEST(MusicXMLReader, DocumentVoicesGetVoicesOfTheirOwn)
{
    TCvScore score;
    Read(score,
         Doc(Measure(Start + "<attributes><staves>2</staves></attributes>" +
                     NoteXml("C5", 4, "<voice>1</voice><staff>1</staff>") + "<backup><duration>4</duration></backup>" +
                     NoteXml("A4", 4, "<voice>2</voice><staff>1</staff>") + "<backup><duration>4</duration></backup>" +
                     NoteXml("C3", 4, "<voice>5</voice><staff>2</staff>")) +
             Measure(NoteXml("D5", 4, "<voice>1</voice><staff>1</staff>") + "<backup><duration>4</duration></backup>" +
                     NoteXml("B4", 4, "<voice>2</voice><staff>1</staff>") + "<backup><duration>4</duration></backup>" +
                     NoteXml("D3", 4, "<voice>5</voice><staff>2</staff>"))));
    const TCvPart* part = score.GetPiece(0)->GetPart(0);
    EXPECT_EQ(part->GetStaff(0)->VoiceCount(), 2);
    EXPECT_EQ(part->GetStaff(1)->VoiceCount(), 1);
    for (int m : {0, 1}) {
        std::vector<int> keys;
        for (const TCvItem* note : ItemsOf(score, 0, m, ikNote)) keys.push_back(note->GetU8(NoteBlock::VoiceKey));
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<int>{0x00, 0x01, 0x10})) << m;
    }

    // Without staff elements a second document voice still gets a voice.
    TCvScore single;
    Read(single,
         Doc(Measure(Start + NoteXml("C5", 4) + "<backup><duration>4</duration></backup>" +
                     NoteXml("A4", 4, "<voice>2</voice>"))));
    EXPECT_EQ(single.GetPiece(0)->GetPart(0)->GetStaff(0)->VoiceCount(), 2);
    EXPECT_EQ(ItemsOf(single, 0, 0, ikNote).at(1)->GetU8(NoteBlock::VoiceKey), 1);
}

TEST(MusicXMLReader, TiesAndSlurs)
{
    TCvScore score;
    Read(score,
         Doc(Measure(
                 Start +
                 NoteXml("C5", 2,
                         "<tie type=\"start\"/><notations><tied type=\"start\"/>"
                         "<slur type=\"start\"/></notations>") +
                 NoteXml("C5", 1, "<tie type=\"stop\"/>") +
                 NoteXml("D5", 1, "<notations><slur type=\"start\" number=\"2\" placement=\"below\"/></notations>")) +
             Measure(NoteXml("E5", 2, "<notations><slur type=\"stop\"/></notations>") +
                     NoteXml("F5", 2, "<notations><slur type=\"stop\" number=\"3\"/></notations>"))));
    const auto* first = static_cast<const TCvNote*>(ItemsOf(score, 0, 0, ikNote)[0]);
    ASSERT_EQ(first->ItemCount(), 2);
    const TCvItem* tie = first->GetItem(0);
    const TCvItem* slur = first->GetItem(1);
    EXPECT_TRUE(tie->GetU8(LigaBlock::Flags) & lfTie);
    EXPECT_EQ(U16(tie, LigaBlock::Extent), 256);
    // A slur without number is slur 1; it ends in the next measure.
    EXPECT_FALSE(slur->GetU8(LigaBlock::Flags) & lfTie);
    EXPECT_EQ(U16(slur, LigaBlock::Extent), 512);
    // A slur whose stop has another number stays open, below as placed.
    const auto* third = static_cast<const TCvNote*>(ItemsOf(score, 0, 0, ikNote)[2]);
    ASSERT_EQ(third->ItemCount(), 1);
    EXPECT_EQ(U16(third->GetItem(0), LigaBlock::Extent), 0);
    EXPECT_EQ(third->GetItem(0)->GetU8(LigaBlock::Flags) & 1, 1);
}

TEST(MusicXMLReader, SlurEndsStandAtTheirNotes)
{
    // Slurs above and below between notes a third to a fifth apart: each end
    // stands as far from its note's head as the start from its own, whichever
    // way the stems point.
    for (const char* stem : {"up", "down"}) {
        SCOPED_TRACE(stem);
        const std::string s = std::string("<stem>") + stem + "</stem>";
        TCvScore score;
        Read(score,
             Doc(Measure(
                 Start + NoteXml("G4", 1, s + "<notations><slur type=\"start\" placement=\"above\"/></notations>") +
                 NoteXml("C5", 1,
                         s + "<notations><slur type=\"stop\"/><slur type=\"start\" placement=\"above\"/></notations>") +
                 NoteXml("A4", 1,
                         s + "<notations><slur type=\"stop\"/><slur type=\"start\" placement=\"below\"/></notations>") +
                 NoteXml("E4", 1, s + "<notations><slur type=\"stop\"/></notations>"))));
        const std::vector<TCvItem*> notes = ItemsOf(score, 0, 0, ikNote);
        ASSERT_EQ(notes.size(), 4u);
        const TCvMeasureLayout& m = *score.GetPiece(0)->MeasureLayouts.at(0);
        const int space = m.System && m.System->Page ? m.System->Page->Rows[0]->LineSpace : 0;
        ASSERT_GT(space, 0);
        int slurs = 0;
        for (int k = 0; k < m.CalcCount; ++k) {
            const TCvCalcItem& e = m.CalcItems[k];
            if (e.Role != prItem || !e.Item || e.Item->Kind() != ikSlur) continue;
            const auto from = std::find(notes.begin(), notes.end(), e.Item->Owner()->AsItem());
            ASSERT_TRUE(from != notes.end() && from + 1 != notes.end());
            const TRect start = (*from)->Placement()->Box, end = (*(from + 1))->Placement()->Box;
            auto away = [](int Y, const TRect& Head) { return std::max({Head.Top - Y, Y - Head.Bottom, 0}); };
            EXPECT_NEAR(away(e.Box2.Bottom, end), away(e.Box2.Top, start), space / 2) << "slur " << slurs;
            // On the stems' side an end stands past the stem's tip, by less
            // than a line space; on the heads' side near the head.
            const bool below = (e.Item->GetU8(LigaBlock::Flags) & lfStemUp) != 0;
            const TCvItem* endNote = *(from + 1);
            const TCvCalcItem* stem = nullptr;
            for (int j = 0; j < m.CalcCount; ++j)
                if (m.CalcItems[j].Role == prStem && m.CalcItems[j].Item == endNote) stem = &m.CalcItems[j];
            ASSERT_NE(stem, nullptr);
            if (below == (stem->Box.Top > end.Top)) {
                const int past = below ? e.Box2.Bottom - stem->Box.Bottom : stem->Box.Top - e.Box2.Bottom;
                EXPECT_GT(past, 0) << "slur " << slurs;
                EXPECT_LT(past, space) << "slur " << slurs;
            } else {
                EXPECT_LE(away(e.Box2.Bottom, end), space) << "slur " << slurs;
            }
            ++slurs;
        }
        EXPECT_EQ(slurs, 3);
    }
}

TEST(MusicXMLReader, PickupMeasure)
{
    TCvScore score;
    Read(score,
         Doc(Measure(Start + NoteXml("G4", 1) +
                     "<barline location=\"right\"><bar-style>light-light</bar-style></barline>") +
             Measure(NoteXml("C5", 4))));
    EXPECT_EQ(score.GetPiece(0)->Pickup(), 0x0104);
    // A barline at the end of the pickup stands at its end.
    EXPECT_EQ(U16(ColumnItems(score, 0, 157).at(0), MarkBlock::Position), 128);
}

// A pickup the document does not count stays uncounted also in a document
// without time signatures or barlines (no column marks after the first):
// the next measure is number 1, and the pickup is written back as implicit.
TEST(MusicXMLReader, AnUncountedPickupWithoutColumnMarks)
{
    TCvScore score;
    Read(score,
         Doc("<measure implicit=\"yes\" number=\"0\"><attributes><divisions>1</divisions></attributes>" +
             NoteXml("C5", 1) + "</measure>" + Measure(NoteXml("C5", 1) + NoteXml("A4", 1))));
    const auto& records = score.GetPiece(0)->MeasureLayouts;
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[1]->Number, 1);
    const std::string written = WriteText(score);
    EXPECT_NE(written.find("<measure number=\"0\" implicit=\"yes\">"), std::string::npos) << written;
    EXPECT_NE(written.find("<measure number=\"1\">"), std::string::npos);
}

TEST(MusicXMLReader, LyricsKeepTheirVerse)
{
    TCvScore score;
    Read(score,
         Doc(Measure(Start +
                     NoteXml("C5", 2,
                             "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hal</text></lyric>"
                             "<lyric number=\"2\"><text>Oh &amp; ah</text></lyric>") +
                     NoteXml("D5", 2, "<lyric number=\"1\"><syllabic>end</syllabic><text>lo</text></lyric>")) +
             Measure(NoteXml("E5", 4, "<lyric name=\"Verse\"><text>la</text></lyric>"))));
    const std::vector<TCvItem*> lyrics = ItemsOf(score, 0, 0, ikLyric);
    ASSERT_EQ(lyrics.size(), 3u);
    // A syllable without a number is of the first verse, not on the staff.
    const std::vector<TCvItem*> unnumbered = ItemsOf(score, 0, 1, ikLyric);
    ASSERT_EQ(unnumbered.size(), 1u);
    EXPECT_EQ(unnumbered[0]->GetU8(LyricBlock::Line), 0);
    EXPECT_EQ(unnumbered[0]->GetI16(LyricBlock::OffsetY), lyrics[0]->GetI16(LyricBlock::OffsetY));
    const auto line = [](const TCvItem* l) { return static_cast<const TCvLyric*>(l)->Lines().at(0); };
    EXPECT_EQ(line(lyrics[1]), "Oh & ah");
    EXPECT_EQ(lyrics[1]->GetU8(LyricBlock::Line), 1);
    EXPECT_EQ(lyrics[0]->GetU8(LyricBlock::Line), 0);
    // Verse 2 stands two line spaces lower than verse 1.
    const double space = score.Page()->Tenths(TCvPage::diLineSpace);
    EXPECT_EQ(lyrics[1]->GetI16(LyricBlock::OffsetY) - lyrics[0]->GetI16(LyricBlock::OffsetY),
              (std::llrint(8 * space * 96 / 254) - std::llrint(6 * space * 96 / 254)) * 8);
    EXPECT_EQ(lyrics[0]->GetU8(LyricBlock::Byte3) & 1, 0);
    EXPECT_EQ(lyrics[2]->GetU8(LyricBlock::Byte3) & 1, 1);
    EXPECT_EQ(U16(lyrics[2], LyricBlock::Position), 256);
}

TEST(MusicXMLReader, DirectionsDynamicsWedgesWordsAndPedals)
{
    const std::string two =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/><score-part id="B"/></part-list>
<part id="A"><measure><attributes><divisions>1</divisions></attributes>
<direction placement="above"><direction-type><dynamics><mf/></dynamics></direction-type></direction>
<direction><direction-type><wedge type="crescendo"/></direction-type></direction>
<note><rest/><duration>4</duration></note></measure>
<measure><note><rest/><duration>2</duration></note>
<direction placement="below"><direction-type><wedge type="stop"/></direction-type></direction>
<direction><direction-type><words font-style="italic" font-weight="bold">dolce</words></direction-type></direction>
<direction><direction-type><pedal type="start"/></direction-type></direction>
<note><rest/><duration>2</duration></note>
<direction><direction-type><pedal type="stop"/></direction-type><staff>2</staff></direction>
</measure></part>
<part id="B"><measure><direction><direction-type><words>not here</words></direction-type></direction></measure></part>
</score-partwise>)";
    TCvScore score;
    Read(score, two);
    const std::vector<TCvItem*> marks = ItemsOf(score, 0, 0, ikDynamic);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->GetU8(MarkBlock::Value), 5);      // mf
    EXPECT_EQ(marks[0]->GetI16(MarkBlock::OffsetY), -72); // clear above the staff
    // The wedge reaches from its start over the measure to the stop, less 2.
    EXPECT_EQ(marks[1]->GetU8(MarkBlock::Value), 50);
    EXPECT_EQ(U16(marks[1], MarkBlock::Length), 512 + 256 - 2);
    const std::vector<TCvItem*> words = ItemsOf(score, 0, 1, ikInscription);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(static_cast<const TCvLyric*>(words[0])->Lines().at(0), "dolce");
    EXPECT_EQ(words[0]->GetU8(LyricBlock::FontStyle), 3);
    EXPECT_TRUE(ItemsOf(score, 1, 0, ikInscription).empty()); // only the first part's words
    const std::vector<TCvItem*> pedals = ItemsOf(score, 0, 1, ikPedal);
    ASSERT_EQ(pedals.size(), 2u);
    EXPECT_EQ(pedals[0]->GetU8(MarkBlock::Value), 1);
    EXPECT_EQ(pedals[1]->GetU8(MarkBlock::Value), 0);
    EXPECT_GT(pedals[1]->GetI16(MarkBlock::OffsetY), pedals[0]->GetI16(MarkBlock::OffsetY)); // moved to staff 2
    EXPECT_EQ(U16(pedals[1], MarkBlock::Position), 511); // at the measure's end: its last tick
}

// In a part of two staves, a direction for the second staff stands on it,
// placed as on the first: dynamics, wedges, pedal marks and words.
TEST(MusicXMLReader, DirectionsOfASecondStaffStandOnIt)
{
    const std::string piano =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/></part-list>
<part id="A"><measure><attributes><divisions>1</divisions><staves>2</staves></attributes>
<direction placement="below"><direction-type><dynamics><p/></dynamics></direction-type><staff>2</staff></direction>
<direction placement="below"><direction-type><dynamics><f/></dynamics></direction-type><staff>1</staff></direction>
<direction placement="below"><direction-type><wedge type="crescendo"/></direction-type><staff>2</staff></direction>
<direction placement="below"><direction-type><pedal type="start"/></direction-type><staff>2</staff></direction>
<direction placement="below"><direction-type><words>legato</words></direction-type><staff>2</staff></direction>
<note><rest/><duration>4</duration><staff>1</staff></note>
<backup><duration>4</duration></backup><note><rest/><duration>4</duration><staff>2</staff></note>
<direction placement="below"><direction-type><wedge type="stop"/></direction-type><staff>2</staff></direction>
</measure></part></score-partwise>)";
    TCvScore score;
    Read(score, piano);
    std::map<int, const TCvItem*> marks; // by value: p 0, f 6, crescendo 50
    for (const TCvItem* mark : ItemsOf(score, 0, 0, ikDynamic)) marks[mark->GetU8(MarkBlock::Value)] = mark;
    ASSERT_EQ(marks.size(), 3u);
    ASSERT_TRUE(marks.count(0) && marks.count(6) && marks.count(50));
    EXPECT_EQ(marks[0]->GetU8(MarkBlock::VoiceKey), 0x10);
    EXPECT_EQ(marks[6]->GetU8(MarkBlock::VoiceKey), 0x00);
    EXPECT_EQ(marks[50]->GetU8(MarkBlock::VoiceKey), 0x10);
    EXPECT_EQ(marks[0]->GetI16(MarkBlock::OffsetY), marks[6]->GetI16(MarkBlock::OffsetY));
    EXPECT_EQ(marks[50]->GetI16(MarkBlock::OffsetY), marks[6]->GetI16(MarkBlock::OffsetY));
    EXPECT_EQ(U16(marks[50], MarkBlock::Length), 512 - 2);
    const std::vector<TCvItem*> pedals = ItemsOf(score, 0, 0, ikPedal);
    ASSERT_EQ(pedals.size(), 1u);
    EXPECT_EQ(pedals[0]->GetU8(MarkBlock::VoiceKey), 0x10);
    EXPECT_EQ(pedals[0]->GetI16(MarkBlock::OffsetY), marks[6]->GetI16(MarkBlock::OffsetY));
    const std::vector<TCvItem*> words = ItemsOf(score, 0, 0, ikInscription);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->GetU8(LyricBlock::VoiceKey), 0x10);
}

// Words keep their size in points; a music font's dynamic named beside
// them ("<sym>dynamicPiano</sym> dolce") is that dynamic sign, named among
// other symbols its letters; other named symbols go.
TEST(MusicXMLReader, WordsKeepTheirSizeAndNamedDynamics)
{
    const std::string doc =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/></part-list>
<part id="A"><measure><attributes><divisions>1</divisions></attributes>
<direction><direction-type><words font-size="14.2">Sonate</words></direction-type></direction>
<direction><direction-type><words>&lt;sym&gt;dynamicPiano&lt;/sym&gt; dolce</words></direction-type></direction>
<direction><direction-type><words>&lt;sym&gt;dynamicMF&lt;/sym&gt;&lt;sym&gt;ornamentTrill&lt;/sym&gt; cresc.&lt;sym&gt;</words></direction-type></direction>
<note><rest/><duration>4</duration></note></measure></part></score-partwise>)";
    TCvScore score;
    Read(score, doc);
    const std::vector<TCvItem*> words = ItemsOf(score, 0, 0, ikInscription);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(static_cast<const TCvLyric*>(words[0])->Lines().at(0), "Sonate");
    EXPECT_EQ(words[0]->GetU8(LyricBlock::FontSize), 14);
    EXPECT_EQ(words[1]->GetU8(LyricBlock::FontSize), 0); // the default size
    EXPECT_EQ(static_cast<const TCvLyric*>(words[1])->Lines().at(0), "dolce");
    EXPECT_EQ(static_cast<const TCvLyric*>(words[2])->Lines().at(0), "mf cresc.<sym>");
    const std::vector<TCvItem*> signs = ItemsOf(score, 0, 0, ikDynamic);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0]->GetU8(MarkBlock::Value), 0);
}

// Offsets of the file that carry a pedal or dynamic mark far from its staff
// (a pedal of the lower staff anchored to the upper one, a dynamic midway to
// the next system) give way to our own places: the pedal under the lower
// staff, the dynamic on its side of its staff; offsets near the staff stay.
TEST(MusicXMLReader, MarksTheFilesOffsetsCarryFarStandByTheirKind)
{
    const std::string piano =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/></part-list>
<part id="A"><measure><attributes><divisions>1</divisions><staves>2</staves></attributes>
<direction placement="below"><direction-type><pedal type="start" relative-y="-219"/></direction-type><staff>1</staff></direction>
<direction placement="below"><direction-type><pedal type="start"/></direction-type><staff>2</staff></direction>
<direction placement="below"><direction-type><dynamics default-y="-150"><p/></dynamics></direction-type><staff>1</staff></direction>
<direction placement="below"><direction-type><dynamics><f/></dynamics></direction-type><staff>1</staff></direction>
<direction placement="below"><direction-type><dynamics default-y="-60"><mf/></dynamics></direction-type><staff>1</staff></direction>
<direction placement="above"><direction-type><dynamics default-y="120"><mp/></dynamics></direction-type><staff>2</staff></direction>
<direction placement="above"><direction-type><dynamics><ff/></dynamics></direction-type><staff>2</staff></direction>
<note><rest/><duration>4</duration><staff>1</staff></note>
<backup><duration>4</duration></backup><note><rest/><duration>4</duration><staff>2</staff></note>
</measure></part></score-partwise>)";
    TCvScore score;
    Read(score, piano);
    const std::vector<TCvItem*> pedals = ItemsOf(score, 0, 0, ikPedal);
    ASSERT_EQ(pedals.size(), 2u);
    for (const TCvItem* pedal : pedals) EXPECT_EQ(pedal->GetU8(MarkBlock::VoiceKey), 0x10);
    EXPECT_EQ(pedals[0]->GetI16(MarkBlock::OffsetY), pedals[1]->GetI16(MarkBlock::OffsetY));
    std::map<int, const TCvItem*> marks; // by value: p 0, mp 3, mf 5, f 6, ff 7
    for (const TCvItem* mark : ItemsOf(score, 0, 0, ikDynamic)) marks[mark->GetU8(MarkBlock::Value)] = mark;
    ASSERT_EQ(marks.size(), 5u);
    ASSERT_TRUE(marks.count(0) && marks.count(3) && marks.count(5) && marks.count(6) && marks.count(7));
    EXPECT_EQ(marks[0]->GetU8(MarkBlock::VoiceKey), 0x00);
    EXPECT_EQ(marks[0]->GetI16(MarkBlock::OffsetY), marks[6]->GetI16(MarkBlock::OffsetY));
    EXPECT_EQ(marks[3]->GetU8(MarkBlock::VoiceKey), 0x10);
    EXPECT_EQ(marks[3]->GetI16(MarkBlock::OffsetY), marks[7]->GetI16(MarkBlock::OffsetY));
    // 60 tenths under the top line (4.8 units each), the middle half a space higher.
    const int space = static_cast<int>(std::lround(score.Page()->Tenths(TCvPage::diLineSpace) * 96 / 254)) * 8;
    EXPECT_EQ(marks[5]->GetI16(MarkBlock::OffsetY), 288 - space / 2);
}

// Hairpins that overlap in time, on two staves of a part or numbered on one,
// each end at their own stop: a stop ends the hairpin of its staff and
// number, never the one begun last.
TEST(MusicXMLReader, OverlappingWedgesEndAtTheirOwnStops)
{
    auto wedge = [](const std::string& Type, int Staff, const std::string& Number = "") {
        return R"(<direction placement="below"><direction-type><wedge type=")" + Type + "\"" + Number +
            "/></direction-type><staff>" + std::to_string(Staff) + "</staff></direction>";
    };
    const std::string rests = "<note><rest/><duration>4</duration><staff>1</staff></note><backup><duration>4</duration>"
                              "</backup><note><rest/><duration>4</duration><staff>2</staff></note>";
    const std::string doc =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/></part-list><part id="A">)"
        R"(<measure><attributes><divisions>1</divisions><staves>2</staves></attributes>)" +
        wedge("crescendo", 2) + rests + "</measure><measure>" + wedge("diminuendo", 1) + rests + wedge("stop", 1) +
        wedge("stop", 2) + "</measure><measure>" + wedge("crescendo", 1, R"( number="1")") +
        wedge("diminuendo", 1, R"( number="2")") + "<note><rest/><duration>2</duration></note>" +
        wedge("stop", 1, R"( number="2")") + "<note><rest/><duration>2</duration></note>" +
        wedge("stop", 1, R"( number="1")") + "</measure></part></score-partwise>";
    TCvScore score;
    Read(score, doc);
    struct TCase {
        int Measure, Value, Key, Length;
    };
    for (const TCase& c : {TCase{0, 50, 0x10, 1024 - 2}, TCase{1, 51, 0x00, 512 - 2}, TCase{2, 50, 0x00, 512 - 2},
                           TCase{2, 51, 0x00, 256 - 2}}) {
        const TCvItem* found = nullptr;
        for (const TCvItem* mark : ItemsOf(score, 0, c.Measure, ikDynamic))
            if (mark->GetU8(MarkBlock::Value) == c.Value) found = mark;
        ASSERT_TRUE(found) << "measure " << c.Measure << " value " << c.Value;
        EXPECT_EQ(found->GetU8(MarkBlock::VoiceKey), c.Key) << "measure " << c.Measure << " value " << c.Value;
        EXPECT_EQ(U16(found, MarkBlock::Length), c.Length) << "measure " << c.Measure << " value " << c.Value;
    }
}

TEST(MusicXMLReader, ChordSymbols)
{
    TCvScore score;
    Read(score,
         Doc(Measure(Start + R"(<harmony><root><root-step>F</root-step><root-alter>1</root-alter></root>
<kind text="m7">minor-seventh</kind><bass><bass-step>E</bass-step><bass-alter>-1</bass-alter></bass></harmony>
<harmony><root><root-step>B</root-step><root-alter>0</root-alter></root><kind>dominant</kind></harmony>)" +
                     NoteXml("C4", 4, "<lyric><text>la</text></lyric>"))));
    const std::vector<TCvItem*> chords = ItemsOf(score, 0, 0, ikChordSymbol);
    ASSERT_EQ(chords.size(), 2u);
    EXPECT_EQ(static_cast<const TCvChord*>(chords[0])->Data(), (std::vector<uint8_t>{3, 1, 0x13, 0x20, 0x12, 0x22}));
    // A natural root is no flat; a dominant is a seventh.
    EXPECT_EQ(static_cast<const TCvChord*>(chords[1])->Data(), (std::vector<uint8_t>{2, 0, 6, 0x12}));
    // The kind's text attribute is no lyric text.
    EXPECT_EQ(static_cast<const TCvLyric*>(ItemsOf(score, 0, 0, ikLyric).at(0))->Lines(),
              (std::vector<std::string>{"la"}));
}

TEST(MusicXMLReader, TempoBarlinesAndBreaks)
{
    const std::string doc =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/><score-part id="B"/></part-list>
<part id="A"><measure><attributes><divisions>1</divisions></attributes><sound tempo="72.5"/>
<note><rest/><duration>4</duration></note><sound tempo="0"/>
<barline location="right"><bar-style>light-heavy</bar-style><repeat direction="backward"/></barline></measure>
<measure><print new-system="yes" new-page="yes"/><barline location="left"><bar-style>heavy-light</bar-style>
<repeat direction="forward"/></barline><barline><bar-style>dashed</bar-style></barline>
<note><rest/><duration>4</duration></note></measure></part>
<part id="B"><measure><sound tempo="120"/><barline><bar-style>light-light</bar-style></barline></measure></part>
</score-partwise>)";
    TCvScore score;
    Read(score, doc);
    // A decimal tempo is rounded; tempo 0 is none (60); a tempo without a
    // metronome mark changes the playback only (72 to 60: the tick period
    // 20 % longer); other parts' tempi do nothing.
    EXPECT_EQ(score.GetPiece(0)->Tempo(), 72);
    EXPECT_TRUE(ColumnItems(score, 0, ikTempo).empty());
    const std::vector<TCvItem*> terms = ItemsOf(score, 0, 0, ikInscription);
    ASSERT_EQ(terms.size(), 1u);
    ASSERT_TRUE(static_cast<const TCvLyric*>(terms[0])->Term());
    EXPECT_EQ(static_cast<const TCvLyric*>(terms[0])->Term()->Value, -20);
    EXPECT_EQ(ColumnItems(score, 0, 156).size(), 1u);
    EXPECT_EQ(ColumnItems(score, 0, 157).size(), 0u); // the second part's barline makes none
    EXPECT_EQ(ColumnItems(score, 1, 155).size(), 1u);
    EXPECT_EQ(score.GetPiece(0)->GetColumn(1)->ItemCount(), 1); // the dashed bar is dropped
    // The measure that begins a system or a page breaks after the one before it.
    EXPECT_EQ(score.GetPiece(0)->GetColumn(0)->StaffBreak(), 1);
    EXPECT_EQ(score.GetPiece(0)->GetColumn(0)->PageBreak(), 1);
    EXPECT_EQ(score.GetPiece(0)->GetColumn(1)->PageBreak(), 0);
}

// A barline stands where its location says, at the measure's end when it
// names none (the default): a final bar there, a forward repeat at the left.
TEST(MusicXMLReader, BarlinesWithoutALocationStandAtTheEnd)
{
    const std::string doc =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/></part-list>
<part id="A"><measure><attributes><divisions>1</divisions><time><beats>3</beats><beat-type>4</beat-type></time>
</attributes><note><rest/><duration>3</duration></note></measure>
<measure><barline location="left"><repeat direction="forward"/></barline><note><rest/><duration>3</duration></note>
<barline><bar-style>light-heavy</bar-style></barline></measure></part></score-partwise>)";
    TCvScore score;
    Read(score, doc);
    const std::vector<TCvItem*> finals = ColumnItems(score, 1, ikFinalBar);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0]->GetU16(MarkBlock::Position), 384);
    const std::vector<TCvItem*> repeats = ColumnItems(score, 1, ikBeginRepeat);
    ASSERT_EQ(repeats.size(), 1u);
    EXPECT_EQ(repeats[0]->GetU16(MarkBlock::Position), 0);
}

// Rehearsal marks as written: letters and numbers with their frame, the
// first part's alone; a text of neither kind, or a second mark of one
// measure, stands as words above the staff.
TEST(MusicXMLReader, RehearsalMarks)
{
    const std::string doc =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="A"/><score-part id="B"/></part-list>
<part id="A"><measure><attributes><divisions>1</divisions></attributes>
<direction placement="above"><direction-type><rehearsal>B</rehearsal></direction-type></direction>
<direction><direction-type><rehearsal>C</rehearsal></direction-type></direction>
<note><rest/><duration>4</duration></note></measure>
<measure><direction><direction-type><rehearsal enclosure="circle">12</rehearsal></direction-type></direction>
<note><rest/><duration>4</duration></note></measure>
<measure><direction><direction-type><rehearsal enclosure="none">ab</rehearsal></direction-type></direction>
<note><rest/><duration>4</duration></note></measure>
<measure><note><rest/><duration>2</duration></note>
<direction><direction-type><rehearsal>Coda 2</rehearsal></direction-type></direction>
<note><rest/><duration>2</duration></note></measure></part>
<part id="B"><measure><direction><direction-type><rehearsal>Q</rehearsal></direction-type></direction>
<note><rest/><duration>4</duration></note></measure></part></score-partwise>)";
    TCvScore score;
    Read(score, doc);
    struct TCase {
        int Measure, Value, Style;
    };
    // Style: letters 0x40 or numbers 0x80, frame (1 box, 2 circle) << 2, width 1.
    for (const TCase& c : {TCase{0, 2, 0x45}, TCase{1, 12, 0x89}, TCase{2, 28, 0x41}}) {
        const std::vector<TCvItem*> marks = ColumnItems(score, c.Measure, ikRehearsal);
        ASSERT_EQ(marks.size(), 1u) << "measure " << c.Measure;
        EXPECT_EQ(U16(marks[0], MarkBlock::Length), c.Value) << "measure " << c.Measure;
        EXPECT_EQ(marks[0]->GetU8(MarkBlock::Flags), c.Style) << "measure " << c.Measure;
    }
    EXPECT_TRUE(ColumnItems(score, 3, ikRehearsal).empty());
    const std::vector<TCvItem*> words = ItemsOf(score, 0, 3, ikInscription);
    ASSERT_EQ(words.size(), 1u);
    const auto* text = static_cast<const TCvLyric*>(words[0]);
    ASSERT_EQ(text->Lines().size(), 1u);
    EXPECT_EQ(text->Lines()[0], "Coda 2");
    EXPECT_EQ(text->GetU16(LyricBlock::Position), 256);
    EXPECT_LT(text->GetI16(LyricBlock::OffsetY), 0);
    const std::vector<TCvItem*> second = ItemsOf(score, 0, 0, ikInscription);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(static_cast<const TCvLyric*>(second[0])->Lines()[0], "C");
    EXPECT_TRUE(ItemsOf(score, 1, 0, ikInscription).empty());
}

TEST(MusicXMLReader, TitlesAndPageDefaults)
{
    TCvScore score;
    // A page the document replaces.
    score.Page()->SetDimension(TCvPage::diWidth, 150);
    score.Page()->SetDimension(TCvPage::diRightMargin, 30);
    Read(score,
         R"(<?xml version="1.0"?><score-partwise><work><work-title>Ab</work-title><work-number>7</work-number></work>
<identification><creator type="composer">Bach</creator><rights>&#169; X</rights></identification>
<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>
<page-layout><page-height>1600</page-height><page-width>1200</page-width>
<page-margins><left-margin>80</left-margin></page-margins></page-layout>
<system-layout><system-distance>120</system-distance></system-layout>
<staff-layout><staff-distance>80</staff-distance></staff-layout></defaults>
<part-list/><part id="P1"/></score-partwise>)");
    EXPECT_EQ(score.Composer, "Bach");
    EXPECT_EQ(score.Rights, "\xA9 X"); // a byte string of the model
    // Fixed metrics: a character of Arial at size 12 (96 px) advances 64, at 10 53.
    std::vector<std::pair<std::string, int>> texts;
    for (const TCvItem* item : score.ScoreItems())
        texts.emplace_back(static_cast<const TCvText*>(item)->Lines().at(0), item->GetI16(TextBlock::X));
    // Titles read before the defaults stand on a new score's page: 210 mm wide,
    // margins of 10 mm.
    const int width = 794 * 8; // 210 mm
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], std::make_pair(std::string("Ab"), (width - 4 * 64) / 2));
    EXPECT_EQ(texts[1], std::make_pair(std::string("7"), (width - 4 * 64) / 2 + 3 * 64));
    EXPECT_EQ(texts[2], std::make_pair(std::string("Bach"), 756 * 8 - 4 * 53));
    EXPECT_EQ(texts[3].first, "\xC2\xA9 X");
    // Lengths in tenths of a millimetre: v × 7 × 10 / 40.
    EXPECT_DOUBLE_EQ(score.Page()->Tenths(TCvPage::diWidth), 2100);
    EXPECT_DOUBLE_EQ(score.Page()->Tenths(TCvPage::diHeight), 2800);
    EXPECT_DOUBLE_EQ(score.Page()->Tenths(TCvPage::diLeftMargin), 140);
    // The score's scale takes the staff size: 1.75 mm a line space, 110 % of
    // a new score's 1.5875 mm; the line distance keeps the rest.
    EXPECT_EQ(score.Scale(), 110);
    EXPECT_NEAR(score.Page()->Tenths(TCvPage::diLineSpace) * 1.1, 17.5, 1e-9);
    // The staves of a system stand the staff distance apart, the systems the
    // system distance, as laid out at the score's scale.
    EXPECT_NEAR(score.Page()->Tenths(TCvPage::diInterval) * 1.1, 140, 1e-9);
    EXPECT_NEAR(score.Page()->SystemInterval() * 1.1, 210, 1e-9);
    // In a measure's print: the distance above a part's second staff is the
    // part's staff interval, above its first the distance between rows.
    TCvScore parts;
    Read(parts, R"(<?xml version="1.0"?><score-partwise><defaults><scaling><millimeters>7</millimeters>
<tenths>40</tenths></scaling></defaults><part-list><score-part id="P1"/><score-part id="P2"/></part-list>
<part id="P1"><measure number="1"><attributes><staves>2</staves></attributes></measure></part>
<part id="P2"><measure number="1"><print><staff-layout number="2"><staff-distance>60</staff-distance></staff-layout>
<staff-layout number="1"><staff-distance>72</staff-distance></staff-layout></print>
<attributes><staves>2</staves></attributes></measure></part></score-partwise>)");
    ASSERT_EQ(parts.GetPiece(0)->PartCount(), 2);
    EXPECT_DOUBLE_EQ(parts.GetPiece(0)->GetPart(0)->StaffInterval(), 0);
    EXPECT_NEAR(parts.GetPiece(0)->GetPart(1)->StaffInterval() * 1.1, 105, 1e-9);
    EXPECT_NEAR(parts.Page()->Tenths(TCvPage::diInterval) * 1.1, 126, 1e-9);
    EXPECT_DOUBLE_EQ(parts.Page()->SystemInterval(), 0);

    // Each system's print gives its own distances, those of pages the writing
    // program stretched to fill the larger: the score keeps the smallest, and
    // the defaults' distance over any print's.
    auto printed = [](const std::string& Defaults) {
        auto system = [](int Number, const char* Distance, const char* Staff, const char* Second) {
            return "<measure number=\"" + std::to_string(Number) +
                "\"><print new-system=\"yes\"><system-layout><system-distance>" + Distance +
                "</system-distance></system-layout><staff-layout number=\"1\"><staff-distance>" + Staff +
                "</staff-distance></staff-layout><staff-layout number=\"2\"><staff-distance>" + Second +
                "</staff-distance></staff-layout></print>" +
                (Number == 1 ? "<attributes><staves>2</staves></attributes>" : "") + "</measure>";
        };
        auto score = std::make_unique<TCvScore>();
        Read(*score,
             R"(<?xml version="1.0"?><score-partwise><defaults><scaling><millimeters>7</millimeters>)"
             "<tenths>40</tenths></scaling>" +
                 Defaults + R"(</defaults><part-list><score-part id="P1"/></part-list><part id="P1">)" +
                 system(1, "150", "90", "70") + system(2, "120", "65", "60") + system(3, "140", "80", "75") +
                 "</part></score-partwise>");
        return score;
    };
    const auto smallest = printed("");
    EXPECT_NEAR(smallest->Page()->SystemInterval() * 1.1, 210, 1e-9);
    EXPECT_NEAR(smallest->Page()->Tenths(TCvPage::diInterval) * 1.1, 113.75, 1e-9);
    EXPECT_NEAR(smallest->GetPiece(0)->GetPart(0)->StaffInterval() * 1.1, 105, 1e-9);
    const auto defaults = printed("<system-layout><system-distance>160</system-distance></system-layout>"
                                  "<staff-layout><staff-distance>100</staff-distance></staff-layout>");
    EXPECT_NEAR(defaults->Page()->SystemInterval() * 1.1, 280, 1e-9);
    EXPECT_NEAR(defaults->Page()->Tenths(TCvPage::diInterval) * 1.1, 175, 1e-9);
}

// A scaling value that is no positive number is refused as if not given: the
// scaling takes effect once both of its values are taken, so that a refused
// one neither scales the staff nor the page. A length that is no number at
// all ends the reading with a message that names its element and line.
TEST(MusicXMLReader, RefusedScalingValuesScaleNothing)
{
    auto read = [](TCvScore& Score, const std::string& Scaling) {
        Read(Score,
             R"(<?xml version="1.0"?><score-partwise><defaults><scaling>)" + Scaling +
                 "</scaling><page-layout><page-height>1700</page-height><page-width>1200</page-width>"
                 "<page-margins><left-margin>80</left-margin></page-margins></page-layout></defaults>"
                 "<part-list/><part id=\"P1\"/></score-partwise>");
    };
    TCvScore plain;
    read(plain, "");
    TCvScore seven;
    read(seven, "<millimeters>7</millimeters><tenths>40</tenths>");
    const struct {
        const char* Scaling;
        const TCvScore& Like;
    } cases[] = {
        {"<millimeters>3.77</millimeters><tenths>0</tenths>", plain},
        {"<tenths>0</tenths><millimeters>3.77</millimeters>", plain},
        {"<millimeters>3.77</millimeters><tenths>-40</tenths>", plain},
        {"<millimeters>0</millimeters><tenths>40</tenths>", plain},
        {"<millimeters>3.77</millimeters>", plain},
        {"<tenths>0</tenths><millimeters>7</millimeters><tenths>40</tenths>", seven},
        {"<millimeters>-1</millimeters><tenths>40</tenths><millimeters>7</millimeters>", seven},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scaling);
        TCvScore score;
        read(score, c.Scaling);
        EXPECT_EQ(score.Scale(), c.Like.Scale());
        for (int dimension : {TCvPage::diWidth, TCvPage::diHeight, TCvPage::diLeftMargin, TCvPage::diLineSpace})
            EXPECT_DOUBLE_EQ(score.Page()->Tenths(dimension), c.Like.Page()->Tenths(dimension)) << dimension;
    }
    EXPECT_EQ(seven.Scale(), 110);

    const struct {
        const char* Defaults;
        const char* Message;
    } bad[] = {
        {"<scaling>\n<millimeters>7,5</millimeters>",
         R"(The MusicXML file cannot be read: "7,5" in <millimeters> on line 2 is not a number)"},
        {"<scaling><millimeters>7</millimeters>\n\n<tenths></tenths>",
         R"(The MusicXML file cannot be read: "" in <tenths> on line 3 is not a number)"},
        {"<page-layout>\n<page-width>wide</page-width>",
         R"(The MusicXML file cannot be read: "wide" in <page-width> on line 2 is not a number)"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.Defaults);
        TCvScore score;
        try {
            Read(score,
                 std::string(R"(<?xml version="1.0"?><score-partwise><defaults>)") + c.Defaults +
                     "</defaults><part id=\"P1\"/></score-partwise>");
            ADD_FAILURE() << "a length that is no number was read";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
}

TEST(MusicXMLReader, DrumNotesTakeTheirPlaceFromTheDrumMap)
{
    TCvScore score;
    score.SetDrumMapEntry(38, "Snare", true, 23 + 4 * 7 + 2, 3); // E4's staff place, instrument 3
    Read(score,
         R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="D">
<midi-instrument id="d"><midi-channel>10</midi-channel></midi-instrument></score-part></part-list>
<part id="D"><measure><attributes><divisions>1</divisions></attributes>)" +
             NoteXml("D2", 4) + "</measure></part></score-partwise>");
    const TCvItem* note = ItemsOf(score, 0, 0, ikNote).at(0);
    EXPECT_EQ(note->GetU8(NoteBlock::Pitch), 4 * 16 + 2);
    EXPECT_EQ(note->GetU8(NoteBlock::HeadStyle), 8);
}

TEST(MusicXMLReader, AFailingFinishIsReportedNotHidden)
{
    TCvScore score;
    score.GetChordText = [](TObject*, const uint8_t*, void*) { throw Exception("no chord names"); };
    try {
        Read(score,
             Doc(Measure(Start + "<harmony><root><root-step>C</root-step></root><kind>major</kind></harmony>" +
                         NoteXml("C4", 4))));
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "The MusicXML file could not be read completely: no chord names");
    }
    EXPECT_EQ(score.UpdateCount, 0);
}

// A measure lasts what its notes last where its time signature says otherwise:
// a composite signature counts its pairs, a measure without a signature or one
// fuller than its signature is longer, a short one after the first shorter.
TEST(MusicXMLReader, MeasuresLastWhatTheirContentLasts)
{
    auto quarters = [](int N) {
        std::string notes;
        for (int i = 0; i < N; ++i) notes += NoteXml("C5", 2, "<type>quarter</type>");
        return notes;
    };
    auto time = [](const std::string& Pairs) {
        return "<attributes><divisions>2</divisions>" + Pairs + "</attributes>";
    };
    struct TCase {
        const char* Name;
        std::string Measures;
        int Column;    // the column whose length is checked
        uint16_t Mark; // its time signature mark, 0 for none
        uint16_t Own;  // the length the column keeps as its own, 0 for none
    } cases[] = {
        {"3/8+2/8",
         Measure(time("<time><beats>3</beats><beat-type>8</beat-type><beats>2</beats>"
                      "<beat-type>8</beat-type></time>") +
                 NoteXml("C5", 5, "<type>half</type><dot/><dot/>")),
         0, 0x0508, 0},
        {"3+2/8 and 3/4",
         Measure(time("<time><beats>3+2</beats><beat-type>8</beat-type><beats>3</beats>"
                      "<beat-type>4</beat-type></time>") +
                 quarters(5) + NoteXml("C5", 1, "<type>eighth</type>")),
         0, 0x0B08, 0},
        {"no signature", Measure(time("") + quarters(7)), 0, 0, 0x0704},
        {"short after the first",
         Measure(time("<time><beats>4</beats><beat-type>4</beat-type></time>") + quarters(4)) + Measure(quarters(2)) +
             Measure(quarters(4)),
         1, 0, 0x0204},
        {"overfull", Measure(time("<time><beats>4</beats><beat-type>4</beat-type></time>") + quarters(5)), 0, 0x0404,
         0x0504},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore score;
        Read(score, Doc(c.Measures));
        const TCvColumn* column = score.GetPiece(0)->GetColumn(c.Column);
        ASSERT_NE(column, nullptr);
        const std::vector<TCvItem*> marks = ColumnItems(score, c.Column, ikTimeSignature);
        EXPECT_EQ(marks.empty() ? 0 : marks[0]->GetU16(MarkBlock::Length), c.Mark);
        EXPECT_EQ(column->TimeSignature(), c.Own);
        EXPECT_EQ(score.GetPiece(0)->Pickup(), 0);
    }
}

// A key changed inside a measure stands where it changes; the layout alters
// the whole measure by it, so the notes before it carry what their own key
// gave them, and every note sounds as written.
TEST(MusicXMLReader, AKeyChangeInsideAMeasureStandsWhereItChanges)
{
    TCvScore score;
    Read(score,
         Doc(Measure("<attributes><divisions>1</divisions><key><fifths>2</fifths></key></attributes>" +
                     NoteXml("F#4", 1) + NoteXml("C#5", 1) + "<attributes><key><fifths>-2</fifths></key></attributes>" +
                     NoteXml("F4", 1) + NoteXml("Bb4", 1))));
    const std::vector<TCvItem*> keys = ItemsOf(score, 0, 0, ikKeySignature);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(U16(keys[0], MarkBlock::Position), 0);
    EXPECT_EQ(U16(keys[1], MarkBlock::Position), 256);
    EXPECT_EQ(keys[1]->GetU8(MarkBlock::Value), 12);
    EXPECT_EQ(Pitches(score, 0, 0), "F#4 C#5 Fn4 B4");
    score.Recalculate(0);
    std::vector<int> sounding;
    for (const TCvItem* note : ItemsOf(score, 0, 0, ikNote))
        sounding.push_back(static_cast<const TCvNote*>(note)->MidiPitch);
    EXPECT_EQ(sounding, (std::vector<int>{66, 73, 65, 70}));
}

// Each syllable stays on the voice and staff of its note; syllables on rests
// are kept.
TEST(MusicXMLReader, SyllablesKeepTheirVoiceAndRestsKeepTheirs)
{
    TCvScore score;
    Read(score,
         Doc(Measure(Start + NoteXml("C5", 4, "<voice>1</voice><lyric number=\"1\"><text>up</text></lyric>") +
                     "<backup><duration>4</duration></backup>" +
                     NoteXml("C4", 2, "<voice>2</voice><lyric number=\"1\"><text>down</text></lyric>") +
                     RestXml(2, "<voice>2</voice><lyric number=\"1\"><text>rest</text></lyric>"))));
    std::vector<std::pair<std::string, int>> lyrics; // text, voice key
    for (const TCvItem* l : ItemsOf(score, 0, 0, ikLyric))
        lyrics.emplace_back(static_cast<const TCvLyric*>(l)->Lines().at(0), CvEditor::ItemVoiceKey(*l));
    std::sort(lyrics.begin(), lyrics.end());
    const int low = CvEditor::ItemVoiceKey(*ItemsOf(score, 0, 0, ikPause).at(0));
    EXPECT_NE(low, 0);
    EXPECT_EQ(lyrics, (std::vector<std::pair<std::string, int>>{{"down", low}, {"rest", low}, {"up", 0}}));
}

// Unpitched notes stand at their display step and octave, also in a drum part;
// a key of its own is read by its steps.
TEST(MusicXMLReader, UnpitchedNotesAndKeysOfTheirOwn)
{
    TCvScore score;
    Read(score, R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="D"><midi-instrument id="i">
<midi-channel>10</midi-channel></midi-instrument></score-part></part-list><part id="D"><measure>
<attributes><divisions>1</divisions><key><fifths>1</fifths></key></attributes>
<note><unpitched><display-step>F</display-step><display-octave>4</display-octave></unpitched><duration>4</duration></note>
</measure><measure><attributes><key><key-step>F</key-step><key-alter>1</key-alter><key-step>B</key-step>
<key-alter>-1</key-alter></key></attributes>
<note><unpitched><display-step>E</display-step><display-octave>5</display-octave></unpitched><duration>4</duration></note>
</measure></part></score-partwise>)");
    EXPECT_EQ(Pitches(score, 0, 0), "F4");
    EXPECT_EQ(Pitches(score, 0, 1), "E5");
    const auto* own = static_cast<const TCvMark*>(ItemsOf(score, 0, 1, ikKeySignature).at(0));
    EXPECT_EQ(own->GetU8(MarkBlock::Value), 20);
    ASSERT_GE(own->Table().size(), 2u);
    EXPECT_EQ(own->Table()[0], 3 << 8 | 3);
    EXPECT_EQ(own->Table()[1], 6 << 8 | 1);
}

// A pitch or unpitched element that gives its step or octave twice takes the
// last, as any element read once does, and is written back as read.
TEST(MusicXMLReader, ADoubledStepOrOctaveTakesTheLast)
{
    const struct {
        const char* Pitch;
        const char* Expected;
    } cases[] = {
        {"<pitch><step>F</step><step>G</step><octave>4</octave></pitch>", "G4"},
        {"<pitch><step>G</step><octave>4</octave><octave>5</octave></pitch>", "G5"},
        {"<pitch><step>B</step><octave>5</octave><step>D</step><octave>2</octave></pitch>", "D2"},
        {"<unpitched><display-step>F</display-step><display-step>G</display-step>"
         "<display-octave>3</display-octave><display-octave>4</display-octave></unpitched>",
         "G4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pitch);
        TCvScore score;
        Read(score, Doc(Measure(Start + "<note>" + c.Pitch + "<duration>4</duration></note>")));
        EXPECT_EQ(Pitches(score, 0, 0), c.Expected);
        TCvScore again;
        Read(again, WriteText(score));
        EXPECT_EQ(Pitches(again, 0, 0), c.Expected);
    }
}

// A rest moves out of the way only where a second voice sounds on its staff in
// that measure: up in the staff's first voice, down in the others. A piano
// staff with one voice keeps its rests in the middle.
TEST(MusicXMLReader, RestsMoveAsideOnlyWhereASecondVoiceSounds)
{
    TCvScore score;
    Read(score,
         Doc(Measure(Start + "<attributes><staves>2</staves></attributes>" +
                     NoteXml("C5", 2, "<voice>1</voice><staff>1</staff>") +
                     RestXml(2, "<voice>1</voice><staff>1</staff>") + "<backup><duration>4</duration></backup>" +
                     RestXml(4, "<voice>5</voice><staff>2</staff>")) +
             Measure(NoteXml("D5", 2, "<voice>1</voice><staff>1</staff>") +
                     RestXml(2, "<voice>1</voice><staff>1</staff>") + "<backup><duration>4</duration></backup>" +
                     RestXml(2, "<voice>2</voice><staff>1</staff>") +
                     NoteXml("B4", 2, "<voice>2</voice><staff>1</staff>") + "<backup><duration>4</duration></backup>" +
                     RestXml(4, "<voice>5</voice><staff>2</staff>"))));
    struct TCase {
        int Measure, Key, Offset;
    };
    const TCase cases[] = {
        {0, 0x00, 0},   {0, 0x10, 0},                // one voice on each staff
        {1, 0x00, -96}, {1, 0x01, 96}, {1, 0x10, 0}, // two voices on the upper staff only
    };
    for (const TCase& c : cases) {
        bool found = false;
        for (const TCvItem* rest : ItemsOf(score, 0, c.Measure, ikPause))
            if (rest->GetU8(PauseBlock::VoiceKey) == c.Key) {
                found = true;
                EXPECT_EQ(rest->GetI16(PauseBlock::Offset), c.Offset) << c.Measure << " " << c.Key;
            }
        EXPECT_TRUE(found) << c.Measure << " " << c.Key;
    }
}

} // namespace MusicXMLReaderTestCases
