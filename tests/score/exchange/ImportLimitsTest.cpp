// What the MIDI and MusicXML readers keep within what a score stores and
// holds: texts too long for the score file, measures of too many items,
// parts times measures past the budget, and the work per measure of the
// passes that order items, check collisions and set stems.

#include "MidiFiles.h"
#include "MusicXMLTestScore.h"

#include "platform/Exception.h"
#include "platform/Text.h"
#include "score/exchange/ImportLimits.h"
#include "score/model/items/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ImportLimitsTestCases {

namespace {

// 65,534 letters, a G clef (two UTF-16 units: it passes the limit) and more
// letters: 70,000 bytes and more than 65,535 units.
std::string LongText()
{
    std::string s(65534, 'a');
    s += "\xF0\x9D\x84\x9E";
    s += std::string(4462, 'b');
    return s;
}

// Whether a score saves and reads back.
void ExpectSaves(TCvScore& Score)
{
    TMemoryStream saved;
    ASSERT_NO_THROW(Score.WriteScoreStream(saved));
    saved.SetPosition(0);
    TCvScore again;
    ASSERT_NO_THROW(again.ReadScoreStream(saved));
    EXPECT_EQ(again.GetPiece(0)->PartCount(), Score.GetPiece(0)->PartCount());
}

const char* const XmlHead = R"(<?xml version="1.0" encoding="UTF-8"?>)";

std::string NoteXml(const std::string& Step, const std::string& More = "")
{
    return "<note>" + More + "<pitch><step>" + Step + "</step><octave>4</octave></pitch><duration>4</duration></note>";
}

} // namespace

// Texts longer than a score file stores are cut to what it stores, at a
// character boundary, by both readers: the score saves.
TEST(ImportLimits, TextsTooLongToStoreAreCutAndTheScoreSaves)
{
    const std::string text = LongText();
    {
        SCOPED_TRACE("MusicXML");
        TCvScore score;
        MusicXMLTest::ReadText(score,
                               std::string(XmlHead) + "<score-partwise><work><work-title>" + text +
                                   "</work-title></work><identification><rights>" + text +
                                   "</rights></identification><part-list><score-part id=\"P1\"><part-name>" + text +
                                   "</part-name><part-abbreviation>" + text +
                                   "</part-abbreviation><score-instrument id=\"I1\">"
                                   "<instrument-name>" +
                                   text +
                                   "</instrument-name></score-instrument></score-part></part-list>"
                                   "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>"
                                   "<direction><direction-type><words>" +
                                   text + "</words></direction-type></direction>" + NoteXml("C", "") +
                                   "</measure></part></score-partwise>");
        const TCvPart* part = score.GetPiece(0)->GetPart(0);
        EXPECT_EQ(part->Name().size(), 65535u);
        EXPECT_LE(score.Rights.size(), 65535u);
        ExpectSaves(score);
        // A wide text keeps the letters before the clef, which would pass the limit.
        bool cutWide = false;
        for (int m = 0; m < part->MeasureCount(); ++m)
            for (const TCvItem* item : part->GetMeasure(m)->Items())
                if (const auto* lyric = dynamic_cast<const TCvLyric*>(item))
                    for (const std::string& line : lyric->Lines())
                        if (line.size() > 60000) {
                            EXPECT_EQ(line, std::string(65534, 'a'));
                            cutWide = true;
                        }
        EXPECT_TRUE(cutWide);
    }
    {
        SCOPED_TRACE("MIDI");
        using namespace MidiFiles;
        const std::string bytes(text.begin(), text.begin() + 70000);
        TTrack track;
        track.Meta(0, 0x03, bytes).Meta(0, 0x01, "/" + bytes).Meta(0, 0x06, bytes);
        // Seventy copyright notices of a thousand bytes join into the rights.
        for (int i = 0; i < 70; ++i) track.Meta(0, 0x02, std::string(1000, 'c'));
        track.Note(0, 0, KeyC4, 128);
        TCvScore score;
        Import(score, File({track}));
        EXPECT_EQ(score.Rights.size(), 65535u);
        ExpectSaves(score);
    }
}

// The cut texts themselves: a byte string at 65,535 bytes; a wide one at a
// character boundary within 65,535 UTF-16 units.
TEST(ImportLimits, CutsAtTheLimitAndAtACharacterBoundary)
{
    std::string accents;
    for (int i = 0; i < 40000; ++i) accents += "\xC3\xA9"; // one unit in two bytes each
    const struct {
        std::string Text;
        size_t Bytes; // after the wide cut
    } rows[] = {
        {std::string(65535, 'a'), 65535},
        {std::string(65536, 'a'), 65535},
        {std::string(65534, 'a') + "\xF0\x9D\x84\x9E", 65534}, // a pair of units at the end: left out
        {std::string(65533, 'a') + "\xF0\x9D\x84\x9E", 65537}, // it just fits
        {accents, 80000},
    };
    for (const auto& row : rows) {
        std::string wide = row.Text;
        CvExchange::CutStoredWideText(wide);
        EXPECT_EQ(wide.size(), row.Bytes);
        EXPECT_LE(Text::Utf8ToUtf16LeBytes(wide).size() / 2, 65535u);
        std::string bytes = row.Text;
        CvExchange::CutStoredText(bytes);
        EXPECT_EQ(bytes.size(), std::min<size_t>(row.Text.size(), 65535));
    }
}

