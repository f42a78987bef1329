// Scores for an orchestra through MusicXML: transposing parts, octave lines
// and rehearsal marks sound and show as before; every measure of every part
// says what it lasts; part groups nest.

#include "MusicXMLTestScore.h"
#include "score/layout/LayoutFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace MusicXMLOrchestraTestCases {

using namespace MusicXMLTest;

namespace {

// A transposition step of the library's kind: every note, Semitones away.
uint32_t Step(int Semitones) { return 0xFFu | static_cast<uint32_t>(static_cast<uint16_t>(Semitones)) << 16; }

// What the score sounds, entry by entry of its play order: each part's notes
// by time, as MIDI keys.
std::vector<std::string> Sounding(const TCvScore& Score)
{
    std::vector<std::string> heard;
    const TCvPiece* piece = Score.GetPiece(0);
    for (int e = 0; e < piece->PlayCount; ++e) {
        const int m = piece->PlayOrder[static_cast<size_t>(e)].Measure;
        for (const TCvPart* part : piece->Parts()) {
            const TCvMeasure* measure = part->GetMeasure(m);
            if (!measure) continue;
            std::vector<std::string> notes;
            for (const TCvItem* item : measure->Items())
                if (item->Kind() == ikNote)
                    notes.push_back("P" + std::to_string(part->Index) + " m" + std::to_string(m) + " t" +
                                    std::to_string(item->GetU16(NoteBlock::Position)) + " key" +
                                    std::to_string(static_cast<const TCvNote*>(item)->MidiPitch));
            std::sort(notes.begin(), notes.end());
            heard.insert(heard.end(), notes.begin(), notes.end());
        }
    }
    return heard;
}

std::string Write(TLayoutScore& T)
{
    T.Format();
    LayOut(*T.Piece);
    return WriteText(T.Score);
}

// Reads a document as File > Open does: the layout made, the play order built.
void Load(TCvScore& Score, const std::string& Xml)
{
    TMemoryStream stream(std::vector<uint8_t>(Xml.begin(), Xml.end()));
    Score.LoadFromStream(stream, "orchestra.musicxml");
}

std::string Lines(const TCvScore& Score, int Part, int Measure)
{
    std::string text;
    for (const TCvItem* line : ItemsOf(Score, Part, Measure, ikOctaveLine))
        text += "v" + std::to_string(line->GetU8(MarkBlock::Value)) + " s" +
            std::to_string(line->GetU8(MarkBlock::VoiceKey) / 16) + " t" +
            std::to_string(line->GetU16(MarkBlock::Position)) + " l" + std::to_string(line->GetU16(MarkBlock::Length)) +
            ";";
    return text;
}

} // namespace

