// Piano music read from MusicXML plays as it is written: every note sounds the
// pitch the file gives it (octave lines, accidentals of any voice and staff),
// at every page size and system break.

#include "MusicXMLTestScore.h"
#include "platform/Stream.h"
#include "score/model/CalcItem.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/model/Routins.h"
#include "score/model/Voice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace MusicXMLPianoTestCases {

namespace fs = std::filesystem;
using namespace MusicXMLTest;

namespace {

std::string Fixture(const std::string& Name) { return (fs::path(CV_TEST_DATA_DIR) / "musicxml" / Name).string(); }

std::string FileText(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The keys the pitches of the file's notes give, measure by measure, each
// measure's sorted: the first part's notes, but rests, unpitched and hidden notes.
std::vector<std::vector<int>> WrittenKeys(const std::string& Path)
{
    static const std::regex measure(R"(<measure[ >][\s\S]*?</measure>)");
    static const std::regex note(R"(<note[ >][\s\S]*?</note>)");
    static const std::regex step(R"(<step>\s*([A-G])\s*</step>)");
    static const std::regex alter(R"(<alter>\s*(-?[0-9]+)\s*</alter>)");
    static const std::regex octave(R"(<octave>\s*([0-9]+)\s*</octave>)");
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    const std::string text = FileText(Path);
    const std::string part = text.substr(0, text.find("</part>"));
    std::vector<std::vector<int>> keys;
    for (std::sregex_iterator m(part.begin(), part.end(), measure), end; m != end; ++m) {
        const std::string body = m->str();
        std::vector<int> measureKeys;
        for (std::sregex_iterator n(body.begin(), body.end(), note); n != end; ++n) {
            const std::string x = n->str();
            if (x.find("<rest") != std::string::npos || x.find("print-object=\"no\"") != std::string::npos) continue;
            std::smatch s, a, o;
            if (!std::regex_search(x, s, step) || !std::regex_search(x, o, octave)) continue;
            const int alteration = std::regex_search(x, a, alter) ? std::stoi(a[1]) : 0;
            measureKeys.push_back(12 * (std::stoi(o[1]) + 1) + semitones[s[1].str()[0] - 'A'] + alteration);
        }
        std::sort(measureKeys.begin(), measureKeys.end());
        keys.push_back(measureKeys);
    }
    return keys;
}

// The keys the first part's notes sound (grace notes too), measure by measure,
// each measure's sorted.
std::vector<std::vector<int>> SoundingKeys(const TCvScore& Score)
{
    std::vector<std::vector<int>> keys;
    for (const TCvMeasure* m : Score.GetPiece(0)->GetPart(0)->Measures()) {
        std::vector<int> measureKeys;
        for (const TCvItem* item : m->Items())
            if (item->Kind() == ikNote) {
                measureKeys.push_back(static_cast<const TCvNote*>(item)->MidiPitch);
            } else if (item->Kind() == ikGraceGroup) {
                for (const TCvItem* grace : static_cast<const TCvVorschlag*>(item)->Notes())
                    if (grace->Kind() == ikNote) measureKeys.push_back(static_cast<const TCvNote*>(grace)->MidiPitch);
            }
        std::sort(measureKeys.begin(), measureKeys.end());
        keys.push_back(measureKeys);
    }
    return keys;
}

// A page of the score Factor times as wide as it is (a custom paper size).
void WidenPage(TCvScore& Score, double Factor)
{
    TCvPage& page = *Score.Page();
    const double width = page.GetDimension(TCvPage::diWidth);
    page.SetPaperSize(Custom);
    page.SetDimension(TCvPage::diWidth, width * Factor);
}

int SystemCount(TCvScore& Score)
{
    int systems = 0;
    for (const auto& page : Score.PageRecords()) systems += static_cast<int>(page->Systems.size());
    return systems;
}

} // namespace

// The notes under octave lines sound as the file writes them whatever the
// page: the line's time, not the system it is drawn on, shifts the sound,
// also after a relayout of the later pages alone. Lines opened together
// (an 8vb inside an 8va, lines of one number on both staves) shift what is
// written as they shift what sounds.
TEST(MusicXMLPiano, OctaveLinesShiftTheSoundByTheirTimeOnly)
{
    for (const char* name : {"octave-line-across-systems.xml", "octave-lines-together.xml"}) {
        SCOPED_TRACE(name);
        const std::vector<std::vector<int>> written = WrittenKeys(Fixture(name));
        TCvScore score;
        score.LoadFromFile(Fixture(name));
        EXPECT_EQ(SoundingKeys(score), written);
        const int systems = SystemCount(score);
        for (const double factor : {0.5, 4.0}) {
            SCOPED_TRACE(factor);
            WidenPage(score, factor);
            if (std::string(name) == "octave-line-across-systems.xml") EXPECT_NE(SystemCount(score), systems);
            EXPECT_EQ(SoundingKeys(score), written);
            score.Recalculate(1);
            EXPECT_EQ(SoundingKeys(score), written);
        }
    }
}

// An 8vb line reads "8vb" and a 15mb line "15mb"; both lines of the right hand
// and both of the left stand, each over its own notes.
TEST(MusicXMLPiano, OctaveLinesOpenedTogetherKeepTheirStavesAndSpans)
{
    TCvScore score;
    score.LoadFromFile(Fixture("octave-lines-together.xml"));
    std::string lines;
    for (const TCvItem* line : ItemsOf(score, 0, 0, ikOctaveLine))
        lines += "staff" + std::to_string(line->GetU8(MarkBlock::VoiceKey) / 16 + 1) + " " +
            std::to_string(line->GetU8(MarkBlock::Value)) + "@" + std::to_string(line->GetU16(MarkBlock::Position)) +
            "+" + std::to_string(line->GetU16(MarkBlock::Length)) + ";";
    EXPECT_EQ(lines, "staff1 0@0+768;staff2 1@0+896;staff2 3@128+512;staff1 1@256+384;");
    EXPECT_EQ(Pitches(score, 0, 0), "C5 C3 D5 D3 E5 E3 F5 F3");
    EXPECT_EQ(Pitches(score, 0, 1), "G5 G3 A5 A2 B5 B2 C6 C3");
}

// Written accidentals of second voices, of a voice written on the other
// staff, of grace notes and of chords, in sharp and flat keys, reach the sound.
TEST(MusicXMLPiano, AccidentalsOfEveryVoiceAndStaffSound)
{
    const std::string file = Fixture("accidentals-voices-staves.xml");
    TCvScore score;
    score.LoadFromFile(file);
    const std::vector<std::vector<int>> written = WrittenKeys(file);
    const std::vector<std::vector<int>> sounding = SoundingKeys(score);
    ASSERT_EQ(sounding.size(), written.size());
    for (size_t m = 0; m < written.size(); ++m) EXPECT_EQ(sounding[m], written[m]) << "measure " << m + 1;
}

// Alterations written as decimals ("1.0", "-2.0") sound as the whole
// semitones they are, in the notes and in a key of its own; a microtone keeps
// the accidental it goes beyond.
TEST(MusicXMLPiano, AlterationsWrittenAsDecimalsSound)
{
    TCvScore score;
    score.LoadFromFile(Fixture("alterations-decimal.xml"));
    EXPECT_EQ(SoundingKeys(score), (std::vector<std::vector<int>>{{66, 70, 73, 74}, {66, 70, 73, 74}}));
    const auto* own = static_cast<const TCvMark*>(ItemsOf(score, 0, 1, ikKeySignature).at(0));
    ASSERT_GE(own->Table().size(), 2u);
    EXPECT_EQ(own->Table()[0], 3 << 8 | 3);
    EXPECT_EQ(own->Table()[1], 6 << 8 | 1);
}

// Accidentals stand where the file prints them (a courtesy one in its
// parentheses too) and count per step and octave; every note sounds its
// pitch. Where the layout's rule, one alteration per step of a staff for the
// rest of the measure, would sound a note off its pitch (an octave above an
// altered one, the end of a tie across the barline) the note shows its sign.
TEST(MusicXMLPiano, AccidentalsAsPrintedAndEveryNoteAtItsPitch)
{
    const std::string file = Fixture("accidentals-table.xml");
    TCvScore score;
    score.LoadFromFile(file);
    struct TCase {
        const char* What;
        int Measure;
        const char* Written;
    };
    const TCase cases[] = {
        {"another octave altered earlier", 0, "F#4 C3 Fn5 F#4 Fn5"},
        {"a double sharp printed again an octave higher", 1, "F##4 C3 F##5 G5 C#5"},
        {"the end of a tie across the barline", 2, "C#5 C3 D5"},
        {"a second voice", 3, "G#4 E4 C3 A4 G4"},
        {"the other staff", 4, "Bb4 C3 C5 B3"},
        {"a double sharp, then a sharp", 5, "C##5 C3 C#5"},
        {"a courtesy natural", 6, "Cn5 C3 D5"},
        {"an octave line opened inside the measure", 7, "Eb5 C3 E5 G5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Pitches(score, 0, c.Measure), c.Written);
    }
    // The courtesy natural keeps its parentheses.
    const TCvItem* natural = nullptr;
    for (const TCvItem* item : static_cast<const TCvNote*>(ItemsOf(score, 0, 6, ikNote).at(0))->Items())
        if (item->Kind() == ikAccidental) natural = item;
    ASSERT_TRUE(natural);
    EXPECT_EQ(natural->GetU8(MarkBlock::Flags) & 0x0C, 0x0C);
    const std::vector<std::vector<int>> written = WrittenKeys(file);
    const std::vector<std::vector<int>> sounding = SoundingKeys(score);
    ASSERT_EQ(sounding.size(), written.size());
    for (size_t m = 0; m < written.size(); ++m) EXPECT_EQ(sounding[m], written[m]) << "measure " << m + 1;
}

namespace {

// A slur's notes and length: "C5-E5 1024".
std::vector<std::string> Slurs(const TCvScore& Score)
{
    std::vector<std::string> slurs;
    const TCvPart* part = Score.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const TCvItem* note : ItemsOf(Score, 0, m, ikNote))
            for (const TCvItem* liga : static_cast<const TCvNote*>(note)->Items())
                if (liga->Kind() == ikSlur && !(liga->GetU8(LigaBlock::Flags) & lfTie))
                    slurs.push_back(std::to_string(m) + ":" + PitchName(note) + " " +
                                    std::to_string(liga->GetU16(LigaBlock::Extent)));
    return slurs;
}

} // namespace

// A slur start whose number is still open ends the slur the file never
// stopped; later slurs of the number end on their own stops, and a stop
// written after a start on one note does not end the slur it starts.
TEST(MusicXMLPiano, ASlurStartOfAnOpenNumberEndsTheStaleSlur)
{
    TCvScore score;
    score.LoadFromFile(Fixture("slur-numbers.xml"));
    EXPECT_EQ(Slurs(score), (std::vector<std::string>{"0:C5 1024", "2:E5 256", "3:D5 128", "3:F5 128"}));
}

// A slur whose stop the file writes before its start (the upper staff's note
// first, the lower staff's start after a backup) ends on that stop: it does
// not wait for the next slur of its number, which keeps its own notes.
TEST(MusicXMLPiano, ASlurStopWrittenBeforeItsStartEndsThatSlur)
{
    TCvScore score;
    score.LoadFromFile(Fixture("slur-stop-before-start.xml"));
    EXPECT_EQ(Slurs(score), (std::vector<std::string>{"0:A2 64", "1:C5 256"}));
    const std::vector<TCvItem*> notes = ItemsOf(score, 0, 0, ikNote);
    for (const TCvItem* note : notes)
        for (const TCvItem* liga : static_cast<const TCvNote*>(note)->Items())
            if (liga->Kind() == ikSlur) EXPECT_EQ(liga->GetU8(LigaBlock::EndVoiceKey) >> 4, 0) << PitchName(note);
}

// Notes the file does not print are hidden rests of their time in their voice
// (a trill written out as hidden 32nds); a hidden chord note beside a printed
// one goes; hidden rests stay hidden and hidden words are not drawn.
TEST(MusicXMLPiano, HiddenNotesAreHiddenRests)
{
    TCvScore score;
    score.LoadFromFile(Fixture("hidden-notes.xml"));
    EXPECT_EQ(Pitches(score, 0, 0), "E5 C5");
    EXPECT_EQ(Pitches(score, 0, 1), "C5 D5");
    // The hidden 32nds and the hidden rest after them: one hidden rest of the
    // voice's time, taking no room between the printed notes.
    const std::vector<TCvItem*> rests = ItemsOf(score, 0, 0, ikPause);
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(rests[0]->GetU8(PauseBlock::Flags) & 0x80, 0x80);
    EXPECT_EQ(rests[0]->GetU16(PauseBlock::Position), 0);
    EXPECT_EQ(rests[0]->GetU16(PauseBlock::Duration), 512);
    // The dotted half stands no farther from the quarter after it than the
    // half of the next measure from its neighbour: the 32nds take no room.
    auto distance = [&](int Measure) {
        const std::vector<TCvItem*> notes = ItemsOf(score, 0, Measure, ikNote);
        return notes.at(1)->Placement()->Box.Left - notes.at(0)->Placement()->Box.Left;
    };
    EXPECT_GT(distance(0), 0);
    EXPECT_LE(distance(0), distance(1) * 3 / 2);
    std::string words;
    for (const TCvItem* text : ItemsOf(score, 0, 0, ikInscription))
        for (const std::string& line : static_cast<const TCvLyric*>(text)->Lines()) words += line + ";";
    EXPECT_EQ(words, "dolce;");
}

// Times a file gets wrong stay inside the measure: no note is lost, none
// stands at the end of the time range or lasts nothing.
TEST(MusicXMLPiano, DamagedTimesStayInsideTheMeasure)
{
    TCvScore score;
    score.LoadFromFile(Fixture("damaged-times.xml"));
    const char* const expected[] = {"C5 D5", "E5 F5 G5", "A5 B5", "C5 D5 E5", "F5"};
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Pitches(score, 0, m), expected[m]);
        for (const TCvItem* note : ItemsOf(score, 0, m, ikNote)) {
            EXPECT_GT(note->GetU16(NoteBlock::Duration), 0);
            EXPECT_LT(note->GetU16(NoteBlock::Position), 2048);
        }
    }
}

