// Music read from other programs' MusicXML reads as it is written: chord
// symbols, endings, tempo marks, dynamics, names and groups, time symbols,
// pickups, credits and keys; and what is read is written back.

#include "../play/PlayFixture.h"
#include "MusicXMLTestScore.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/MarkFlags.h"
#include "score/model/items/Text.h"
#include "score/model/Staff.h"
#include "TestSupport.h"

#include <sstream>

#include <gtest/gtest.h>

namespace MusicXMLAsWrittenTestCases {

namespace fs = std::filesystem;
using namespace MusicXMLTest;

namespace {

std::string Fixture(const std::string& Name) { return (fs::path(CV_TEST_DATA_DIR) / "musicxml" / Name).string(); }

std::string Name(const TCvItem* Chord)
{
    std::string text;
    for (const TCvChordRecord& token : static_cast<const TCvChord*>(Chord)->Records()) text += token.Text;
    return text;
}

// The chord symbols of a part as "measure:time name", measure by measure.
std::vector<std::string> Chords(const TCvScore& Score, int Part = 0)
{
    std::vector<std::string> chords;
    const TCvPart* part = Score.GetPiece(0)->GetPart(Part);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const TCvItem* chord : ItemsOf(Score, Part, m, ikChordSymbol))
            chords.push_back(std::to_string(m) + ":" + std::to_string(CvEditor::ItemTime(*chord)) + " " + Name(chord));
    return chords;
}

// The score written and read back into Target.
void RoundTrip(TCvScore& Source, TCvScore& Target)
{
    LayOut(*Source.GetPiece(0));
    const std::string xml = WriteText(Source);
    EXPECT_EQ(WellFormedness(xml, "as-written.xml"), "");
    ReadText(Target, xml);
}

} // namespace

// Every kind of chord symbol gets its name, with its degrees and bass, at its
// note's time plus its offset; a bare score names them (no host is asked).
TEST(MusicXMLAsWritten, ChordSymbolsOfEveryKindAreNamedWhereTheyStand)
{
    TCvScore score;
    ReadFile(score, Fixture("harmony-kinds.xml"));
    const char* const names[] = {"C",     "Cm",     "C+5",    "Cdim",  "C7",    "Cmaj7", "Cm7", "Co7",      "C7+5",
                                 "Cm7b5", "Cmmaj7", "C6",     "Cm6",   "C9",    "Cmaj9", "Cm9", "C11",      "Cmaj11",
                                 "Cm11",  "C13",    "Cmaj13", "Cm13",  "Csus2", "Csus4", "C5",  "C7sus4b9", "N.C.",
                                 "G7b5",  "G7b9",   "G7#9",   "G7#11", "G7b13", "Dadd9", "F/A", "Bbm7/Eb",  "F#dim"};
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(names); ++i)
        expected.push_back(std::to_string(i / 4) + ":" + std::to_string(i % 4 * 128) + " " + names[i]);
    expected.push_back("9:0 Ebmaj7");
    expected.push_back("9:256 Ab7");
    EXPECT_EQ(Chords(score), expected);

    TCvScore back;
    RoundTrip(score, back);
    EXPECT_EQ(Chords(back), expected);
    EXPECT_EQ(Describe(back), Describe(score));
}

// An analysis's function written as no chord with a text ("IV") shows that
// text, plays nothing and is written back with it; a bare no chord is "N.C.".
TEST(MusicXMLAsWritten, NoChordShowsTheDocumentsTextForIt)
{
    const std::string harmony = R"(<harmony print-frame="no"><root><root-step text="">C</root-step></root>)";
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>
<clef><sign>G</sign><line>2</line></clef></attributes>)" +
        harmony + R"(<kind text="IV">none</kind></harmony>
<note><pitch><step>F</step><octave>4</octave></pitch><duration>2</duration><type>half</type></note>)" +
        harmony + R"(<kind>none</kind></harmony>
<note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><type>half</type></note>
</measure></part></score-partwise>)";
    TCvScore score;
    ReadText(score, xml);
    const std::vector<std::string> expected{"0:0 IV", "0:256 N.C."};
    EXPECT_EQ(Chords(score), expected);
    for (const TCvItem* chord : ItemsOf(score, 0, 0, ikChordSymbol))
        EXPECT_EQ(static_cast<const TCvChord*>(chord)->Data()[0], 0) << Name(chord);

    TCvScore back;
    RoundTrip(score, back);
    EXPECT_EQ(Chords(back), expected);
}

namespace {

// The keys of the notes a score plays, in the order they sound.
std::vector<int> PlayedKeys(const std::string& File)
{
    TPlayedScore played;
    played.Score.LoadFromFile(File);
    played.PlayToEnd();
    std::vector<int> keys;
    for (const TMidiLogEntry& e : played.Sink.Entries())
        if (e.Data.size() == 3 && (e.Data[0] & 0xF0) == 0x90 && e.Data[2] > 0) keys.push_back(e.Data[1]);
    return keys;
}

std::string Voltas(const TCvScore& Score)
{
    std::string text;
    for (const TCvColumn* column : Score.GetPiece(0)->Columns())
        for (const TCvItem* item : column->Items())
            if (item->Kind() == ikVolta)
                text += "m" + std::to_string(column->Index) + " '" + static_cast<const TCvMark*>(item)->PassList() +
                    "' x" + std::to_string(item->GetU16(MarkBlock::Length)) +
                    (item->GetU8(MarkBlock::Flags) & MarkBlock::VoltaOpen ? " open" : "") + ";";
    return text;
}

} // namespace

