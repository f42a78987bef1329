// How the reader draws what a document leaves to the notation: stems and
// beams it does not give, marks of notes, tablature and the longest values.

#include "MusicXMLTestScore.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "score/layout/PlacedItems.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/model/Routins.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace MusicXMLTest;

namespace MusicXMLReaderNotationTestCases {

namespace {

std::string OnePart(const std::string& Measures)
{
    return R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1"><part-name>A</part-name>)"
           R"(</score-part></part-list><part id="P1">)" +
        Measures + "</part></score-partwise>";
}

const std::string Start = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                          "<clef><sign>G</sign><line>2</line></clef></attributes>";

// A note of Pitch ("C#5" style without accidentals: "C5") lasting Divs
// divisions of 2 per quarter, Inner placed after the duration.
std::string NoteXml(const std::string& Pitch, int Divs, const std::string& Inner = "")
{
    const char* type = Divs == 1 ? "eighth" : Divs == 2 ? "quarter" : Divs == 4 ? "half" : "whole";
    return std::string("<note><pitch><step>") + Pitch[0] + "</step><octave>" + Pitch.substr(1) +
        "</octave></pitch><duration>" + std::to_string(Divs) + "</duration><type>" + type + "</type>" + Inner +
        "</note>";
}

bool Down(const TCvItem* Note) { return (Note->GetU8(NoteBlock::Flags) & nfStemDown) != 0; }

} // namespace

// Without a stem element the stem rule decides, by the note farthest from
// the middle line, for a chord or beam group as a whole; a stem element
// decides for its note and its group. Ties and slurs whose side the document
// leaves open go opposite the stem.
TEST(MusicXMLReaderNotation, StemsTheDocumentLeavesOpenFollowTheStemRule)
{
    const std::string beam1 = "<beam number=\"1\">begin</beam>", beam2 = "<beam number=\"1\">end</beam>";
    TCvScore score;
    ReadText(score,
             OnePart("<measure>" + Start + NoteXml("C6", 2, "<tie type=\"start\"/>") + NoteXml("E4", 2) +
                     NoteXml("B4", 2, "<stem>down</stem>") + NoteXml("C6", 2, "<stem>up</stem>") +
                     "</measure><measure>" + NoteXml("A5", 1, beam1) + NoteXml("B5", 1, beam2) +
                     NoteXml("D4", 1, beam1) + NoteXml("E4", 1, beam2) + NoteXml("E5", 1, "<stem>up</stem>" + beam1) +
                     NoteXml("A5", 1, beam2) + NoteXml("E4", 2) + "<note><chord/><pitch><step>C</step><octave>6" +
                     "</octave></pitch><duration>2</duration><type>quarter</type></note></measure>"));
    struct TCase {
        int Measure, Index;
        bool Down;
    };
    const TCase cases[] = {{0, 0, true},  {0, 1, false}, {0, 2, true},  {0, 3, false}, {1, 0, true}, {1, 1, true},
                           {1, 2, false}, {1, 3, false}, {1, 4, false}, {1, 5, false}, {1, 6, true}, {1, 7, true}};
    for (const TCase& c : cases) {
        const std::vector<TCvItem*> notes = ItemsOf(score, 0, c.Measure, ikNote);
        ASSERT_GT(notes.size(), static_cast<size_t>(c.Index));
        EXPECT_EQ(Down(notes[static_cast<size_t>(c.Index)]), c.Down) << "measure " << c.Measure << " note " << c.Index;
    }
    // The tie of the stem-down C6 arches above.
    const auto* first = static_cast<const TCvNote*>(ItemsOf(score, 0, 0, ikNote)[0]);
    ASSERT_EQ(first->ItemCount(), 1);
    EXPECT_EQ(first->GetItem(0)->GetU8(LigaBlock::Flags) & 1, 0);
}

// Two voices on one staff: slurs whose side the document leaves open go on
// their voice's stem side, the upper voice's above, the lower voice's below;
// a voice alone on its staff slurs opposite the stems.
TEST(MusicXMLReaderNotation, SlursOfTwoVoicesStandOnTheirVoicesSide)
{
    auto note = [](const char* Pitch, int Voice, const std::string& Inner) {
        return std::string("<note><pitch><step>") + Pitch[0] + "</step><octave>" + (Pitch + 1) +
            "</octave></pitch><duration>2</duration><voice>" + std::to_string(Voice) + "</voice><type>quarter</type>" +
            Inner + "</note>";
    };
    const std::string start = "<notations><slur type=\"start\"/></notations>",
                      stop = "<notations><slur type=\"stop\"/></notations>";
    TCvScore score;
    ReadText(score,
             OnePart("<measure>" + Start + note("E5", 1, "<stem>down</stem>") +
                     note("F5", 1, "<stem>up</stem>" + start) + note("G5", 1, "<stem>up</stem>") +
                     note("A5", 1, "<stem>up</stem>" + stop) + "<backup><duration>8</duration></backup>" +
                     note("C4", 2, "<stem>down</stem>" + start) + note("D4", 2, "<stem>down</stem>" + stop) +
                     note("E4", 2, "<stem>down</stem>") + note("F4", 2, "<stem>down</stem>") + "</measure><measure>" +
                     note("C5", 1, "<stem>up</stem>" + start) + note("D5", 1, "<stem>up</stem>" + stop) +
                     note("E5", 1, "") + note("F5", 1, "") + "</measure>"));
    auto slurBelow = [&](int Measure, int Pitch) {
        for (const TCvItem* n : ItemsOf(score, 0, Measure, ikNote))
            if (n->GetU8(NoteBlock::Pitch) == Pitch)
                for (const TCvItem* item : static_cast<const TCvNote*>(n)->Items())
                    if (item->Kind() == ikSlur) return (item->GetU8(LigaBlock::Flags) & lfStemUp) != 0;
        ADD_FAILURE() << "no slur at pitch " << Pitch;
        return false;
    };
    EXPECT_FALSE(slurBelow(0, 6 * 16 + 3)); // F5 of the upper voice, stem up: above
    EXPECT_TRUE(slurBelow(0, 5 * 16 + 0));  // C4 of the lower voice: below
    EXPECT_TRUE(slurBelow(1, 6 * 16 + 0));  // C5 alone, stem up: below
}

// A part without beam elements is beamed by its time signature, beat by beat,
// as entered notes are; a part with beam elements keeps what they say.
TEST(MusicXMLReaderNotation, PartsWithoutBeamsAreBeamedByTheirTimeSignature)
{
    for (const bool beamed : {false, true}) {
        SCOPED_TRACE(beamed);
        std::string notes;
        for (int k = 0; k < 8; ++k)
            notes += NoteXml(
                "G4", 1,
                beamed && k < 2 ? (k == 0 ? "<beam number=\"1\">begin</beam>" : "<beam number=\"1\">end</beam>") : "");
        TCvScore score;
        ReadText(score, OnePart("<measure>" + Start + notes + "</measure>"));
        const std::vector<TCvItem*> items = ItemsOf(score, 0, 0, ikNote);
        ASSERT_EQ(items.size(), 8u);
        std::vector<int> groups;
        for (const TCvItem* n : items) groups.push_back(static_cast<const TCvNote*>(n)->BeamGroup);
        for (int k = 0; k < 8; k += 2) {
            const bool join = !beamed || k == 0;
            EXPECT_EQ(groups[k] != 0 && groups[k] == groups[k + 1], join) << "beat " << k / 2;
            if (k > 0 && join) EXPECT_NE(groups[k], groups[k - 1]);
        }
    }
}

// A note's beam group follows its lowest-numbered beam element, whatever
// number that is: a document may beam with secondary levels alone.
TEST(MusicXMLReaderNotation, BeamGroupsFollowTheLowestBeamLevelGiven)
{
    auto beam = [](int Number, const char* Type) {
        return "<beam number=\"" + std::to_string(Number) + "\">" + Type + "</beam>";
    };
    struct TCase {
        const char* Name;
        std::vector<std::string> Beams; // of four eighths
        std::vector<bool> Joined;       // each note with the next
    } cases[] = {
        {"first level", {beam(1, "begin"), beam(1, "continue"), beam(1, "end"), ""}, {true, true, false}},
        {"second level alone",
         {beam(2, "begin"), beam(2, "end"), beam(2, "begin"), beam(2, "end")},
         {true, false, true}},
        {"both levels, the second broken",
         {beam(1, "begin") + beam(2, "begin"), beam(1, "continue") + beam(2, "end"), beam(2, "begin") + beam(1, "end"),
          ""},
         {true, true, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string notes;
        for (const std::string& b : c.Beams) notes += NoteXml("G4", 1, b);
        TCvScore score;
        ReadText(score, OnePart("<measure>" + Start + notes + NoteXml("G4", 4) + "</measure>"));
        const std::vector<TCvItem*> items = ItemsOf(score, 0, 0, ikNote);
        ASSERT_EQ(items.size(), 5u);
        for (size_t k = 0; k < c.Joined.size(); ++k) {
            const int a = static_cast<const TCvNote*>(items[k])->BeamGroup;
            const int b = static_cast<const TCvNote*>(items[k + 1])->BeamGroup;
            EXPECT_EQ(a != 0 && a == b, c.Joined[k]) << "note " << k;
        }
    }
}

// The tuplet documents of the corpus (4:2, 4:1, 7:3, 6:2, 17:16 and the
// like): every note and rest ends inside its measure, and every bracket
// stands on its system, outside the staff and clear of the stem ends, so
// that its number meets no line and no beam.
TEST(MusicXMLReaderNotation, CorpusTupletsStayInTheirMeasuresAndBracketsOnTheirSystems)
{
    CV_NEED_CORPUS(std::filesystem::path(CV_CORPUS_DIR) / "musicxml");
    for (const char* name : {"23b-Tuplets-Styles.xml", "23c-Tuplet-Display-NonStandard.xml", "23e-Tuplets-Tremolo.xml",
                             "23f-Tuplets-DurationButNoBracket.xml"}) {
        SCOPED_TRACE(name);
        TCvScore score;
        score.LoadFromFile(CorpusFile(name));
        const TCvPiece& piece = *score.GetPiece(0);
        int brackets = 0;
        for (const TCvPart* part : piece.Parts())
            for (const TCvMeasure* m : part->Measures()) {
                ASSERT_LT(static_cast<size_t>(m->Index), piece.MeasureLayouts.size());
                const int length = piece.MeasureLayouts[static_cast<size_t>(m->Index)]->Length;
                for (const TCvItem* item : m->Items()) {
                    const bool note = item->Kind() == ikNote;
                    if (note || item->Kind() == ikPause)
                        EXPECT_LE(CvEditor::ItemTime(*item) +
                                      item->GetU16(note ? NoteBlock::Duration : PauseBlock::Duration),
                                  length)
                            << "measure " << m->Index + 1;
                }
            }
        for (const auto& record : piece.MeasureLayouts)
            for (int k = 0; k < record->CalcCount; ++k) {
                const TCvCalcItem& e = record->CalcItems[k];
                if (e.Role != prItem || !e.Item || e.Item->Kind() != ikTuplet || !e.Row) continue;
                ++brackets;
                const TCvLayoutRow& row = *e.Row;
                const int space = row.LineSpace;
                const bool below = (e.Item->GetU8(MarkBlock::Flags) & 0x10) != 0;
                for (const int y : {e.Box2.Top, e.Box2.Bottom}) {
                    if (below)
                        EXPECT_GE(y, row.BottomLine + space) << "measure " << record->Index + 1;
                    else
                        EXPECT_LE(y, row.TopLine - space) << "measure " << record->Index + 1;
                    EXPECT_LT(std::abs(y - (row.TopLine + row.BottomLine) / 2), 12 * space)
                        << "measure " << record->Index + 1;
                }
                // Clear of the stem ends of its notes: beyond each where it
                // passes it, as it runs parallel to them.
                const int from = e.Item->GetU16(MarkBlock::Position);
                const int to =
                    from + CvRoutins::TupletSpan(e.Item->GetU8(MarkBlock::Value), e.Item->GetU16(MarkBlock::Length));
                for (int j = 0; j < record->CalcCount; ++j) {
                    const TCvCalcItem& s = record->CalcItems[j];
                    if (s.Role != prStem || !s.Item || s.Item->Kind() != ikNote ||
                        s.Item->GetU8(NoteBlock::VoiceKey) != e.Item->GetU8(MarkBlock::VoiceKey) ||
                        s.Item->GetU16(NoteBlock::Position) < from || s.Item->GetU16(NoteBlock::Position) >= to)
                        continue;
                    const int x = std::clamp((s.Box.Left + s.Box.Right) / 2, e.Box2.Left, e.Box2.Right);
                    const int line = e.Box2.Left == e.Box2.Right ? e.Box2.Top
                                                                 : e.Box2.Top +
                            static_cast<int>(static_cast<long long>(e.Box2.Bottom - e.Box2.Top) * (x - e.Box2.Left) /
                                             (e.Box2.Right - e.Box2.Left));
                    if (below)
                        EXPECT_GT(line, s.Box.Bottom) << "measure " << record->Index + 1;
                    else
                        EXPECT_LT(line, s.Box.Top) << "measure " << record->Index + 1;
                }
            }
        EXPECT_GT(brackets, 0);
    }
}

// On a bass clef the stem rule counts from the bass staff's middle line.
TEST(MusicXMLReaderNotation, TheStemRuleReadsTheClefInForce)
{
    TCvScore score;
    ReadText(score,
             OnePart("<measure><attributes><divisions>2</divisions><clef><sign>F</sign><line>4</line></clef>"
                     "</attributes>" +
                     NoteXml("G3", 2) + NoteXml("E2", 2) +
                     "<attributes><clef><sign>G</sign><line>2</line>"
                     "</clef></attributes>" +
                     NoteXml("G3", 2) + NoteXml("A5", 2) + "</measure>"));
    const std::vector<TCvItem*> notes = ItemsOf(score, 0, 0, ikNote);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_TRUE(Down(notes[0]));
    EXPECT_FALSE(Down(notes[1]));
    EXPECT_FALSE(Down(notes[2]));
    EXPECT_TRUE(Down(notes[3]));
}

// Tenuto and arpeggio marks are kept: one arpeggio for a chord whose notes
// all carry it, reaching over the chord.
TEST(MusicXMLReaderNotation, TenutoAndArpeggioAreKept)
{
    TCvScore score;
    ReadText(score,
             OnePart("<measure>" + Start +
                     NoteXml("C4", 2, "<notations><articulations><tenuto/></articulations></notations>") +
                     NoteXml("C4", 2, "<notations><arpeggiate/></notations>") +
                     "<note><chord/><pitch><step>G</step><octave>5</octave></pitch><duration>2</duration>"
                     "<type>quarter</type><notations><arpeggiate/></notations></note>" +
                     NoteXml("C5", 4) + "</measure>"));
    const std::vector<TCvItem*> tenutos = ItemsOf(score, 0, 0, ikTenuto), arpeggios = ItemsOf(score, 0, 0, ikArpeggio);
    ASSERT_EQ(tenutos.size(), 1u);
    EXPECT_EQ(tenutos[0]->GetU16(MarkBlock::Position), 0);
    ASSERT_EQ(arpeggios.size(), 1u);
    EXPECT_EQ(arpeggios[0]->GetU16(MarkBlock::Position), 128);
    // C4 to G5 is eleven steps: more than five line spaces high.
    EXPECT_GE(arpeggios[0]->GetU16(MarkBlock::Length), 5);
}

// A chord whose every note the document gives a staccato, an accent or a
// tenuto has one of each: the marks stand once by the chord, not stacked;
// the next chord and another voice at the same time have their own.
TEST(MusicXMLReaderNotation, MarksGivenToEveryNoteOfAChordStandOnce)
{
    const std::string marks = "<notations><articulations><staccato/><accent/><tenuto/></articulations></notations>";
    auto chordNote = [&](const char* Step, int Octave, int Voice, bool First) {
        return std::string("<note>") + (First ? "" : "<chord/>") + "<pitch><step>" + Step + "</step><octave>" +
            std::to_string(Octave) + "</octave></pitch><duration>4</duration><voice>" + std::to_string(Voice) +
            "</voice><type>half</type>" + marks + "</note>";
    };
    TCvScore score;
    ReadText(score,
             OnePart("<measure>" + Start + chordNote("C", 5, 1, true) + chordNote("E", 5, 1, false) +
                     chordNote("G", 5, 1, false) + chordNote("C", 5, 1, true) + chordNote("E", 5, 1, false) +
                     "<backup><duration>8</duration></backup>" + chordNote("C", 4, 2, true) +
                     chordNote("E", 4, 2, false) + "<forward><duration>4</duration></forward></measure>"));
    for (const int kind : {ikStaccato, ikAccent, ikTenuto}) {
        SCOPED_TRACE(kind);
        const std::vector<TCvItem*> found = ItemsOf(score, 0, 0, kind);
        ASSERT_EQ(found.size(), 3u);
        std::set<std::pair<int, int>> places; // voice key and position
        for (const TCvItem* mark : found)
            places.insert({mark->GetU8(MarkBlock::VoiceKey), mark->GetU16(MarkBlock::Position)});
        EXPECT_EQ(places.size(), 3u);
    }
}

// Wedges (staccatissimo, spiccato) join a tenuto or an accent of their note
// or chord, in either order, into the mark that holds both, its wedge on the
// side the document places it or on the heads' side; a wedge alone plays and
// stands as a staccato. Written back, the joined marks keep their wedge.
TEST(MusicXMLReaderNotation, WedgesJoinTheirTenutoOrAccent)
{
    struct TCase {
        const char* Marks;
        bool StemDown, Chord;
        int Accent;    // the accent mark's value, -1 none
        int Staccatos; // staccato dots
    } cases[] = {
        {"<staccatissimo/>", false, false, -1, 1},
        {"<spiccato/>", true, true, -1, 1},
        {"<tenuto/><staccatissimo/>", true, false, 20, 0},
        {"<staccatissimo/><tenuto/>", false, false, 21, 0},
        {"<spiccato/><accent/>", true, false, 22, 0},
        {"<accent/><staccatissimo/>", false, true, 23, 0},
        {R"(<accent/><staccatissimo placement="below"/>)", true, false, 23, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Marks) + (c.Chord ? " on a chord" : ""));
        const std::string inner = std::string("<stem>") + (c.StemDown ? "down" : "up") +
            "</stem><notations><articulations>" + c.Marks + "</articulations></notations>";
        std::string notes = NoteXml("E5", 4, inner);
        if (c.Chord)
            notes += "<note><chord/><pitch><step>G</step><octave>5</octave></pitch><duration>4</duration>"
                     "<type>half</type>" +
                inner + "</note>";
        TCvScore score;
        ReadText(score, OnePart("<measure>" + Start + notes + NoteXml("C5", 4) + "</measure>"));
        auto expect = [&](TCvScore& Score) {
            const std::vector<TCvItem*> accents = ItemsOf(Score, 0, 0, ikAccent);
            EXPECT_EQ(ItemsOf(Score, 0, 0, ikStaccato).size(), static_cast<size_t>(c.Staccatos));
            EXPECT_TRUE(ItemsOf(Score, 0, 0, ikTenuto).empty());
            ASSERT_EQ(accents.size(), c.Accent < 0 ? 0u : 1u);
            if (c.Accent >= 0) EXPECT_EQ(accents[0]->GetU8(MarkBlock::Value), c.Accent);
        };
        expect(score);
        TCvScore again;
        ReadText(again, WriteText(score));
        expect(again);
    }
}

// A staccato, tenuto, accent or lone wedge keeps the side the document places it on,
// and is written back with it; without a placement it has none (the layout
// places it), whatever default-y or relative-y the document gives.
TEST(MusicXMLReaderNotation, ArticulationsKeepTheSideTheDocumentPlacesThemOn)
{
    struct TCase {
        const char* Mark;
        int Kind;
        uint8_t Side; // the mark's side bits
        const char* Written;
    } cases[] = {
        {R"(<staccato placement="above"/>)", ikStaccato, mfPlacedAbove, R"(<staccato placement="above"/>)"},
        {R"(<staccato placement="below" default-y="-200"/>)", ikStaccato, mfPlacedBelow,
         R"(<staccato placement="below"/>)"},
        {R"(<staccato default-y="40" relative-y="60"/>)", ikStaccato, 0, "<staccato/>"},
        {R"(<tenuto placement="below"/>)", ikTenuto, mfPlacedBelow, R"(<tenuto placement="below"/>)"},
        {R"(<accent placement="below"/>)", ikAccent, mfPlacedBelow, R"(<accent placement="below"/>)"},
        {"<accent/>", ikAccent, 0, "<accent/>"},
        // A wedge alone is its staccato, on the side the document gives.
        {R"(<staccatissimo placement="above"/>)", ikStaccato, mfPlacedAbove, R"(<staccato placement="above"/>)"},
        {R"(<spiccato placement="below"/>)", ikStaccato, mfPlacedBelow, R"(<staccato placement="below"/>)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mark);
        TCvScore score;
        ReadText(score,
                 OnePart("<measure>" + Start +
                         NoteXml("G4", 4,
                                 std::string("<stem>up</stem><notations><articulations>") + c.Mark +
                                     "</articulations></notations>") +
                         NoteXml("C5", 4) + "</measure>"));
        auto expect = [&](TCvScore& Score) {
            const std::vector<TCvItem*> marks = ItemsOf(Score, 0, 0, c.Kind);
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_EQ(marks[0]->GetU8(MarkBlock::Flags) & (mfPlacedAbove | mfPlacedBelow), c.Side);
            EXPECT_EQ(marks[0]->GetI16(MarkBlock::OffsetY), 0);
        };
        expect(score);
        const std::string written = WriteText(score);
        EXPECT_NE(written.find(c.Written), std::string::npos) << written;
        TCvScore again;
        ReadText(again, written);
        expect(again);
    }
}

// A four-line tablature: the document's string 1 (the highest) is the top
// line; its accidentals alter the sound but are not drawn.
TEST(MusicXMLReaderNotation, TablatureStringsStandOnTheirLinesWithoutAccidentals)
{
    std::string tuning;
    const char* strings[] = {"E1", "A1", "D2", "G2"}; // from the lowest line
    for (int line = 1; line <= 4; ++line)
        tuning += "<staff-tuning line=\"" + std::to_string(line) + "\"><tuning-step>" + strings[line - 1][0] +
            "</tuning-step><tuning-octave>" + strings[line - 1][1] + "</tuning-octave></staff-tuning>";
    std::string notes;
    const char* pitches[] = {"B2", "F2", "B1", "E1"};
    for (int s = 1; s <= 4; ++s)
        notes += std::string("<note><pitch><step>") + pitches[s - 1][0] + "</step>" +
            (s == 2 ? "<alter>1</alter>" : "") + "<octave>" + pitches[s - 1][1] +
            "</octave></pitch><duration>1</duration><type>quarter</type><notations><technical><string>" +
            std::to_string(s) + "</string><fret>4</fret></technical></notations></note>";
    const std::string xml = OnePart("<measure><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4"
                                    "</beat-type></time><clef><sign>TAB</sign><line>5</line></clef><staff-details>"
                                    "<staff-lines>4</staff-lines>" +
                                    tuning + "</staff-details></attributes>" + notes + "</measure>");
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/tablature-four-lines.xml";
    std::ofstream(path, std::ios::binary) << xml;
    TCvScore score;
    score.LoadFromFile(path);
    const std::vector<TCvItem*> items = ItemsOf(score, 0, 0, ikNote);
    ASSERT_EQ(items.size(), 4u);
    int previousTop = INT_MIN;
    for (int s = 0; s < 4; ++s) {
        const auto* note = static_cast<const TCvNote*>(items[static_cast<size_t>(s)]);
        EXPECT_EQ(note->GetU8(NoteBlock::StringNumber), 3 - s) << "string " << s + 1;
        ASSERT_TRUE(note->Placement());
        const TCvLayoutRow& row = *note->Placement()->Row;
        const int top = note->Placement()->Box.Top;
        EXPECT_GT(top, previousTop) << "string " << s + 1;
        previousTop = top;
        // Its number stands on its line, inside the staff.
        EXPECT_LE((note->Placement()->Box.Top + note->Placement()->Box.Bottom) / 2, row.LastLine);
        EXPECT_GE((note->Placement()->Box.Top + note->Placement()->Box.Bottom) / 2, row.FirstLine);
        for (const TCvItem* a : note->Items())
            if (a->Kind() == ikAccidental) EXPECT_EQ(a->Placement(), nullptr) << "string " << s + 1;
    }
    EXPECT_EQ(static_cast<const TCvNote*>(items[1])->SoundingAlteration, 1);
}

// A string the tablature staff does not have (its six lines) or a fret past
// its 24 is left out: the note keeps its pitch and takes the string that
// gives it, as a note without them does, inside the staff; the score opens
// whole and tells the lines of what was left out.
TEST(MusicXMLReaderNotation, StringsAndFretsTheTablatureLacksAreLeftOutAndTold)
{
    const std::string tuning = "<staff-tuning line=\"1\"><tuning-step>E</tuning-step><tuning-octave>3</tuning-octave>"
                               "</staff-tuning><staff-tuning line=\"2\"><tuning-step>A</tuning-step><tuning-octave>3"
                               "</tuning-octave></staff-tuning><staff-tuning line=\"3\"><tuning-step>D</tuning-step>"
                               "<tuning-octave>4</tuning-octave></staff-tuning><staff-tuning line=\"4\"><tuning-step>G"
                               "</tuning-step><tuning-octave>4</tuning-octave></staff-tuning><staff-tuning line=\"5\">"
                               "<tuning-step>B</tuning-step><tuning-octave>4</tuning-octave></staff-tuning>"
                               "<staff-tuning line=\"6\"><tuning-step>E</tuning-step><tuning-octave>5</tuning-octave>"
                               "</staff-tuning>";
    // A sung G3 on the first staff, the same G3 on the tablature below; its
    // string element stands on line 11, its fret on line 12.
    auto document = [&](const std::string& String, const std::string& Fret) {
        return "<?xml version=\"1.0\"?>\n"
               "<score-partwise><part-list><score-part id=\"P1\"><part-name>Guitar</part-name></score-part>"
               "</part-list>\n"
               "<part id=\"P1\"><measure><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4"
               "</beat-type></time><staves>2</staves>\n"
               "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>TAB</sign><line>5"
               "</line></clef>\n"
               "<staff-details number=\"2\"><staff-lines>6</staff-lines>\n" +
            tuning +
            "\n</staff-details></attributes>\n"
            "<note><pitch><step>G</step><octave>3</octave></pitch><duration>4</duration><voice>1</voice>"
            "<type>whole</type><staff>1</staff><lyric><text>la</text></lyric></note>\n"
            "<backup><duration>4</duration></backup>\n"
            "<note><pitch><step>G</step><octave>3</octave></pitch><duration>4</duration><voice>5</voice>"
            "<type>whole</type><staff>2</staff><notations><technical>\n"
            "<string>" +
            String + "</string>\n<fret>" + Fret +
            "</fret>\n"
            "</technical></notations></note></measure></part></score-partwise>\n";
    };
    struct TCase {
        const char *String, *Fret;
        int Line, Fret1; // the note's line (0 the lowest) and fret + 1
        const char* Problem;
    };
    // The open G string (line 3) is the one its pitch gives.
    const TCase cases[] = {
        {"4", "5", 2, 6, ""},
        {"0", "0", 3, 1, "line 11: string 0 is not one of the 6 strings of its tablature staff"},
        {"9", "5", 3, 1, "line 11: string 9 is not one of the 6 strings of its tablature staff"},
        {"4", "-4", 3, 1, "line 12: fret -4 is not one of the 24 frets of its tablature staff"},
        {"4", "30", 3, 1, "line 12: fret 30 is not one of the 24 frets of its tablature staff"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("string ") + c.String + ", fret " + c.Fret);
        const std::string xml = document(c.String, c.Fret);
        TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
        TCvScore score;
        std::string told;
        try {
            score.LoadFromStream(stream, "tab.xml");
        } catch (const EPartlyRead& e) {
            told = e.what();
        }
        EXPECT_EQ(told,
                  *c.Problem ? "The MusicXML file gives notes strings or frets their tablature staff does not "
                               "have; those notes were placed by their pitch: " +
                          std::string(c.Problem)
                             : "");
        const TCvPart* part = score.GetPiece(0)->GetPart(0);
        ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
        ASSERT_EQ(part->StaffCount(), 2);
        EXPECT_FALSE(part->GetStaff(0)->Tablature());
        EXPECT_TRUE(part->GetStaff(1)->Tablature());
        EXPECT_EQ(part->GetStaff(1)->LineCount(), 6);
        EXPECT_EQ(ItemsOf(score, 0, 0, ikLyric).size(), 1u);
        const std::vector<TCvItem*> notes = ItemsOf(score, 0, 0, ikNote);
        ASSERT_EQ(notes.size(), 2u);
        const auto* tab = static_cast<const TCvNote*>(notes[notes[0]->GetU8(NoteBlock::VoiceKey) / 16 == 1 ? 0 : 1]);
        EXPECT_EQ(PitchName(tab), "G3");
        EXPECT_EQ(tab->GetU8(NoteBlock::StringNumber), c.Line);
        EXPECT_EQ(tab->GetU8(NoteBlock::Fret), c.Fret1);
        ASSERT_TRUE(tab->Placement());
        const TCvLayoutRow& row = *tab->Placement()->Row;
        const int middle = (tab->Placement()->Box.Top + tab->Placement()->Box.Bottom) / 2;
        EXPECT_GE(middle, row.FirstLine);
        EXPECT_LE(middle, row.LastLine);
    }
}

// Of many such notes the first ten are told, then how many more there are.
TEST(MusicXMLReaderNotation, LeftOutStringsAreToldTenAtMost)
{
    std::string notes;
    for (int i = 0; i < 12; ++i)
        notes += NoteXml("E4", 2, "<notations><technical><string>0</string></technical></notations>") + "\n";
    const std::string xml =
        OnePart("<measure><attributes><divisions>2</divisions><time><beats>12</beats><beat-type>4</beat-type></time>"
                "<staff-details><staff-lines>6</staff-lines>"
                "<staff-tuning line=\"1\"><tuning-step>E</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>"
                "</staff-details></attributes>\n" +
                notes + "</measure>");
    TCvScore score;
    const std::vector<std::string> told = [&] {
        TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
        std::vector<std::string> lines;
        score.Bracketed([&] { lines = score.ReadMusicXML(stream); });
        return lines;
    }();
    ASSERT_EQ(told.size(), 11u);
    EXPECT_EQ(told[0], "line 2: string 0 is not one of the 6 strings of its tablature staff");
    EXPECT_EQ(told[9], "line 11: string 0 is not one of the 6 strings of its tablature staff");
    EXPECT_EQ(told[10], "and 2 more");
    EXPECT_EQ(ItemsOf(score, 0, 0, ikNote).size(), 12u);
}

// A direction stands where its placement, default-y and relative-y put it
// (tenths upwards from the top line, 4.8 layout units each): a dynamic's
// offset is its middle, half a line space above its baseline; without a
// default-y it stands clear of the staff on its side. A line space is 48
// units, the staff 192 high.
TEST(MusicXMLReaderNotation, DirectionsStandWhereTheDocumentPutsThem)
{
    struct TCase {
        const char* Direction;
        uint8_t Kind;
        int OffsetY;
    };
    const TCase cases[] = {
        {R"(<direction placement="above"><direction-type><dynamics><f/></dynamics></direction-type></direction>)",
         ikDynamic, -72},
        {R"(<direction placement="below"><direction-type><dynamics><f/></dynamics></direction-type></direction>)",
         ikDynamic, 264},
        {R"(<direction placement="below"><direction-type><dynamics default-y="-80"><f/></dynamics></direction-type>)"
         R"(</direction>)",
         ikDynamic, 360},
        {R"(<direction placement="above"><direction-type><dynamics default-y="20" relative-y="10"><p/></dynamics>)"
         R"(</direction-type></direction>)",
         ikDynamic, -168},
        {R"(<direction placement="below"><direction-type><pedal type="start" default-y="-60"/></direction-type>)"
         R"(</direction>)",
         ikPedal, 264},
        {R"(<direction placement="above"><direction-type><words relative-y="10">dolce</words></direction-type>)"
         R"(</direction>)",
         ikInscription, -208},
        {R"(<direction placement="above"><direction-type><words default-y="25">dolce</words></direction-type>)"
         R"(</direction>)",
         ikInscription, -120},
        // A direction without a placement does not take the one before's.
        {R"(<direction placement="above"><direction-type><words>dolce</words></direction-type></direction>)"
         R"(<direction><direction-type><dynamics><f/></dynamics></direction-type></direction>)",
         ikDynamic, 264},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Direction);
        TCvScore score;
        ReadText(score, OnePart("<measure>" + Start + c.Direction + NoteXml("C5", 8) + "</measure>"));
        const std::vector<TCvItem*> items = ItemsOf(score, 0, 0, c.Kind);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetI16(c.Kind == ikInscription ? LyricBlock::OffsetY : MarkBlock::OffsetY), c.OffsetY);
    }
}

// A breve keeps its own head without a stem; a long has the breve's head and
// a stem; a whole note has neither.
TEST(MusicXMLReaderNotation, BrevesAndLongsKeepTheirHeadsAndStems)
{
    auto note = [](const char* Type, int Divs) {
        return std::string("<note><pitch><step>C</step><octave>5</octave></pitch><duration>") + std::to_string(Divs) +
            "</duration><type>" + Type + "</type></note>";
    };
    const std::string xml = OnePart("<measure><attributes><divisions>1</divisions><time><beats>16</beats><beat-type>4"
                                    "</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" +
                                    note("long", 16) + "</measure><measure>" + note("breve", 8) + note("whole", 4) +
                                    note("whole", 4) + "</measure>");
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/breve-and-long.xml";
    std::ofstream(path, std::ios::binary) << xml;
    TCvScore score;
    score.LoadFromFile(path);
    const TCvNote* notes[3] = {};
    notes[0] = static_cast<const TCvNote*>(ItemsOf(score, 0, 0, ikNote).at(0));
    notes[1] = static_cast<const TCvNote*>(ItemsOf(score, 0, 1, ikNote).at(0));
    notes[2] = static_cast<const TCvNote*>(ItemsOf(score, 0, 1, ikNote).at(1));
    EXPECT_EQ(notes[0]->GetU16(NoteBlock::Length), 2048);
    EXPECT_EQ(notes[1]->GetU16(NoteBlock::Length), 1024);
    int stems[3] = {}, widths[3] = {};
    for (const auto& record : score.GetPiece(0)->MeasureLayouts)
        for (int k = 0; k < record->CalcCount; ++k) {
            const TCvCalcItem& e = record->CalcItems[k];
            for (int i = 0; i < 3; ++i)
                if (e.Item == notes[i]) {
                    if (e.Role == prStem) ++stems[i];
                    if (e.Role == prItem) widths[i] = e.Box.Right - e.Box.Left;
                }
        }
    EXPECT_EQ(stems[0], 1);
    EXPECT_EQ(stems[1], 0);
    EXPECT_EQ(stems[2], 0);
    EXPECT_EQ(widths[0], widths[1]);
}

// A rest with a display step and octave stands there, read in the clef in
// force on its staff at its time (a clef changed earlier in the measure
// counts); a whole or measure-filling rest hangs from the line its display
// position names. The place is the rest's own, one the layout keeps beside
// other voices. A malformed position is left out: the layout places the rest.
TEST(MusicXMLReaderNotation, RestsStandAtTheirDisplayPositions)
{
    const std::string treble = "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                               "</time><clef><sign>G</sign><line>2</line></clef></attributes>";
    const std::string bass = "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                             "</time><clef><sign>F</sign><line>4</line></clef></attributes>";
    auto rest = [](const std::string& Place, int Duration, const std::string& More = "") {
        return "<note><rest" + (Place == "-" ? std::string("/>") : ">" + Place + "</rest>") + "<duration>" +
            std::to_string(Duration) + "</duration>" + More + "</note>";
    };
    auto at = [](const char* Step, const char* Octave) {
        return std::string("<display-step>") + Step + "</display-step><display-octave>" + Octave + "</display-octave>";
    };
    const std::string fill = "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration></note>";
    struct TCase {
        const char* Name;
        std::string Measures;
        int Staff, Index; // the rest's staff and its index among the measure's rests
        int Steps;        // half spaces below where the layout draws it alone; INT_MIN the layout places it
    } cases[] = {
        {"treble, bottom line", treble + rest(at("E", "4"), 1), 0, 0, 4},
        {"treble, top line", treble + rest(at("F", "5"), 1), 0, 0, -4},
        {"treble, below the staff", treble + rest(at("A", "3"), 1), 0, 0, 8},
        {"lower case step", treble + rest(at("c", "6"), 1), 0, 0, -8},
        {"bass, a ledger line above", bass + rest(at("C", "4"), 1), 0, 0, -6},
        {"bass, middle line", bass + rest(at("D", "3"), 1), 0, 0, 0},
        {"a clef change earlier in the measure",
         treble + fill + "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>" + rest(at("F", "3"), 3),
         0, 0, -2},
        {"the clef of the second staff",
         "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time><staves>2</staves>"
         "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef>"
         "</attributes>" +
             fill + rest("-", 3) + "<backup><duration>4</duration></backup>" +
             rest(at("E", "3"), 1, "<staff>2</staff>"),
         1, 0, -1},
        {"a whole rest hangs from its line", treble + rest(at("F", "5"), 4, "<type>whole</type>"), 0, 0, -2},
        {"a measure rest of three quarters hangs from its line",
         "<attributes><divisions>1</divisions><time><beats>3</beats><beat-type>4</beat-type></time></attributes>"
         "<note><rest measure=\"yes\">" +
             at("E", "4") + "</rest><duration>3</duration></note>",
         0, 0, 6},
        {"beside another voice",
         treble + rest(at("F", "5"), 1, "<voice>1</voice>") + "<backup><duration>1</duration></backup>" +
             "<note><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration><voice>2</voice></note>",
         0, 0, -4},
        {"a step beyond G", treble + rest(at("H", "4"), 1), 0, 0, INT_MIN},
        {"an octave beyond 9", treble + rest(at("E", "10"), 1), 0, 0, INT_MIN},
        {"an octave below 0", treble + rest(at("E", "-1"), 1), 0, 0, INT_MIN},
        {"an octave that is no number", treble + rest(at("E", "x"), 1), 0, 0, INT_MIN},
        {"no octave", treble + rest("<display-step>E</display-step>", 1), 0, 0, INT_MIN},
        {"no step", treble + rest("<display-octave>4</display-octave>", 1), 0, 0, INT_MIN},
        {"a display step after the rest element", treble + rest("-", 1, "<display-step>E</display-step>"), 0, 0,
         INT_MIN},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore score;
        ReadText(score, OnePart("<measure>" + c.Measures + "</measure>"));
        std::vector<TCvItem*> rests;
        for (TCvItem* rest : ItemsOf(score, 0, 0, ikPause))
            if (rest->GetU8(PauseBlock::VoiceKey) / 16 == c.Staff) rests.push_back(rest);
        ASSERT_GT(rests.size(), static_cast<size_t>(c.Index));
        const int offset = rests[static_cast<size_t>(c.Index)]->GetI16(PauseBlock::Offset);
        if (c.Steps == INT_MIN) {
            EXPECT_EQ(offset, 0);
            continue;
        }
        // Never the offset the layout gives a rest of a voice among others.
        EXPECT_NE(std::abs(offset), PauseBlock::VoiceOffset);
        const double half = CvPlaced::ExactLineDistance(score.Page()->Tenths(TCvPage::diLineSpace), 100, 100) / 2;
        EXPECT_NEAR(offset / half, c.Steps, 0.05) << offset;
    }
}

} // namespace MusicXMLReaderNotationTestCases
