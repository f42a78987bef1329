// Scores written as MusicXML are well-formed documents and read back as the
// same tree.

#include "MusicXMLTestScore.h"
#include "platform/Exception.h"
#include "score/model/items/Note.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace MusicXMLRoundTripTestCases {

namespace fs = std::filesystem;
using namespace MusicXMLTest;

namespace {

// The first line where two descriptions differ, or empty when they are the same.
std::string FirstDifference(const std::vector<std::string>& A, const std::vector<std::string>& B)
{
    size_t i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
    if (i == A.size() && i == B.size()) return {};
    return "line " + std::to_string(i) + ":\n  " + (i < A.size() ? A[i] : "(end)") + "\n  " +
        (i < B.size() ? B[i] : "(end)");
}

// The score written (after the layout stand-in) and read again; the written
// document must be well-formed.
void WriteAndReadBack(TCvScore& Source, TCvScore& Target, const std::string& Name)
{
    LayOut(*Source.GetPiece(0));
    const std::string xml = WriteText(Source);
    EXPECT_EQ(WellFormedness(xml, Name), "");
    ReadText(Target, xml);
}

} // namespace

// Every corpus file, once written and read, is a score of what MusicXML
// carries here; writing that and reading it back changes nothing.
TEST(MusicXMLRoundTrip, CorpusScoresWriteWellFormedAndReadBackTheSame)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    const fs::path dir = fs::path(CV_CORPUS_DIR) / "musicxml";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".xml" && entry.path().extension() != ".musicxml") continue;
        SCOPED_TRACE(name);
        TCvScore read, first, second;
        ReadFile(read, entry.path().string());
        WriteAndReadBack(read, first, "first-" + name);
        WriteAndReadBack(first, second, "second-" + name);
        EXPECT_EQ(FirstDifference(Describe(first), Describe(second)), "");
        ++files;
    }
    EXPECT_GT(files, 80);
}

namespace {

// Whether a measure holds no note and no shown rest: the writer rests it whole.
bool Empty(const TCvMeasure* M)
{
    if (!M) return false;
    for (const TCvItem* it : M->Items())
        if (it->Kind() == ikNote || (it->Kind() == ikPause && !(it->GetU8(PauseBlock::Flags) & 0x80))) return false;
    return true;
}

// The notes, rests, syllables and keys of a score, part by part and measure
// by measure, each measure's sorted. With a source, the rests of a measure
// the source left empty are left out: the writer rests such a measure whole.
std::vector<std::string> Essentials(const TCvScore& Score, const TCvScore* Source = nullptr)
{
    std::vector<std::string> lines;
    for (const TCvPart* part : Score.GetPiece(0)->Parts())
        for (const TCvMeasure* m : part->Measures()) {
            const TCvPart* sourcePart = Source && part->Index < Source->GetPiece(0)->PartCount()
                ? Source->GetPiece(0)->GetPart(part->Index)
                : nullptr;
            const bool restedWhole = sourcePart && Empty(sourcePart->GetMeasure(m->Index));
            lines.push_back("measure " + std::to_string(m->Index));
            const size_t first = lines.size();
            for (const TCvItem* it : m->Items()) {
                const std::string t = "t" + std::to_string(CvEditor::ItemTime(*it));
                switch (it->Kind()) {
                case ikNote:
                    lines.push_back(t + " note p" + std::to_string(it->GetU8(NoteBlock::Pitch)) + " l" +
                                    std::to_string(it->GetU16(NoteBlock::Length)) + " d" +
                                    std::to_string(it->GetU16(NoteBlock::Duration)));
                    break;
                case ikPause:
                    // Hidden rests stand for gaps a voice leaves; the writer's forwards make more.
                    if ((it->GetU8(PauseBlock::Flags) & 0x80) || restedWhole) break;
                    lines.push_back(t + " rest l" + std::to_string(it->GetU16(PauseBlock::Length)) + " d" +
                                    std::to_string(it->GetU16(PauseBlock::Duration)));
                    break;
                case 33: {
                    std::string text;
                    for (const std::string& l : static_cast<const TCvLyric*>(it)->Lines()) text += " '" + l + "'";
                    lines.push_back(t + " lyric" + text);
                    break;
                }
                case ikKeySignature: lines.push_back(t + " key " + std::to_string(it->GetU8(MarkBlock::Value))); break;
                default: break;
                }
            }
            std::sort(lines.begin() + static_cast<long>(first), lines.end());
        }
    return lines;
}

} // namespace

