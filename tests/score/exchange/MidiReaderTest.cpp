// Reading Standard MIDI Files: chunks, refusals, channel messages, parts per
// channel, texts and syllables, time signatures and tempi.

#include "MidiFiles.h"

#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace MidiFiles;

namespace {

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) Append(out, p);
    return out;
}

const TCvPart* OnlyPart(const TCvScore& score)
{
    const TCvPiece* piece = score.GetPiece(0);
    return piece && piece->PartCount() == 1 ? piece->GetPart(0) : nullptr;
}

std::vector<const TCvItem*> Lyrics(const TCvPart* part)
{
    std::vector<const TCvItem*> out;
    for (const TCvMeasure* m : part->Measures())
        for (const TCvItem* item : m->Items())
            if (item->Kind() == 33 || item->Kind() == 34) out.push_back(item);
    return out;
}

std::string Line(const TCvItem* lyric)
{
    const auto& lines = static_cast<const TCvLyric*>(lyric)->Lines();
    return lines.empty() ? std::string() : lines[0];
}

} // namespace

TEST(MidiReader, RefusesWhatItCannotRead)
{
    TTrack scale;
    scale.Note(0, 0, KeyC4, 128);
    const std::vector<uint8_t> good = File({scale});
    std::vector<uint8_t> cut = good;
    cut.pop_back();
    std::vector<uint8_t> trailing = good;
    Append(trailing, {0x2A});
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Message;
    } cases[] = {
        {"empty", {}, "This is not a MIDI file"},
        {"text",
         {'n', 'o', 't', ' ', 'a', ' ', 'm', 'i', 'd', 'i', ' ', 'f', 'i', 'l', 'e'},
         "This is not a MIDI file"},
        {"track before header", Concat({scale.Bytes(), Header(128)}), "This is not a MIDI file"},
        {"no header at all", Chunk("Junk", {1, 2, 3}), "This is not a MIDI file"},
        {"division 0", Concat({Header(0), scale.Bytes()}), "The MIDI file gives 0 ticks per quarter note"},
        {"SMPTE division", Concat({Header(0xE728), scale.Bytes()}),
         "MIDI files timed in SMPTE frames are not supported"},
        {"short header", Concat({Chunk("MThd", {0, 0, 0, 1}), scale.Bytes()}),
         "The MIDI file is damaged: a chunk runs past the end of the file"},
        {"last chunk cut", cut, "The MIDI file is damaged: a chunk runs past the end of the file"},
        {"bytes after the last chunk", trailing, "The MIDI file is damaged: a chunk runs past the end of the file"},
    };
    for (const auto& c : cases) {
        TCvScore score;
        try {
            Import(score, c.Bytes);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
        EXPECT_EQ(score.UpdateCount, 0) << c.Name;
        EXPECT_EQ(score.UndoLockCount, 0) << c.Name;
        EXPECT_EQ(score.PieceCount(), 1) << c.Name;
    }
}

// The import reports its progress as it goes, reading and building; a
// handler that raises ends it with its own exception.
TEST(MidiReader, ProgressIsReportedAndACancelEndsTheImport)
{
    TTrack many, other;
    for (int i = 0; i < 20000; ++i) many.Note(0, 0, 60 + i % 12, 8); // 40,000 events
    other.Note(0, 1, 60, 128);
    const std::vector<uint8_t> bytes = File({many, other});
    std::vector<std::pair<int64_t, int64_t>> reports;
    TCvScore score;
    score.OnImportProgress = [&](int64_t Done, int64_t Total) { reports.emplace_back(Done, Total); };
    Import(score, bytes);
    ASSERT_GE(reports.size(), 5u); // per chunk, twice within the long track, per part
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, reports[0].second);
        EXPECT_LE(reports[i].first, reports[i].second);
        if (i > 0) EXPECT_GE(reports[i].first, reports[i - 1].first);
    }
    EXPECT_EQ(reports.back().first, reports.back().second);
    EXPECT_EQ(score.GetPiece(0)->PartCount(), 2);

    for (size_t stop : {size_t{0}, reports.size() - 1}) {
        TCvScore cancelled;
        size_t seen = 0;
        cancelled.OnImportProgress = [&](int64_t, int64_t) {
            if (seen++ == stop) throw EAbort();
        };
        EXPECT_THROW(Import(cancelled, bytes), EAbort) << stop;
        EXPECT_EQ(seen, stop + 1);
        EXPECT_EQ(cancelled.UpdateCount, 0);
    }
}

