// Every file of the MusicXML corpus opens; the files whose features the model
// holds read back as they are written.

#include "MusicXMLTestScore.h"
#include "score/model/items/MarkFlags.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace MusicXMLCorpusTestCases {

namespace fs = std::filesystem;
using namespace MusicXMLTest;

namespace {

uint16_t U16(const TCvItem* Item, size_t Offset) { return Item->GetU16(Offset); }

class MusicXMLCorpus : public testing::Test {
protected:
    void SetUp() override { CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml"); }
};

} // namespace

TEST_F(MusicXMLCorpus, EveryFileOpensOrIsRefusedClearly)
{
    int read = 0, refused = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(CV_CORPUS_DIR) / "musicxml")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".xml" && ext != ".musicxml" && ext != ".mxl") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TCvScore score;
        try {
            ReadFile(score, entry.path().string());
            ++read;
            ASSERT_EQ(score.PieceCount(), 1);
        } catch (const Exception& e) {
            // Only the compressed file is no XML document; the score stays empty.
            ++refused;
            EXPECT_EQ(ext, ".mxl");
            EXPECT_STREQ(e.what(), "This is not MusicXML file!");
            EXPECT_EQ(score.PieceCount(), 0);
        }
        EXPECT_EQ(score.UpdateCount, 0);
    }
    EXPECT_GT(read, 90);
    EXPECT_EQ(refused, 1);
}

TEST_F(MusicXMLCorpus, PitchesAndAccidentals)
{
    TCvScore pitches;
    pitches.LoadFromFile(CorpusFile("01a-Pitches-Pitches.xml"));
    EXPECT_EQ(pitches.GetPiece(0)->GetPart(0)->MeasureCount(), 28);
    EXPECT_EQ(Pitches(pitches, 0, 0), "G2 A2 B2 C3");
    EXPECT_EQ(Pitches(pitches, 0, 8), "G#2 A#2 B#2 C#3");
    EXPECT_EQ(Pitches(pitches, 0, 17), "Db3 Eb3 Fb3 Gb3");
    // What the file prints stands, also where nothing needs it: naturals in
    // C major, a sharp on a note already sharp.
    EXPECT_EQ(Pitches(pitches, 0, 24), "En4 Fn4 Gn4 An4");
    EXPECT_EQ(Pitches(pitches, 0, 26), "C##5 Cbb5 C#5 C#5");

    TCvScore intervals;
    ReadFile(intervals, CorpusFile("01b-Pitches-Intervals.xml"));
    EXPECT_EQ(Pitches(intervals, 0, 1), "C#5 Cb5");
    EXPECT_EQ(Pitches(intervals, 0, 2), "Db5 B#4");
    EXPECT_EQ(Pitches(intervals, 0, 7), "E#5 Ab4");
    const TCvItem* sharp = ItemsOf(intervals, 0, 1, ikNote)[0];
    EXPECT_EQ(static_cast<const TCvNote*>(sharp)->SoundingAlteration, 1);
}