namespace {

// The ornaments, fingerings, fermatas and arpeggios of the first part:
// "measure:time kind value/length".
std::vector<std::string> Ornaments(const TCvScore& Score)
{
    std::vector<std::string> marks;
    const TCvPart* part = Score.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const uint8_t kind : {ikArpeggio, ikTrill, ikTurn, ikMordent, ikFermata, ikFingering, ikTremolo})
            for (const TCvItem* mark : ItemsOf(Score, 0, m, kind))
                marks.push_back(std::to_string(m) + ":" + std::to_string(mark->GetU16(MarkBlock::Position)) + " " +
                                std::to_string(kind) + " " + std::to_string(mark->GetU8(MarkBlock::Value)) + "/" +
                                std::to_string(kind == ikArpeggio ? 0 : mark->GetU16(MarkBlock::Length)));
    std::sort(marks.begin(), marks.end());
    return marks;
}

} // namespace

// Trills with their wavy lines, mordents, turns, tremolos, fingerings,
// fermatas and arpeggios are read as the model's marks, played, and written back.
TEST(MusicXMLPiano, OrnamentsAreReadPlayedAndWritten)
{
    TCvScore score;
    score.LoadFromFile(Fixture("ornaments.xml"));
    const std::vector<std::string> expected = {"0:0 113 3/639", "1:128 115 0/0", "1:256 115 3/0", "1:384 114 0/0",
                                               "2:0 114 1/0",   "2:128 114 0/0", "2:128 122 3/0", "2:256 143 0/3",
                                               "2:384 116 0/0", "3:0 111 0/0"}; // the upright fermata above
    EXPECT_EQ(Ornaments(score), expected);
    // The trilled note and the tremolo's note sound as their ornaments.
    auto effects = [&](int Measure, int Index) {
        int count = 0;
        for (const TCvItem* item : static_cast<const TCvNote*>(ItemsOf(score, 0, Measure, ikNote)[Index])->Items())
            count += item->Kind() == ikEffect;
        return count;
    };
    EXPECT_GT(effects(0, 0), 0);
    EXPECT_GT(effects(1, 1), 0);
    EXPECT_GT(effects(2, 2), 0);

    LayOut(*score.GetPiece(0));
    const std::string xml = WriteText(score);
    EXPECT_EQ(WellFormedness(xml, "ornaments.xml"), "");
    TCvScore back;
    ReadText(back, xml);
    EXPECT_EQ(Ornaments(back), expected);
}