TEST(MidiReader, NoteOnsAndOffsMakeTheNotes)
{
    TTrack t;
    t.On(0, 0, KeyC4);
    t.Raw(128, {KeyC4, 0});      // running status; velocity 0 closes
    t.Raw(0, {KeyC4 + 2, 90});   // D on at 128
    t.Raw(128, {KeyC4 + 2, 80}); // D struck again at 256: the first D ends there
    t.Off(128, 0, KeyC4 + 2);    // the second D ends at 384
    t.Off(0, 1, KeyC4);          // channel 1 has no part: ignored
    t.On(0, 0, KeyC4 + 7);       // G never ends: dropped
    TCvScore score;
    Import(score, File({t}));
    const TCvPart* part = OnlyPart(score);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Channel(), 0);
    const TCvMeasure* m = part->GetMeasure(0);
    EXPECT_EQ(Notes(m),
              (std::vector<TPlaced>{{0, PitchC, 128, 128, 0}, {128, PitchD, 128, 128, 0}, {256, PitchD, 128, 128, 0}}));
    const auto notes = ItemsOfKind(m->Items(), ikNote);
    EXPECT_EQ(notes[1]->GetU8(NoteBlock::Velocity), 90);
    EXPECT_EQ(notes[2]->GetU8(NoteBlock::Velocity), 80);
    // The rest of the measure is a quarter rest.
    // Middle C reaches low: a piano part on two staves. The upper one ends with a
    // quarter rest, the lower one is empty.
    ASSERT_EQ(part->StaffCount(), 2);
    std::vector<std::vector<int>> rests; // position, length, voice key
    for (const TCvItem* r : ItemsOfKind(m->Items(), ikPause))
        rests.push_back({r->GetU16(0), r->GetU16(4), r->GetU8(6)});
    EXPECT_EQ(rests, (std::vector<std::vector<int>>{{0, 512, 16}, {384, 128, 0}}));
}

TEST(MidiReader, SystemsButTheLastReachTheRightMargin)
{
    // On a new score's page (a document window's), four measures of quarters
    // stand on one system, and of a longer piece every system but the last
    // reaches the right margin.
    auto import = [](int Quarters) {
        TTrack t;
        for (int k = 0; k < Quarters; ++k) t.Note(0, 0, KeyC4 + 12 + k % 8, 128);
        auto score = std::make_unique<TCvScore>();
        score->Page()->PutNewScorePage();
        Import(*score, File({t}));
        return score;
    };
    const auto short_ = import(16);
    ASSERT_GE(OnlyPart(*short_)->MeasureCount(), 4);
    EXPECT_EQ(short_->PageCount, 1);
    ASSERT_FALSE(short_->PageRecords().empty());
    EXPECT_EQ(short_->PageRecords()[0]->SystemCount, 1);

    const auto long_ = import(160);
    std::vector<std::pair<int, int>> ends; // each system's last measure's right edge, and its own
    for (int p = 0; p < long_->PageCount; ++p)
        for (int k = 0; k < long_->PageRecords()[p]->SystemCount; ++k) {
            const TCvLayoutSystem& system = *long_->PageRecords()[p]->Systems[k];
            ends.emplace_back(system.Measures[system.MeasureCount - 1]->Right, system.Right);
        }
    ASSERT_GE(ends.size(), 3u);
    for (size_t k = 0; k + 1 < ends.size(); ++k) EXPECT_NEAR(ends[k].first, ends[k].second, 8) << "system " << k;
    EXPECT_LT(ends.back().first, ends.back().second);
}

TEST(MidiReader, FileTicksBecomeScoreTicksByTheDivision)
{
    for (const uint16_t division : {96, 480, 1}) {
        TTrack t;
        t.Note(division, 0, KeyC4, division); // a quarter after a quarter's rest
        TCvScore score;
        Import(score, File({t}, division));
        const TCvPart* part = OnlyPart(score);
        ASSERT_TRUE(part);
        EXPECT_EQ(Notes(part->GetMeasure(0)), (std::vector<TPlaced>{{128, PitchC, 128, 128, 0}})) << division;
    }
}

