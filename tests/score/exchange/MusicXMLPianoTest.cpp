// Piano music read from MusicXML plays as it is written: every note sounds the
// pitch the file gives it (octave lines, accidentals of any voice and staff),
// at every page size and system break.

#include "MusicXMLTestScore.h"
#include "platform/Stream.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/model/Routins.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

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
// the lower staff gets its own. Every bracket stands on its own staff's row
// over its own notes only: none reaches a note of another group, a staff it
// does not hold or a system it does not stand on.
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
    for (const auto& record : piece.MeasureLayouts)
        for (int k = 0; k < record->CalcCount; ++k) {
            const TCvCalcItem& e = record->CalcItems[k];
            if (e.Role != prItem || !e.Item || e.Item->Kind() != ikTuplet || !e.Row) continue;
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
            // Nearer its own staff than the other one.
            for (const int y : {e.Box2.Top, e.Box2.Bottom}) {
                EXPECT_GT(y, row.TopLine - 6 * row.LineSpace);
                EXPECT_LT(y, row.BottomLine + 6 * row.LineSpace);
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
    EXPECT_EQ(brackets, 5);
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
