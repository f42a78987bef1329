#include "libraries/Chord.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "shell/ScoreWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Joined(const std::vector<TCvChordRecord>& Tokens)
{
    std::string text;
    for (const TCvChordRecord& token : Tokens) text += (text.empty() ? "" : "|") + token.Text;
    return text;
}

struct TNameCase {
    std::vector<uint8_t> Code;
    const char* Tokens;
};

TEST(ChordNames, CodesBecomePlainTokens)
{
    const TNameCase cases[] = {
        {{0, 0}, "N.C."},
        {{1, 0, 0x00}, "C"},
        {{3, 0, 0x04, 0x10, 0x30}, "G"},                          // major triad
        {{3, 0, 0x15, 0x10, 0x20}, "A|#|m"},                      // minor triad
        {{3, 0, 0x21, 0x12, 0x30}, "D|b|maj|7"},                  // major seventh
        {{3, 0, 0x02, 0x12, 0x20}, "E|m|7"},                      // minor seventh
        {{3, 0, 0x03, 0x11, 0x30}, "F|6"},                        // major sixth
        {{5, 0, 0x06, 0x12, 0x40, 0x80, 0xC6}, "B|7|sus|add|b9"}, // suspension, added flat ninth
        {{4, 0, 0x00, 0x12, 0x70, 0x95}, "C|7|(|#5|)"},           // bracketed altered fifth
        {{3, 1, 0x13, 0x12, 0x20, 0x22}, "F|#|m|7|/|Eb"},         // bass note
        {{4, 0, 0x00, 0x13, 0x20, 0x51}, "C|m|9|omit5"},          // omission
    };
    for (const TNameCase& c : cases) {
        std::vector<TCvChordRecord> tokens(3); // what was there is replaced
        Chord::ChordCodeToTokens(c.Code.data(), tokens);
        EXPECT_EQ(Joined(tokens), c.Tokens);
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].Settings[2], 0) << "one line";
            EXPECT_EQ(tokens[i].Settings[3], i == 0 ? 0 : i - 1) << "each token follows the one before";
        }
    }
}

// An imported lead sheet's chord symbols are named as the file is read.
TEST(ChordNames, WindowNamesTheChordsOfAnImportedScore)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "71a-Chordnames.xml";
    CV_NEED_CORPUS(path);
    TScoreWindow window(path.string());
    std::vector<std::string> names;
    const TCvPart* part = window.Score().GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const TCvItem* item : part->GetMeasure(m)->Items())
            if (item->Kind() == 31) names.push_back(Joined(static_cast<const TCvChord*>(item)->Records()));
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0], "C");
    EXPECT_EQ(names[1], "C|maj|7");
    for (const std::string& name : names) EXPECT_FALSE(name.empty());
}

} // namespace
