// Clefs, keys and note marks of MusicXML as the reader takes them.

#include "MusicXMLTestScore.h"

#include <gtest/gtest.h>

using namespace MusicXMLTest;

namespace MusicXMLReaderAttributesTestCases {

namespace {

constexpr uint8_t ikClef = 2, ikKeySignature = 3, ikAccent = 117;

std::string OnePart(const std::string& Measures)
{
    return R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1"><part-name>A</part-name>)"
           R"(</score-part></part-list><part id="P1">)" +
        Measures + "</part></score-partwise>";
}

std::string RestMeasure(const std::string& Attributes)
{
    return "<measure><attributes>" + Attributes + "</attributes><note><rest/><duration>4</duration></note></measure>";
}

// A C clef is the clef of its line; a line outside the staff leaves the alto clef.
TEST(MusicXMLReaderAttributes, CClefsByTheirLine)
{
    const std::pair<const char*, int> cases[] = {{"1", 9}, {"2", 10}, {"3", 3}, {"4", 8}, {"5", 11}, {"9", 3}};
    for (const auto& [line, value] : cases) {
        TCvScore score;
        ReadText(score,
                 OnePart(RestMeasure(std::string("<divisions>1</divisions><clef><sign>C</sign><line>") + line +
                                     "</line></clef>")));
        const std::vector<TCvItem*> clefs = ItemsOf(score, 0, 0, ikClef);
        ASSERT_EQ(clefs.size(), 1u);
        EXPECT_EQ(clefs[0]->GetU8(MarkBlock::Value), value) << "line " << line;
    }
}

// A key repeated unchanged in each measure's attributes is read once; a
// change, a change of mode and a return to the first key are read.
TEST(MusicXMLReaderAttributes, UnchangedKeysAreNotRepeated)
{
    const char* keys_[] = {"2", "2", "2", "-1", "-1<mode>minor", "2"};
    std::string measures;
    for (const char* f : keys_) {
        std::string key = f;
        const size_t mode = key.find('<');
        if (mode != std::string::npos)
            key.insert(mode, "</fifths>");
        else
            key += "</fifths>";
        measures += RestMeasure("<divisions>1</divisions><key><fifths>" + key +
                                (mode != std::string::npos ? "</mode>" : "") + "</key>");
    }
    TCvScore score;
    ReadText(score, OnePart(measures));
    std::vector<int> keys; // measure index * 100 + value
    for (int m = 0; m < 6; ++m)
        for (const TCvItem* key : ItemsOf(score, 0, m, ikKeySignature))
            keys.push_back(m * 100 + key->GetU8(MarkBlock::Value));
    // The same fifths in minor is a key of its own.
    EXPECT_EQ(keys, (std::vector<int>{2, 311, 411, 502}));
}

// An accent is the accent sign.
TEST(MusicXMLReaderAttributes, AccentIsTheAccentSign)
{
    TCvScore score;
    ReadText(score,
             OnePart("<measure><attributes><divisions>1</divisions></attributes><note><pitch><step>C</step>"
                     "<octave>5</octave></pitch><duration>4</duration><notations><articulations><accent/>"
                     "</articulations></notations></note></measure>"));
    const std::vector<TCvItem*> accents = ItemsOf(score, 0, 0, ikAccent);
    ASSERT_EQ(accents.size(), 1u);
    EXPECT_EQ(accents[0]->GetU8(MarkBlock::Value), 0);
}

} // namespace

} // namespace MusicXMLReaderAttributesTestCases