// First and second endings are brackets over their measures, taken each on
// its pass: the first ending sounds on the first pass only.
TEST(MusicXMLAsWritten, EndingsAreVoltasPlayedOnTheirPasses)
{
    TCvScore score;
    ReadFile(score, Fixture("voltas.xml"));
    EXPECT_EQ(Voltas(score), "m1 '1.' x2;m3 '2.' x1 open;");
    // The ending's barlines draw no bar of their own; the repeat stays.
    EXPECT_TRUE(ColumnItems(score, 1, ikDoubleBar).empty());
    EXPECT_TRUE(ColumnItems(score, 3, ikDoubleBar).empty());
    EXPECT_EQ(ColumnItems(score, 2, ikEndRepeat).size(), 1u);

    EXPECT_EQ(PlayedKeys(Fixture("voltas.xml")), (std::vector<int>{60, 62, 64, 60, 65, 67}));

    TCvScore back;
    RoundTrip(score, back);
    EXPECT_EQ(Voltas(back), Voltas(score));
    EXPECT_EQ(Describe(back), Describe(score));
}

namespace {

// The tempo marks of the columns as "measure:position beat=number".
std::string TempoMarks(const TCvScore& Score)
{
    std::string text;
    for (const TCvColumn* column : Score.GetPiece(0)->Columns())
        for (const TCvItem* item : column->Items())
            if (item->Kind() == ikTempo)
                text += std::to_string(column->Index) + ":" + std::to_string(item->GetU16(MarkBlock::Position)) + " " +
                    std::to_string(item->GetU8(MarkBlock::Value)) + "=" +
                    std::to_string(item->GetU16(MarkBlock::Length)) +
                    (item->GetU8(MarkBlock::Flags) & MarkBlock::TempoBrackets ? "()" : "") + ";";
    return text;
}

// The texts of the first part with their tempo terms: "measure 'words' term".
std::string TempoTerms(const TCvScore& Score)
{
    std::string text;
    const TCvPart* part = Score.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const TCvItem* item : ItemsOf(Score, 0, m, ikInscription)) {
            const auto* words = static_cast<const TCvLyric*>(item);
            text += std::to_string(m) + " '" + (words->Lines().empty() ? "" : words->Lines().front()) + "'";
            if (words->Term()) text += " " + std::to_string(words->Term()->Value) + "%";
            text += ";";
        }
    return text;
}

} // namespace

// A tempo mark is drawn where the file shows a metronome mark; a tempo the
// file only sounds changes the playback and draws nothing.
TEST(MusicXMLAsWritten, TempoMarksAreDrawnOnlyWhereTheFileShowsThem)
{
    TCvScore score;
    ReadFile(score, Fixture("tempo-marks.xml"));
    EXPECT_EQ(score.GetPiece(0)->Tempo(), 84);
    // Quarter 84 in parentheses at the start; a dotted quarter of 60 as 180 eighths.
    EXPECT_EQ(TempoMarks(score), "0:0 2=84();4:0 3=180;");
    // 84 to 70 is a change of -20 % of the tick period's, 70 to 84 +17 %, 84 to 100 +16 %.
    EXPECT_EQ(TempoTerms(score), "0 'Allegretto';1 'rit.' -20%;2 '' 17%;3 'più mosso' 16%;");

    TCvScore back;
    RoundTrip(score, back);
    EXPECT_EQ(back.GetPiece(0)->Tempo(), 84);
    EXPECT_EQ(TempoMarks(back), TempoMarks(score));
    EXPECT_EQ(TempoTerms(back), TempoTerms(score));
    EXPECT_EQ(Describe(back), Describe(score));
}

namespace {

// Dynamics of the first part: marks by value, texts by their letters.
std::string Dynamics(const TCvScore& Score)
{
    std::string text;
    const TCvPart* part = Score.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const TCvItem* item : part->GetMeasure(m)->Items())
            if (item->Kind() == ikDynamic)
                text += "#" + std::to_string(item->GetU8(MarkBlock::Value)) + " ";
            else if (item->Kind() == ikInscription)
                text += static_cast<const TCvLyric*>(item)->Lines().front() + "/" +
                    std::to_string(item->GetU8(LyricBlock::FontStyle)) + " ";
    return text;
}

std::string Articulations(const TCvScore& Score, int Measure)
{
    std::string text;
    for (const TCvItem* item : Score.GetPiece(0)->GetPart(0)->GetMeasure(Measure)->Items())
        if (item->Kind() == ikAccent || item->Kind() == ikStaccato || item->Kind() == ikTenuto)
            text += std::to_string(item->Kind()) + ":" + std::to_string(item->GetU8(MarkBlock::Value)) + "@" +
                std::to_string(item->GetU16(MarkBlock::Position)) + " ";
    return text;
}

} // namespace