TEST_F(MusicXMLCorpus, RestsAndDurations)
{
    TCvScore rests;
    ReadFile(rests, CorpusFile("02a-Rests-Durations.xml"));
    // Measure 4: half, quarter ... 256th and 512th rests one after the other;
    // the two 1024th rests take a tick together: the first lasts nothing and
    // is dropped, the second ends on the tick.
    const std::vector<TCvItem*> r = ItemsOf(rests, 0, 3, ikPause);
    ASSERT_EQ(r.size(), 10u);
    const int lengths[] = {256, 128, 64, 32, 16, 8, 4, 2, 1, 1};
    int position = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(U16(r[i], PauseBlock::Position), position) << i;
        EXPECT_EQ(U16(r[i], PauseBlock::Duration), lengths[i]) << i;
        position += lengths[i];
    }

    TCvScore durations;
    ReadFile(durations, CorpusFile("03ab-Rhythm-Durations.xml"));
    // A long (four whole notes) keeps the length its duration gives.
    const TCvItem* longNote = ItemsOf(durations, 0, 0, ikNote)[0];
    EXPECT_EQ(U16(longNote, NoteBlock::Duration), 2048);
    EXPECT_EQ(durations.GetPiece(0)->Pickup(), 0);
    // 64th and 128th notes, then a dotted long.
    const std::vector<TCvItem*> short_ = ItemsOf(durations, 0, 1, ikNote);
    ASSERT_EQ(short_.size(), 3u);
    EXPECT_EQ(U16(short_[0], NoteBlock::Length), 8);
    EXPECT_EQ(U16(short_[2], NoteBlock::Position), 12);
    const auto* dotted = static_cast<const TCvNote*>(ItemsOf(durations, 0, 2, ikNote)[0]);
    EXPECT_EQ(U16(dotted, NoteBlock::Length), 2048);
    EXPECT_EQ(U16(dotted, NoteBlock::Duration), 3072);
    ASSERT_EQ(dotted->ItemCount(), 1);
    EXPECT_EQ(dotted->GetItem(0)->Kind(), 45);
}

TEST_F(MusicXMLCorpus, ClefsKeysAndTimes)
{
    TCvScore clefs;
    ReadFile(clefs, CorpusFile("12aa-Clefs_Pitch_Traditional.xml"));
    std::vector<int> kinds;
    for (int m = 0; m < clefs.GetPiece(0)->GetPart(0)->MeasureCount(); ++m)
        for (const TCvItem* clef : ItemsOf(clefs, 0, m, ikClef)) kinds.push_back(clef->GetU8(MarkBlock::Value));
    EXPECT_EQ(kinds, (std::vector<int>{1, 3, 8, 2})); // G, alto, tenor, F

    // Fifths -7 to 7, each in major and then minor.
    TCvScore keys;
    ReadFile(keys, CorpusFile("13a-KeySignatures.xml"));
    for (int m = 0; m < 30; ++m) {
        const std::vector<TCvItem*> key = ItemsOf(keys, 0, m, ikKeySignature);
        ASSERT_EQ(key.size(), 1u) << m;
        const int fifths = m / 2 - 7;
        EXPECT_EQ(key[0]->GetU8(MarkBlock::Value), fifths >= 0 ? fifths : 10 - fifths) << m;
        EXPECT_EQ(key[0]->GetU8(MarkBlock::Flags), m % 2) << m;
    }

    // No time element: no time signature, two staves with the F clef on the second.
    TCvScore noTime;
    ReadFile(noTime, CorpusFile("11b-TimeSignatures-NoTime.xml"));
    EXPECT_TRUE(ColumnItems(noTime, 0, ikTimeSignature).empty());
    EXPECT_EQ(noTime.GetPiece(0)->GetPart(0)->StaffCount(), 2);
    const std::vector<TCvItem*> bass = ItemsOf(noTime, 0, 0, ikClef);
    ASSERT_EQ(bass.size(), 2u);
    EXPECT_EQ(bass[1]->GetU8(MarkBlock::Value), 2);
    EXPECT_EQ(bass[1]->GetU8(MarkBlock::VoiceKey), 16);

    // 3+2/8 is five eighths, 5+3+1/4 nine quarters.
    TCvScore compound;
    ReadFile(compound, CorpusFile("11c-TimeSignatures-CompoundSimple.xml"));
    EXPECT_EQ(ColumnItems(compound, 0, ikTimeSignature).at(0)->GetU16(MarkBlock::Length), 0x0508);
    EXPECT_EQ(ColumnItems(compound, 1, ikTimeSignature).at(0)->GetU16(MarkBlock::Length), 0x0904);
    EXPECT_EQ(compound.GetPiece(0)->Pickup(), 0);
}

