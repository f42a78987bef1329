// Chord names from chord codes: the engine's own naming, which every score
// uses unless its host names chords otherwise.

#include "score/model/items/ChordNames.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ChordNamesTestCases {

namespace {

// Text, anchor and level of each token: "C" root, "7@1:1" a 7 anchored to
// token 1 a level down.
std::string Described(const std::vector<TCvChordRecord>& Tokens)
{
    std::string text;
    for (const TCvChordRecord& token : Tokens) {
        if (!text.empty()) text += '|';
        text += token.Text;
        if (token.Anchor() != 0 || token.Level() != 0)
            text += "@" + std::to_string(token.Anchor()) + ":" + std::to_string(token.Level());
    }
    return text;
}

struct TNameCase {
    std::vector<uint8_t> Code;
    const char* Tokens;
};

} // namespace

TEST(ChordNames, CodesBecomeTokensBesideAndAboveEachOther)
{
    const TNameCase cases[] = {
        {{0, 0}, "N.C."},
        {{1, 0, 0x00}, "C"},
        {{2, 0, 0x04, 0x10}, "G"},                       // plain triad: no number token
        {{3, 0, 0x10, 0x22, 0x12}, "C|#|min@1:1|7@3:1"}, // C sharp min 7
        {{3, 0, 0x15, 0x10, 0x20}, "A|#|m@1:1"},         // minor triad
        {{3, 0, 0x21, 0x12, 0x30}, "D|b|maj@1:1|7@3:1"}, // a number is named after its major
        {{3, 0, 0x03, 0x11, 0x41}, "F|6@1:1|sus2@1:1"},  // sixth, suspension
        {{5, 0, 0x06, 0x12, 0x40, 0x80, 0xC6}, "B|7@1:1|sus@1:1|add@2:-2|b9@3:-2"},
        {{4, 0, 0x00, 0x12, 0x70, 0x95}, "C|7@1:1|(@1:-2|#5@2:-2|)@3:-2"},
        {{5, 0, 0x00, 0x12, 0x60, 0xC2, 0xD1}, "C|7@1:1|9-@0:-1|11+@0:-4"}, // stacked on one anchor
        {{4, 0, 0x00, 0x13, 0x20, 0x51}, "C|m@0:1|9@2:1|omit5@2:1"},        // "m9", never "9m"
        {{2, 0, 0x00, 0x17}, "C|@1:1"},                                     // a number variant past 5 has no text
        {{3, 1, 0x13, 0x12, 0x20, 0x22}, "F|#|m@1:1|7@3:1|/@3:0|Eb@4:0"},
        {{2, 1, 0x00, 0x10, 0x23}, "C|/|Fb@1:0"}, // bass F flat
    };
    for (const TNameCase& c : cases) {
        std::vector<TCvChordRecord> tokens(3); // what was there is replaced
        CvElements::ChordCodeToTokens(c.Code.data(), tokens);
        EXPECT_EQ(Described(tokens), c.Tokens);
        for (const TCvChordRecord& token : tokens) {
            EXPECT_EQ(token.Settings[0], 0);
            EXPECT_EQ(token.Settings[1], 0);
        }
    }
}

// A bare score names its chords: the naming is the score's own default.
TEST(ChordNames, EveryScoreNamesItsChords)
{
    TCvScore score;
    ASSERT_TRUE(score.GetChordText);
    const uint8_t code[] = {3, 0, 0x00, 0x12, 0x20};
    std::vector<TCvChordRecord> tokens;
    score.GetChordText(&score, code, &tokens);
    std::string name;
    for (const TCvChordRecord& token : tokens) name += token.Text;
    EXPECT_EQ(name, "Cm7");
}

} // namespace ChordNamesTestCases