// Every corpus file, read, written and read again, keeps its notes, rests,
// syllables and keys.
TEST(MusicXMLRoundTrip, CorpusNotesRestsSyllablesAndKeysReadBackAsRead)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    for (const auto& entry : fs::directory_iterator(fs::path(CV_CORPUS_DIR) / "musicxml")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".xml" && ext != ".musicxml") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        TCvScore read, back;
        ReadFile(read, entry.path().string());
        WriteAndReadBack(read, back, "essentials-" + name);
        EXPECT_EQ(FirstDifference(Essentials(read), Essentials(back, &read)), "");
    }
}

// The files the model holds whole read back as they were read.
TEST(MusicXMLRoundTrip, FilesTheModelHoldsReadBackAsRead)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    for (const char* name :
         {"01a-Pitches-Pitches.xml", "01b-Pitches-Intervals.xml", "03ab-Rhythm-Durations.xml",
          "12aa-Clefs_Pitch_Traditional.xml", "13a-KeySignatures.xml", "11b-TimeSignatures-NoTime.xml",
          "21a-Chord-Basic.xml", "23b-Tuplets-Styles.xml", "24b-ChordAsGraceNote.xml", "45a-SimpleRepeat.xml",
          "45b-RepeatWithAlternatives.xml", "61a-Lyrics.xml", "71a-Chordnames.xml", "71c-ChordsFrets.xml"}) {
        SCOPED_TRACE(name);
        TCvScore read, back;
        ReadFile(read, CorpusFile(name));
        WriteAndReadBack(read, back, std::string("held-") + name);
        EXPECT_EQ(FirstDifference(Describe(read), Describe(back)), "");
    }
}

// Small documents of what the model holds read back, once written, as they
// were read: the notes, rests, dots, tuplets, keys and lyrics of each.
TEST(MusicXMLRoundTrip, SmallDocumentsReadBackAsRead)
{
    const std::string head = R"(<?xml version="1.0"?><score-partwise><part-list>
<score-part id="P1"><part-name>One</part-name></score-part></part-list><part id="P1"><measure>
<attributes><divisions>60</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>)";
    const std::string tail = "</measure></part></score-partwise>";
    auto note = [](const std::string& Step, int Duration, const std::string& More) {
        return "<note><pitch><step>" + Step + "</step><octave>4</octave></pitch><duration>" + std::to_string(Duration) +
            "</duration>" + More + "</note>";
    };
    auto tuplet = [](const std::string& Type, int Actual, int Normal, const std::string& NormalType = "") {
        return (Type.empty() ? "" : "<type>" + Type + "</type>") + "<time-modification><actual-notes>" +
            std::to_string(Actual) + "</actual-notes><normal-notes>" + std::to_string(Normal) + "</normal-notes>" +
            (NormalType.empty() ? "" : "<normal-type>" + NormalType + "</normal-type>") + "</time-modification>";
    };
    struct TCase {
        const char* Name;
        std::string Measure;
    } cases[] = {
        {"dotted rest",
         "<note><rest/><duration>180</duration><type>half</type><dot/></note>" + note("C", 60, "<type>quarter</type>")},
        {"four in the time of two",
         note("C", 30, tuplet("quarter", 4, 2)) + note("D", 30, tuplet("quarter", 4, 2)) +
             note("E", 30, tuplet("quarter", 4, 2)) + note("F", 30, tuplet("quarter", 4, 2)) +
             note("G", 120, "<type>half</type>")},
        {"a rest and a quarter in a triplet of eighths",
         "<note><rest/><duration>20</duration>" + tuplet("eighth", 3, 2) + "</note>" +
             note("C", 40, tuplet("quarter", 3, 2, "eighth")) + note("E", 24, tuplet("eighth", 5, 4)) +
             note("F", 24, tuplet("eighth", 5, 4)) + note("G", 24, tuplet("eighth", 5, 4)) +
             note("A", 24, tuplet("eighth", 5, 4)) + note("B", 24, tuplet("eighth", 5, 4)) +
             note("C", 60, "<type>quarter</type>")},
        {"a key changed inside the measure",
         "<attributes><key><fifths>2</fifths></key></attributes>" +
             note("F", 120, "<alter>1</alter><type>half</type>") +
             "<attributes><key><fifths>-2</fifths></key></attributes>" + note("B", 120, "<type>half</type>")},
        {"a key of its own",
         "<attributes><key><key-step>F</key-step><key-alter>1</key-alter><key-step>B</key-step>"
         "<key-alter>-1</key-alter></key></attributes>" +
             note("B", 240, "<alter>-1</alter><type>whole</type>")},
        {"syllables of two voices and of a rest",
         note("C", 240, "<voice>1</voice><type>whole</type><lyric number=\"1\"><text>one</text></lyric>") +
             "<backup><duration>240</duration></backup>" +
             note("A", 120, "<voice>2</voice><type>half</type><lyric number=\"1\"><text>two</text></lyric>") +
             "<note><rest/><duration>120</duration><voice>2</voice><type>half</type>"
             "<lyric number=\"2\"><text>three</text></lyric></note>"},
        {"an overfull measure",
         note("C", 60, "<type>quarter</type>") + note("D", 60, "<type>quarter</type>") +
             note("E", 60, "<type>quarter</type>") + note("F", 60, "<type>quarter</type>") +
             note("G", 60, "<type>quarter</type>")},
        {"rests at places of their own, in the clef in force",
         "<note><rest><display-step>F</display-step><display-octave>5</display-octave></rest><duration>60</duration>"
         "<type>quarter</type></note><note><rest><display-step>E</display-step><display-octave>4</display-octave>"
         "</rest><duration>60</duration><type>quarter</type></note>"
         "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>"
         "<note><rest><display-step>C</display-step><display-octave>4</display-octave></rest><duration>60</duration>"
         "<type>quarter</type></note><note><rest/><duration>60</duration><type>quarter</type></note>"
         "</measure><measure><note><rest measure=\"yes\"><display-step>A</display-step>"
         "<display-octave>3</display-octave></rest><duration>240</duration></note>"},
        {"a rest of its own place beside another voice",
         "<note><rest><display-step>C</display-step><display-octave>6</display-octave></rest><duration>120</duration>"
         "<voice>1</voice><type>half</type></note><note><rest/><duration>120</duration><voice>1</voice>"
         "<type>half</type></note><backup><duration>240</duration></backup>" +
             note("C", 240, "<voice>2</voice><type>whole</type>")},
        {"a short measure",
         note("C", 120, "<type>half</type>") + "</measure><measure>" + note("D", 60, "<type>quarter</type>") +
             "</measure><measure>" + note("E", 240, "<type>whole</type>")},
    };
    const std::string drums = R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="D">