TEST_F(MusicXMLCorpus, ChordsTupletsAndGraceNotes)
{
    TCvScore chord;
    ReadFile(chord, CorpusFile("21a-Chord-Basic.xml"));
    const std::vector<TCvItem*> notes = ItemsOf(chord, 0, 0, ikNote);
    ASSERT_EQ(notes.size(), 2u);
    for (const TCvItem* note : notes) {
        EXPECT_EQ(U16(note, NoteBlock::Position), 0);
        EXPECT_TRUE(note->GetU8(NoteBlock::Flags) & nfChord);
    }
    EXPECT_EQ(U16(ItemsOf(chord, 0, 0, ikPause).at(0), PauseBlock::Position), 128);

    TCvScore tuplets;
    ReadFile(tuplets, CorpusFile("23b-Tuplets-Styles.xml"));
    const std::vector<TCvItem*> triplet = ItemsOf(tuplets, 0, 0, ikNote);
    ASSERT_GE(triplet.size(), 3u);
    EXPECT_EQ(U16(triplet[0], NoteBlock::Duration), 42);
    EXPECT_EQ(U16(triplet[1], NoteBlock::Position), 42);
    EXPECT_EQ(U16(triplet[1], NoteBlock::Duration), 43);
    EXPECT_EQ(U16(triplet[2], NoteBlock::Position), 85);
    const auto* mark = static_cast<const TCvMark*>(ItemsOf(tuplets, 0, 0, ikTuplet).at(0));
    EXPECT_EQ(mark->GetU8(MarkBlock::Value), 3);
    EXPECT_EQ(mark->Table(), (std::vector<uint16_t>{42, 43, 43}));

    // A chord of two grace notes before the third note, in one group.
    TCvScore grace;
    ReadFile(grace, CorpusFile("24b-ChordAsGraceNote.xml"));
    const std::vector<TCvItem*> groups = ItemsOf(grace, 0, 0, ikGraceGroup);
    ASSERT_EQ(groups.size(), 2u);
    const auto* group = static_cast<const TCvVorschlag*>(groups[0]);
    EXPECT_EQ(U16(group, GraceBlock::Position), 128);
    ASSERT_EQ(group->NoteCount(), 2);
    EXPECT_EQ(PitchName(group->GetNote(0)) + " " + PitchName(group->GetNote(1)), "D5 F5");
    EXPECT_EQ(U16(group->GetNote(1), NoteBlock::Position), 0);
    EXPECT_EQ(ItemsOf(grace, 0, 0, ikNote).size(), 4u);
}

TEST_F(MusicXMLCorpus, RepeatsAndVoltas)
{
    TCvScore simple;
    ReadFile(simple, CorpusFile("45a-SimpleRepeat.xml"));
    const std::vector<TCvItem*> end = ColumnItems(simple, 0, 156);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(U16(end[0], MarkBlock::Position), 512);
    EXPECT_EQ(ColumnItems(simple, 1, 158).size(), 1u);

    // Endings are voltas over their measures, the last one open; the repeat
    // after the first ending stays.
    TCvScore voltas;
    ReadFile(voltas, CorpusFile("45b-RepeatWithAlternatives.xml"));
    const std::vector<TCvItem*> first = ColumnItems(voltas, 1, ikVolta), second = ColumnItems(voltas, 2, ikVolta);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(static_cast<const TCvMark*>(first[0])->PassList(), "1.");
    EXPECT_EQ(static_cast<const TCvMark*>(second[0])->PassList(), "2.");
    EXPECT_EQ(U16(first[0], MarkBlock::Length), 1);
    EXPECT_EQ(first[0]->GetU8(MarkBlock::Flags) & MarkBlock::VoltaOpen, 0);
    EXPECT_EQ(second[0]->GetU8(MarkBlock::Flags) & MarkBlock::VoltaOpen, MarkBlock::VoltaOpen);
    EXPECT_EQ(ColumnItems(voltas, 1, 156).size(), 1u);
    // Barlines that only carry an ending draw no bar.
    EXPECT_TRUE(ColumnItems(voltas, 1, 157).empty());
    EXPECT_TRUE(ColumnItems(voltas, 2, 157).empty());
    EXPECT_EQ(ColumnItems(voltas, 3, 158).size(), 1u);
}

