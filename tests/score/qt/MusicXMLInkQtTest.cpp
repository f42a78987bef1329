// Piano music another program wrote, opened from MusicXML and drawn: what the
// file marks is on the page where the file puts it.

#include "../exchange/MusicXMLTestScore.h"
#include "EngravingCheck.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace MusicXMLInkQtTestCases {

using Engraving::TInk;

namespace {

const TRect None{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

void Join(TRect& R, const TRect& B)
{
    R = {std::min(R.Left, B.Left), std::min(R.Top, B.Top), std::max(R.Right, B.Right), std::max(R.Bottom, B.Bottom)};
}

// A two-staff piano file of the given measures, opened as a user opens it.
void OpenPiano(TCvScore& Score, const std::string& Name, const std::string& Measures, const std::string& Head = {})
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + ".xml";
    std::ofstream(path, std::ios::binary)
        << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1">)" << Head << "<part-list>"
        << R"(<score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">)" << Measures
        << "</part></score-partwise>";
    Score.LoadFromFile(path);
}

const std::string PianoAttributes =
    "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
    "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
    "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";

std::string Rest(int Duration, const char* Type, int Staff, const std::string& Notations = {})
{
    return "<note><rest/><duration>" + std::to_string(Duration) + "</duration><voice>" + std::to_string(Staff) +
        "</voice><type>" + Type + "</type><staff>" + std::to_string(Staff) + "</staff>" +
        (Notations.empty() ? "" : "<notations>" + Notations + "</notations>") + "</note>";
}

std::string Note(const char* Step, int Octave, int Duration, const char* Type, int Staff)
{
    return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
        "</octave></pitch><duration>" + std::to_string(Duration) + "</duration><voice>" + std::to_string(Staff) +
        "</voice><type>" + Type + "</type><staff>" + std::to_string(Staff) + "</staff></note>";
}

// The fermatas of the first measure, as "position/voice key/sub-kind".
std::vector<std::string> Fermatas(const TCvScore& Score)
{
    std::vector<std::string> found;
    for (const TCvItem* item : MusicXMLTest::ItemsOf(Score, 0, 0, ikFermata))
        found.push_back(std::to_string(item->GetU16(MarkBlock::Position)) + "/" +
                        std::to_string(item->GetU8(MarkBlock::VoiceKey)) + "/" +
                        std::to_string(item->GetU8(MarkBlock::Value)));
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// A fermata on a rest (a general pause) is kept at its rest, drawn over it
// (under it when inverted; over the middle of a measure rest), and written
// back on the rest.
TEST(MusicXMLInk, FermatasOnRestsStandAtTheirRests)
{
    const std::string measure = "<measure number=\"1\">" + PianoAttributes + Note("G", 4, 1, "quarter", 1) +
        Rest(1, "quarter", 1, R"(<fermata type="upright"/>)") + Note("G", 4, 1, "quarter", 1) +
        Rest(1, "quarter", 1, "<fermata/>") + "<backup><duration>4</duration></backup>" +
        Rest(4, "whole", 2, R"(<fermata type="inverted"/>)") + "</measure>";
    TCvScore s;
    OpenPiano(s, "fermatas-on-rests", measure);
    const std::vector<std::string> want{"0/16/1", "128/0/0", "384/0/0"};
    EXPECT_EQ(Fermatas(s), want);

    std::vector<TInk> inks;
    Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/fermatas-on-rests.png", 200, &inks);
    std::map<const TCvItem*, TRect> fermatas, rests;
    for (const TInk& ink : inks) {
        const int kind = Engraving::KindOf(ink.Element);
        if ((kind == ikFermata || kind == ikPause) && ink.Element->Role == prItem)
            Join((kind == ikFermata ? fermatas : rests).try_emplace(ink.Element->Item, None).first->second, ink.Box);
    }
    ASSERT_EQ(fermatas.size(), 3u);
    for (const auto& [fermata, box] : fermatas) {
        const TCvItem* rest = nullptr;
        for (const auto& [r, b] : rests)
            if (r->GetU16(PauseBlock::Position) == fermata->GetU16(MarkBlock::Position) &&
                r->GetU8(PauseBlock::VoiceKey) == fermata->GetU8(MarkBlock::VoiceKey))
                rest = r;
        ASSERT_NE(rest, nullptr);
        const TRect& r = rests[rest];
        SCOPED_TRACE("fermata at " + std::to_string(fermata->GetU16(MarkBlock::Position)));
        // Over (or under) the middle of the rest, clear of it.
        const int middle = (box.Left + box.Right) / 2;
        EXPECT_GT(middle, r.Left);
        EXPECT_LT(middle, r.Right);
        if (fermata->GetU8(MarkBlock::Value) == 1)
            EXPECT_GE(box.Top, r.Bottom);
        else
            EXPECT_LE(box.Bottom, r.Top);
    }

    const std::string xml = MusicXMLTest::WriteText(s);
    EXPECT_EQ(MusicXMLTest::XPathText(xml, "fermatas-on-rests-written.xml", "count(//note[rest]/notations/fermata)"),
              "3");
    TCvScore back;
    MusicXMLTest::ReadText(back, xml);
    EXPECT_EQ(Fermatas(back), want);
}

// A measure the file leaves out of the count later in the piece (the second
// half of a measure split at a repeat or a system) is numbered on, and the
// next one takes the number the file gives it: the numbers after it are the
// file's, and so is the one drawn at the start of the next system.
TEST(MusicXMLInk, MeasuresNumberAsTheFileNumbersAfterAnImplicitMeasure)
{
    const char* numbers[] = {"1", "2", "X1", "3", "4", "5"};
    std::string measures;
    for (int k = 0; k < 6; ++k) {
        measures += std::string("<measure number=\"") + numbers[k] + "\"" + (k == 2 ? " implicit=\"yes\"" : "") + ">" +
            (k == 0 ? PianoAttributes : "") + (k == 4 ? "<print new-system=\"yes\"/>" : "");
        const bool half = k == 1 || k == 2;
        if (k == 1) measures += "<attributes><time><beats>2</beats><beat-type>4</beat-type></time></attributes>";
        if (k == 3) measures += "<attributes><time><beats>4</beats><beat-type>4</beat-type></time></attributes>";
        measures += Note("G", 4, half ? 2 : 4, half ? "half" : "whole", 1) + "<backup><duration>" + (half ? "2" : "4") +
            "</duration></backup>" + Note("C", 3, half ? 2 : 4, half ? "half" : "whole", 2) + "</measure>";
    }
    TCvScore s;
    OpenPiano(s, "implicit-measure", measures);
    std::vector<TInk> inks;
    Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/implicit-measure.png", 200, &inks);
    const TCvPiece& piece = *s.GetPiece(0);
    ASSERT_GE(piece.MeasureLayouts.size(), 6u);
    std::vector<int> counted;
    for (size_t k = 0; k < 6; ++k) counted.push_back(piece.MeasureLayouts[k]->Number);
    EXPECT_EQ(counted, (std::vector<int>{1, 2, 3, 3, 4, 5}));
    // The numbers drawn: the first measure's, the one where the count takes
    // the file's number again, and the file's at the second system's start.
    std::vector<int> drawn;
    for (const TInk& ink : inks)
        if (Engraving::KindOf(ink.Element) == ikMeasureNumber && ink.Element->Layout &&
            (drawn.empty() || drawn.back() != ink.Element->Layout->Number))
            drawn.push_back(ink.Element->Layout->Number);
    EXPECT_EQ(drawn, (std::vector<int>{1, 3, 4}));
}

} // namespace MusicXMLInkQtTestCases