// A tuplet the file shows without its bracket keeps its number alone; one
// with its bracket draws it.
TEST(MusicXMLPiano, TupletsWithoutBracketShowTheirNumberAlone)
{
    TCvScore score;
    score.LoadFromFile(Fixture("tuplet-brackets.xml"));
    const std::vector<TCvItem*> tuplets = ItemsOf(score, 0, 0, ikTuplet);
    ASSERT_EQ(tuplets.size(), 2u);
    EXPECT_EQ(tuplets[0]->GetU8(MarkBlock::Flags) & 0x20, 0x20);
    EXPECT_EQ(tuplets[1]->GetU8(MarkBlock::Flags) & 0x20, 0);
}

// A tuplet of one voice whose notes stand on both staves is a tuplet mark on
// each staff over the group's time, no later; the next group of the voice on
// the lower staff gets its own. The two marks of one group draw one bracket,
// the other mark nothing. Every bracket stands on its own staff's row over
// its own notes only: none reaches a note of another group, a staff it does
// not hold or a system it does not stand on.
TEST(MusicXMLPiano, TupletBracketsStayOnTheirStaffAndSystem)
{
    TCvScore score;
    score.LoadFromFile(Fixture("tuplet-staves-systems.xml"));
    std::string marks;
    for (const TCvItem* tuplet : ItemsOf(score, 0, 0, ikTuplet))
        marks += "staff" + std::to_string(tuplet->GetU8(MarkBlock::VoiceKey) / 16 + 1) + "@" +
            std::to_string(tuplet->GetU16(MarkBlock::Position)) + " ";
    EXPECT_EQ(marks, "staff1@0 staff2@0 staff2@128 ");

    const TCvPiece& piece = *score.GetPiece(0);
    std::set<const TCvLayoutSystem*> systems;
    int brackets = 0;
    std::string undrawn;
    for (const auto& record : piece.MeasureLayouts)
        for (int k = 0; k < record->CalcCount; ++k) {
            const TCvCalcItem& e = record->CalcItems[k];
            if (e.Role != prItem || !e.Item || e.Item->Kind() != ikTuplet || !e.Row) continue;
            if (e.Box2.Left == e.Box2.Right) {
                undrawn += "measure" + std::to_string(record->Index + 1) + " staff" +
                    std::to_string(e.Item->GetU8(MarkBlock::VoiceKey) / 16 + 1) + "@" +
                    std::to_string(e.Item->GetU16(MarkBlock::Position)) + " ";
                continue;
            }
            SCOPED_TRACE("measure " + std::to_string(record->Index + 1) + " tuplet at " +
                         std::to_string(e.Item->GetU16(MarkBlock::Position)));
            ++brackets;
            const int key = e.Item->GetU8(MarkBlock::VoiceKey);
            const int from = e.Item->GetU16(MarkBlock::Position);
            const int to =
                from + CvRoutins::TupletSpan(e.Item->GetU8(MarkBlock::Value), e.Item->GetU16(MarkBlock::Length));
            const TCvLayoutRow& row = *e.Row;
            EXPECT_EQ(row.Staff, score.GetPiece(0)->GetPart(0)->GetStaff(key / 16));
            systems.insert(row.System);
            ASSERT_LT(e.Box2.Left, e.Box2.Right);
            EXPECT_GE(e.Box2.Left, record->Left);
            EXPECT_LE(e.Box2.Right, record->SlotX(record->Length));
            // Near its own staff: within six spaces of it, or (over a beam the
            // voice draws between the staves) between it and the staff next to it.
            const TCvLayoutSystem& system = *row.System;
            for (const int y : {e.Box2.Top, e.Box2.Bottom}) {
                bool between = false;
                for (int r = system.FirstRow; r <= system.LastRow; ++r) {
                    const TCvLayoutRow& other = *system.Page->Rows.at(static_cast<size_t>(r));
                    if (other.RowIndex + 1 == row.RowIndex)
                        between = between || (y > other.BottomLine && y < row.TopLine);
                    if (other.RowIndex == row.RowIndex + 1)
                        between = between || (y > row.BottomLine && y < other.TopLine);
                }
                EXPECT_TRUE(between || (y > row.TopLine - 6 * row.LineSpace && y < row.BottomLine + 6 * row.LineSpace))
                    << y;
            }
            int members = 0;
            for (int j = 0; j < record->CalcCount; ++j) {
                const TCvCalcItem& n = record->CalcItems[j];
                if (n.Role != prItem || !n.Item || n.Item->Kind() != ikNote) continue;
                const int at = n.Item->GetU16(NoteBlock::Position);
                const bool member = n.Item->GetU8(NoteBlock::VoiceKey) == key && at >= from && at < to;
                if (member) {
                    ++members;
                    EXPECT_EQ(n.Row, e.Row);
                } else if (n.Row == e.Row) {
                    EXPECT_FALSE(n.Box.Left >= e.Box2.Left && n.Box.Left < e.Box2.Right)
                        << PitchName(n.Item) << " at " << at << " lies under the bracket";
                }
            }
            EXPECT_GT(members, 0);
        }
    EXPECT_EQ(brackets, 4);
    EXPECT_EQ(undrawn, "measure1 staff2@0 ");
    EXPECT_EQ(systems.size(), 2u);
}

namespace {

// The keys every note of every part sounds, in the order of the model.
std::vector<int> AllSoundingKeys(const TCvScore& Score)
{
    std::vector<int> keys;
    for (const TCvPart* part : Score.GetPiece(0)->Parts())
        for (const TCvMeasure* m : part->Measures())
            for (const TCvItem* item : m->Items())
                if (item->Kind() == ikNote) {
                    keys.push_back(static_cast<const TCvNote*>(item)->MidiPitch);
                } else if (item->Kind() == ikGraceGroup) {
                    for (const TCvItem* grace : static_cast<const TCvVorschlag*>(item)->Notes())
                        if (grace->Kind() == ikNote) keys.push_back(static_cast<const TCvNote*>(grace)->MidiPitch);
                }
    return keys;
}

} // namespace

// The performance as the MIDI writer writes it: keys, velocities and times.
std::vector<uint8_t> Performance(TCvScore& Score)
{
    TMemoryStream stream;
    Score.WriteMidiFile(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.GetSize());
}

