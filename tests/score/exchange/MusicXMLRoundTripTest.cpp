// Scores written as MusicXML are well-formed documents and read back as the
// same tree.

#include "MusicXMLTestScore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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
        // Its measure holds more than its time signature; a rest across the
        // barline is cut there on every writing.
        if (entry.path().extension() != ".xml" || name == "33e-Spanners-OctaveShifts-InvalidSize.xml") continue;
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
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore read, back;
        ReadText(read, head + c.Measure + tail);
        WriteAndReadBack(read, back, std::string("small-") + c.Name + ".xml");
        EXPECT_EQ(FirstDifference(Describe(read), Describe(back)), "");
    }
}