// A flute, a clarinet in B flat, a horn in F, a piano and an untouched
// trumpet in B flat: the clarinet and the horn are written a tone and a fifth
// above what they sound, the flute plays an octave higher under an 8va line
// across a barline, the piano's left hand an octave lower under an 8vb line
// that ends inside a measure; a rehearsal mark stands at the second measure.
// Written and read back, the transposing parts keep their transpositions, the
// lines and the mark stand where they stood, and every note sounds as before.
// The document and the MIDI file stay in the test output for other readers.
TEST(MusicXMLOrchestra, TranspositionsOctaveLinesAndRehearsalMarksSurvive)
{
    TLayoutScore t;
    t.Part(0)->SetName("Flute");
    t.AddPart(1)->SetName("Clarinet in Bb");
    t.AddPart(1)->SetName("Horn in F");
    t.AddPart(2)->SetName("Piano");
    t.AddPart(1)->SetName("Trumpet in Bb");
    const uint32_t clarinet[] = {Step(-2)}, horn[] = {Step(-7)};
    t.Part(1)->Transport.assign(std::begin(clarinet), std::end(clarinet));
    t.Part(2)->Transport.assign(std::begin(horn), std::end(horn));
    t.Part(4)->Transport.assign(std::begin(clarinet), std::end(clarinet));
    t.Measure(0, 4); // the trumpet untouched
    const uint8_t programs[] = {73, 71, 60, 0, 56};
    for (int p = 0; p < 5; ++p) {
        t.Part(p)->SetChannel(static_cast<uint8_t>(p));
        t.Part(p)->SetInstrument(programs[p]);
    }
    t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
    constexpr int C4 = 5 * 7; // middle C in diatonic steps of the stored octaves
    for (int m = 0; m < 3; ++m)
        for (int q = 0; q < 4; ++q) {
            t.Note(m, 128 * q, 128, C4 + q + 7, 0, 0);  // flute C5 D5 E5 F5
            t.Note(m, 128 * q, 128, C4 + q + 1, 0, 1);  // clarinet written D4 ..., sounding C4 ...
            t.Note(m, 128 * q, 128, C4 + q + 4, 0, 2);  // horn written G4 ..., sounding C4 ...
            t.Note(m, 128 * q, 128, C4 + q, 0, 3);      // piano right hand
            t.Note(m, 128 * q, 128, C4 + q - 7, 16, 3); // piano left hand
        }
    TCvMark* up = t.Mark(1, ikOctaveLine, 0, 0, 0, 0); // 8va from measure 2 to the middle of measure 3
    up->PutU16(MarkBlock::Length, 512 + 256);
    TCvMark* down = t.Mark(0, ikOctaveLine, 128, 1, 16, 3); // 8vb over the left hand's second and third beat
    down->PutU16(MarkBlock::Length, 256);
    TCvMark* rehearsal = t.ColumnMark(1, ikRehearsal, 0);
    rehearsal->PutU8(MarkBlock::Flags, 0x40 | 1 << 2 | 1); // letters in a box
    const std::string xml = Write(t);
    const std::vector<std::string> before = Sounding(t.Score);
    // The transposition changes what sounds: the clarinet's written D4 sounds C4.
    ASSERT_NE(std::find(before.begin(), before.end(), "P1 m0 t0 key60"), before.end());
    ASSERT_NE(std::find(before.begin(), before.end(), "P0 m1 t0 key84"), before.end()); // C5 under the 8va

    EXPECT_EQ(WellFormedness(xml, "orchestra.xml"), "");
    auto x = [&](const std::string& Expression) { return XPathText(xml, "orchestra.xml", Expression); };
    // The transpositions stand in the first attributes of their parts only.
    EXPECT_EQ(x("count(//transpose)"), "3");
    EXPECT_EQ(x("concat(//part[2]/measure[1]/attributes/transpose/diatonic, \" \", "
                "//part[2]/measure[1]/attributes/transpose/chromatic)"),
              "-1 -2");
    EXPECT_EQ(x("concat(//part[3]/measure[1]/attributes/transpose/diatonic, \" \", "
                "//part[3]/measure[1]/attributes/transpose/chromatic)"),
              "-4 -7");
    // Notes under a line are written at the pitch they sound, the line by its shift.
    EXPECT_EQ(x("concat(//part[1]/measure[2]/note[1]/pitch/step, //part[1]/measure[2]/note[1]/pitch/octave)"), "C6");
    EXPECT_EQ(x("concat(//part[1]/measure[3]/note[3]/pitch/step, //part[1]/measure[3]/note[3]/pitch/octave)"), "E5");
    EXPECT_EQ(x("string(//part[1]/measure[2]//octave-shift/@type)"), "down");
    EXPECT_EQ(x("string(//part[1]/measure[3]//octave-shift/@type)"), "stop");
    EXPECT_EQ(x("concat(//part[4]//octave-shift[1]/@type, //part[4]//octave-shift[1]/@size)"), "up8");
    EXPECT_EQ(x("string(//part[1]/measure[2]//rehearsal)"), "A");
    EXPECT_EQ(x("string(//part[1]/measure[2]//rehearsal/@enclosure)"), "square");
    EXPECT_EQ(x("count(//rehearsal)"), "1");
    EXPECT_EQ(x("count(//part[5]/measure/note/rest[@measure=\"yes\"])"), "3");
    // The MIDI file beside the document, for other programs to show.
    {
        TMemoryStream midi;
        t.Score.WriteMidiFile(midi);
        const auto& bytes = midi.Bytes();
        std::ofstream(std::filesystem::path(CV_TEST_OUTPUT_DIR) / "musicxml" / "orchestra.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    TCvScore back;
    Load(back, xml);
    ASSERT_EQ(back.GetPiece(0)->PartCount(), 5);
    EXPECT_EQ(back.GetPiece(0)->GetPart(0)->Transport, std::vector<uint32_t>{});
    EXPECT_EQ(back.GetPiece(0)->GetPart(1)->Transport, t.Part(1)->Transport);
    EXPECT_EQ(back.GetPiece(0)->GetPart(2)->Transport, t.Part(2)->Transport);
    EXPECT_EQ(back.GetPiece(0)->GetPart(4)->Transport, t.Part(4)->Transport);
    EXPECT_EQ(Lines(back, 0, 1), Lines(t.Score, 0, 1));
    EXPECT_EQ(Lines(back, 3, 0), Lines(t.Score, 3, 0));
    EXPECT_EQ(Pitches(back, 0, 1), Pitches(t.Score, 0, 1));
    EXPECT_EQ(Pitches(back, 1, 0), Pitches(t.Score, 1, 0));
    const std::vector<TCvItem*> marks = ColumnItems(back, 1, ikRehearsal);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ((marks[0]->GetU8(MarkBlock::Flags) >> 2) & 3, 1); // a box
    EXPECT_EQ(Sounding(back), before);
}

// A line that begins and ends inside a long note of its voice stands at its
// own times, where the document backs up to: the other voice's notes under
// it sound an octave up before and after, the long note does not.
TEST(MusicXMLOrchestra, OctaveLinesInsideALongNoteKeepTheirTimes)
{
    TLayoutScore t(1, 2);
    t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
    t.Note(0, 0, 512, 5 * 7 + 4, 0);                                       // G4 whole note, voice 1
    for (int q = 0; q < 4; ++q) t.Note(0, 128 * q, 128, 5 * 7 + 7 + q, 1); // C5 D5 E5 F5, voice 2
    t.Mark(0, ikOctaveLine, 128, 0, 0)->PutU16(MarkBlock::Length, 256);
    const std::string xml = Write(t);
    const std::vector<std::string> before = Sounding(t.Score);
    ASSERT_EQ(before,
              (std::vector<std::string>{"P0 m0 t0 key67", "P0 m0 t0 key72", "P0 m0 t128 key86", "P0 m0 t256 key88",
                                        "P0 m0 t384 key77"}));
    EXPECT_EQ(WellFormedness(xml, "inside.xml"), "");
    // Backing up to its times, the voices stay as they are: no time is skipped.
    EXPECT_EQ(XPathText(xml, "inside.xml", "count(//forward)"), "0");
    EXPECT_EQ(XPathText(xml, "inside.xml", "count(//octave-shift)"), "2");
    TCvScore back;
    Load(back, xml);
    EXPECT_EQ(Lines(back, 0, 0), "v0 s0 t128 l256;");
    EXPECT_EQ(Sounding(back), before);
}

// A document's transposition gives the part the library's kind of step, with
// the octave it changes by; a part without one keeps none.
TEST(MusicXMLOrchestra, ReadTranspositionsSoundAsWritten)
{
    const struct {
        const char* Transpose;
        std::vector<uint32_t> Steps;
    } cases[] = {
        {"<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>", {Step(-2)}},
        {"<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic><octave-change>-1</octave-change></transpose>",
         {Step(-14)}},
        {"<transpose><diatonic>0</diatonic><chromatic>0</chromatic><octave-change>1</octave-change></transpose>",
         {Step(12)}},
        {"<transpose><chromatic>0</chromatic></transpose>", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Transpose);
        const std::string xml = std::string(R"(<?xml version="1.0"?>
<score-partwise><part-list><score-part id="P1"><part-name>Cl</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions><time><beats>1</beats><beat-type>4</beat-type></time>)") +
            c.Transpose + R"(</attributes>
<note><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note></measure>
<measure number="2"><attributes>)" +
            c.Transpose + R"(</attributes>
<note><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note></measure></part></score-partwise>)";
        TCvScore score;
        Load(score, xml);
        const TCvPart* part = score.GetPiece(0)->GetPart(0);
        EXPECT_EQ(part->Transport, c.Steps);
        int shift = 0;
        for (uint32_t s : c.Steps) shift += static_cast<int16_t>(s >> 16);
        EXPECT_EQ(Sounding(score),
                  (std::vector<std::string>{"P0 m0 t0 key" + std::to_string(62 + shift),
                                            "P0 m1 t0 key" + std::to_string(62 + shift)}));
    }
}