TEST(MidiReader, TracksOfEveryFormatGoIntoOnePieceAndShareAPartPerChannel)
{
    for (const uint16_t format : {0, 1, 2}) {
        TTrack first, second, third;
        first.Note(0, 0, KeyC4, 128);
        second.Note(128, 0, KeyC4 + 4, 128);
        third.Program(0, 3, 40).Note(0, 3, KeyC4 + 7, 256);
        TCvScore score;
        Import(score, File({first, second, third}, 128, format));
        ASSERT_EQ(score.PieceCount(), 1);
        const TCvPiece* piece = score.GetPiece(0);
        ASSERT_EQ(piece->PartCount(), 2) << format;
        const TCvPart* shared = piece->GetPart(0);
        const TCvPart* violin = piece->GetPart(1);
        EXPECT_EQ(shared->Channel(), 0);
        // The tracks of a format-1 file keep a staff each, as a piano's hands.
        const int secondKey = format == 1 ? 16 : 0;
        EXPECT_EQ(Notes(shared->GetMeasure(0)),
                  (std::vector<TPlaced>{{0, PitchC, 128, 128, 0}, {128, PitchE, 128, 128, secondKey}}))
            << format;
        EXPECT_EQ(violin->Channel(), 3);
        EXPECT_EQ(violin->Instrument(), 40);
        EXPECT_EQ(Notes(violin->GetMeasure(0)), (std::vector<TPlaced>{{0, PitchG, 256, 256, 0}}));
    }
}

TEST(MidiReader, NamesVolumePanAndRightsGoToTheScore)
{
    TTrack t;
    t.Meta(0, 3, std::string("Flute\0junk", 10)).Meta(0, 2, "(c) A").Meta(0, 2, " B");
    t.Raw(0, {0xB2, 7, 100}).Raw(0, {0xB2, 10, 20}).Raw(0, {0xB2, 1, 5});
    t.Note(0, 2, KeyC4, 128);
    TCvScore score;
    Import(score, File({t}));
    const TCvPart* part = OnlyPart(score);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Name(), "Flute");
    EXPECT_EQ(part->Volume(), 100);
    EXPECT_EQ(part->Pan(), 20);
    EXPECT_EQ(part->Channel(), 2); // the named part takes the channel of its first notes
    EXPECT_EQ(score.Rights, "(c) A B");
}

TEST(MidiReader, DataBytesOutOfRangeNeverReachTheScore)
{
    TTrack t;
    t.Raw(0, {0xC0, 0x85});        // program beyond 127
    t.Raw(0, {0xB0, 7, 0x90});     // volume beyond 127
    t.Raw(0, {0x90, KeyC4, 0xC8}); // velocity beyond 127
    t.KeySignature(0, 9).KeySignature(0, -8).KeySignature(0, 2, 5);
    t.Note(0, 0, KeyC4 + 2, 128);
    TCvScore score;
    Import(score, File({t}));
    const TCvPart* part = OnlyPart(score);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Instrument(), 0);
    EXPECT_EQ(part->Volume(), 255);
    EXPECT_EQ(Notes(part->GetMeasure(0)), (std::vector<TPlaced>{{0, PitchD, 128, 128, 0}}));
    // Only the key signature of the new measure, none from the file.
    EXPECT_EQ(ItemsOfKind(part->GetMeasure(0)->Items(), ikKeySignature).size(), 1u);
}