// Every dynamics element keeps its sign: those the marks draw as marks, the
// others as their letters; marcato is a marcato.
TEST(MusicXMLAsWritten, DynamicsAndArticulationsKeepTheirSigns)
{
    TCvScore score;
    ReadFile(score, Fixture("dynamics-articulations.xml"));
    const std::string dynamics = "#0 #1 #2 pppp/3 #6 #7 #8 #3 #5 #9 sfp/3 sfpp/3 #4 rf/3 rfz/3 #12 sffz/3 #11 n/3 "
                                 "pf/3 sfzp/3 sfffz/3 ";
    EXPECT_EQ(Dynamics(score), dynamics);
    EXPECT_EQ(Articulations(score, 6), "117:0@0 117:1@128 117:3@256 141:0@384 ");
    EXPECT_EQ(Articulations(score, 7), "142:0@0 ");

    TCvScore back;
    RoundTrip(score, back);
    EXPECT_EQ(Dynamics(back), dynamics);
    EXPECT_EQ(Articulations(back, 6), Articulations(score, 6));
    EXPECT_EQ(Articulations(back, 7), Articulations(score, 7));
    EXPECT_EQ(Describe(back), Describe(score));
}

namespace {

// The names a part shows: full and short.
std::string Names(const TCvScore& Score, int Part)
{
    std::string text;
    for (const TCvItem* item : ItemsOf(Score, Part, 0, ikInstrumentName))
        text += std::string(item->GetU8(LyricBlock::Byte3) & 1 ? "short " : "full ") + "'" +
            static_cast<const TCvLyric*>(item)->Lines().front() + "' ";
    return text;
}

std::string Accolades(const TCvScore& Score)
{
    std::string text;
    for (int p = 0; p < Score.GetPiece(0)->PartCount(); ++p)
        for (const TCvItem* item : ItemsOf(Score, p, 0, ikAccolade))
            text += "P" + std::to_string(p) + " shape" + std::to_string(item->GetU8(MarkBlock::Value)) + " span" +
                std::to_string(item->GetU16(MarkBlock::Length)) + ";";
    return text;
}

// The barline group word of every staff: staves with equal neighbouring
// words share their barlines.
std::string BarlineGroups(const TCvScore& Score)
{
    std::string text;
    for (int p = 0; p < Score.GetPiece(0)->PartCount(); ++p)
        for (const TCvStaff* staff : Score.GetPiece(0)->GetPart(p)->Staves())
            text += std::to_string(staff->Interval()) + " ";
    return text;
}

} // namespace

// Part names stand at the first system, short names at the others; a group
// bracket joins the quartet, the piano has its brace; the quartet's barlines
// run through its staves, the piano's through its own.
TEST(MusicXMLAsWritten, PartNamesAndGroupsAreDrawn)
{
    TCvScore score;
    ReadFile(score, Fixture("names-groups.xml"));
    EXPECT_EQ(Names(score, 0), "full 'Violin I' short 'Vln. I' ");
    EXPECT_EQ(Names(score, 2), "full 'Viola' short 'Vla.' ");
    EXPECT_EQ(Names(score, 3), "full 'Cello in Bb' short 'Vc.' ");
    EXPECT_EQ(Names(score, 4), "full 'Piano' ");
    EXPECT_EQ(score.GetPiece(0)->GetPart(1)->BriefName(), "Vln. II");
    EXPECT_EQ(Accolades(score), "P0 shape1 span3;P4 shape0 span0;");
    EXPECT_EQ(BarlineGroups(score), "0 0 0 0 1 1 ");

    TCvScore back;
    RoundTrip(score, back);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(Names(back, p), Names(score, p));
    EXPECT_EQ(Accolades(back), Accolades(score));
    EXPECT_EQ(BarlineGroups(back), BarlineGroups(score));
    EXPECT_EQ(Describe(back), Describe(score));

    // Parts joined by their barlines without a sign are a group without one;
    // parts of no group keep their own barlines.
    TCvScore groups;
    ReadText(groups, R"(<?xml version="1.0"?><score-partwise><part-list>
<part-group type="start" number="1"><group-symbol>none</group-symbol><group-barline>yes</group-barline></part-group>
<score-part id="A"><part-name>A</part-name></score-part><score-part id="B"><part-name>B</part-name></score-part>
<part-group type="stop" number="1"/><score-part id="C"><part-name>C</part-name></score-part>
<part-group type="start" number="2"><group-symbol>brace</group-symbol><group-barline>no</group-barline></part-group>
<score-part id="D"><part-name>D</part-name></score-part><score-part id="E"><part-name>E</part-name></score-part>
<part-group type="stop" number="2"/></part-list>
<part id="A"><measure><note><rest/><duration>4</duration></note></measure></part>
<part id="B"><measure><note><rest/><duration>4</duration></note></measure></part>
<part id="C"><measure><note><rest/><duration>4</duration></note></measure></part>
<part id="D"><measure><note><rest/><duration>4</duration></note></measure></part>
<part id="E"><measure><note><rest/><duration>4</duration></note></measure></part></score-partwise>)");
    EXPECT_EQ(BarlineGroups(groups), "0 0 1 2 3 ");
    EXPECT_EQ(Accolades(groups), "P3 shape0 span1;");
    TCvScore groupsBack;
    RoundTrip(groups, groupsBack);
    EXPECT_EQ(BarlineGroups(groupsBack), BarlineGroups(groups));
    EXPECT_EQ(Accolades(groupsBack), Accolades(groups));
}

