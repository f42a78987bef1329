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