TEST(MidiReader, MalformedEventsEndTheirTrackOnlyAndAreReported)
{
    // A quantity of five bytes, and a meta event longer than its track: the
    // second is damage.
    TTrack longQuantity, longMeta, later;
    longQuantity.Note(0, 0, KeyC4, 128).Raw(0, {0x81, 0x80, 0x80, 0x80, 0x00, 0x90, KeyC4 + 4, 100});
    longMeta.Note(0, 1, KeyC4 + 2, 128).Raw(0, {0xFF, 0x01, 0x7F, 'a'});
    later.Note(0, 2, KeyC4 + 7, 128);
    std::vector<uint8_t> bytes = Header(128, 1, 3);
    Append(bytes, longQuantity.Bytes());
    std::vector<uint8_t> meta = longMeta.Bytes();
    meta.resize(meta.size() - 4); // no end-of-track: the text's length passes the chunk
    meta[7] = static_cast<uint8_t>(meta.size() - 8);
    Append(bytes, meta);
    Append(bytes, later.Bytes());
    TCvScore score;
    // The score is built from what was read, then the damage is reported.
    try {
        Import(score, bytes);
        ADD_FAILURE() << "the damage is not reported";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "The MIDI file is damaged: an event runs past the end of track 2; what comes before it was read");
    }
    const TCvPiece* piece = score.GetPiece(0);
    ASSERT_EQ(piece->PartCount(), 3);
    EXPECT_EQ(Notes(piece->GetPart(0)->GetMeasure(0)), (std::vector<TPlaced>{{0, PitchC, 128, 128, 0}}));
    EXPECT_EQ(Notes(piece->GetPart(1)->GetMeasure(0)), (std::vector<TPlaced>{{0, PitchD, 128, 128, 0}}));
    EXPECT_EQ(Notes(piece->GetPart(2)->GetMeasure(0)), (std::vector<TPlaced>{{0, PitchG, 128, 128, 0}}));
}

TEST(MidiReader, LyricEventsWithoutSlashesGoToTheDescription)
{
    TTrack t;
    t.Meta(0, 5, "Hello ").Meta(0, 5, "world").Meta(0, 5, "HELLO ").Meta(0, 5, "@KMIDI");
    t.Note(0, 0, KeyC4, 128);
    TCvScore score;
    Import(score, File({t}));
    EXPECT_EQ(score.Description, (std::vector<std::string>{"Hello ", "world"}));
    EXPECT_TRUE(Lyrics(OnlyPart(score)).empty());
}

TEST(MidiReader, KaraokeTextsBecomeSyllables)
{
    TTrack words, tune;
    words.Meta(0, 1, "@KMIDI KARAOKE FILE").Meta(0, 1, "@TTitle");
    words.Meta(0, 1, "/Ma-").Meta(128, 1, "ry ").Meta(128, 5, "had").Meta(128, 6, "Fine");
    tune.Note(0, 0, KeyC4, 128).Note(0, 0, KeyC4 + 2, 128).Note(0, 0, KeyC4 + 4, 128).Note(0, 0, KeyC4 + 5, 128);
    TCvScore score;
    Import(score, File({words, tune}));
    const TCvPart* part = OnlyPart(score);
    ASSERT_TRUE(part);
    const auto lyrics = Lyrics(part);
    ASSERT_EQ(lyrics.size(), 4u);
    const struct {
        uint8_t Kind;
        int Position;
        const char* Text;
        uint8_t Flags; // bit 0 hyphen from the syllable before, bit 1 line start
    } expected[] = {{33, 0, "Ma", 0x02}, {33, 128, "ry", 0x01}, {33, 256, "had", 0}, {34, 384, "Fine", 0}};
    for (size_t i = 0; i < lyrics.size(); ++i) {
        EXPECT_EQ(lyrics[i]->Kind(), expected[i].Kind) << i;
        EXPECT_EQ(lyrics[i]->GetU16(0), expected[i].Position) << i;
        EXPECT_EQ(Line(lyrics[i]), expected[i].Text) << i;
        EXPECT_EQ(lyrics[i]->GetU8(3), expected[i].Flags) << i;
        EXPECT_EQ(lyrics[i]->GetI16(6), 256) << i;
    }
    EXPECT_TRUE(score.Description.empty());
}