// Common and cut time keep their signs, a pickup is not counted, a credit's
// lines stay lines and a key changed inside a measure alters only what follows.
TEST(MusicXMLAsWritten, SignsPickupCreditsAndKeysReadAsWritten)
{
    TCvScore score;
    score.LoadFromFile(Fixture("signs-pickup-credits.xml"));
    const std::vector<TCvItem*> common = ColumnItems(score, 0, ikTimeSignature);
    const std::vector<TCvItem*> cut = ColumnItems(score, 2, ikTimeSignature);
    ASSERT_EQ(common.size(), 1u);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(common[0]->GetU8(MarkBlock::Flags), 1);
    EXPECT_EQ(cut[0]->GetU8(MarkBlock::Flags), 2);
    // The measure after the pickup is number 1.
    const auto& records = score.GetPiece(0)->MeasureLayouts;
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records[1]->Number, 1);
    EXPECT_EQ(records[3]->Number, 3);
    // The credit's two lines.
    bool credit = false;
    for (const TCvItem* item : score.Items())
        if (const auto* text = dynamic_cast<const TCvText*>(item))
            if (!text->Lines().empty() && text->Lines().front() == "Copyright © 2012 X") {
                credit = true;
                EXPECT_EQ(text->Lines(),
                          (std::vector<std::string>{"Copyright © 2012 X", "Licensed under a free licence"}));
            }
    EXPECT_TRUE(credit);
    // G, G, then (in A major) G natural as written and G sharp.
    std::vector<int> keys;
    for (const TCvItem* note : ItemsOf(score, 0, 1, ikNote))
        keys.push_back(static_cast<const TCvNote*>(note)->MidiPitch);
    EXPECT_EQ(keys, (std::vector<int>{67, 67, 67, 68}));

    TCvScore back;
    RoundTrip(score, back);
    EXPECT_EQ(ColumnItems(back, 0, ikTimeSignature)[0]->GetU8(MarkBlock::Flags), 1);
    EXPECT_EQ(ColumnItems(back, 2, ikTimeSignature)[0]->GetU8(MarkBlock::Flags), 2);
    EXPECT_EQ(Describe(back), Describe(score));
}

// A credit's later words go on from its first (a subtitle in three runs),
// words with a place of their own are a credit of their own, and Cyrillic,
// Greek and Hangul keep their letters, in credits and in the part's name.
TEST(MusicXMLAsWritten, CreditsKeepTheirWordsAndScripts)
{
    TCvScore score;
    score.LoadFromFile(Fixture("credits-scripts.xml"));
    std::vector<std::vector<std::string>> texts;
    for (const TCvItem* item : score.Items())
        if (const auto* text = dynamic_cast<const TCvText*>(item)) texts.push_back(text->Lines());
    for (const std::vector<std::string>& lines :
         std::vector<std::vector<std::string>>{{"1. January: At the Fireside"},
                                               {"from: The Seasons, op. 37a"},
                                               {"\u00abИ мирной неги уголок", "Ночь сумраком одела\u00bb."},
                                               {"(Пушкин)"},
                                               {"Composer"},
                                               {"Στη μνήμη"}})
        EXPECT_NE(std::find(texts.begin(), texts.end(), lines), texts.end()) << lines.front();
    EXPECT_EQ(texts.size(), 6u);
    std::vector<std::string> names;
    for (const TCvItem* name : ItemsOf(score, 0, 0, ikInstrumentName))
        names.push_back(static_cast<const TCvLyric*>(name)->Lines().front());
    EXPECT_EQ(names, std::vector<std::string>{"피아노"});
}

// A file that is not well-formed is reported with its lines; refused, it
// leaves the score as it was, accepted, what could be read opens.
TEST(MusicXMLAsWritten, DamagedFilesAskBeforeTheyOpen)
{
    TCvScore score;
    score.LoadFromFile(Fixture("voltas.xml"));
    std::string report;
    score.OnDamagedFile = [&](TObject*, const std::string& Report) {
        report = Report;
        return false;
    };
    EXPECT_THROW(score.LoadFromFile(Fixture("damaged.xml")), EAbort);
    EXPECT_EQ(report, "line 11: </pitch> also ends <octave> of line 11, which has no end of its own\n");
    EXPECT_EQ(score.GetPiece(0)->GetPart(0)->MeasureCount(), 5);

    score.OnDamagedFile = [&](TObject*, const std::string&) { return true; };
    score.LoadFromFile(Fixture("damaged.xml"));
    EXPECT_EQ(score.GetPiece(0)->GetPart(0)->MeasureCount(), 1);
    EXPECT_EQ(Pitches(score, 0, 0), "C4 E4");

    // A well-formed file asks nothing.
    report.clear();
    score.OnDamagedFile = [&](TObject*, const std::string& Report) {
        report = Report;
        return false;
    };
    score.LoadFromFile(Fixture("voltas.xml"));
    EXPECT_EQ(report, "");
    EXPECT_EQ(score.GetPiece(0)->GetPart(0)->MeasureCount(), 5);
}