// What every corpus file sounds never depends on the page: the same keys and
// the same performance on an A4 page as on a page four times as wide, and at
// Scale 50 and 200 as at 100.
TEST(MusicXMLPiano, EveryCorpusFileSoundsTheSameOnEveryPageSize)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    int files = 0;
    for (const char* folder : {"musicxml", "piano"})
        for (const auto& entry : fs::directory_iterator(CvTest::CorpusFolder() / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".xml" && ext != ".musicxml") continue;
            SCOPED_TRACE(entry.path().filename().string());
            TCvScore score;
            score.LoadFromFile(entry.path().string());
            if (score.PieceCount() == 0) continue;
            score.Page()->SetPaperSize(A4);
            score.SetScale(100);
            score.Recalculate(0);
            const std::vector<int> narrow = AllSoundingKeys(score);
            const std::vector<uint8_t> performance = Performance(score);
            for (const int scale : {50, 200}) {
                SCOPED_TRACE("scale " + std::to_string(scale));
                score.SetScale(scale);
                score.Recalculate(0);
                EXPECT_EQ(AllSoundingKeys(score), narrow);
                EXPECT_TRUE(Performance(score) == performance);
            }
            score.SetScale(100);
            WidenPage(score, 4);
            EXPECT_EQ(AllSoundingKeys(score), narrow);
            EXPECT_TRUE(Performance(score) == performance);
            ++files;
        }
    EXPECT_GT(files, 100);
}

} // namespace MusicXMLPianoTestCases

namespace MusicXMLPianoTestCases {

namespace {

// The keys the pitches of every part's notes give, part by part, each part's
// sorted: but rests, unpitched and hidden notes, and alterations of a
// fraction (microtones, which the model rounds to its accidentals).
std::vector<std::vector<std::vector<int>>> WrittenKeysOfParts(const std::string& Text, std::vector<bool>& Microtonal)
{
    static const std::regex step(R"(<step>\s*([A-G])\s*</step>)");
    static const std::regex alter(R"(<alter>\s*(-?[0-9.]+)\s*</alter>)");
    static const std::regex octave(R"(<octave>\s*(-?[0-9]+)\s*</octave>)");
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    // The elements named Name from At on: the text from the start tag to its end tag.
    auto next = [&](const std::string& Name, size_t& At, size_t Limit) {
        for (size_t from = Text.find("<" + Name, At); from < Limit; from = Text.find("<" + Name, from + 1)) {
            const char after = Text[from + Name.size() + 1];
            if (after != ' ' && after != '>' && after != '\n' && after != '\r' && after != '\t') continue;
            const size_t to = Text.find("</" + Name + ">", from);
            if (to == std::string::npos || to > Limit) break;
            At = to + Name.size() + 3;
            return std::make_pair(from, At);
        }
        At = Limit;
        return std::make_pair(std::string::npos, std::string::npos);
    };
    std::vector<std::vector<std::vector<int>>> keys;
    Microtonal.clear();
    for (size_t at = 0;;) {
        const auto [from, to] = next("part", at, Text.size());
        if (from == std::string::npos) break;
        std::vector<std::vector<int>> partKeys;
        bool microtonal = false;
        for (size_t m = from;;) {
            const auto [measureFrom, measureTo] = next("measure", m, to);
            if (measureFrom == std::string::npos) break;
            partKeys.emplace_back();
            for (size_t n = measureFrom;;) {
                const auto [noteFrom, noteTo] = next("note", n, measureTo);
                if (noteFrom == std::string::npos) break;
                const std::string x = Text.substr(noteFrom, noteTo - noteFrom);
                if (x.find("<rest") != std::string::npos || x.find("<pitch") == std::string::npos ||
                    x.find("print-object=\"no\"") < x.find('>'))
                    continue;
                std::smatch s, a, o;
                if (!std::regex_search(x, s, step) || !std::regex_search(x, o, octave)) continue;
                double alteration = 0;
                if (std::regex_search(x, a, alter)) alteration = std::stod(a[1]);
                microtonal = microtonal || alteration != std::floor(alteration);
                partKeys.back().push_back(12 * (std::stoi(o[1]) + 1) + semitones[s[1].str()[0] - 'A'] +
                                          static_cast<int>(std::floor(alteration)));
            }
            std::sort(partKeys.back().begin(), partKeys.back().end());
        }
        keys.push_back(partKeys);
        Microtonal.push_back(microtonal);
    }
    return keys;
}

// The keys every part's notes sound as written (its transposition taken
// off), measure by measure, each measure's sorted.
std::vector<std::vector<int>> SoundingKeysOfPart(const TCvPart& Part)
{
    std::vector<std::vector<int>> keys;
    auto add = [&](const TCvItem* Note) {
        keys.back().push_back(static_cast<const TCvNote*>(Note)->MidiPitch - Part.TransportShift());
    };
    for (const TCvMeasure* m : Part.Measures()) {
        keys.emplace_back();
        for (const TCvItem* item : m->Items())
            if (item->Kind() == ikNote) {
                add(item);
            } else if (item->Kind() == ikGraceGroup) {
                for (const TCvItem* grace : static_cast<const TCvVorschlag*>(item)->Notes())
                    if (grace->Kind() == ikNote) add(grace);
            }
        std::sort(keys.back().begin(), keys.back().end());
    }
    return keys;
}

std::vector<int> AllOf(const std::vector<std::vector<int>>& Measures)
{
    std::vector<int> all;
    for (const std::vector<int>& m : Measures) all.insert(all.end(), m.begin(), m.end());
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

// Every note of every corpus file sounds the pitch the file gives it: the
// accidentals in force, the courtesy ones, octave lines, voices across the
// staves and ties across barlines leave the sound where the file puts it.
TEST(MusicXMLPiano, EveryCorpusNoteSoundsItsPitch)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    int parts = 0;
    for (const char* folder : {"musicxml", "piano"})
        for (const auto& entry : fs::directory_iterator(CvTest::CorpusFolder() / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".xml" && ext != ".musicxml") continue;
            SCOPED_TRACE(entry.path().filename().string());
            const std::string text = FileText(entry.path().string());
            if (text.find("<score-timewise") != std::string::npos) continue;
            TCvScore score;
            score.LoadFromFile(entry.path().string());
            if (score.PieceCount() == 0) continue;
            std::vector<bool> microtonal;
            const auto written = WrittenKeysOfParts(text, microtonal);
            const TCvPiece& piece = *score.GetPiece(0);
            if (static_cast<int>(written.size()) != piece.PartCount()) continue; // parts split or joined by staves
            for (int p = 0; p < piece.PartCount(); ++p) {
                const TCvPart& part = *piece.GetPart(p);
                // Drums and unpitched notes are placed by where they are drawn.
                const std::vector<std::vector<int>>& measures = written[static_cast<size_t>(p)];
                const std::vector<int> keys = AllOf(measures);
                if (part.Channel() == 9 || microtonal[static_cast<size_t>(p)] || keys.empty()) continue;
                const std::vector<std::vector<int>> sounding = SoundingKeysOfPart(part);
                // Measure by measure where the measures are the file's, else the part's notes together.
                const bool byMeasure = sounding.size() == measures.size();
                for (size_t m = 0; m < (byMeasure ? measures.size() : 1); ++m) {
                    const std::vector<int> a = byMeasure ? sounding[m] : AllOf(sounding);
                    const std::vector<int> b = byMeasure ? measures[m] : keys;
                    std::vector<int> extra, missing;
                    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(extra));
                    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(missing));
                    EXPECT_TRUE(extra.empty() && missing.empty())
                        << "part " << p + 1 << (byMeasure ? " measure " + std::to_string(m + 1) : std::string())
                        << ": sounding " << ::testing::PrintToString(extra) << " for "
                        << ::testing::PrintToString(missing);
                }
                ++parts;
            }
        }
    EXPECT_GT(parts, 100);
}