// Texts and syllables of a file opened in a document window: what stands at
// one time, long texts of neighbouring notes and a system's last syllable
// keep their ink apart and inside the right margin.
TEST(MidiReader, TextsAndSyllablesKeepTheirInkApart)
{
    const struct {
        const char* Name;
        std::vector<std::pair<uint32_t, std::string>> Texts; // delta, text event
        int Quarters;
        const char* Syllables; // the texts that stay syllables of line 0
    } cases[] = {
        {"a text and the first syllable at one time",
         {{0, "Testing the words of a song.\n"}, {0, "\\Ma"}, {128, "ry "}, {128, "had "}, {128, "a "}},
         8,
         "Ma ry had a"},
        {"two texts at one time", {{0, "This test sets the range."}, {0, "The range is two semitones."}}, 8, ""},
        {"long texts of neighbouring notes",
         {{0, "Pitch bend range is set to half a semitone."},
          {128, "Pitch bend range is set to one octave."},
          {128, "Pitch bend range is set to two octaves."}},
         8,
         ""},
        {"syllables on every note", {}, 40, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTrack words, tune;
        std::vector<std::pair<uint32_t, std::string>> texts = c.Texts;
        // Long words on every note: the spacing makes their room, up to the
        // end of each system, and each stays under its note.
        const bool everyNote = !c.Syllables;
        if (everyNote)
            for (int k = 0; k < c.Quarters; ++k) texts.emplace_back(k ? 128 : 0, "Syllable" + std::to_string(k));
        for (const auto& [delta, text] : texts) words.Meta(delta, 1, text);
        for (int k = 0; k < c.Quarters; ++k) tune.Note(0, 0, KeyC4 + 12 + k % 5, 128);
        TCvScore score;
        score.Page()->PutNewScorePage();
        Import(score, File({words, tune}));
        const TCvPart* part = OnlyPart(score);
        ASSERT_TRUE(part);
        const auto lyrics = Lyrics(part);
        ASSERT_EQ(lyrics.size(), texts.size());
        std::string line0;
        for (const TCvItem* lyric : lyrics)
            if (lyric->GetU8(LyricBlock::Line) == 0 && Line(lyric).find(' ') == std::string::npos)
                line0 += (line0.empty() ? "" : " ") + Line(lyric);
        if (!everyNote) EXPECT_EQ(line0, c.Syllables);
        int systems = 0;
        for (int p = 0; p < score.PageCount; ++p) systems += score.PageRecords()[p]->SystemCount;
        if (everyNote) EXPECT_GE(systems, 3);
        for (size_t i = 0; i < lyrics.size(); ++i) {
            const TCvCalcItem* a = lyrics[i]->Placement();
            ASSERT_TRUE(a && a->Row && a->Row->System) << Line(lyrics[i]);
            if (everyNote) {
                const TCvItem* note = nullptr;
                for (const TCvItem* n : ItemsOfKind(lyrics[i]->GetMeasure()->Items(), ikNote))
                    if (n->GetU16(NoteBlock::Position) == lyrics[i]->GetU16(LyricBlock::Position)) note = n;
                ASSERT_TRUE(note && note->Placement());
                const TRect& head = note->Placement()->Box;
                EXPECT_NEAR(a->Box.Left + a->Box.Right, head.Left + head.Right, 32)
                    << Line(lyrics[i]) << " off its note";
            }
            EXPECT_LE(a->Box.Right, a->Row->System->Right) << Line(lyrics[i]) << " runs past the right margin";
            EXPECT_GE(a->Box.Left, a->Row->System->Left - 8) << Line(lyrics[i]) << " starts left of the system";
            for (size_t j = i + 1; j < lyrics.size(); ++j) {
                const TCvCalcItem* b = lyrics[j]->Placement();
                ASSERT_TRUE(b);
                const bool meet = a->Box.Left < b->Box.Right && b->Box.Left < a->Box.Right &&
                    a->Box.Top < b->Box.Bottom && b->Box.Top < a->Box.Bottom;
                EXPECT_FALSE(meet) << Line(lyrics[i]) << " meets " << Line(lyrics[j]) << " " << a->Box.Left << ","
                                   << a->Box.Top << "," << a->Box.Right << "," << a->Box.Bottom << " " << b->Box.Left
                                   << "," << b->Box.Top << "," << b->Box.Right << "," << b->Box.Bottom;
            }
        }
    }
}

TEST(MidiReader, TimeSignaturesTakeEffectAtTheNextBarLine)
{
    TTrack t;
    t.TimeSignature(0, 3, 2);         // 3/4 from the start
    t.TimeSignature(384 + 100, 6, 3); // inside measure 1: 6/8 from measure 2
    t.TimeSignature(0, 0, 2);         // no numerator: refused
    t.TimeSignature(0, 4, 8);         // denominator 256: refused
    t.Note(0, 0, KeyC4, 128);
    TCvScore score;
    Import(score, File({t}));
    const TCvPiece* piece = score.GetPiece(0);
    std::vector<std::pair<int, int>> signatures; // column, word
    for (int c = 0; c < piece->ColumnCount(); ++c)
        for (const TCvItem* item : ItemsOfKind(piece->GetColumn(c)->Items(), 4))
            signatures.push_back({c, item->GetU16(MarkBlock::Length)});
    EXPECT_EQ(signatures, (std::vector<std::pair<int, int>>{{0, 0x0304}, {2, 0x0608}}));
    EXPECT_EQ(ItemsOfKind(piece->GetColumn(0)->Items(), 37).size(), 1u);
    const auto numbering = ItemsOfKind(piece->GetColumn(0)->Items(), 27);
    ASSERT_EQ(numbering.size(), 1u);
    EXPECT_EQ(numbering[0]->GetU16(MarkBlock::Length), 1);
    // The note at 484 lies in measure 1 of 3/4 at 100; it snaps to the second beat.
    const TCvPart* part = OnlyPart(score);
    ASSERT_TRUE(part);
    EXPECT_EQ(Notes(part->GetMeasure(1)).size(), 1u);
    EXPECT_EQ(Notes(part->GetMeasure(1))[0].Position, 128);
}

TEST(MidiReader, WithoutTimeSignaturesEveryMeasureIsFourFour)
{
    TTrack t;
    t.Note(0, 0, KeyC4, 128).Note(512 + 256, 0, KeyC4, 128);
    TCvScore score;
    Import(score, File({t}));
    const TCvPiece* piece = score.GetPiece(0);
    int signatures = 0;
    for (const TCvColumn* column : piece->Columns())
        for (const TCvItem* item : ItemsOfKind(column->Items(), 4)) {
            ++signatures;
            EXPECT_EQ(item->GetU16(MarkBlock::Length), 0x0404);
        }
    EXPECT_EQ(signatures, 1);
    EXPECT_EQ(Notes(OnlyPart(score)->GetMeasure(1)), (std::vector<TPlaced>{{384, PitchC, 128, 128, 0}}));
}

// Quarters a minute to the nearest.
TEST(MidiReader, TempoChangesBecomeTempoMarksAtQuantisedPlaces)
{
    TTrack t;
    t.Tempo(0, 500000).Tempo(10, 400000); // both at 0 once quantised: the later holds
    t.Tempo(512 + 128 - 10, 1000000);     // measure 1 at 128
    t.Tempo(128, 652174);                 // 91.9999: 92 as sequencers write it
    t.Tempo(0, 0);                        // no tempo: refused
    t.Note(0, 0, KeyC4, 128);
    TCvScore score;
    Import(score, File({t}));
    const TCvPiece* piece = score.GetPiece(0);
    std::vector<std::vector<int>> tempi; // column, position, tempo, vertical offset
    for (int c = 0; c < piece->ColumnCount(); ++c)
        for (const TCvItem* item : ItemsOfKind(piece->GetColumn(c)->Items(), 6))
            tempi.push_back({c, item->GetU16(MarkBlock::Position), item->GetU16(MarkBlock::Length),
                             item->GetI16(MarkBlock::OffsetY), item->GetU8(MarkBlock::Value)});
    EXPECT_EQ(tempi,
              (std::vector<std::vector<int>>{{0, 0, 150, -128, 2}, {1, 128, 60, -128, 2}, {1, 256, 92, -128, 2}}));
}

TEST(MidiReader, RiffWrappedFilesReadAsTheFileInside)
{
    TTrack t;
    t.Note(0, 0, KeyC4, 256);
    const std::vector<uint8_t> smf = File({t});
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D'};
    Append(riff, {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}); // odd length, padded
    const auto n = static_cast<uint32_t>(smf.size());
    Append(riff, {'d', 'a', 't', 'a', static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0, 0});
    Append(riff, smf);
    TCvScore score;
    Import(score, riff);
    const TCvPart* part = OnlyPart(score);
    ASSERT_TRUE(part);
    EXPECT_EQ(Notes(part->GetMeasure(0)), (std::vector<TPlaced>{{0, PitchC, 256, 256, 0}}));
}

TEST(MidiReader, DrumsTakeTheirStaffPlaceFromTheDrumMap)
{
    TCvScore score;
    score.SetDrumMapEntry(38, "Snare", true, 23 + 5 * 7 + 2, 1); // E of octave 5, instrument 1
    score.SetDrumMapEntry(42, "Hi-hat", false, 23 + 6 * 7, 0);   // not played: an ordinary note
    TTrack t;
    t.Note(0, 9, 38, 128).Note(0, 9, 42, 128);
    Import(score, File({t}));
    const TCvPart* part = OnlyPart(score);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Channel(), 9);
    const auto notes = ItemsOfKind(part->GetMeasure(0)->Items(), ikNote);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->GetU8(NoteBlock::Pitch), PitchE);
    EXPECT_EQ(notes[0]->GetU8(NoteBlock::HeadStyle), 6);
    EXPECT_EQ(notes[1]->GetU8(NoteBlock::Pitch), 3 * 16 + 3); // key 42: F sharp of octave 3
    EXPECT_EQ(notes[1]->GetU8(NoteBlock::HeadStyle), 0);
    for (const TCvItem* clef : ItemsOfKind(part->GetMeasure(0)->Items(), 2))
        EXPECT_EQ(clef->GetU8(MarkBlock::Value), 15);
}