// The corpus's transposing instruments: each part of one file plays what the
// others play, written in its own transposition (an octave change too).
TEST(MusicXMLOrchestra, CorpusTransposingInstrumentsSoundAlike)
{
    for (const char* file : {"72a-TransposingInstruments.xml", "72b-TransposingInstruments-Full.xml"}) {
        SCOPED_TRACE(file);
        CV_NEED_CORPUS(CorpusFile(file));
        TCvScore score;
        score.LoadFromFile(CorpusFile(file));
        const TCvPiece* piece = score.GetPiece(0);
        ASSERT_GE(piece->PartCount(), 3);
        // Each part's keys in play order, beside those of the last part (untransposed).
        std::vector<std::vector<int>> keys(static_cast<size_t>(piece->PartCount()));
        for (int e = 0; e < piece->PlayCount; ++e)
            for (const TCvPart* part : piece->Parts())
                if (const TCvMeasure* m = part->GetMeasure(piece->PlayOrder[static_cast<size_t>(e)].Measure))
                    for (const TCvItem* item : m->Items())
                        if (item->Kind() == ikNote)
                            keys[static_cast<size_t>(part->Index)].push_back(
                                static_cast<const TCvNote*>(item)->MidiPitch);
        ASSERT_FALSE(keys.back().empty());
        for (int p = 0; p + 1 < piece->PartCount(); ++p)
            EXPECT_EQ(keys[static_cast<size_t>(p)], keys.back()) << piece->GetPart(p)->Name();
    }
}

