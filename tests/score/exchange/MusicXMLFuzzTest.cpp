// Random mutations of MusicXML documents: reading never crashes, hangs or
// fails in any other way than with the system's exception, and whatever was
// read writes and reads again.

#include "MusicXMLTestScore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace MusicXMLFuzzTestCases {

namespace {

// Binary mode keeps the bytes as they are on disk, without line-end translation. A file that can't
// be opened gives an empty string, which Mutate then leaves as it is.
std::string ReadWhole(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes one to four edits in place, each at a freshly drawn offset. An edit may empty the
// document; the loop then stops, which also keeps the modulo by Doc.size() from dividing by zero.
void Mutate(std::string& Doc, std::mt19937& Rng)
{
    // The last two are not valid UTF-8 by themselves: a byte that never occurs in it, and a lead
    // byte without its continuation.
    static const char* const pieces[] = {
        "<",       ">",       "/>",   "</note>", "<note>",    "<chord/>", "<grace/>",
        "&",       "&#0;",    "\"",   "'",       "<![CDATA[", "<!--",     "<backup><duration>9</duration></backup>",
        "<staff>", "<voice>", "\xFF", "\xC3"};
    static const char* const numbers[] = {"0",     "-1",         "255",    "256", "65535",
                                          "65536", "2147483648", "-99999", "1e9", "x"};
    const int edits = 1 + static_cast<int>(Rng() % 4);
    for (int e = 0; e < edits && !Doc.empty(); ++e) {
        const size_t at = Rng() % Doc.size();
        switch (Rng() % 6) {
        case 0: Doc[at] = static_cast<char>(Doc[at] ^ (1 << (Rng() % 8))); break;
        case 1: Doc.resize(at); break;
        case 2: Doc.insert(at, pieces[Rng() % std::size(pieces)]); break;
        case 3: Doc.erase(at, Rng() % 64); break;
        case 4: { // a stretch repeated: deeper nesting, repeated elements
            // Clamped to what is left: at offset 900 of 1000 bytes, a draw of 250 repeats only
            // 100.
            const size_t length = std::min<size_t>(Rng() % 400, Doc.size() - at);
            Doc.insert(at, Doc.substr(at, length));
            break;
        }
        default: { // a number replaced by an extreme one
            // The search starts at the drawn offset, so it may land inside a number: hitting the 2
            // of "12" with "256" gives "1256". With no digit left, the edit is spent without a
            // change.
            const size_t digit = Doc.find_first_of("0123456789", at);
            if (digit == std::string::npos) break;
            const size_t end = Doc.find_first_not_of("0123456789", digit);
            Doc.replace(digit, (end == std::string::npos ? Doc.size() : end) - digit,
                        numbers[Rng() % std::size(numbers)]);
            break;
        }
        }
    }
}

} // namespace

TEST(MusicXMLFuzz, MutatedDocumentsNeverCrashAndStayWritable)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    std::vector<std::string> seeds;
    for (const char* name :
         {"01b-Pitches-Intervals.xml", "03b-Rhythm-Backup.xml", "23b-Tuplets-Styles.xml", "24b-ChordAsGraceNote.xml",
          "33c-Spanners-Slurs.xml", "43a-PianoStaff.xml", "45b-RepeatWithAlternatives.xml", "61a-Lyrics.xml",
          "71a-Chordnames.xml", "71e-TabStaves.xml"})
        seeds.push_back(ReadWhole(MusicXMLTest::CorpusFile(name)));
    {
        // A document of this writer as a seed too.
        TCvScore score;
        // Index 6 is 45b-RepeatWithAlternatives.xml, so reordering the list above changes this
        // seed.
        MusicXMLTest::ReadText(score, seeds[6]);
        MusicXMLTest::LayOut(*score.GetPiece(0));
        seeds.push_back(MusicXMLTest::WriteText(score));
    }
    // The fixed seed repeats the same documents on every run over the same corpus, so a reported
    // iteration can be reproduced.
    std::mt19937 rng(20260105);
    const int iterations = CvTest::Rounds(500);
    int read = 0;
    for (int i = 0; i < iterations; ++i) {
        std::string doc = seeds[rng() % seeds.size()];
        Mutate(doc, rng);
        TCvScore score;
        try {
            MusicXMLTest::ReadText(score, doc);
        } catch (const Exception&) {
            continue; // refused with a message: fine
        }
        ++read;
        ASSERT_EQ(score.UpdateCount, 0) << "iteration " << i;
        // Outside the try block: once a document has been accepted, even an Exception from writing
        // or rereading it fails the test.
        if (i % 10 == 0) {
            MusicXMLTest::LayOut(*score.GetPiece(score.PieceCount() - 1));
            const std::string written = MusicXMLTest::WriteText(score);
            TCvScore back;
            MusicXMLTest::ReadText(back, written);
        }
    }
    // Guards against passing by refusing nearly everything: of 500 iterations, at least 251 must
    // be read.
    EXPECT_GT(read, iterations / 2);
}

} // namespace MusicXMLFuzzTestCases