// A note longer than a note can last is cut short, and one past the last
// measure a score holds is left out: the score keeps what it can hold, and the
// user is told what it could not.
TEST(MidiReader, NotesTheScoreCannotHoldAreTold)
{
    TTrack track;
    track.Note(0, 0, KeyC4, 128).Note(0, 0, KeyC4 + 2, 70000);
    TCvScore longNote;
    try {
        Import(longNote, File({track}));
        ADD_FAILURE() << "the cut note is not told";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "The MIDI file has notes a score cannot hold: 0 past measure 10000 were left out and 1 "
                     "were cut short; the rest was read");
    }
    // The cut note sounds from the start, with the C, tied on to the bar line.
    EXPECT_EQ(Timing(longNote.GetPiece(0)->GetPart(0)->GetMeasure(0)),
              (std::vector<std::vector<int>>{{0, 128, 128}, {128, 256, 256}, {384, 128, 128}}));

    TTrack past;
    past.Note(0, 0, KeyC4, 128).Note(512 * 10000, 0, KeyC4 + 4, 128);
    TCvScore far;
    try {
        Import(far, File({past}));
        ADD_FAILURE() << "the note left out is not told";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "The MIDI file has notes a score cannot hold: 1 past measure 10000 were left out and 0 "
                     "were cut short; the rest was read");
    }
    EXPECT_EQ(Notes(far.GetPiece(0)->GetPart(0)->GetMeasure(0)).size(), 1u);
}