// A measure of more items than a score stores is refused, not imported into
// a score that cannot be saved.
TEST(ImportLimits, AMeasureOfMoreItemsThanAScoreStoresIsRefused)
{
    std::string words;
    for (int i = 0; i < 65536; ++i) words += "<direction><direction-type><words>w</words></direction-type></direction>";
    TCvScore score;
    try {
        MusicXMLTest::ReadText(score,
                               std::string(XmlHead) +
                                   "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
                                   "<measure>" +
                                   words + "</measure></part></score-partwise>");
        ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("more items in one measure than a score can store"), std::string::npos)
            << e.what();
    }
}

// Parts times measures are bounded as the parts and measures are read, by
// both readers; a document repeated after its end adds nothing.
TEST(ImportLimits, PartsTimesMeasuresPastTheBudgetAreRefused)
{
    const int parts = 2000;
    std::string list;
    for (int i = 0; i < parts; ++i) list += "<score-part id=\"P" + std::to_string(i) + "\"/>";
    std::string measures;
    for (int m = 0; m < 400; ++m) measures += "<measure/>";
    TCvScore score;
    int built = -1;
    try {
        MusicXMLTest::ReadText(score,
                               std::string(XmlHead) + "<score-partwise><part-list>" + list +
                                   "</part-list><part id=\"P0\">" + measures + "</part></score-partwise>");
        ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("more parts and measures than a score can hold"), std::string::npos)
            << e.what();
        const TCvPart* first = score.PieceCount() ? score.GetPiece(0)->GetPart(0) : nullptr;
        built = first ? first->MeasureCount() : 0;
    }
    // The refusal comes as the budget passes, not after the whole part.
    EXPECT_LE(int64_t{built} * parts, CvExchange::MaxPartMeasures);

    {
        SCOPED_TRACE("MIDI");
        using namespace MidiFiles;
        std::vector<TTrack> tracks(parts);
        for (int i = 0; i < parts; ++i)
            tracks[i]
                .Meta(0, 0x03, "T" + std::to_string(i))
                .Program(0, i % 16, i / 16 % 128)
                .Note(128 * 4 * 199, i % 16, KeyC4, 128);
        TCvScore midi;
        try {
            Import(midi, File(tracks));
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("The MIDI file has more parts and measures"), std::string::npos)
                << e.what();
        }
    }

    const std::string one = std::string(XmlHead) +
        "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure>" + NoteXml("C") +
        "</measure></part></score-partwise>";
    TCvScore twice;
    MusicXMLTest::ReadText(twice, one + one.substr(std::string(XmlHead).size()));
    EXPECT_EQ(twice.GetPiece(0)->PartCount(), 1);
    EXPECT_EQ(twice.GetPiece(0)->GetPart(0)->MeasureCount(), 1);
}

// The passes over a measure's items that order them, check collisions and
// set stems do work in proportion to the items (a few dozen steps an item),
// not to their square: 4,000 directions in one measure, a chord of 2,001
// notes, and 2,000 notes of two voices that collide.
TEST(ImportLimits, MeasurePassesWorkInProportionToTheItems)
{
    const std::string head = std::string(XmlHead) +
        "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure>"
        "<attributes><divisions>1</divisions></attributes>";
    const std::string tail = "</measure></part></score-partwise>";
    std::string directions, chord, voices;
    for (int i = 0; i < 4000; ++i)
        directions += "<direction><direction-type><words>" + std::to_string(i % 10) +
            "</words></direction-type>"
            "<offset>" +
            std::to_string(3 - i % 4) + "</offset></direction>";
    directions += NoteXml("C");
    for (int i = 0; i < 2001; ++i) chord += NoteXml(std::string(1, "CDEFGAB"[(2000 - i) % 7]), i ? "<chord/>" : "");
    for (int v = 1; v <= 2; ++v) {
        for (int i = 0; i < 1000; ++i)
            voices += std::string("<note>") + (i ? "<chord/>" : "") + "<pitch><step>" + "CD"[v - 1] +
                "</step><octave>4</octave></pitch><duration>4</duration><voice>" + std::to_string(v) +
                "</voice></note>";
        voices += "<backup><duration>4</duration></backup>";
    }
    for (const auto& [name, body] : {std::pair{"directions", directions}, {"chord", chord}, {"two voices", voices}}) {
        SCOPED_TRACE(name);
        TCvScore score;
        MusicXMLTest::ReadText(score, head + body + tail);
        const TCvMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
        ASSERT_NE(measure, nullptr);
        const uint64_t items = static_cast<uint64_t>(measure->ItemCount());
        EXPECT_GT(items, 1500u);
        EXPECT_LE(measure->WorkSteps, 64 * items) << items << " items";
        // The order rule holds: times ascend, and a chord ascends from its lowest note.
        int time = -1, lastNote = -1;
        for (const TCvItem* item : measure->Items()) {
            const int t = CvEditor::ItemTime(*item);
            if (t == -1) continue;
            EXPECT_GE(t, time);
            if (t > time) lastNote = -1;
            time = t;
            if (item->Kind() == ikNote && CvEditor::ItemVoiceKey(*item) == 0) {
                const uint8_t pitch = item->GetU8(NoteBlock::Pitch);
                const int diatonic = (pitch & 0x0F) + 7 * (pitch >> 4);
                EXPECT_GE(diatonic, lastNote);
                lastNote = diatonic;
            }
        }
    }
}

} // namespace ImportLimitsTestCases