// A score as the wizard leaves it: the parts have their first measure, only
// the flute has notes, and that in its first two measures. Every measure of
// every part rests whole on each of its staves for the time of its measure.
TEST(MusicXMLOrchestra, UntouchedMeasuresRestWhole)
{
    TLayoutScore t;
    t.AddPart(1);
    t.AddPart(2);
    t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0304);
    t.ColumnMark(2, ikTimeSignature, 0, 0, 0x0204);
    t.Column(3);
    for (int m = 0; m < 2; ++m) {
        t.Note(m, 0, 256, 35);
        t.Rest(m, 256, 128);
    }
    t.Measure(0, 1);
    t.Measure(0, 2);
    const std::string xml = Write(t);
    auto x = [&](const std::string& Expression) { return XPathText(xml, "untouched.xml", Expression); };
    ASSERT_EQ(x("string(//divisions)"), "384");
    const char* const lengths[] = {"1152", "1152", "768", "768"};
    for (int p = 1; p <= 3; ++p)
        for (int m = 1; m <= 4; ++m) {
            SCOPED_TRACE("part " + std::to_string(p) + " measure " + std::to_string(m));
            const std::string measure = "//part[" + std::to_string(p) + "]/measure[" + std::to_string(m) + "]";
            if (p == 1 && m <= 2) {
                EXPECT_EQ(x("count(" + measure + "/note/pitch)"), "1");
                continue;
            }
            const int staves = p == 3 ? 2 : 1;
            EXPECT_EQ(x("count(" + measure + "/note/rest[@measure=\"yes\"])"), std::to_string(staves));
            for (int s = 1; s <= staves; ++s) {
                const std::string rest = measure + "/note[rest][" + std::to_string(s) + "]";
                EXPECT_EQ(x("string(" + rest + "/duration)"), lengths[m - 1]);
                if (staves > 1) {
                    EXPECT_EQ(x("string(" + rest + "/staff)"), std::to_string(s));
                }
            }
        }
    // Read back, each part has its four measures, the rests filling them.
    TCvScore back;
    Load(back, xml);
    for (int p = 0; p < 3; ++p) {
        const TCvPart* part = back.GetPiece(0)->GetPart(p);
        ASSERT_EQ(part->MeasureCount(), 4);
        const int staves = p == 2 ? 2 : 1;
        EXPECT_EQ(static_cast<int>(ItemsOf(back, p, 3, ikPause).size()), staves);
    }
}