// A delta past 100,000,000 ticks ends its track: the notes it leaves out are
// counted with the notes past the measures a score holds, and told; the one
// waiting for its note-off ends where the track stops and is told as cut short.
TEST(MidiReader, ADeltaTooLongEndsItsTrackAndTheNotesLeftOutAreTold)
{
    const struct {
        const char* Name;
        std::function<void(TTrack&)> Events;
        int LeftOut;
        size_t Kept; // notes of the track in the score
        int Cut = 0;
    } cases[] = {
        {"a note after a long pause", [](TTrack& t) { t.Note(0, 0, KeyC4, 128).Note(100000001, 0, KeyC4 + 4, 128); }, 1,
         1},
        {"a note-off 0x0FFFFFFF ticks late",
         [](TTrack& t) {
             t.Note(0, 0, KeyC4, 128).On(0, 0, KeyC4 + 2).Off(0x0FFFFFFF, 0, KeyC4 + 2);
             t.Note(0, 0, KeyC4 + 4, 128).Raw(0, {0x90, KeyC4 + 5, 0}).Note(0, 0, KeyC4 + 7, 128);
         },
         2, 2, 1},
        {"the longest delta read", [](TTrack& t) { t.Note(0, 0, KeyC4, 128).Note(100000000 - 128, 0, KeyC4 + 4, 128); },
         1, 1},
    };
    for (const auto& c : cases) {
        TTrack cut, other;
        c.Events(cut);
        other.Note(0, 1, KeyC4 + 12, 128);
        TCvScore score;
        try {
            Import(score, File({cut, other}));
            ADD_FAILURE() << c.Name << ": the notes left out are not told";
        } catch (const EPartlyRead& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The MIDI file has notes a score cannot hold: " + std::to_string(c.LeftOut) +
                          " past measure 10000 were left out and " + std::to_string(c.Cut) +
                          " were cut short; the rest was read")
                << c.Name;
        }
        const TCvPiece* piece = score.GetPiece(0);
        ASSERT_EQ(piece->PartCount(), 2) << c.Name;
        EXPECT_EQ(Notes(piece->GetPart(0)->GetMeasure(0)).size(), c.Kept) << c.Name;
        EXPECT_EQ(Notes(piece->GetPart(1)->GetMeasure(0)).size(), 1u) << c.Name;
    }
}

