// What the export writes, as another XML reader (libxml2's xmllint) finds it:
// octave clefs, fermatas by their side, breath marks; and our reader takes
// the same document to the same score.

#include "../edit/EntryFixture.h"
#include "MusicXMLTestScore.h"

#include <gtest/gtest.h>

#include <string>

namespace MusicXMLExportReadTestCases {

using namespace MusicXMLTest;

namespace {

std::string Export(TEntryScore& T)
{
    T.Lay();
    LayOut(*T.Piece);
    return WriteText(T.Score);
}

} // namespace

// Each clef of a staff is written with its sign, its line and, for the clefs
// that sound an octave away from their lines, the octave change; reading the
// document gives the same clefs.
TEST(MusicXMLExportRead, ClefsAnOctaveAwayAreWrittenWithTheirOctave)
{
    struct {
        int Code;
        const char *Sign, *Line, *Change;
    } cases[] = {
        {1, "G", "2", ""},   {4, "G", "2", "1"}, {5, "G", "2", "-1"}, {2, "F", "4", ""},
        {6, "F", "4", "-1"}, {7, "F", "3", ""},  {8, "C", "4", ""},
    };
    const int staves = static_cast<int>(std::size(cases));
    TEntryScore t(0, 4 * 256 + 4, staves);
    for (int s = 0; s < staves; ++s) {
        t.Mark(0, ikClef, 0, cases[s].Code, s * 16);
        t.Note(0, 0, 512, 32, s * 16); // G3 in every staff
    }
    const std::string xml = Export(t);
    for (int s = 0; s < staves; ++s) {
        SCOPED_TRACE(cases[s].Code);
        const std::string clef = "//part[1]/measure[1]/attributes/clef[@number=\"" + std::to_string(s + 1) + "\"]";
        EXPECT_EQ(XPathText(xml, "clefs.xml", "string(" + clef + "/sign)"), cases[s].Sign);
        EXPECT_EQ(XPathText(xml, "clefs.xml", "string(" + clef + "/line)"), cases[s].Line);
        EXPECT_EQ(XPathText(xml, "clefs.xml", "string(" + clef + "/clef-octave-change)"), cases[s].Change);
        // The note is written at its own pitch whatever the clef.
        const std::string note = "//part[1]/measure[1]/note[staff=" + std::to_string(s + 1) + "]/pitch";
        EXPECT_EQ(XPathText(xml, "clefs.xml", "concat(string(" + note + "/step), string(" + note + "/octave))"), "G3");
    }
    TCvScore back;
    ReadText(back, xml);
    for (int s = 0; s < staves; ++s) {
        SCOPED_TRACE(cases[s].Code);
        int code = -1;
        for (const TCvItem* clef : ItemsOf(back, 0, 0, ikClef))
            if (clef->GetU8(MarkBlock::VoiceKey) / 16 == s) code = clef->GetU8(MarkBlock::Value);
        EXPECT_EQ(code, cases[s].Code);
    }
}

// The fermata the palette's upper button puts above the note is written
// upright, the lower one inverted; the breath mark is written as one. Read
// back, each is the mark it was, and a caesura of another program's document
// is kept as the breath mark.
TEST(MusicXMLExportRead, FermatasKeepTheirSideAndBreathMarksAreWritten)
{
    TEntryScore t(0);
    for (int i = 0; i < 4; ++i) t.Note(0, 128 * i, 128, 30 + i);
    t.Lay();
    const struct {
        uint8_t Kind, Sub;
    } marks[] = {{ikFermata, 0}, {ikFermata, 1}, {ikBreath, 0}};
    for (int i = 0; i < 3; ++i) {
        t.At(0, 128 * i);
        ASSERT_NE(t.Score.InsertMark(marks[i].Kind, marks[i].Sub, 0, 2, 0, 0), nullptr);
    }
    const std::string xml = Export(t);
    const std::string note = "//part[1]/measure[1]/note";
    EXPECT_EQ(XPathText(xml, "marks.xml", "string(" + note + "[1]/notations/fermata/@type)"), "upright");
    EXPECT_EQ(XPathText(xml, "marks.xml", "string(" + note + "[2]/notations/fermata/@type)"), "inverted");
    EXPECT_EQ(XPathText(xml, "marks.xml", "count(" + note + "[3]/notations/articulations/breath-mark)"), "1");
    EXPECT_EQ(XPathText(xml, "marks.xml", "count(//fermata) + count(//breath-mark)"), "3");

    auto marksOf = [](const TCvScore& Score) {
        std::string s;
        for (const TCvItem* item : Score.GetPiece(0)->GetPart(0)->GetMeasure(0)->Items())
            if (item->Kind() == ikFermata || item->Kind() == ikBreath)
                s += std::to_string(item->Kind()) + "/" + std::to_string(item->GetU8(MarkBlock::Value)) + "@" +
                    std::to_string(item->GetU16(MarkBlock::Position)) + " ";
        return s;
    };
    TCvScore back;
    ReadText(back, xml);
    EXPECT_EQ(marksOf(back), "116/0@0 116/1@128 125/0@256 ");

    // Another program's marks: a fermata with no type is upright, a caesura
    // and a breath mark on one chord make one mark.
    const std::string other = R"(<?xml version="1.0"?>
<score-partwise><part-list><score-part id="P1"><part-name>V</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type></time></attributes>
<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type><notations><fermata/></notations></note>
<note><pitch><step>D</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type><notations><articulations><caesura/></articulations></notations></note>
<note><chord/><pitch><step>F</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type><notations><articulations><breath-mark/></articulations></notations></note>
</measure></part></score-partwise>)";
    TCvScore read;
    ReadText(read, other);
    EXPECT_EQ(marksOf(read), "116/0@0 125/0@128 ");
}

} // namespace MusicXMLExportReadTestCases