namespace {

size_t Count(const std::string& Text, const std::string& Part)
{
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
    return n;
}

} // namespace

// The written document carries the title and the creators, and a tempo mark
// at the start as one direction with its metronome and one sound.
TEST(MusicXMLAsWritten, TitleCreatorsAndTempoMarkAreWritten)
{
    TCvScore score;
    ReadText(score, R"(<?xml version="1.0"?><score-partwise><work><work-title>Sonatina</work-title></work>
<identification><creator type="composer">A. Composer</creator><creator type="lyricist">B. Poet</creator>
</identification><part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes>
<direction placement="above"><direction-type><metronome><beat-unit>half</beat-unit><per-minute>60</per-minute>
</metronome></direction-type><sound tempo="120"/></direction>
<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><type>whole</type></note></measure></part>
</score-partwise>)");
    EXPECT_EQ(score.Poet, "B. Poet");
    LayOut(*score.GetPiece(0));
    const std::string xml = WriteText(score);
    EXPECT_NE(xml.find("<work-title>Sonatina</work-title>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<creator type=\"composer\">A. Composer</creator>"), std::string::npos);
    EXPECT_NE(xml.find("<creator type=\"lyricist\">B. Poet</creator>"), std::string::npos);
    EXPECT_NE(xml.find("<beat-unit>half</beat-unit>"), std::string::npos);
    EXPECT_EQ(Count(xml, "<sound tempo="), 1u) << xml;
    EXPECT_EQ(WellFormedness(xml, "title.xml"), "");

    TCvScore back;
    ReadText(back, xml);
    EXPECT_EQ(back.GetPiece(0)->Tempo(), 120);
    EXPECT_EQ(TempoMarks(back), "0:0 1=60;");
    EXPECT_EQ(back.Composer, "A. Composer");
    EXPECT_EQ(back.Poet, "B. Poet");
}

namespace {

// A piano document of one measure in 4/4: Music after its attributes.
std::string Piano(const std::string& Music)
{
    return R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1"><part-name>Piano</part-name>
</score-part></part-list><part id="P1"><measure number="1"><attributes><divisions>1</divisions><time><beats>4</beats>
<beat-type>4</beat-type></time><staves>2</staves><clef number="1"><sign>G</sign><line>2</line></clef>
<clef number="2"><sign>F</sign><line>4</line></clef></attributes>)" +
        Music + "</measure></part></score-partwise>";
}

// A quarter note (Duration quarters) of Voice on Staff, as the document sounds it.
std::string Quarter(char Step, int Octave, int Staff, int Voice, int Duration = 1)
{
    return "<note><pitch><step>" + std::string(1, Step) + "</step><octave>" + std::to_string(Octave) +
        "</octave></pitch><duration>" + std::to_string(Duration) + "</duration><voice>" + std::to_string(Voice) +
        "</voice><type>" + (Duration == 4 ? "whole" : "quarter") + "</type><staff>" + std::to_string(Staff) +
        "</staff></note>";
}

std::string Direction(const std::string& Type, int Staff, const char* Placement = "below")
{
    return std::string("<direction placement=\"") + Placement + "\"><direction-type>" + Type +
        "</direction-type><staff>" + std::to_string(Staff) + "</staff></direction>";
}

// The keys a document plays, in the order they sound (sorted when Sorted).
std::vector<int> PlayedKeysOf(const std::string& Name, const std::string& Xml, bool Sorted)
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name;
    std::ofstream(path, std::ios::binary) << Xml;
    std::vector<int> keys = PlayedKeys(path);
    if (Sorted) std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