<midi-instrument id="i"><midi-channel>10</midi-channel></midi-instrument></score-part></part-list><part id="D"><measure>
<attributes><divisions>1</divisions><clef><sign>percussion</sign></clef></attributes>
<note><unpitched><display-step>C</display-step><display-octave>5</display-octave></unpitched><duration>2</duration>
<type>half</type></note><note><unpitched><display-step>F</display-step><display-octave>4</display-octave></unpitched>
<duration>2</duration><type>half</type></note></measure></part></score-partwise>)";
    {
        SCOPED_TRACE("drums");
        TCvScore read, back;
        ReadText(read, drums);
        WriteAndReadBack(read, back, "small-drums.xml");
        EXPECT_EQ(FirstDifference(Describe(read), Describe(back)), "");
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore read, back;
        ReadText(read, head + c.Measure + tail);
        WriteAndReadBack(read, back, std::string("small-") + c.Name + ".xml");
        EXPECT_EQ(FirstDifference(Describe(read), Describe(back)), "");
    }
}

} // namespace MusicXMLRoundTripTestCases

namespace MusicXMLRoundTripTestCases {

// Pitches keep their octave through export and import: a pitch without its
// octave, or beyond the octaves MusicXML holds, is read as what can be written
// back; a note of the score below C0 (a MIDI key under 12) is refused with a
// message naming its part and measure, not moved an octave without a word;
// the highest MIDI keys go and come back as they are.
TEST(MusicXMLRoundTrip, PitchesKeepTheirOctaves)
{
    const std::string head = R"(<?xml version="1.0"?><score-partwise><part-list>
<score-part id="P1"><part-name>One</part-name></score-part></part-list><part id="P1"><measure>
<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>)";
    const std::string tail = "</measure></part></score-partwise>";
    struct TCase {
        const char* Pitch;
        const char* Read;
    } cases[] = {
        {"<step>D</step>", "D4"},
        {"<step>E</step><octave>0</octave>", "E0"},
        {"<step>B</step><octave>9</octave>", "B9"},
        {"<step>C</step><octave>12</octave>", "C9"},
        {"<step>C</step><octave>-1</octave>", "C0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pitch);
        TCvScore read, back;
        ReadText(read,
                 head + "<note><pitch>" + c.Pitch + "</pitch><duration>4</duration><type>whole</type></note>" + tail);
        EXPECT_EQ(Pitches(read, 0, 0), c.Read);
        WriteAndReadBack(read, back, "octaves.xml");
        EXPECT_EQ(Pitches(back, 0, 0), c.Read);
    }
    for (const int key : {0, 11, 120, 127}) {
        SCOPED_TRACE(key);
        TCvScore score, back;
        ReadText(score,
                 head +
                     "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>"
                     "<type>whole</type></note>" +
                     tail);
        auto* note = static_cast<TCvNote*>(ItemsOf(score, 0, 0, ikNote).at(0));
        note->SetMidiPitch(key);
        score.Recalculate(0);
        const int sounding = note->MidiPitch;
        EXPECT_EQ(sounding, key);
        LayOut(*score.GetPiece(0));
        if (key < 12) {
            try {
                WriteText(score);
                ADD_FAILURE() << "written";
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find("measure 1"), std::string::npos) << e.what();
            }
            continue;
        }
        ReadText(back, WriteText(score));
        back.Recalculate(0);
        EXPECT_EQ(static_cast<const TCvNote*>(ItemsOf(back, 0, 0, ikNote).at(0))->MidiPitch, key);
    }
}

