// Piano music another program wrote, opened from MusicXML and drawn: what the
// file marks is on the page where the file puts it.

#include "../exchange/MusicXMLTestScore.h"
#include "EngravingCheck.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Lyric.h"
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

namespace MusicXMLInkQtTestCases {

// An octave line from the first note of the piece, over a run whose stems
// reach above the staff (a second voice below it), is drawn with its label
// and its line above every head and stem it spans; one under the left hand
// with a pedal mark at the start keeps its label clear of the pedal sign.
TEST(MusicXMLInk, OctaveLinesAtThePiecesStartShowTheirLabels)
{
    const std::string shift = R"(<direction placement="above"><direction-type><octave-shift type="down" size="8"/>)"
                              R"(</direction-type><staff>1</staff></direction>)";
    const std::string lowShift = R"(<direction placement="below"><direction-type><octave-shift type="up" size="8"/>)"
                                 R"(</direction-type><staff>2</staff></direction>)";
    const std::string pedal = R"(<direction placement="below"><direction-type><pedal type="start" line="no"/>)"
                              R"(</direction-type><staff>2</staff></direction>)";
    auto stop = [](int Staff) {
        return R"(<direction><direction-type><octave-shift type="stop" size="8"/></direction-type><staff>)" +
            std::to_string(Staff) + "</staff></direction>";
    };
    std::string measures;
    for (int k = 1; k <= 3; ++k) {
        measures += "<measure number=\"" + std::to_string(k) + "\">" + (k == 1 ? PianoAttributes + shift : "");
        for (int n = 0; n < 4; ++n)
            measures += R"(<note><pitch><step>C</step><octave>7</octave></pitch><duration>1</duration><voice>1</voice>)"
                        R"(<type>quarter</type><stem>up</stem><staff>1</staff></note>)";
        if (k == 2) measures += stop(1);
        measures += "<backup><duration>4</duration></backup>" +
            std::string(R"(<note><pitch><step>E</step><octave>5</octave></pitch><duration>4</duration><voice>2</voice>)"
                        R"(<type>whole</type><stem>down</stem><staff>1</staff></note>)") +
            "<backup><duration>4</duration></backup>" + (k == 1 ? lowShift + pedal : "") + Note("C", 1, 4, "whole", 3);
        if (k == 2) measures += stop(2);
        measures += "</measure>";
    }
    // The left hand's notes are on staff 2.
    for (size_t at = 0; (at = measures.find("<voice>3</voice>", at)) != std::string::npos;)
        measures.replace(at, 16, "<voice>5</voice>");
    for (size_t at = 0; (at = measures.find("<staff>3</staff>", at)) != std::string::npos;)
        measures.replace(at, 16, "<staff>2</staff>");
    TCvScore s;
    OpenPiano(s, "octave-lines-at-start", measures);
    ASSERT_EQ(MusicXMLTest::ItemsOf(s, 0, 0, ikOctaveLine).size(), 2u);
    std::vector<TInk> inks;
    Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/octave-lines-at-start.png", 200, &inks);
    // By staff: the label's ink, the line's, the heads' and stems' under the
    // label's and line's span, and the pedal sign's.
    struct TStaffInk {
        TRect Label = None, Line = None, Notes = None, Pedal = None;
    };
    std::map<int, TStaffInk> staves;
    for (const TInk& ink : inks) {
        const int kind = Engraving::KindOf(ink.Element);
        if (kind == ikOctaveLine) {
            TStaffInk& staff = staves[ink.Element->Item->GetU8(MarkBlock::VoiceKey) / 16];
            Join(ink.Baseline != INT_MIN ? staff.Label : staff.Line, ink.Box);
        } else if (kind == ikPedal) {
            Join(staves[ink.Element->Item->GetU8(MarkBlock::VoiceKey) / 16].Pedal, ink.Box);
        }
    }
    ASSERT_EQ(staves.size(), 2u);
    for (const TInk& ink : inks) {
        const int kind = Engraving::KindOf(ink.Element);
        if (kind != ikNote || ink.Element->Layout->Index > 1) continue;
        Join(staves[ink.Element->Item->GetU8(NoteBlock::VoiceKey) / 16].Notes, ink.Box);
    }
    const TStaffInk &high = staves[0], &low = staves[1];
    ASSERT_LT(high.Label.Left, high.Label.Right);
    ASSERT_LT(low.Label.Left, low.Label.Right);
    EXPECT_LT(high.Label.Bottom, high.Notes.Top) << "the label over the heads and stems";
    EXPECT_LT(high.Line.Bottom, high.Notes.Top) << "the line over the heads and stems";
    EXPECT_GT(low.Label.Top, low.Notes.Bottom) << "the label under the notes";
    ASSERT_LT(low.Pedal.Left, low.Pedal.Right);
    EXPECT_FALSE(Engraving::Meets(low.Label, low.Pedal)) << "the label clear of the pedal sign";
}

// Words another program writes as a music font's named symbols alone
// ("<sym>dynamicPiano</sym>") are drawn as that dynamic sign, not as text;
// words with text beside the symbol stay words.
TEST(MusicXMLInk, WordsNamingADynamicsSymbolsDrawTheSign)
{
    auto words = [](const std::string& Text, int Staff) {
        return "<direction placement=\"below\"><direction-type><words>" + Text + "</words></direction-type><staff>" +
            std::to_string(Staff) + "</staff></direction>";
    };
    // Symbols alone, symbols after words, symbols before words, and a
    // symbol between words (no one side: its letters stay in the text).
    const std::string measures = "<measure number=\"1\">" + PianoAttributes +
        words("&lt;sym&gt;dynamicPiano&lt;/sym&gt;", 1) + Note("G", 4, 2, "half", 1) +
        words(" &lt;sym&gt;dynamicForte&lt;/sym&gt;&lt;sym&gt;dynamicForte&lt;/sym&gt;", 1) +
        Note("G", 4, 2, "half", 1) + "<backup><duration>4</duration></backup>" +
        words("&lt;sym&gt;dynamicMF&lt;/sym&gt; dolce", 2) + Note("C", 3, 4, "whole", 2) + "</measure>" +
        "<measure number=\"2\">" + words("sempre &lt;sym&gt;dynamicPiano&lt;/sym&gt;", 1) +
        Note("G", 4, 4, "whole", 1) + "<backup><duration>4</duration></backup>" +
        words("poco &lt;sym&gt;dynamicForte&lt;/sym&gt; cresc.", 2) + Note("C", 3, 4, "whole", 2) + "</measure>" +
        "<measure number=\"3\">" +
        words("dolce &lt;sym&gt;dynamicPiano&lt;/sym&gt; &lt;sym&gt;dynamicPiano&lt;/sym&gt;", 1) +
        Note("G", 4, 4, "whole", 1) + "<backup><duration>4</duration></backup>" + Note("C", 3, 4, "whole", 2) +
        "</measure>";
    TCvScore s;
    OpenPiano(s, "words-with-symbols", measures);
    // Measure, position, value and staff of each sign; each text.
    std::vector<std::string> signs, texts;
    for (int m = 0; m < 3; ++m) {
        for (const TCvItem* item : MusicXMLTest::ItemsOf(s, 0, m, ikDynamic))
            signs.push_back(std::to_string(m + 1) + ":" + std::to_string(item->GetU16(MarkBlock::Position)) + ":" +
                            std::to_string(item->GetU8(MarkBlock::Value)) + "@" +
                            std::to_string(item->GetU8(MarkBlock::VoiceKey) / 16));
        for (const TCvItem* item : MusicXMLTest::ItemsOf(s, 0, m, ikInscription))
            texts.push_back(static_cast<const TCvLyric*>(item)->Lines().at(0));
    }
    for (int m = 0; m < 3; ++m) {}
    std::sort(signs.begin(), signs.end());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(signs, (std::vector<std::string>{"1:0:0@0", "1:0:5@1", "1:256:7@0", "2:0:0@0", "3:0:1@0"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"dolce", "dolce", "poco f cresc.", "sempre"}));

    // Each sign drawn beside its words on their line, after them or before
    // them, and clear of the other signs.
    std::vector<TInk> inks;
    Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/words-with-symbols.png", 200, &inks);
    std::map<const TCvItem*, TRect> drawn, written;
    for (const TInk& ink : inks) {
        const int kind = Engraving::KindOf(ink.Element);
        if (kind == ikDynamic || kind == ikInscription)
            Join((kind == ikDynamic ? drawn : written).try_emplace(ink.Element->Item, None).first->second, ink.Box);
    }
    EXPECT_EQ(drawn.size(), 5u);
    ASSERT_EQ(written.size(), 4u);
    for (const auto& [text, box] : written) {
        const std::string line = static_cast<const TCvLyric*>(text)->Lines().at(0);
        if (line == "poco f cresc.") continue;
        const int staff = text->GetU8(LyricBlock::VoiceKey) / 16;
        const TRect* sign = nullptr;
        for (const auto& [d, b] : drawn)
            if (d->Owner() == text->Owner() && d->GetU16(MarkBlock::Position) == text->GetU16(LyricBlock::Position) &&
                d->GetU8(MarkBlock::VoiceKey) / 16 == staff)
                sign = &b;
        SCOPED_TRACE(line);
        ASSERT_NE(sign, nullptr);
        EXPECT_LT(sign->Top, box.Bottom);
        EXPECT_GT(sign->Bottom, box.Top);
        if (staff == 1)
            EXPECT_LE(sign->Right, box.Left);
        else
            EXPECT_GE(sign->Left, box.Right);
        for (const auto& [d, b] : drawn)
            if (&b != sign) EXPECT_FALSE(Engraving::Meets(b, *sign));
    }
}

} // namespace MusicXMLInkQtTestCases