// A pedal mark of the second staff stands where its default-y and relative-y
// put it, in tenths below that staff's top line, decimal or whole; the
// release without a height stands below the staff.
TEST(MusicXMLAsWritten, PedalMarksStandAsLowAsTheDocumentGives)
{
    const std::pair<const char*, int> cases[] = {
        {R"(default-y="-80.00")", 360},
        {R"(default-y="-85.93")", 388},
        {R"(default-y="-80")", 360},
        {R"(default-y="-80.00" relative-y="-10.00")", 408},
    };
    for (const auto& [height, offset] : cases) {
        SCOPED_TRACE(height);
        TCvScore score;
        ReadText(score,
                 Piano(Direction(std::string(R"(<pedal type="start" line="yes" )") + height + "/>", 2) +
                       Quarter('C', 3, 2, 5) + Quarter('E', 3, 2, 5) +
                       Direction(R"(<pedal type="stop" line="yes"/>)", 2) + Quarter('G', 3, 2, 5) +
                       Quarter('C', 4, 2, 5)));
        const std::vector<TCvItem*> pedals = ItemsOf(score, 0, 0, ikPedal);
        ASSERT_EQ(pedals.size(), 2u);
        EXPECT_EQ(pedals[0]->GetU8(MarkBlock::Value), 1);
        EXPECT_EQ(pedals[0]->GetU8(MarkBlock::VoiceKey) / 16, 1);
        EXPECT_EQ(pedals[0]->GetI16(MarkBlock::OffsetY), offset);
        EXPECT_EQ(pedals[1]->GetU8(MarkBlock::Value), 0);
        EXPECT_GT(pedals[1]->GetI16(MarkBlock::OffsetY), 4 * 48) << "below the staff";
    }
}

namespace {

// The texts of the first part as "measure 'words'".
std::string Words(const TCvScore& Score)
{
    std::string text;
    const TCvPart* part = Score.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const TCvItem* item : ItemsOf(Score, 0, m, ikInscription))
            text += std::to_string(m) + " '" + static_cast<const TCvLyric*>(item)->Lines().front() + "';";
    return text;
}

// The segni, codas and jumps of the columns as "measure:kind@position/value".
std::string Signs(const TCvScore& Score)
{
    std::string text;
    for (const TCvColumn* column : Score.GetPiece(0)->Columns())
        for (const TCvItem* item : column->Items()) {
            const char* name = item->Kind() == ikSegno ? "segno"
                : item->Kind() == ikCoda               ? "coda"
                : item->Kind() == ikDaCapo             ? "D.C."
                : item->Kind() == ikDalSegno           ? "D.S."
                                                       : nullptr;
            if (name)
                text += std::to_string(column->Index) + ":" + name + "@" +
                    std::to_string(item->GetU16(MarkBlock::Position)) + "/" +
                    std::to_string(item->GetU8(MarkBlock::Value)) + ";";
        }
    return text;
}

} // namespace

// Segno and coda directions are the columns' signs, and so are words of a
// music font's segno or coda character alone; a D.S. whose words are the
// jump's own is the jump, words that say more stay words and jump nowhere.
// Other characters of the music fonts leave the words. The music plays from
// the segno again after the D.S. and ends with the coda.
TEST(MusicXMLAsWritten, SegnoCodaAndJumpsAreTheColumnsSigns)
{
    auto measure = [](int Number, char Step, const std::string& Before, const std::string& After) {
        return "<measure number=\"" + std::to_string(Number) + "\">" + Before + "<note><pitch><step>" +
            std::string(1, Step) + "</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>" +
            After + "</measure>";
    };
    auto words = [](const std::string& Text, const std::string& Sound = "") {
        return "<direction placement=\"above\"><direction-type><words>" + Text + "</words></direction-type>" + Sound +
            "</direction>";
    };
    const std::string xml = R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1">
<part-name>Trumpet</part-name></score-part></part-list><part id="P1"><measure number="1"><attributes>
<divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>)" +
        words("Solo \xEE\x81\x90over") + words("\xEE\x81\x90") + words("D.C. al Fine", R"(<sound dacapo="yes"/>)") +
        "</measure>" +
        measure(2, 'D', R"(<direction><direction-type><segno default-y="10" relative-y="20.5"/></direction-type>
<sound segno="segno"/></direction>)",
                "") +
        measure(3, 'E', "", words("\xEE\x81\x88", R"(<sound tocoda="coda"/>)")) +
        measure(4, 'F', "", words(" D.S. ", R"(<sound dalsegno="segno"/>)")) +
        measure(5, 'G', "<direction><direction-type><coda/></direction-type></direction>", "") +
        "</part></score-partwise>";
    TCvScore score;
    ReadText(score, xml);
    EXPECT_EQ(Signs(score), "1:segno@0/0;2:coda@512/3;3:D.S.@512/0;4:coda@0/2;");
    EXPECT_EQ(Words(score), "0 'Solo over';0 'D.C. al Fine';");
    EXPECT_EQ(ColumnItems(score, 1, ikSegno).front()->GetI16(MarkBlock::OffsetY), -146) << "30.5 tenths up";

    const std::vector<int> keys = PlayedKeysOf("signs.xml", xml, false);
    ASSERT_GE(keys.size(), 6u);
    ASSERT_LE(keys.size(), 7u);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 5), (std::vector<int>{60, 62, 64, 65, 62}));
    EXPECT_EQ(keys.back(), 67);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 67), 1);
}