// The accidentals a page shows by choice (a courtesy sign, one in
// parentheses, one an octave above an altered note) are written and read back.
TEST(MusicXMLRoundTrip, AccidentalsThePageShowsReadBack)
{
    TCvScore read, back;
    ReadFile(read, (fs::path(CV_TEST_DATA_DIR) / "musicxml" / "accidentals-table.xml").string());
    WriteAndReadBack(read, back, "accidentals-table.xml");
    const TCvPart* part = read.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m) {
        SCOPED_TRACE("measure " + std::to_string(m + 1));
        EXPECT_EQ(Pitches(back, 0, m), Pitches(read, 0, m));
    }
    auto brackets = [](const TCvScore& Score) {
        std::string text;
        for (const TCvItem* note : ItemsOf(Score, 0, 6, ikNote))
            for (const TCvItem* item : static_cast<const TCvNote*>(note)->Items())
                if (item->Kind() == ikAccidental) text += std::to_string(item->GetU8(MarkBlock::Flags) & 0x0C) + " ";
        return text;
    };
    EXPECT_EQ(brackets(back), brackets(read));
    EXPECT_EQ(brackets(read), "12 ");
}

} // namespace MusicXMLRoundTripTestCases

namespace MusicXMLRoundTripTestCases {

// A rest at a place of its own is written as its display step and octave in
// the clef in force, and read back at the same place; a rest the layout
// places (alone, or beside another voice) is written without one.
TEST(MusicXMLRoundTrip, RestsKeepTheirOwnPlaces)
{
    const std::string xml = R"(<?xml version="1.0"?><score-partwise><part-list>
<score-part id="P1"><part-name>One</part-name></score-part></part-list><part id="P1"><measure>
<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time><staves>2</staves>
<clef number="1"><sign>G</sign><line>2</line></clef><clef number="2"><sign>F</sign><line>4</line></clef></attributes>
<note><rest><display-step>F</display-step><display-octave>5</display-octave></rest><duration>1</duration><voice>1</voice><staff>1</staff></note>
<note><rest/><duration>1</duration><voice>1</voice><staff>1</staff></note>
<note><rest><display-step>A</display-step><display-octave>3</display-octave></rest><duration>2</duration><voice>1</voice><staff>1</staff></note>
<backup><duration>4</duration></backup>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><voice>2</voice><staff>1</staff></note>
<backup><duration>4</duration></backup>
<note><pitch><step>C</step><octave>3</octave></pitch><duration>2</duration><voice>3</voice><staff>2</staff></note>
<attributes><clef number="2"><sign>G</sign><line>2</line></clef></attributes>
<note><rest><display-step>E</display-step><display-octave>4</display-octave></rest><duration>2</duration><voice>3</voice><staff>2</staff></note>
</measure><measure>
<note><rest measure="yes"><display-step>F</display-step><display-octave>5</display-octave></rest><duration>4</duration><voice>1</voice><staff>1</staff></note>
<note><rest measure="yes"/><duration>4</duration><voice>3</voice><staff>2</staff></note>
</measure></part></score-partwise>)";
    TCvScore read, back;
    ReadText(read, xml);
    auto offsets = [](const TCvScore& Score) {
        std::vector<int> all;
        for (int m = 0; m < 2; ++m)
            for (const TCvItem* rest : ItemsOf(Score, 0, m, ikPause))
                if (!(rest->GetU8(PauseBlock::Flags) & 0x80)) all.push_back(rest->GetI16(PauseBlock::Offset)); // drawn
        return all;
    };
    const std::vector<int> before = offsets(read);
    int own = 0;
    for (int offset : before) own += offset != 0 && std::abs(offset) != PauseBlock::VoiceOffset;
    ASSERT_EQ(own, 4);
    LayOut(*read.GetPiece(0));
    const std::string written = WriteText(read);
    EXPECT_EQ(WellFormedness(written, "rest-places.xml"), "");
    size_t steps = 0;
    for (size_t at = written.find("<display-step>"); at != std::string::npos;
         at = written.find("<display-step>", at + 1))
        ++steps;
    EXPECT_EQ(steps, 4u);
    // The rest on the second staff, under the treble clef changed to there.
    EXPECT_NE(written.find("<display-step>E</display-step>"), std::string::npos);
    ReadText(back, written);
    EXPECT_EQ(offsets(back), before);
}

} // namespace MusicXMLRoundTripTestCases