// An invisible barline (at a measure's end, or at the next one's start) is
// a column drawing none, written back as one; a chord not to be spread reads
// as its bracket beside the arpeggio of a spread one, and both are written back.
TEST(MusicXMLPiano, InvisibleBarlinesAndUnspreadChords)
{
    auto styles = [](const TCvScore& Score) {
        std::string s;
        for (int c = 0; c < Score.GetPiece(0)->ColumnCount(); ++c)
            s += std::to_string(Score.GetPiece(0)->GetColumn(c)->Block()[17]);
        return s;
    };
    TCvScore bars;
    bars.LoadFromFile(Fixture("invisible-barline.xml"));
    EXPECT_EQ(styles(bars), "5500");
    LayOut(*bars.GetPiece(0));
    TCvScore barsBack;
    ReadText(barsBack, WriteText(bars));
    EXPECT_EQ(styles(barsBack), "5500");

    TCvScore chords;
    chords.LoadFromFile(Fixture("non-arpeggiate.xml"));
    auto marks = [](const TCvScore& Score) {
        std::string s;
        for (const uint8_t kind : {ikChordBracket, ikArpeggio})
            for (const TCvItem* mark : ItemsOf(Score, 0, 0, kind))
                s += std::to_string(kind) + "@" + std::to_string(mark->GetU16(MarkBlock::Position)) + " ";
        return s;
    };
    EXPECT_EQ(marks(chords), "173@0 111@128 ");
    // The bracket reaches from above the chord's top head to below its lowest.
    const TCvItem* bracket = ItemsOf(chords, 0, 0, ikChordBracket).at(0);
    LayOut(*chords.GetPiece(0));
    const TCvCalcItem* placed = bracket->Placement();
    ASSERT_TRUE(placed);
    const std::vector<TCvItem*> notes = ItemsOf(chords, 0, 0, ikNote);
    int top = INT_MAX, bottom = INT_MIN;
    for (const TCvItem* note : notes)
        if (note->GetU16(NoteBlock::Position) == 0)
            top = std::min(top, note->Placement()->Box.Top), bottom = std::max(bottom, note->Placement()->Box.Bottom);
    EXPECT_LE(placed->Box.Top, top);
    EXPECT_GE(placed->Box.Bottom, bottom);
    EXPECT_LT(placed->Box.Left, notes[0]->Placement()->Box.Left);
    const std::string xml = WriteText(chords);
    EXPECT_NE(xml.find("<non-arpeggiate"), std::string::npos);
    TCvScore back;
    ReadText(back, xml);
    EXPECT_EQ(marks(back), "173@0 111@128 ");
}

} // namespace MusicXMLPianoTestCases