TEST_F(MusicXMLCorpus, LyricsAndChordSymbols)
{
    TCvScore lyrics;
    ReadFile(lyrics, CorpusFile("61a-Lyrics.xml"));
    std::string syllables;
    for (const TCvItem* lyric : ItemsOf(lyrics, 0, 0, ikLyric)) {
        const auto* l = static_cast<const TCvLyric*>(lyric);
        syllables += (l->GetU8(LyricBlock::Byte3) & 1 ? "-" : " ") + l->Lines().at(0);
        EXPECT_EQ(l->GetU8(LyricBlock::Line), 0);
    }
    EXPECT_EQ(syllables, " Tra-la-li Ja!");

    // Each chord symbol is named with its kind, its altered and added tones.
    auto names = [](const TCvScore& Score, int Measure) {
        std::vector<std::string> out;
        for (const TCvItem* chord : ItemsOf(Score, 0, Measure, ikChordSymbol)) {
            std::string name;
            for (const TCvChordRecord& token : static_cast<const TCvChord*>(chord)->Records()) name += token.Text;
            out.push_back(name);
        }
        return out;
    };
    for (const auto& [name, last] : {std::pair<const char*, const char*>{"71a-Chordnames.xml", "A+5"},
                                     std::pair<const char*, const char*>{"71c-ChordsFrets.xml", "C"}}) {
        SCOPED_TRACE(name);
        TCvScore chords;
        ReadFile(chords, CorpusFile(name));
        const std::vector<TCvItem*> symbols = ItemsOf(chords, 0, 0, ikChordSymbol);
        ASSERT_EQ(symbols.size(), 4u);
        // C major, C major seventh with a raised eleventh, B seventh with a
        // raised fifth and ninth, E flat with an added second (a ninth).
        EXPECT_EQ(names(chords, 0), (std::vector<std::string>{"C", "Cmaj7#11", "B7#5#9", "Ebadd9"}));
        EXPECT_EQ(static_cast<const TCvChord*>(symbols[2])->Data(), (std::vector<uint8_t>{4, 0, 6, 0x12, 0x95, 0xC5}));
        EXPECT_EQ(U16(symbols[3], ChordBlock::Position), 384);
        EXPECT_EQ(names(chords, 1), (std::vector<std::string>{"Gm", "D#maj7", "Adim7", last}));
    }
}

// A note's beams beyond the first come from its type and go out again as
// beam elements of every level.
TEST_F(MusicXMLCorpus, ShortValuesCarryTheirFurtherBeams)
{
    auto levels = [](const TCvScore& Score) {
        std::vector<int> out;
        for (const TCvItem* note : ItemsOf(Score, 0, 0, ikNote))
            out.push_back(note->GetU16(NoteBlock::Length) << 8 | note->GetU8(NoteBlock::Beam) >> 4);
        return out;
    };
    TCvScore read, back;
    ReadFile(read, CorpusFile("03e-Rhythm-SecondaryBeamBreaks.musicxml"));
    const std::vector<int> thirtySeconds(8, 16 << 8 | 2);
    std::vector<int> first = levels(read);
    first.resize(std::min<size_t>(first.size(), 8));
    EXPECT_EQ(first, thirtySeconds);
    LayOut(*read.GetPiece(0));
    const std::string xml = WriteText(read);
    EXPECT_NE(xml.find("<beam number=\"3\">begin</beam>"), std::string::npos);
    ReadText(back, xml);
    EXPECT_EQ(levels(back), levels(read));
}

} // namespace MusicXMLCorpusTestCases