// Notes under an octave shift are written an octave (or two) from the pitch
// the document sounds, under the line of that shift; they sound as the
// document says. A shift of the second staff's voice over notes it writes on
// the first staff stands on the first staff, over those notes alone.
TEST(MusicXMLAsWritten, OctaveShiftsAreLinesOverTheNotesWrittenUnderThem)
{
    const std::string backup = "<backup><duration>4</duration></backup>";
    const std::string xml =
        Piano(Quarter('C', 5, 1, 1) + Direction(R"(<octave-shift type="down" size="8"/>)", 1, "above") +
              Quarter('D', 6, 1, 1) + Quarter('E', 6, 1, 1) + Direction(R"(<octave-shift type="stop" size="8"/>)", 1) +
              Quarter('F', 5, 1, 1) + backup + Direction(R"(<octave-shift type="up" size="15" number="2"/>)", 2) +
              Quarter('C', 1, 2, 5) + Quarter('D', 1, 2, 5) +
              Direction(R"(<octave-shift type="stop" size="15" number="2"/>)", 2) + Quarter('E', 3, 2, 5) +
              Quarter('C', 3, 2, 5) + "</measure><measure number=\"2\">" + Quarter('C', 3, 2, 5) +
              Quarter('G', 5, 1, 5) + Direction(R"(<octave-shift type="down" size="8" default-y="160"/>)", 2, "above") +
              Quarter('A', 6, 1, 5) + Quarter('B', 6, 1, 5) + Direction(R"(<octave-shift type="stop" size="8"/>)", 2) +
              backup + Quarter('C', 2, 2, 6, 4));
    TCvScore score;
    ReadText(score, xml);
    EXPECT_EQ(Pitches(score, 0, 0), "C5 C3 D5 D3 E5 E3 F5 C3");
    EXPECT_EQ(Pitches(score, 0, 1), "C3 C2 G5 A5 B5");
    std::string lines;
    for (int m = 0; m < 2; ++m)
        for (const TCvItem* line : ItemsOf(score, 0, m, ikOctaveLine))
            lines += std::to_string(m) + ": staff" + std::to_string(line->GetU8(MarkBlock::VoiceKey) / 16 + 1) + " " +
                std::to_string(line->GetU8(MarkBlock::Value)) + "@" +
                std::to_string(line->GetU16(MarkBlock::Position)) + "+" +
                std::to_string(line->GetU16(MarkBlock::Length)) + ";";
    EXPECT_EQ(lines, "0: staff2 3@0+256;0: staff1 0@128+256;1: staff1 0@256+256;");
    // 160 tenths over the second staff: above the first one, lower by the staff's distance.
    const int offset = ItemsOf(score, 0, 1, ikOctaveLine).front()->GetI16(MarkBlock::OffsetY);
    EXPECT_GT(offset, -768);
    EXPECT_LT(offset, -4 * 48);

    const std::vector<int> sounding = {24, 26, 36, 48, 48, 52, 72, 77, 79, 86, 88, 93, 95};
    EXPECT_EQ(PlayedKeysOf("octave-shifts.xml", xml, true), sounding);
}

namespace {

// A one-staff part in 4/4 of the given measures, a divisions of one quarter.
std::string OneStaff(const std::vector<std::string>& Measures)
{
    std::string xml =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1"><part-name>Flute</part-name>
</score-part></part-list><part id="P1">)";
    for (size_t i = 0; i < Measures.size(); ++i)
        xml += "<measure number=\"" + std::to_string(i + 1) + "\">" +
            (i == 0 ? "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                      "<clef><sign>G</sign><line>2</line></clef></attributes>"
                    : "") +
            Measures[i] + "</measure>";
    return xml + "</part></score-partwise>";
}

// Quarter notes (a whole one for a single note with a whole), as the document sounds them.
std::string Notes(const std::string& Names)
{
    std::string xml;
    std::istringstream names(Names);
    for (std::string name; names >> name;) {
        const bool whole = name.back() == 'w';
        if (whole) name.pop_back();
        xml += "<note><pitch><step>" + name.substr(0, 1) + "</step><octave>" + name.substr(1) +
            "</octave></pitch><duration>" + (whole ? "4" : "1") + "</duration><type>" + (whole ? "whole" : "quarter") +
            "</type></note>";
    }
    return xml;
}

// The written pitches of every measure, measure by measure.
std::string WrittenPitches(const TCvScore& Score)
{
    std::string text;
    for (int m = 0; m < Score.GetPiece(0)->GetPart(0)->MeasureCount(); ++m)
        text += (m ? " | " : "") + Pitches(Score, 0, m);
    return text;
}

} // namespace