namespace MusicXMLPianoTestCases {

namespace {

// The beam groups of a measure of the first part: the pitch names of each
// group's notes with their staff ("F#4/1 D4/1 A3/2"), in list order.
std::vector<std::string> BeamGroups(const TCvScore& Score, int Measure)
{
    std::map<int, std::string> groups;
    for (const TCvItem* item : ItemsOf(Score, 0, Measure, ikNote)) {
        const auto* note = static_cast<const TCvNote*>(item);
        if (note->BeamGroup == 0) continue;
        std::string& group = groups[note->BeamGroup];
        group += (group.empty() ? "" : " ") + PitchName(note) + "/" +
            std::to_string(note->GetU8(NoteBlock::VoiceKey) / 16 + 1);
    }
    std::vector<std::string> list;
    for (const auto& [number, group] : groups) list.push_back(group);
    return list;
}

// What the part's voices are: per staff, its voices ("own", or "from above").
std::string VoiceLayout(const TCvScore& Score)
{
    std::string text;
    for (const TCvStaff* staff : Score.GetPiece(0)->GetPart(0)->Staves()) {
        text += "staff" + std::to_string(staff->Index + 1) + ":";
        for (const TCvVoice* voice : staff->Voices())
            text += voice->Staff() != staff ? " from above" : voice->SecondStaff() ? " two staves" : " own";
        text += ";";
    }
    return text;
}

void ExpectCrossStaffVoice(const TCvScore& Score)
{
    EXPECT_EQ(VoiceLayout(Score), "staff1: two staves;staff2: from above own;");
    // Written as the keys (three sharps, then seven) spell them.
    EXPECT_EQ(BeamGroups(Score, 0), (std::vector<std::string>{"F4/1 D4/1 A3/2 F3/2", "A4/1 G4/1"}));
    EXPECT_EQ(BeamGroups(Score, 1), (std::vector<std::string>{"G4/1 B3/2 F##4/1 A3/2"}));
    EXPECT_EQ(BeamGroups(Score, 2), (std::vector<std::string>{"C5/1 D5/1 E5/1 F5/1"}));
    // The right hand's notes on the lower staff are the voice's own (shown
    // there first), the left hand's its second voice.
    for (const TCvItem* note : ItemsOf(Score, 0, 0, ikNote))
        EXPECT_EQ(note->GetU8(NoteBlock::VoiceKey),
                  PitchName(note) == "D3"                                  ? 17
                      : PitchName(note) == "A3" || PitchName(note) == "F3" ? 16
                                                                           : 0)
            << PitchName(note);
}

} // namespace

// A voice the file writes on both staves is one voice placed in two staves:
// each note stands on the staff the file gives it, and each beam joins the
// notes the file's beam elements join in that voice, not the next notes of
// the staff nor notes of another voice written while the beam is open. The
// voice goes back to MusicXML as one voice, and comes back the same.
TEST(MusicXMLPiano, AVoiceAcrossTheStavesIsOneVoiceWithItsBeams)
{
    TCvScore score;
    score.LoadFromFile(Fixture("cross-staff-voice.xml"));
    {
        SCOPED_TRACE("read");
        ExpectCrossStaffVoice(score);
    }
    LayOut(*score.GetPiece(0));
    const std::string xml = WriteText(score);
    EXPECT_EQ(WellFormedness(xml, "cross-staff-voice.xml"), "");
    // The right hand's A3 of the first measure: voice 1 on the lower staff, in the beam.
    static const std::regex a3(
        R"(<step>A</step>\s*<octave>3</octave>\s*</pitch>\s*<duration>\d+</duration>\s*<voice>1</voice>[\s\S]*?<staff>2</staff>\s*<beam number="1">continue</beam>)");
    EXPECT_TRUE(std::regex_search(xml, a3));
    TCvScore back;
    ReadText(back, xml);
    SCOPED_TRACE("written and read back");
    ExpectCrossStaffVoice(back);
}

// The beam of a voice placed in two staves runs between the staves: the
// stems of the upper staff's notes point down to it, those of the lower
// staff's up, and every stem ends at the beam.
TEST(MusicXMLPiano, ABeamAcrossTheStavesRunsBetweenThem)
{
    TCvScore score;
    score.LoadFromFile(Fixture("cross-staff-voice.xml"));
    int beams = 0;
    for (const auto& record : score.GetPiece(0)->MeasureLayouts)
        for (int k = 0; k < record->CalcCount; ++k) {
            const TCvCalcItem& beam = record->CalcItems[k];
            if (beam.Role != prBeam) continue;
            const std::vector<TCvCalcItem*>& stems = beam.Refs();
            std::set<const TCvLayoutRow*> rows;
            for (const TCvCalcItem* stem : stems) rows.insert(stem->Row);
            if (rows.size() < 2) continue;
            ++beams;
            SCOPED_TRACE("measure " + std::to_string(record->Index + 1));
            ASSERT_EQ(rows.size(), 2u);
            const TCvLayoutRow* upper = *rows.begin();
            const TCvLayoutRow* lower = *rows.rbegin();
            if (upper->TopLine > lower->TopLine) std::swap(upper, lower);
            int top = INT_MAX, bottom = INT_MIN; // the beam's band: the stems' free ends
            for (const TCvCalcItem* stem : stems) {
                const bool down = (stem->Item->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
                EXPECT_EQ(down, stem->Row == upper) << PitchName(stem->Item);
                const int end = down ? stem->Box.Bottom : stem->Box.Top;
                top = std::min(top, end);
                bottom = std::max(bottom, end);
            }
            EXPECT_GT(top, upper->BottomLine);
            EXPECT_LT(bottom, lower->TopLine);
            EXPECT_LE(bottom - top, 32); // one band: the stems meet it
        }
    EXPECT_EQ(beams, 2);
}

// The left hand's figures reaching into the right hand's staff read alike
// whether the file gives the left hand a voice number of its own or, after
// the backup, the right hand's: each figure is one beam group across the
// staves (no group of the left hand's staff alone), the left hand one voice
// placed in two staves beside the right hand's, and every note sounds where
// and when it did.
TEST(MusicXMLPiano, HandsWithOneVoiceNumberKeepTheirVoicesApart)
{
    // Every note's measure, time, length and key, in order.
    auto sound = [](const TCvScore& Score) {
        std::vector<std::tuple<int, int, int, int>> notes;
        for (const TCvMeasure* m : Score.GetPiece(0)->GetPart(0)->Measures())
            for (const TCvItem* item : m->Items())
                if (item->Kind() == ikNote)
                    notes.emplace_back(m->Index, item->GetU16(NoteBlock::Position), item->GetU16(NoteBlock::Duration),
                                       static_cast<const TCvNote*>(item)->MidiPitch);
        std::sort(notes.begin(), notes.end());
        return notes;
    };
    TCvScore own, shared;
    own.LoadFromFile(Fixture("cross-staff-figures.xml"));
    shared.LoadFromFile(Fixture("cross-staff-figures-one-voice.xml"));
    const std::vector<std::vector<std::string>> groups{{"C3/2 G3/2 E4/1 G4/1", "C3/2 G3/2 E4/1 G4/1"},
                                                       {"A2/2 E4/1 C5/1 A4/1", "A2/2 E4/1 C5/1 A4/1"},
                                                       {"E4/1 C5/1 A2/2 A3/2", "E4/1 C5/1 A2/2 A3/2"},
                                                       {"A2/2 E3/2 C4/1 A4/1", "A2/2 E3/2 C4/1 A4/1"}};
    for (const TCvScore* score : {&own, &shared}) {
        SCOPED_TRACE(score == &own ? "voice 5" : "voice 1");
        EXPECT_EQ(VoiceLayout(*score), "staff1: own two staves;staff2: from above;");
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(BeamGroups(*score, m), groups[static_cast<size_t>(m)]) << "measure " << m + 1;
    }
    EXPECT_EQ(sound(shared), sound(own));
    EXPECT_EQ(sound(own).size(), 37u);
}

// A second line of the left hand striking the first note of each of its
// figures, written under the figures' voice number, is a voice of its own:
// each figure stays one beam group across the staves, drawn as one beam
// between them, and no beam joins notes of two figures or of the other line.
TEST(MusicXMLPiano, ALineOnTheHeadsOfAFigureLeavesItsBeamAcrossTheStaves)
{
    TCvScore score;
    score.LoadFromFile(Fixture("cross-staff-shared-heads.xml"));
    EXPECT_EQ(VoiceLayout(score), "staff1: own two staves;staff2: from above own;");
    const std::vector<std::string> figures(2, "A3/2 C4/1 E4/1 C4/1");
    for (int m = 0; m < 2; ++m) EXPECT_EQ(BeamGroups(score, m), figures) << "measure " << m + 1;
    // The placed beams: each over the stems of one figure, on both staves.
    std::vector<std::string> beams;
    for (const auto& record : score.GetPiece(0)->MeasureLayouts)
        for (int k = 0; k < record->CalcCount; ++k) {
            const TCvCalcItem& beam = record->CalcItems[k];
            if (beam.Role != prBeam) continue;
            std::string stems;
            for (const TCvCalcItem* stem : beam.Refs())
                stems += (stems.empty() ? "" : " ") + PitchName(stem->Item) + "/" +
                    std::to_string(stem->Row->Staff->Index + 1);
            beams.push_back(stems);
        }
    EXPECT_EQ(beams, std::vector<std::string>(4, figures[0]));
}

// A voice written again after a backup on the other staff in the rhythm it
// had (chords across the staves, as the writer writes a voice placed in two
// staves) stays one voice; in a rhythm of its own it is the other hand's.
TEST(MusicXMLPiano, AVoiceWrittenAgainAfterABackupInItsRhythmStaysOneVoice)
{
    const std::string head =
        R"(<?xml version="1.0"?><score-partwise version="3.1"><part-list><score-part id="P1"><part-name>P</part-name>)"
        R"(</score-part></part-list><part id="P1"><measure number="1"><attributes><divisions>1</divisions>)"
        R"(<time><beats>2</beats><beat-type>4</beat-type></time><staves>2</staves><clef number="1"><sign>G</sign>)"
        R"(<line>2</line></clef><clef number="2"><sign>F</sign><line>4</line></clef></attributes>)"
        R"(<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type><staff>1</staff></note>)"
        R"(<note><pitch><step>D</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type><staff>1</staff></note>)"
        R"(<backup><duration>2</duration></backup>)";
    const std::string tail = "</measure></part></score-partwise>";
    const std::string chords =
        R"(<note><pitch><step>C</step><octave>3</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type><staff>2</staff></note>)"
        R"(<note><pitch><step>D</step><octave>3</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type><staff>2</staff></note>)";
    const std::string half =
        R"(<note><pitch><step>C</step><octave>3</octave></pitch><duration>2</duration><voice>1</voice><type>half</type><staff>2</staff></note>)";
    const std::pair<std::string, std::string> cases[] = {
        {chords, "staff1: two staves;staff2: from above;"},
        {half, "staff1: own;staff2: own;"},
    };
    for (const auto& [lower, layout] : cases) {
        TCvScore score;
        ReadText(score, head + lower + tail);
        EXPECT_EQ(VoiceLayout(score), layout);
        EXPECT_EQ(Pitches(score, 0, 0), lower == half ? "C5 C3 D5" : "C5 C3 D5 D3");
    }
}

} // namespace MusicXMLPianoTestCases

namespace MusicXMLPianoTestCases {

// Each document voice of a piano part is one voice of the score on each of
// its staves in every measure, in whatever order the file writes its voices
// after the backups, in measures that hold one of them alone, where both
// rest, and where the file writes a voice's notes on each staff apart with
// rests (shown or not) filling its time on the other: only notes that sound
// at once part a voice into two lines.
TEST(MusicXMLPiano, EachDocumentVoiceKeepsOneVoiceOfTheScore)
{
    struct TEvent {
        int Voice, Staff;
        const char* Pitch; // "" for a rest
        int Duration;      // in eighths
        bool Hidden = false;
    };
    struct TStretch {
        int From; // the eighth the backup before it goes back to
        std::vector<TEvent> Events;
    };
    // Voice 1 on the upper staff; voices 5 and 6 on the lower one.
    const TStretch upper{0, {{1, 1, "C5", 2}, {1, 1, "D5", 2}}};
    const std::vector<std::vector<TStretch>> measures{
        {upper, {0, {{5, 2, "C3", 2}, {5, 2, "D3", 2}}}, {0, {{6, 2, "C2", 4}}}},
        {upper, {0, {{6, 2, "D2", 4}}}, {0, {{5, 2, "E3", 2}, {5, 2, "F3", 2}}}},
        {upper, {0, {{5, 2, "G3", 4}}}},
        {upper, {0, {{5, 2, "", 2}, {5, 2, "A3", 2}}}, {0, {{6, 2, "", 1}, {6, 2, "E2", 1}, {6, 2, "F2", 2}}}},
        {upper, {0, {{6, 2, "G2", 4}}}},
        {upper, {0, {{6, 2, "", 4}}}, {0, {{5, 2, "", 2}, {5, 2, "", 2}}}},
        // Voice 5 written on each staff apart, hidden rests filling its time.
        {upper,
         {0, {{5, 1, "E4", 1}, {5, 1, "", 3, true}}},
         {0, {{5, 2, "", 1, true}, {5, 2, "F3", 1}, {5, 2, "G3", 2}}},
         {0, {{6, 2, "C2", 4}}}},
        // Its rest, then its notes written again after a backup.
        {upper, {0, {{5, 2, "A3", 1}, {5, 2, "", 3}}}, {0, {{6, 2, "D2", 4}}}, {1, {{5, 2, "B3", 1}, {5, 2, "C4", 2}}}},
        {upper, {0, {{5, 2, "D3", 2}, {5, 2, "E3", 2}}}, {0, {{6, 2, "E2", 4}}}},
    };
    static const char* const types[] = {"", "eighth", "quarter", "quarter", "half"};
    std::string xml =
        R"(<?xml version="1.0"?><score-partwise version="3.1"><part-list><score-part id="P1"><part-name>P</part-name>)"
        R"(</score-part></part-list><part id="P1">)";
    for (size_t m = 0; m < measures.size(); ++m) {
        xml += "<measure number=\"" + std::to_string(m + 1) + "\">";
        if (m == 0)
            xml += "<attributes><divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type></time>"
                   "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
                   "<sign>F</sign><line>4</line></clef></attributes>";
        int at = 0;
        for (const TStretch& stretch : measures[m]) {
            if (at > stretch.From)
                xml += "<backup><duration>" + std::to_string(at - stretch.From) + "</duration></backup>";
            at = stretch.From;
            for (const TEvent& e : stretch.Events) {
                const std::string pitch = *e.Pitch ? std::string("<pitch><step>") + e.Pitch[0] + "</step><octave>" +
                        (e.Pitch + 1) + "</octave></pitch>"
                                                   : std::string("<rest/>");
                xml += std::string("<note") + (e.Hidden ? " print-object=\"no\">" : ">") + pitch + "<duration>" +
                    std::to_string(e.Duration) + "</duration><voice>" + std::to_string(e.Voice) + "</voice><type>" +
                    types[e.Duration] + "</type>" + (e.Duration == 3 ? "<dot/>" : "") + "<staff>" +
                    std::to_string(e.Staff) + "</staff></note>";
                at += e.Duration;
            }
        }
        xml += "</measure>";
    }
    xml += "</part></score-partwise>";
    TCvScore score;
    ReadText(score, xml);
    const TCvPart* part = score.GetPiece(0)->GetPart(0);
    ASSERT_TRUE(part);
    std::map<std::pair<int, int>, std::set<const TCvVoice*>> voices; // by document voice and staff
    for (size_t m = 0; m < measures.size(); ++m) {
        const TCvMeasure* measure = part->GetMeasure(static_cast<int>(m));
        ASSERT_TRUE(measure);
        for (const TStretch& stretch : measures[m]) {
            int at = stretch.From;
            for (const TEvent& e : stretch.Events) {
                const int start = at;
                at += e.Duration;
                if (e.Hidden) continue;
                const TCvItem* found = nullptr;
                for (const TCvItem* item : measure->Items()) {
                    const bool note = item->Kind() == ikNote;
                    if ((!note && item->Kind() != ikPause) || note != (*e.Pitch != 0)) continue;
                    const uint8_t key = item->GetU8(note ? NoteBlock::VoiceKey : PauseBlock::VoiceKey);
                    if (key / 16 + 1 == e.Staff && (!note || PitchName(item) == e.Pitch) &&
                        item->GetU16(note ? NoteBlock::Position : PauseBlock::Position) == start * 64 &&
                        item->GetU16(note ? NoteBlock::Duration : PauseBlock::Duration) == e.Duration * 64)
                        found = item;
                }
                SCOPED_TRACE("measure " + std::to_string(m + 1) + ", voice " + std::to_string(e.Voice) + " at " +
                             std::to_string(start));
                ASSERT_TRUE(found);
                const uint8_t key = found->GetU8(found->Kind() == ikNote ? NoteBlock::VoiceKey : PauseBlock::VoiceKey);
                std::set<const TCvVoice*>& taken = voices[{e.Voice, e.Staff}];
                taken.insert(part->GetStaff(key / 16)->GetVoice(key & 15));
                EXPECT_EQ(taken.size(), 1u);
            }
        }
    }
    ASSERT_EQ(voices.size(), 4u);
    EXPECT_NE(*voices[std::make_pair(5, 2)].begin(), *voices[std::make_pair(6, 2)].begin());
}

} // namespace MusicXMLPianoTestCases

namespace MusicXMLPianoTestCases {

// A clef change inside a measure of a middle staff, then grace notes with
// sharps, then a chord with a sharp and a "p" below it: the grace notes take
// their own room, clear of each other, of the clef and of the chord's heads
// and accidentals, and the "p" stands under the chord's heads and stem.
TEST(MusicXMLPiano, GraceNotesAfterAClefChangeTakeTheirOwnRoom)
{
    TCvScore score;
    score.LoadFromFile(Fixture("clef-grace-chord-middle-staff.xml"));
    auto box = [](const TCvItem* Item) { return Item->Placement() ? Item->Placement()->Box : TRect{}; };
    auto meets = [](const TRect& A, const TRect& B) {
        return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
    };
    std::vector<TRect> graces; // heads and accidentals
    for (const TCvItem* group : ItemsOf(score, 0, 0, ikGraceGroup))
        for (const TCvItem* note : static_cast<const TCvVorschlag*>(group)->Notes()) {
            graces.push_back(box(note));
            for (const TCvItem* item : static_cast<const TCvNote*>(note)->Items())
                if (item->Kind() == ikAccidental) graces.push_back(box(item));
        }
    ASSERT_EQ(graces.size(), 4u);
    for (size_t a = 0; a < graces.size(); ++a)
        for (size_t b = a + 1; b < graces.size(); ++b) EXPECT_FALSE(meets(graces[a], graces[b])) << a << " " << b;
    const TCvItem* clef = nullptr;
    for (const TCvItem* item : ItemsOf(score, 0, 0, ikClef))
        if (item->GetU16(MarkBlock::Position) > 0) clef = item;
    ASSERT_TRUE(clef);
    std::set<const TCvItem*> chord;
    int left = INT_MAX, lowest = INT_MIN; // the chord's ink: its heads' and accidentals' left, its lowest
    for (const TCvItem* note : ItemsOf(score, 0, 0, ikNote))
        if (note->GetU16(NoteBlock::Position) == 256 && note->GetU8(NoteBlock::VoiceKey) / 16 == 1) {
            chord.insert(note);
            left = std::min(left, box(note).Left);
            lowest = std::max(lowest, box(note).Bottom);
            for (const TCvItem* item : static_cast<const TCvNote*>(note)->Items())
                if (item->Kind() == ikAccidental) left = std::min(left, box(item).Left);
        }
    ASSERT_EQ(chord.size(), 3u);
    for (const TRect& grace : graces) {
        EXPECT_GE(grace.Left, box(clef).Right);
        EXPECT_LE(grace.Right, left);
    }
    for (const auto& record : score.GetPiece(0)->MeasureLayouts)
        for (int k = 0; k < record->CalcCount; ++k)
            if (record->CalcItems[k].Role == prStem && chord.count(record->CalcItems[k].Item))
                lowest = std::max(lowest, record->CalcItems[k].Box.Bottom);
    const std::vector<TCvItem*> dynamics = ItemsOf(score, 0, 0, ikDynamic);
    ASSERT_EQ(dynamics.size(), 1u);
    EXPECT_GT(box(dynamics[0]).Top, lowest);
}

// The left hand's figure starts with a sixteenth rest the file writes on the
// upper staff, under a high melody note whose stem points down: the rest
// stands on the upper staff, on its lines, below the melody's head, towards
// its voice's notes on the lower staff.
TEST(MusicXMLPiano, ARestOfTheOtherHandStandsOnTheStaffTheFileNames)
{
    auto note = [](const char* Step, int Octave, int Duration, int Voice, const char* Type, const char* Stem,
                   int Staff) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>" + std::to_string(Duration) + "</duration><voice>" + std::to_string(Voice) +
            "</voice><type>" + Type + "</type><stem>" + Stem + "</stem><staff>" + std::to_string(Staff) +
            "</staff></note>";
    };
    for (const char* melody : {"C6", "G5"}) {
        SCOPED_TRACE(melody);
        const std::string xml =
            R"(<?xml version="1.0"?><score-partwise version="3.1"><part-list><score-part id="P1"><part-name>P</part-name>)"
            R"(</score-part></part-list><part id="P1"><measure number="1"><attributes><divisions>4</divisions>)"
            R"(<time><beats>2</beats><beat-type>4</beat-type></time><staves>2</staves><clef number="1"><sign>G</sign>)"
            R"(<line>2</line></clef><clef number="2"><sign>F</sign><line>4</line></clef></attributes>)" +
            note(std::string(1, melody[0]).c_str(), melody[1] - '0', 4, 1, "quarter", "down", 1) +
            note("A", 5, 4, 1, "quarter", "down", 1) + "<backup><duration>8</duration></backup>" +
            R"(<note><rest/><duration>1</duration><voice>2</voice><type>16th</type><staff>1</staff></note>)" +
            note("G", 3, 1, 2, "16th", "up", 2) + note("C", 4, 1, 2, "16th", "up", 2) +
            note("E", 4, 1, 2, "16th", "up", 2) + note("C", 3, 4, 2, "quarter", "up", 2) +
            "</measure></part></score-partwise>";
        TCvScore score;
        ReadText(score, xml);
        const std::vector<TCvItem*> rests = ItemsOf(score, 0, 0, ikPause);
        ASSERT_EQ(rests.size(), 1u);
        const TCvCalcItem* rest = rests[0]->Placement();
        const TCvCalcItem* head = ItemsOf(score, 0, 0, ikNote).at(0)->Placement();
        ASSERT_TRUE(rest && rest->Row && head);
        EXPECT_EQ(rest->Row->Staff, score.GetPiece(0)->GetPart(0)->GetStaff(0));
        EXPECT_TRUE(rest->Row->Flags & lrShown);
        EXPECT_LT(rest->Box.Top, rest->Row->BottomLine);
        EXPECT_GT(rest->Box.Bottom, rest->Row->TopLine);
        EXPECT_GT(rest->Box.Top, head->Box.Bottom);
    }
}

} // namespace MusicXMLPianoTestCases