namespace {

// The part list's group starts and stops in document order ("+1 +2 -2 -1"),
// and whether every group stops before the one opened before it.
std::string GroupOrder(const std::string& Xml, bool& Nested)
{
    std::string order;
    std::vector<std::string> open;
    Nested = true;
    for (size_t at = Xml.find("<part-group"); at != std::string::npos; at = Xml.find("<part-group", at + 1)) {
        const size_t end = Xml.find('>', at);
        const std::string tag = Xml.substr(at, end - at);
        const size_t n = tag.find("number=\"") + 8;
        const std::string number = tag.substr(n, tag.find('"', n) - n);
        const bool start = tag.find("type=\"start\"") != std::string::npos;
        order += (order.empty() ? "" : " ") + std::string(start ? "+" : "-") + number;
        if (start) {
            open.push_back(number);
        } else {
            Nested = Nested && !open.empty() && open.back() == number;
            if (!open.empty()) open.pop_back();
        }
    }
    Nested = Nested && open.empty();
    return order;
}

std::string BarlineWords(const TCvScore& Score)
{
    std::string text;
    for (const TCvPart* part : Score.GetPiece(0)->Parts())
        for (const TCvStaff* staff : part->Staves()) text += std::to_string(staff->Interval()) + " ";
    return text;
}

std::string Accolades(const TCvScore& Score)
{
    std::string text;
    for (int p = 0; p < Score.GetPiece(0)->PartCount(); ++p)
        for (const TCvItem* item : ItemsOf(Score, p, 0, ikAccolade))
            text += "P" + std::to_string(p) + " shape" + std::to_string(item->GetU8(MarkBlock::Value)) + " span" +
                std::to_string(item->GetU16(MarkBlock::Length)) + ";";
    return text;
}

} // namespace

// Brackets over the woodwinds and the brass with barlines through the whole
// score: the barlines' group holds the brackets. Where a bracket's barlines
// run on into a part outside it, the groups still nest or follow each other.
TEST(MusicXMLOrchestra, PartGroupsNest)
{
    const struct {
        const char* Name;
        std::vector<int> Words;    // the barline word of each part's staves
        std::vector<int> Brackets; // first part and span of each bracket
        const char* Order;
        const char* WordsBack;
    } cases[] = {
        {"joined throughout", {0, 0, 0, 0, 0, 0}, {0, 1, 2, 1}, "+1 +2 -2 +3 -3 -1", "0 0 0 0 0 0 "},
        {"groups apart", {0, 0, 1, 1, 2, 2}, {0, 1, 2, 1}, "+1 -1 +2 -2 +3 -3", "0 0 1 1 2 2 "},
        // The second bracket's barlines run on from the part above it: that
        // join cannot nest with both brackets and is left out.
        {"joined across a bracket's end", {0, 1, 1, 1, 1, 2}, {0, 1, 2, 1}, "+1 -1 +2 +3 -3 -2", "0 1 2 2 2 3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayoutScore t;
        for (int p = 1; p < 6; ++p) t.AddPart(1);
        t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
        for (int p = 0; p < 6; ++p) {
            t.Rest(0, 0, 512, 0, p);
            Bytes::PutI16(&t.Staff(0, p)->Block()[TCvStaff::TSettings::Interval],
                          static_cast<int16_t>(c.Words[static_cast<size_t>(p)]));
        }
        for (size_t b = 0; b < c.Brackets.size(); b += 2)
            t.Mark(0, ikAccolade, 0, 1, 0, c.Brackets[b])
                ->PutU16(MarkBlock::Length, static_cast<uint16_t>(c.Brackets[b + 1]));
        const std::string xml = Write(t);
        bool nested = false;
        EXPECT_EQ(GroupOrder(xml, nested), c.Order);
        EXPECT_TRUE(nested);
        TCvScore back;
        Load(back, xml);
        EXPECT_EQ(Accolades(back), Accolades(t.Score));
        EXPECT_EQ(BarlineWords(back), c.WordsBack);
    }
}

} // namespace MusicXMLOrchestraTestCases