namespace MusicXMLRoundTripTestCases {

namespace {

// The shipped drum map, with as many drum instruments as its heads name, as
// the program gives a score.
void ShippedDrums(TCvScore& Score)
{
    for (int i = 0; i < 8; ++i) Score.AddDrumInstrument("Head " + std::to_string(i), 0, 0, 0, 0x41, "", 100, 0);
    std::ifstream file(fs::path(CV_RESOURCES_DIR) / "defaults" / "DrumMap.ini");
    ASSERT_TRUE(file.good());
    int entries = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("Pitch", 0) != 0) continue;
        std::istringstream fields(line.substr(5));
        std::string key, name, head, position, use;
        std::getline(fields, key, '=');
        std::getline(fields, name, ',');
        std::getline(fields, head, ',');
        std::getline(fields, position, ',');
        std::getline(fields, use);
        Score.SetDrumMapEntry(static_cast<uint8_t>(std::stoi(key)), name, std::stoi(use) == 1,
                              static_cast<uint8_t>(std::stoi(position)), static_cast<uint8_t>(std::stoi(head)));
        ++entries;
    }
    EXPECT_EQ(entries, 47);
}

// The keys the notes of the first part sound, in time order.
std::vector<int> SoundingKeys(TCvScore& Score)
{
    Score.Recalculate(0);
    std::vector<int> keys;
    for (const TCvMeasure* m : Score.GetPiece(0)->GetPart(0)->Measures())
        for (const TCvItem* item : m->Items())
            if (item->Kind() == ikNote) keys.push_back(static_cast<const TCvNote*>(item)->MidiPitch);
    return keys;
}

size_t Occurrences(const std::string& Text, const std::string& What)
{
    size_t n = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++n;
    return n;
}

} // namespace

// A part on the percussion channel gives each note the drum of the key its
// pitch sounds; written, the notes the drum map places are unpitched notes of
// an instrument of their drum's key, the others pitched notes with their
// alteration, and read back every note plays the key it played.
TEST(MusicXMLRoundTrip, EveryDrumKeepsItsKey)
{
    static const char* const steps[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    std::string notes;
    std::vector<int> keys;
    for (int key = 27; key <= 87; ++key) {
        const bool sharp = std::string(steps[key % 12]) == steps[(key + 11) % 12];
        notes += std::string("<note><pitch><step>") + steps[key % 12] + "</step>" + (sharp ? "<alter>1</alter>" : "") +
            "<octave>" + std::to_string(key / 12 - 1) + "</octave></pitch><duration>1</duration><type>quarter</type>" +
            (sharp ? "<accidental>sharp</accidental>" : "") + "</note>";
        keys.push_back(key);
    }
    const std::string xml =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="D"><part-name>Drums</part-name>
<midi-instrument id="d"><midi-channel>10</midi-channel></midi-instrument></score-part></part-list><part id="D">
<measure><attributes><divisions>1</divisions><time><beats>61</beats><beat-type>4</beat-type></time>
<clef><sign>percussion</sign></clef></attributes>)" +
        notes + "</measure></part></score-partwise>";
    TCvScore read, back;
    ShippedDrums(read);
    ShippedDrums(back);
    ReadText(read, xml);
    EXPECT_EQ(SoundingKeys(read), keys);

    LayOut(*read.GetPiece(0));
    const std::string written = WriteText(read);
    EXPECT_EQ(WellFormedness(written, "drum-keys.xml"), "");
    EXPECT_EQ(Occurrences(written, "<unpitched>"), 47u);
    EXPECT_EQ(Occurrences(written, "<midi-unpitched>"), 47u);
    EXPECT_EQ(Occurrences(written, "<pitch>"), 61u - 47u);
    EXPECT_NE(written.find(R"(<instrument id="P1-D42"/>)"), std::string::npos);
    ReadText(back, written);
    EXPECT_EQ(SoundingKeys(back), keys);
}

} // namespace MusicXMLRoundTripTestCases