namespace MusicXMLPianoTestCases {

// Bracketed triplets of eighths rising and falling, stems up and down, on
// both staves of a piano part, their stems' ends beyond the staff: each
// bracket runs parallel to the line through its first and last stem's end,
// a line space beyond them.
TEST(MusicXMLPiano, TripletBracketsRunParallelToTheirNotes)
{
    // A triplet: its notes, its staff and its stems' way.
    struct TTriplet {
        const char* Notes;
        int Staff;
        bool Down;
    };
    const TTriplet triplets[2][4] = {
        {{"A4 C5 E5", 1, true}, {"B4 G4 E4", 1, false}, {"C2 E2 G2", 2, true}, {"G3 E3 C3", 2, false}},
        {{"D5 B4 G4", 1, true}, {"A4 C5 E5", 1, false}, {"G2 E2 C2", 2, true}, {"C3 E3 G3", 2, false}}};
    std::string xml =
        R"(<?xml version="1.0"?><score-partwise version="3.1"><part-list><score-part id="P1"><part-name>P</part-name>)"
        R"(</score-part></part-list><part id="P1">)";
    for (int m = 0; m < 2; ++m) {
        xml += "<measure number=\"" + std::to_string(m + 1) + "\">";
        if (m == 0)
            xml += R"(<attributes><divisions>6</divisions><time><beats>2</beats><beat-type>4</beat-type></time>)"
                   R"(<staves>2</staves><clef number="1"><sign>G</sign><line>2</line></clef><clef number="2">)"
                   R"(<sign>F</sign><line>4</line></clef></attributes>)";
        for (int t = 0; t < 4; ++t) {
            const TTriplet& triplet = triplets[m][t];
            if (t == 2) xml += "<backup><duration>12</duration></backup>";
            for (int n = 0; n < 3; ++n) {
                const char* pitch = triplet.Notes + 3 * n;
                static const char* const beams[] = {"begin", "continue", "end"};
                xml += std::string("<note><pitch><step>") + pitch[0] + "</step><octave>" + pitch[1] +
                    "</octave></pitch><duration>2</duration><voice>" + (triplet.Staff == 1 ? "1" : "5") +
                    "</voice><type>eighth</type><time-modification><actual-notes>3</actual-notes>"
                    "<normal-notes>2</normal-notes></time-modification><stem>" +
                    (triplet.Down ? "down" : "up") + "</stem><staff>" + std::to_string(triplet.Staff) +
                    "</staff><beam number=\"1\">" + beams[n] + "</beam>" +
                    (n == 0       ? "<notations><tuplet type=\"start\" bracket=\"yes\"/></notations>"
                         : n == 2 ? "<notations><tuplet type=\"stop\"/></notations>"
                                  : "") +
                    "</note>";
            }
        }
        xml += "</measure>";
    }
    xml += "</part></score-partwise>";
    TCvScore score;
    ReadText(score, xml);
    int brackets = 0;
    for (const auto& record : score.GetPiece(0)->MeasureLayouts)
        for (int k = 0; k < record->CalcCount; ++k) {
            const TCvCalcItem& e = record->CalcItems[k];
            if (e.Role != prItem || !e.Item || e.Item->Kind() != ikTuplet || !e.Row) continue;
            const int key = e.Item->GetU8(MarkBlock::VoiceKey), from = e.Item->GetU16(MarkBlock::Position);
            SCOPED_TRACE("measure " + std::to_string(record->Index + 1) + " staff " + std::to_string(key / 16 + 1) +
                         " at " + std::to_string(from));
            ++brackets;
            const TRect& ends = e.Box2;
            ASSERT_LT(ends.Left, ends.Right);
            const bool below = (e.Item->GetU8(MarkBlock::Flags) & 0x10) != 0;
            // The stems of the group's first and last notes: their x and free end.
            std::vector<std::pair<int, int>> tips;
            for (int j = 0; j < record->CalcCount; ++j) {
                const TCvCalcItem& s = record->CalcItems[j];
                if (s.Role != prStem || !s.Item || s.Item->GetU8(NoteBlock::VoiceKey) != key) continue;
                const int at = s.Item->GetU16(NoteBlock::Position);
                if (at < from || at >= from + 128) continue;
                tips.emplace_back((s.Box.Left + s.Box.Right) / 2, below ? s.Box.Bottom : s.Box.Top);
            }
            ASSERT_EQ(tips.size(), 3u);
            std::sort(tips.begin(), tips.end());
            const auto [x1, y1] = tips.front();
            const auto [x2, y2] = tips.back();
            const int space = e.Row->LineSpace;
            // Outside the staff, as the case wants.
            for (const auto& [x, y] : tips) EXPECT_TRUE(below ? y > e.Row->BottomLine : y < e.Row->TopLine) << x;
            // Parallel: the bracket rises or falls as the stems' ends do.
            const long long rise = static_cast<long long>(y2 - y1) * (ends.Right - ends.Left) / (x2 - x1);
            EXPECT_NEAR(ends.Bottom - ends.Top, rise, 4);
            // A line space beyond the first and the last stem's end.
            for (const auto& [x, y] : {tips.front(), tips.back()}) {
                const int line = ends.Top +
                    static_cast<int>(static_cast<long long>(ends.Bottom - ends.Top) * (x - ends.Left) /
                                     (ends.Right - ends.Left));
                EXPECT_GE(below ? line - y : y - line, space * 3 / 4) << x;
                EXPECT_LE(below ? line - y : y - line, space * 5 / 4) << x;
            }
        }
    EXPECT_EQ(brackets, 8);
}

} // namespace MusicXMLPianoTestCases