// A note waiting for its note-off where damage ends its track keeps what was
// played up to there, and is told as cut short with the damage.
TEST(MidiReader, ANoteOpenWhereDamageEndsItsTrackIsKeptAndToldAsCutShort)
{
    TTrack damaged, later;
    damaged.Note(0, 0, KeyC4, 128).On(0, 0, KeyC4 + 2).Raw(256, {0xFF, 0x01, 0x7F, 'a'});
    later.Note(0, 1, KeyC4 + 7, 128);
    std::vector<uint8_t> bytes = Header(128, 1, 2);
    std::vector<uint8_t> chunk = damaged.Bytes();
    chunk.resize(chunk.size() - 4); // no end-of-track: the text's length passes the chunk
    chunk[7] = static_cast<uint8_t>(chunk.size() - 8);
    Append(bytes, chunk);
    Append(bytes, later.Bytes());
    TCvScore score;
    try {
        Import(score, bytes);
        ADD_FAILURE() << "the damage is not reported";
    } catch (const EPartlyRead& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The MIDI file is damaged: an event runs past the end of track 1; what comes before it was read. "
                  "The MIDI file has notes a score cannot hold: 0 past measure 10000 were left out and 1 were cut "
                  "short");
    }
    const TCvPiece* piece = score.GetPiece(0);
    ASSERT_EQ(piece->PartCount(), 2);
    EXPECT_EQ(Notes(piece->GetPart(0)->GetMeasure(0)),
              (std::vector<TPlaced>{{0, PitchC, 128, 128, 0}, {128, PitchD, 256, 256, 0}}));
    EXPECT_EQ(Notes(piece->GetPart(1)->GetMeasure(0)), (std::vector<TPlaced>{{0, PitchG, 128, 128, 0}}));
}

// A track cut short by damage and notes a score cannot hold: one message
// tells both, in every interface language's record.
TEST(MidiReader, DamageAndNotesLeftOutAreToldInOneMessage)
{
    TTrack past, damaged, alsoDamaged;
    past.Note(0, 0, KeyC4, 128).Note(512 * 10000, 0, KeyC4 + 4, 128);
    damaged.Note(0, 1, KeyC4 + 2, 128);
    alsoDamaged.Note(0, 2, KeyC4 + 7, 128);
    auto cutShort = [](const TTrack& t) {
        std::vector<uint8_t> bytes = t.Bytes();
        bytes.resize(bytes.size() - 2); // the end-of-track event without its type
        bytes[7] = static_cast<uint8_t>(bytes.size() - 8);
        return bytes;
    };
    for (const bool two : {false, true}) {
        std::vector<uint8_t> bytes = Header(128, 1, two ? 3 : 2);
        Append(bytes, past.Bytes());
        Append(bytes, cutShort(damaged));
        if (two) Append(bytes, cutShort(alsoDamaged));
        TCvScore score;
        try {
            Import(score, bytes);
            ADD_FAILURE() << "nothing is told";
        } catch (const EPartlyRead& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("The MIDI file is damaged: an event runs past the end of ") +
                          (two ? "tracks 2, 3" : "track 2") +
                          "; what comes before it was read. The MIDI file has notes a score cannot hold: 1 past "
                          "measure 10000 were left out and 0 were cut short");
            EXPECT_EQ(e.Ref().Record, "ScoreMessages");
            EXPECT_EQ(e.Ref().Args, (std::vector<std::string>{two ? "2, 3" : "2", "1", "10000", "0"}));
        }
        EXPECT_EQ(score.GetPiece(0)->PartCount(), two ? 3 : 2);
    }
}
