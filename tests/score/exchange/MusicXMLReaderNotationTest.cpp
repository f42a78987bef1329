// How the reader draws what a document leaves to the notation: stems and
// beams it does not give, marks of notes, tablature and the longest values.

#include "MusicXMLTestScore.h"
#include "score/model/LayoutPage.h"
#include "score/model/Routins.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace MusicXMLTest;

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
                const TCvCalcItem& e = *record->CalcItems[k];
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
                // Clear of the stem ends of its notes.
                const int from = e.Item->GetU16(MarkBlock::Position);
                const int to =
                    from + CvRoutins::TupletSpan(e.Item->GetU8(MarkBlock::Value), e.Item->GetU16(MarkBlock::Length));
                for (int j = 0; j < record->CalcCount; ++j) {
                    const TCvCalcItem& s = *record->CalcItems[j];
                    if (s.Role != prStem || !s.Item || s.Item->Kind() != ikNote ||
                        s.Item->GetU8(NoteBlock::VoiceKey) != e.Item->GetU8(MarkBlock::VoiceKey) ||
                        s.Item->GetU16(NoteBlock::Position) < from || s.Item->GetU16(NoteBlock::Position) >= to)
                        continue;
                    if (below)
                        EXPECT_GT(std::min(e.Box2.Top, e.Box2.Bottom), s.Box.Bottom) << "measure " << record->Index + 1;
                    else
                        EXPECT_LT(std::max(e.Box2.Top, e.Box2.Bottom), s.Box.Top) << "measure " << record->Index + 1;
                }
            }
        EXPECT_GT(brackets, 0);
    }
}