// A line over a pickup, a short or an overfull measure covers the notes the
// document puts under it and no others: every note sounds the key the
// document gives it, also the notes after the line's stop, and those under
// it are written an octave below.
TEST(MusicXMLAsWritten, OctaveLinesAcrossShortAndOverfullMeasuresEndAtTheirStop)
{
    const std::string down = Direction(R"(<octave-shift type="down" size="8"/>)", 1, "above");
    const std::string stop = Direction(R"(<octave-shift type="stop" size="8"/>)", 1);
    struct TCase {
        const char* Name;
        std::vector<std::string> Measures;
        std::vector<int> Keys;
        const char* Written;
    } cases[] = {
        {"a pickup",
         {down + Notes("G6"), Notes("A6 B6 C7 D7") + stop, Notes("C5w")},
         {91, 93, 95, 96, 98, 72},
         "G5 | A5 B5 C6 D6 | C5"},
        {"a short measure in the middle, a stop inside a measure",
         {Notes("C5 D5") + down + Notes("G6 A6"), Notes("B6 C7"), Notes("D7 E7") + stop + Notes("C5 D5")},
         {72, 74, 91, 93, 95, 96, 98, 100, 72, 74},
         "C5 D5 G5 A5 | B5 C6 | D6 E6 C5 D5"},
        {"a start after a short measure's last note",
         {Notes("C5 D5 E5 F5"), Notes("G5 A5 B5") + down, Notes("C7 D7 E7 F7") + stop, Notes("C5w")},
         {72, 74, 76, 77, 79, 81, 83, 96, 98, 100, 101, 72},
         "C5 D5 E5 F5 | G5 A5 B5 | C6 D6 E6 F6 | C5"},
        {"a stop inside the measure after a pickup",
         {down + Notes("G6"), Notes("A6 B6") + stop + Notes("C5 D5")},
         {91, 93, 95, 72, 74},
         "G5 | A5 B5 C5 D5"},
        {"a start at an overfull measure's end",
         {Notes("C5 D5 E5 F5 G5") + down, Notes("A6 B6 C7 D7") + stop, Notes("C5w")},
         {72, 74, 76, 77, 79, 93, 95, 96, 98, 72},
         "C5 D5 E5 F5 G5 | A5 B5 C6 D6 | C5"},
        {"a stop past an overfull measure's signature",
         {down + Notes("G6 A6 B6 C7"), Notes("D7 E7 F7 G7 A7") + stop, Notes("C5w")},
         {91, 93, 95, 96, 98, 100, 101, 103, 105, 72},
         "G5 A5 B5 C6 | D6 E6 F6 G6 A6 | C5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string xml = OneStaff(c.Measures);
        TCvScore score;
        ReadText(score, xml);
        EXPECT_EQ(WrittenPitches(score), c.Written);
        EXPECT_EQ(PlayedKeysOf("octave-line-ends.xml", xml, false), c.Keys);
    }
}

// Hairpins and trill lines end where they stop, measured in the measures'
// own lengths: a pickup counts what it lasts.
TEST(MusicXMLAsWritten, HairpinsAndTrillLinesAcrossAPickupEndAtTheirStop)
{
    const std::string trill = "<notations><ornaments><trill-mark/><wavy-line type=\"start\"/></ornaments></notations>";
    std::string first = Notes("G5");
    first.insert(first.rfind("</note>"), trill);
    std::string last = Notes("D5");
    last.insert(last.rfind("</note>"), "<notations><ornaments><wavy-line type=\"stop\"/></ornaments></notations>");
    const std::string xml =
        OneStaff({Direction(R"(<wedge type="crescendo"/>)", 1) + first,
                  Notes("A5 B5 C6") + last + Direction(R"(<wedge type="stop"/>)", 1), Notes("C5w")});
    TCvScore score;
    ReadText(score, xml);
    ASSERT_EQ(score.GetPiece(0)->Pickup(), 0x0104);
    const std::vector<TCvItem*> wedges = ItemsOf(score, 0, 0, ikDynamic);
    ASSERT_EQ(wedges.size(), 1u);
    EXPECT_EQ(wedges[0]->GetU16(MarkBlock::Length), 128 + 512 - 2);
    const std::vector<TCvItem*> trills = ItemsOf(score, 0, 0, ikTrill);
    ASSERT_EQ(trills.size(), 1u);
    EXPECT_EQ(trills[0]->GetU16(MarkBlock::Length), 128 + 511);
}

// A first measure fuller than the signature its column shows, given by the
// second part while the first has no attributes, is no pickup: it lasts what
// its notes last, and every note of both parts sounds.
TEST(MusicXMLAsWritten, AnOverfullFirstMeasureUnderAPartWithoutAttributesPlaysWhole)
{
    const std::string xml = R"(<?xml version="1.0"?><score-partwise><part-list>
<score-part id="P1"><part-name>Flute</part-name></score-part><score-part id="P2"><part-name>Oboe</part-name></score-part>
</part-list><part id="P1"><measure number="1">)" +
        Notes("C5 D5 E5") + "</measure><measure number=\"2\">" + Notes("F5 G5") +
        R"(</measure></part><part id="P2"><measure number="1"><attributes><divisions>1</divisions>
<time><beats>2</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>)" +
        Notes("C4 D4 E4") + "</measure><measure number=\"2\">" + Notes("F4 G4") + "</measure></part></score-partwise>";
    TCvScore score;
    ReadText(score, xml);
    EXPECT_EQ(score.GetPiece(0)->Pickup(), 0);
    EXPECT_EQ(PlayedKeysOf("overfull-first.xml", xml, true),
              (std::vector<int>{60, 62, 64, 65, 67, 72, 74, 76, 77, 79}));
}

} // namespace MusicXMLAsWrittenTestCases
