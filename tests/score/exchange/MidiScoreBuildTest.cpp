// Building the score from what the MIDI reader found: parts, staves and clefs,
// note values with dots and ties, chords and voices, spelling, rests, clef
// changes, track names and the page number.

#include "MidiFiles.h"

#include "platform/ScreenCanvas.h"
#include "score/model/items/Lyric.h"
#include "score/model/Page.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

using namespace MidiFiles;

namespace {

constexpr uint8_t Violin = 40;

const TCvPart* Part(const TCvScore& score, int index) { return score.GetPiece(0)->GetPart(index); }

// Accidental codes of a measure's notes in order; -1 for a note without one.
std::vector<int> Accidentals(const TCvMeasure* measure)
{
    std::vector<int> out;
    for (const TCvItem* note : ItemsOfKind(measure->Items(), ikNote)) {
        const auto marks = Attached(note, ikAccidental);
        out.push_back(marks.empty() ? -1 : marks[0]->GetU8(MarkBlock::Value));
    }
    return out;
}

std::vector<int> Pitches(const TCvMeasure* measure)
{
    std::vector<int> out;
    for (const TPlaced& n : Notes(measure)) out.push_back(n.Pitch);
    return out;
}

} // namespace

TEST(MidiScoreBuild, PartsWithoutNotesOrTextsLeaveThePiece)
{
    TTrack empty, notes;
    empty.Meta(0, 3, "Nothing").Program(0, 5, 10).Raw(0, {0xB5, 7, 90});
    notes.Program(0, 0, Violin).Note(0, 0, KeyC4 + 12, 128);
    TCvScore score;
    score.OneStaff = true;
    int changed = 0, instruments = 0;
    score.OnItemChanged = [&](TObject* sender, TObject*) { changed += dynamic_cast<TCvPart*>(sender) != nullptr; };
    score.OnGetInstrument = [&](TObject*, TCvPart*) { ++instruments; };
    Import(score, File({empty, notes}));
    ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
    EXPECT_EQ(Part(score, 0)->Channel(), 0);
    EXPECT_EQ(Part(score, 0)->Instrument(), Violin);
    EXPECT_EQ(instruments, 1);
    EXPECT_GE(changed, 1);
}

TEST(MidiScoreBuild, WithAViewAnEmptyImportGetsADefaultPartAndEveryImportAPageNumber)
{
    for (const bool withNotes : {false, true}) {
        TCvScore score;
        TCvWindow view;
        view.SetScore(&score);
        TTrack t;
        t.Meta(0, 3, "Only a name");
        if (withNotes) t.Note(0, 0, KeyC4 + 12, 128);
        Import(score, File({t}));
        const TCvPiece* piece = score.GetPiece(0);
        ASSERT_EQ(piece->PartCount(), 1) << withNotes;
        const TCvPart* part = piece->GetPart(0);
        EXPECT_EQ(part->StaffCount(), 1);
        EXPECT_EQ(part->Name(), withNotes ? "Only a name" : "");
        if (!withNotes) {
            EXPECT_EQ(part->Channel(), 1); // the first free channel
            EXPECT_EQ(ItemsOfKind(part->GetMeasure(0)->Items(), 2).size(), 1u);
        }
        const auto marks = ItemsOfKind(score.ScoreItems(), 215);
        ASSERT_EQ(marks.size(), 1u);
        const TCvPage& page = *score.Page();
        EXPECT_EQ(marks[0]->GetI16(0), 4 * page.PixelWidth() - 36);
        EXPECT_EQ(marks[0]->GetI16(2), 8 * (page.PixelHeight() - page.PixelBottomMargin()) - 96);
        EXPECT_EQ(marks[0]->GetU16(10), 0); // on every page
        view.SetScore(nullptr);
    }
    // Without a view the empty part is made all the same (a score without
    // parts could not be written and read again); no page number.
    TCvScore alone;
    TTrack t;
    t.Meta(0, 3, "Only a name");
    Import(alone, File({t}));
    ASSERT_EQ(alone.GetPiece(0)->PartCount(), 1);
    EXPECT_EQ(alone.GetPiece(0)->GetPart(0)->Channel(), 1);
    EXPECT_TRUE(ItemsOfKind(alone.ScoreItems(), 215).empty());
}

TEST(MidiScoreBuild, LowPianoPartsGetTwoStaves)
{
    const struct {
        const char* Name;
        uint8_t Program;
        bool OneStaff;
        int Staves;
        std::vector<int> Clefs;     // value of each clef of measure 0
        std::vector<int> VoiceKeys; // of the notes on keys 72, 50, 49
    } cases[] = {
        {"piano", 0, false, 2, {1, 2}, {0, 0, 16}},
        {"piano on one staff", 0, true, 1, {1}, {0, 0, 0}},
        {"violin", Violin, false, 1, {1}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        TTrack t;
        t.Program(0, 0, c.Program).Note(0, 0, 72, 128).Note(0, 0, 50, 128).Note(0, 0, 49, 128);
        TCvScore score;
        score.OneStaff = c.OneStaff;
        Import(score, File({t}));
        const TCvPart* part = Part(score, 0);
        EXPECT_EQ(part->StaffCount(), c.Staves) << c.Name;
        const TCvMeasure* m = part->GetMeasure(0);
        EXPECT_EQ(ItemsOfKind(m->Items(), 1).size(), c.Staves == 2 ? 1u : 0u) << c.Name;
        std::vector<int> clefs;
        for (const TCvItem* clef : ItemsOfKind(m->Items(), 2)) clefs.push_back(clef->GetU8(MarkBlock::Value));
        EXPECT_EQ(clefs, c.Clefs) << c.Name;
        std::vector<int> keys;
        for (const TPlaced& n : Notes(m)) keys.push_back(n.VoiceKey);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<int>{c.VoiceKeys.begin(), c.VoiceKeys.end()})) << c.Name;
    }
}

// A note whose note-off comes at its note-on, or before it (from another
// track of its part), is written as the shortest value the import gives, on
// the grid, however the part gets its staves: by its tracks, by pitch (also a
// part of several tracks that do not keep a staff each: the drums, a format-2
// file) or one staff.
TEST(MidiScoreBuild, NotesWithoutLengthTakeTheShortestValueOnEveryKindOfStaff)
{
    constexpr int High = 96, Low = 33; // Low alone gives a part two staves
    constexpr int Off = 37;            // off the grid
    const auto zero = [](int Channel) {
        TTrack t;
        t.On(Off, Channel, High).Off(0, Channel, High);
        return t;
    };
    const auto low = [](int Channel) {
        TTrack t;
        t.Note(0, Channel, Low, 128);
        return t;
    };
    TTrack late; // a note-on that a later track's note-off closes before it began
    late.On(Off, 0, High);
    TTrack early;
    early.Off(0, 0, High).Note(0, 0, Low, 128);
    TTrack both;
    both.On(0, 0, Low).On(Off, 0, High).Off(0, 0, High).Off(128 - Off, 0, Low);
    const struct {
        const char* Name;
        uint16_t Format;
        bool OneStaff;
        std::vector<TTrack> Tracks;
        int Staves;
        int HighAt; // the position of the note without length
    } cases[] = {
        {"drums in two tracks, by pitch", 1, false, {zero(9), low(9)}, 2, 32},
        {"format 2, by pitch", 2, false, {zero(0), low(0)}, 2, 32},
        {"a staff per track", 1, false, {zero(0), low(0)}, 2, 32},
        {"one staff", 1, true, {zero(0), low(0)}, 1, 0}, // a chord with the quarter
        {"one track, by pitch", 0, false, {both}, 2, 32},
        {"note-off before its note-on, by pitch", 2, false, {late, early}, 2, 32},
        {"note-off before its note-on, a staff per track", 1, false, {late, early}, 2, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore score;
        score.OneStaff = c.OneStaff;
        Import(score, File(c.Tracks, 128, c.Format));
        ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
        const TCvPart* part = Part(score, 0);
        EXPECT_EQ(part->StaffCount(), c.Staves);
        const std::vector<TPlaced> notes = Notes(part->GetMeasure(0));
        for (const TPlaced& n : notes) {
            EXPECT_EQ(n.Position % score.Quantize, 0) << n;
            EXPECT_GE(n.Display, score.Quantize) << n;
        }
        std::vector<TPlaced> high;
        std::copy_if(notes.begin(), notes.end(), std::back_inserter(high),
                     [](const TPlaced& n) { return n.Pitch >> 4 == 8; });
        ASSERT_EQ(high.size(), 1u) << testing::PrintToString(notes);
        EXPECT_EQ(high[0].Position, c.HighAt);
        EXPECT_EQ(high[0].Display, score.Quantize);
        EXPECT_EQ(high[0].Duration, score.Quantize);
    }
}

// The notes of a part that several tracks play into are quantised also when
// the pitch, not the track, chooses their staff.
TEST(MidiScoreBuild, TracksSplitByPitchAreQuantised)
{
    for (const auto& [format, channel] : {std::pair<uint16_t, int>{1, 9}, {2, 0}}) {
        SCOPED_TRACE(testing::Message() << "format " << format << ", channel " << channel);
        TTrack upper, lower;
        upper.Note(37, channel, 96, 90);
        lower.Note(0, channel, 33, 120);
        TCvScore score;
        Import(score, File({upper, lower}, 128, format));
        const TCvPart* part = Part(score, 0);
        ASSERT_EQ(part->StaffCount(), 2);
        EXPECT_EQ(Timing(part->GetMeasure(0)), (std::vector<std::vector<int>>{{0, 128, 128}, {32, 64, 64}}));
    }
}

TEST(MidiScoreBuild, NoteValuesTakeDotsAndTies)
{
    const struct {
        const char* Name;
        int Numerator, Exponent;
        int Start, Length;
        std::vector<std::vector<int>> First, Second; // position, value, sounding length of measures 0 and 1
        std::vector<int> Dots;                       // dot words of the pieces in measure 0 (-1: none)
        std::vector<int> Ties;                       // tie length of each piece in measure 0 (0: none)
        int Played;                                  // played length of the last piece (0: as written)
    } cases[] = {
        {"played a half longer: dotted", 4, 2, 0, 192, {{0, 128, 192}}, {}, {0}, {0}, 0},
        {"played as written: plain", 4, 2, 0, 128, {{0, 128, 128}}, {}, {-1}, {0}, 0},
        {"played a little short", 4, 2, 0, 120, {{0, 128, 128}}, {}, {-1}, {0}, 120},
        {"a quantised 192: tied", 2, 1, 0, 192, {{0, 128, 128}, {128, 64, 64}}, {}, {-1, -1}, {128, 0}, 0},
        {"over the bar line", 4, 2, 384, 256, {{384, 128, 128}}, {{0, 128, 128}}, {-1}, {128}, 128},
    };
    for (const auto& c : cases) {
        TTrack t;
        t.TimeSignature(0, c.Numerator, c.Exponent).Program(0, 0, Violin);
        t.Note(static_cast<uint32_t>(c.Start), 0, KeyC4 + 12, static_cast<uint32_t>(c.Length));
        TCvScore score;
        Import(score, File({t}));
        const TCvPart* part = Part(score, 0);
        EXPECT_EQ(Timing(part->GetMeasure(0)), c.First) << c.Name;
        EXPECT_EQ(Timing(part->GetMeasure(1)), c.Second) << c.Name;
        std::vector<int> dots, ties;
        for (const TCvItem* note : ItemsOfKind(part->GetMeasure(0)->Items(), ikNote)) {
            const auto d = Attached(note, 45);
            dots.push_back(d.empty() ? -1 : d[0]->GetU16(MarkBlock::Length));
            const auto tie = Attached(note, 30);
            ties.push_back(tie.empty() ? 0 : tie[0]->GetU16(0));
        }
        EXPECT_EQ(dots, c.Dots) << c.Name;
        EXPECT_EQ(ties, c.Ties) << c.Name;
        EXPECT_EQ(ItemsOfKind(part->GetMeasure(0)->Items(), ikNote).back()->GetU16(NoteBlock::PlayLength), c.Played)
            << c.Name;
    }
}

TEST(MidiScoreBuild, ShortValuesCarryTheirFurtherBeams)
{
    // Value and beams beyond the first (block byte 17, bits 4-6) of each note.
    // A beat of each value: eighths, sixteenths, 32nds and 64ths.
    std::vector<std::pair<int, int>> expected;
    for (int beams = 0; beams < 4; ++beams) expected.insert(expected.end(), 2 << beams, {64 >> beams, beams});
    TTrack t;
    t.Program(0, 0, Violin);
    for (const auto& [value, beams] : expected) t.Note(0, 0, KeyC4 + 12, static_cast<uint32_t>(value));
    TCvScore score;
    score.Quantize = 8; // a grid fine enough for 64ths
    Import(score, File({t}));
    std::vector<std::pair<int, int>> read;
    for (const TCvItem* note : ItemsOfKind(Part(score, 0)->GetMeasure(0)->Items(), ikNote))
        read.emplace_back(note->GetU16(NoteBlock::Length), (note->GetU8(NoteBlock::Beam) >> 4) & 7);
    EXPECT_EQ(read, expected);
}

TEST(MidiScoreBuild, ANoteCutAtTheBarLinePlaysToItAndTiesOn)
{
    TTrack t;
    t.Program(0, 0, Violin).Note(384, 0, KeyC4 + 12, 256);
    TCvScore score;
    Import(score, File({t}));
    const auto notes = ItemsOfKind(Part(score, 0)->GetMeasure(0)->Items(), ikNote);
    ASSERT_EQ(notes.size(), 1u);
    // Played to the bar line; the tie curves above, the stem of C5 being down.
    EXPECT_EQ(notes[0]->GetU16(NoteBlock::PlayLength), 128);
    EXPECT_TRUE(notes[0]->GetU8(NoteBlock::Flags) & nfStemDown);
    const auto tie = Attached(notes[0], 30);
    ASSERT_EQ(tie.size(), 1u);
    EXPECT_EQ(tie[0]->GetU8(3), 0x11);
}

TEST(MidiScoreBuild, ChordsJoinAndRepeatedKeysDrop)
{
    TTrack first, again, third;
    first.Program(0, 0, Violin).Note(0, 0, KeyC4 + 12, 128);
    again.Note(0, 0, KeyC4 + 12, 128); // the same key at the same place: dropped
    third.Note(0, 0, KeyC4 + 16, 256); // another key: a chord, then tied on
    TCvScore score;
    Import(score, File({first, again, third}));
    const TCvMeasure* m = Part(score, 0)->GetMeasure(0);
    EXPECT_EQ(Timing(m), (std::vector<std::vector<int>>{{0, 128, 128}, {0, 128, 128}, {128, 128, 128}}));
    EXPECT_EQ(Pitches(m), (std::vector<int>{6 * 16, 6 * 16 + 2, 6 * 16 + 2}));
    const auto notes = ItemsOfKind(m->Items(), ikNote);
    EXPECT_TRUE(notes[0]->GetU8(NoteBlock::Flags) & nfChord);
    EXPECT_TRUE(notes[1]->GetU8(NoteBlock::Flags) & nfChord);
    EXPECT_FALSE(notes[2]->GetU8(NoteBlock::Flags) & nfChord);
    EXPECT_EQ(Attached(notes[1], 30).size(), 1u);
    // The tied pieces take the time the note was played: nothing sounds on.
    EXPECT_EQ(notes[2]->GetU16(NoteBlock::PlayLength), 0);
}

// Chords with seconds put one head of each second across the stem: C4 D4
// with the stem up, C5 D5 E5 with the stem down (the middle one across).
TEST(MidiScoreBuild, SecondsInChordsPutAHeadAcrossTheStem)
{
    TTrack low, middle, high;
    low.Program(0, 0, Violin).Note(0, 0, KeyC4, 128).Note(0, 0, KeyC4 + 12, 128);
    middle.Note(0, 0, KeyC4 + 2, 128).Note(0, 0, KeyC4 + 14, 128);
    high.Note(128, 0, KeyC4 + 16, 128);
    TCvScore score;
    score.OneStaff = true;
    Import(score, File({low, middle, high}));
    const TCvMeasure* m = Part(score, 0)->GetMeasure(0);
    std::vector<std::string> chords(2);
    for (const TCvItem* note : ItemsOfKind(m->Items(), ikNote)) {
        const uint8_t flags = note->GetU8(NoteBlock::Flags);
        std::string& chord = chords[note->GetU16(NoteBlock::Position) / 128];
        chord += std::string(chord.empty() ? "" : " ") + ((flags & nfHeadDisplaced) ? '1' : '0');
        EXPECT_EQ((flags & nfStemDown) != 0, note->GetU16(NoteBlock::Position) != 0);
    }
    EXPECT_EQ(chords, (std::vector<std::string>{"1 0", "0 1 0"}));
}

TEST(MidiScoreBuild, AChordMemberTakesTheChordsValueWithoutItsOwnDot)
{
    TTrack first, second;
    first.Program(0, 0, Violin).Note(0, 0, KeyC4 + 12, 128);
    second.Note(0, 0, KeyC4 + 16, 192); // alone it would be a dotted quarter
    TCvScore score;
    Import(score, File({first, second}));
    const TCvMeasure* m = Part(score, 0)->GetMeasure(0);
    EXPECT_EQ(Timing(m), (std::vector<std::vector<int>>{{0, 128, 128}, {0, 128, 128}}));
    const auto notes = ItemsOfKind(m->Items(), ikNote);
    EXPECT_TRUE(Attached(notes[0], 45).empty());
    EXPECT_TRUE(Attached(notes[1], 45).empty());
    EXPECT_EQ(notes[1]->GetU16(NoteBlock::PlayLength), 192);
}

TEST(MidiScoreBuild, OverlappingNotesTakeAnotherVoice)
{
    // In 3/8 on a grid of quarters two eighths become overlapping quarters.
    TTrack t;
    t.TimeSignature(0, 3, 3).Program(0, 0, Violin).Note(0, 0, KeyC4 + 12, 64).Note(0, 0, KeyC4 + 16, 64);
    TCvScore score;
    score.Quantize = 128;
    Import(score, File({t}));
    const TCvPart* part = Part(score, 0);
    EXPECT_EQ(part->GetStaff(0)->VoiceCount(), 2);
    EXPECT_EQ(Notes(part->GetMeasure(0)),
              (std::vector<TPlaced>{{0, 6 * 16, 128, 128, 0}, {64, 6 * 16 + 2, 128, 128, 1}}));
}

TEST(MidiScoreBuild, BlackKeysAreSpelledAgainstTheKeyAndTheMeasure)
{
    constexpr int Cs = 61, Ds = 63, Fs = 66, F = 65, As = 70;
    constexpr int Eb = PitchE, Bb = PitchB;
    const struct {
        const char* Name;
        int Sharps;
        std::vector<int> Keys; // quarters from 0
        std::vector<int> Pitches;
        std::vector<int> Accidentals; // 0 flat, 2 sharp, 4 natural, 5 natural-flat, 6 natural-sharp
    } cases[] = {
        {"sharps and respelled flats", 0, {Cs, Cs, Ds, As}, {PitchC, PitchC, Eb, Bb}, {2, -1, 0, 0}},
        {"the key's sharp needs none", 1, {Fs, F, Fs, KeyC4 + 12}, {PitchF, PitchF, PitchF, 6 * 16}, {-1, 4, 2, -1}},
        {"flats of the key", -3, {Ds, As, 64, 71}, {Eb, Bb, PitchE, PitchB}, {-1, -1, 4, 4}},
        {"flats against sharps of the key", 6, {Ds, 68}, {Eb, PitchG}, {5, -1}},
        {"black keys take the flats of the key", -5, {68, 66}, {PitchA, PitchG}, {-1, -1}},
        {"sharps whose flats the key lacks", -3, {68, 66, 61}, {PitchA, PitchF, PitchC}, {-1, 2, 2}},
    };
    for (const auto& c : cases) {
        TTrack t;
        t.Program(0, 0, Violin);
        if (c.Sharps) t.KeySignature(0, c.Sharps);
        for (int key : c.Keys) t.Note(0, 0, key, 128);
        TCvScore score;
        Import(score, File({t}));
        const TCvMeasure* m = Part(score, 0)->GetMeasure(0);
        EXPECT_EQ(Pitches(m), c.Pitches) << c.Name;
        EXPECT_EQ(Accidentals(m), c.Accidentals) << c.Name;
        // They sound the keys that were read.
        std::vector<int> sounding;
        for (const TCvItem* item : m->Items())
            if (item->Kind() == ikNote) sounding.push_back(static_cast<const TCvNote*>(item)->MidiPitch);
        EXPECT_EQ(sounding, c.Keys) << c.Name;
        // A key at the start is the measure's only key.
        EXPECT_EQ(ItemsOfKind(m->Items(), ikKeySignature).size(), 1u) << c.Name;
    }
}

TEST(MidiScoreBuild, AutomaticClefsFollowTheRange)
{
    TTrack t;
    t.Program(0, 0, Violin).Note(0, 0, 36, 128).Note(0, 0, 74, 128).Note(256, 0, 98, 128);
    TCvScore score;
    score.AutoClefs = true;
    Import(score, File({t}));
    const TCvPart* part = Part(score, 0);
    // The first note sets the clef of the measure; a later one changes it before its note.
    std::vector<std::vector<int>> clefs; // measure, index in the list, value, position
    for (int m = 0; m < part->MeasureCount(); ++m) {
        const TCvMeasure* measure = part->GetMeasure(m);
        for (int i = 0; i < measure->ItemCount(); ++i)
            if (measure->GetItem(i)->Kind() == 2)
                clefs.push_back({m, i, measure->GetItem(i)->GetU8(MarkBlock::Value),
                                 measure->GetItem(i)->GetU16(MarkBlock::Position)});
    }
    ASSERT_EQ(clefs.size(), 3u);
    EXPECT_EQ(clefs[0][2], 2);
    EXPECT_EQ(clefs[1][2], 1);
    EXPECT_EQ(clefs[1][3], 128);
    EXPECT_EQ(clefs[2][2], 4);
    EXPECT_EQ(clefs[2][3], 0);
    EXPECT_EQ(clefs[2][0], 1);
    const TCvMeasure* first = part->GetMeasure(0);
    EXPECT_EQ(first->GetItem(clefs[1][1] + 1)->Kind(), ikNote);
    EXPECT_EQ(first->GetItem(clefs[1][1] + 1)->GetU16(NoteBlock::Position), 128);
}

TEST(MidiScoreBuild, TrackNamesStandBeforeTheFirstMeasureAlignedToTheLongest)
{
    TTrack a, b;
    a.Meta(0, 3, "Flute").Program(0, 0, Violin).Note(0, 0, 72, 128);
    b.Meta(0, 3, "Contrabassoon").Program(0, 1, Violin).Note(0, 1, 72, 128);
    TCvScore score;
    score.TrackNames = true;
    Import(score, File({a, b}));
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    TFont font;
    font.Name = "Arial";
    font.SetSize(80);
    canvas->SetFont(font);
    const int widest = canvas->TextWidth("Contrabassoon");
    ASSERT_GT(widest, canvas->TextWidth("Flute"));
    for (int p = 0; p < 2; ++p) {
        const TCvItem* first = Part(score, p)->GetMeasure(0)->GetItem(0);
        ASSERT_EQ(first->Kind(), 35);
        const auto* text = static_cast<const TCvLyric*>(first);
        EXPECT_EQ(text->Lines(), (std::vector<std::string>{p == 0 ? "Flute" : "Contrabassoon"}));
        EXPECT_EQ(text->Text(), "Arial");
        EXPECT_EQ(text->GetU8(8), 10);
        EXPECT_EQ(text->GetI16(4), -widest);
    }
}

TEST(MidiScoreBuild, EveryStaffOfEveryMeasureIsFilled)
{
    TTrack t;
    t.Note(0, 0, 72, 64).Note(64 + 512, 0, 48, 128); // piano: an eighth above, a quarter below a measure later
    TCvScore score;
    Import(score, File({t}));
    const TCvPart* part = Part(score, 0);
    ASSERT_EQ(part->StaffCount(), 2);
    std::vector<std::vector<std::vector<int>>> rests(2); // per measure: position, value, voice key
    for (int m = 0; m < 2; ++m)
        for (const TCvItem* r : ItemsOfKind(part->GetMeasure(m)->Items(), ikPause))
            rests[m].push_back({r->GetU16(0), r->GetU16(2), r->GetU8(6)});
    EXPECT_EQ(rests[0], (std::vector<std::vector<int>>{{0, 512, 16}, {64, 64, 0}, {128, 128, 0}, {256, 256, 0}}));
    EXPECT_EQ(rests[1], (std::vector<std::vector<int>>{{0, 512, 0}, {0, 128, 16}, {256, 256, 16}}));
}

// A note that quantisation puts where the same key stands already in its voice
// is kept in another voice when it lasts longer; one that lasts no longer is
// covered by the one there.
TEST(MidiScoreBuild, ALongerNoteOnAKeyStandingThereTakesAnotherVoice)
{
    TTrack first, second;
    first.Program(0, 0, Violin).Note(0, 0, KeyC4 + 14, 128);
    second.Note(0, 0, KeyC4 + 14, 384);
    TCvScore score;
    Import(score, File({first, second}));
    const TCvPart* part = Part(score, 0);
    EXPECT_EQ(part->GetStaff(0)->VoiceCount(), 2);
    EXPECT_EQ(Notes(part->GetMeasure(0)),
              (std::vector<TPlaced>{{0, 6 * 16 + 1, 128, 128, 0}, {0, 6 * 16 + 1, 256, 384, 1}}));
}

// A note that reaches past the last measure an import fills is cut there; its
// part stays.
TEST(MidiScoreBuild, ANotePastTheLastMeasureIsCutThere)
{
    TTrack t;
    t.Program(0, 0, Violin).Note(9990 * 512, 0, KeyC4, 20 * 512);
    TCvScore score;
    Import(score, File({t}));
    ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
    const TCvPart* part = Part(score, 0);
    ASSERT_EQ(part->MeasureCount(), 10000);
    for (int m = 9990; m < 10000; ++m) {
        const std::vector<TPlaced> notes = Notes(part->GetMeasure(m));
        ASSERT_EQ(notes.size(), 1u) << m;
        EXPECT_EQ(notes[0].Position, 0) << m;
        EXPECT_EQ(notes[0].Duration, 512) << m;
    }
    // The last piece ties to nothing.
    EXPECT_TRUE(Attached(ItemsOfKind(part->GetMeasure(9999)->Items(), ikNote).at(0), 30).empty());
}

// A piano piece whose hands are two tracks on one channel, each note released
// a tick early as notation programs write them: each hand keeps its staff,
// the values are those written, and the score ends with the music.
TEST(MidiScoreBuild, TheHandsOfAPianoInTwoTracksKeepTheirStaves)
{
    TCvScore score;
    TFileStream stream((std::filesystem::path(CV_TEST_DATA_DIR) / "midi" / "two-hands.mid").string(), fmOpenRead);
    score.ReadMidiFile(stream);
    ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
    const TCvPart* part = Part(score, 0);
    ASSERT_EQ(part->StaffCount(), 2);
    EXPECT_EQ(part->MeasureCount(), 8);
    std::vector<int> clefs;
    for (const TCvItem* clef : ItemsOfKind(part->GetMeasure(0)->Items(), ikClef))
        clefs.push_back(clef->GetU8(MarkBlock::Value));
    EXPECT_EQ(clefs, (std::vector<int>{1, 2}));
    // Per measure and staff: the position and written value of each note, a
    // chord's notes each; no rest anywhere.
    const char* const hands[8][2] = {
        {"0:256 256:128 384:128", "0:256 0:256 256:256 256:256"},
        {"0:256 256:256", "0:256 0:256 256:256 256:256"},
        {"0:128 128:128 256:256", "0:512 0:512"},
        {"0:512", "0:256 0:256 256:256 256:256"},
        {"0:128 128:128 256:256", "0:256 0:256 256:256 256:256"},
        {"0:256 256:256", "0:256 0:256 256:256 256:256"},
        {"0:128 128:128 256:128 384:128", "0:256 0:256 256:256 256:256"},
        {"0:512", "0:512 0:512"},
    };
    for (int m = 0; m < std::min(part->MeasureCount(), 8); ++m) {
        const TCvMeasure* measure = part->GetMeasure(m);
        std::string staves[2];
        for (const TPlaced& n : Notes(measure)) {
            const int staff = n.VoiceKey / 16;
            ASSERT_LT(staff, 2);
            // The right hand plays from G4 up, the left hand below middle C (octave 5, step 0).
            EXPECT_EQ(staff == 0, (n.Pitch >> 4) * 7 + (n.Pitch & 15) >= 35) << m << " " << n;
            staves[staff] +=
                (staves[staff].empty() ? "" : " ") + std::to_string(n.Position) + ":" + std::to_string(n.Display);
        }
        EXPECT_EQ(staves[0], hands[m][0]) << "measure " << m + 1;
        EXPECT_EQ(staves[1], hands[m][1]) << "measure " << m + 1;
        EXPECT_TRUE(ItemsOfKind(measure->Items(), ikPause).empty()) << "measure " << m + 1;
    }
}

namespace {

// The value of each key signature mark of a measure, in list order.
std::vector<int> Keys(const TCvMeasure* measure)
{
    std::vector<int> out;
    for (const TCvItem* key : ItemsOfKind(measure->Items(), ikKeySignature))
        out.push_back(key->GetU8(MarkBlock::Value));
    return out;
}

std::vector<int> Tempi(const TCvScore& score)
{
    std::vector<int> out;
    for (const TCvColumn* column : score.GetPiece(0)->Columns())
        for (const TCvItem* tempo : ItemsOfKind(column->Items(), ikTempo))
            out.push_back(tempo->GetU16(MarkBlock::Length));
    return out;
}

// A piano piece in E flat major at 92 as sequencers write it: tempo, metre and
// key on a conductor track without notes, then a named track per hand, on
// the channels given. The left hand reaches from G2 to B flat 3, across the
// pitch that splits a part's notes between two staves.
std::vector<uint8_t> HandsInEFlat(int RightChannel, int LeftChannel)
{
    TTrack conductor, right, left;
    conductor.Meta(0, 3, "Tempo").TimeSignature(0, 4, 2).Tempo(0, 652174).KeySignature(0, -3);
    right.Meta(0, 3, "Right hand").Program(0, RightChannel, 0);
    right.Note(0, RightChannel, 67, 128).Note(0, RightChannel, 70, 128).Note(0, RightChannel, 75, 256);
    left.Meta(0, 3, "Left hand").Program(0, LeftChannel, 0);
    left.Note(0, LeftChannel, 51, 128).Note(0, LeftChannel, 58, 128).Note(0, LeftChannel, 43, 256);
    return File({conductor, right, left});
}

} // namespace

// A key on a track without notes holds for every part and makes no part of
// its own; the tempo shows the quarters a minute to the nearest. Two named
// tracks on one channel are one piano with a staff per track, each track's
// notes on its staff; on two channels they stay two parts.
TEST(MidiScoreBuild, AConductorTracksKeyHoldsForEveryPartAndTheHandsOfOneChannelAreOnePiano)
{
    const std::vector<int> rightHand{PitchG, 5 * 16 + 6, 6 * 16 + 2};    // G4, B flat 4, E flat 5
    const std::vector<int> leftHand{4 * 16 + 2, 4 * 16 + 6, 3 * 16 + 4}; // E flat 3, B flat 3, G2
    {
        TCvScore score;
        Import(score, HandsInEFlat(0, 0));
        ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
        const TCvPart* piano = Part(score, 0);
        EXPECT_EQ(piano->Name(), "Acoustic Grand Piano"); // named for both hands
        ASSERT_EQ(piano->StaffCount(), 2);
        const TCvMeasure* m = piano->GetMeasure(0);
        std::vector<int> clefs;
        for (const TCvItem* clef : ItemsOfKind(m->Items(), ikClef)) clefs.push_back(clef->GetU8(MarkBlock::Value));
        EXPECT_EQ(clefs, (std::vector<int>{1, 2}));
        EXPECT_EQ(Keys(m), (std::vector<int>{13}));
        std::vector<int> staves[2];
        for (const TPlaced& n : Notes(m)) staves[n.VoiceKey / 16].push_back(n.Pitch);
        EXPECT_EQ(staves[0], rightHand);
        EXPECT_EQ(staves[1], leftHand);
        // E flat and B flat stand in the key: no accidental anywhere.
        EXPECT_EQ(Accidentals(m), std::vector<int>(6, -1));
        EXPECT_EQ(Tempi(score), (std::vector<int>{92}));
    }
    {
        TCvScore score;
        Import(score, HandsInEFlat(0, 1));
        ASSERT_EQ(score.GetPiece(0)->PartCount(), 2);
        const std::vector<int>* hands[] = {&rightHand, &leftHand};
        for (int p = 0; p < 2; ++p) {
            const TCvMeasure* m = Part(score, p)->GetMeasure(0);
            EXPECT_EQ(Keys(m), (std::vector<int>{13})) << p;
            EXPECT_EQ(Accidentals(m), std::vector<int>(3, -1)) << p;
            std::vector<int> pitches = Pitches(m);
            std::sort(pitches.begin(), pitches.end());
            std::vector<int> expected = *hands[p];
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(pitches, expected) << p;
        }
        EXPECT_EQ(Tempi(score), (std::vector<int>{92}));
    }
}

// The piano of a conductor track and two hands on one channel exports one
// key for the part, the file's tempo as the piece's, its notes spelled in the
// key and the part named for both tracks.
TEST(MidiScoreBuild, AConductorTracksPianoExportsOneKeyTheFilesTempoAndSpellingInTheKey)
{
    const struct {
        const char* Right;
        const char* Left;
        const char* Name;
    } cases[] = {
        {"Right hand", "Left hand", "Acoustic Grand Piano"},
        {"Piano RH", "Piano LH", "Piano"},
        {"Piano", "Piano", "Piano"},
    };
    for (const auto& c : cases) {
        TTrack conductor, right, left;
        conductor.TimeSignature(0, 4, 2).Tempo(0, 652174).KeySignature(0, -3);
        right.Meta(0, 3, c.Right).Program(0, 0, 0).Note(0, 0, 67, 128).Note(0, 0, 70, 128).Note(0, 0, 75, 256);
        // A flat 3, as the key spells it.
        left.Meta(0, 3, c.Left).Program(0, 0, 0).Note(0, 0, 51, 128).Note(0, 0, 56, 128).Note(0, 0, 43, 256);
        TCvScore score;
        score.TrackNames = true;
        Import(score, File({conductor, right, left}));
        ASSERT_EQ(score.GetPiece(0)->PartCount(), 1) << c.Name;
        EXPECT_EQ(Part(score, 0)->Name(), c.Name);
        TMemoryStream stream;
        score.WriteMusicXML(stream);
        std::string xml(stream.Bytes().begin(), stream.Bytes().end());
        std::erase(xml, '\r');
        // One line per element: the lines joined without their indents.
        std::string joined;
        for (size_t at = 0; at < xml.size();) {
            const size_t end = std::min(xml.find('\n', at), xml.size());
            const size_t text = xml.find_first_not_of(" \t", at);
            if (text < end) joined.append(xml, text, end - text);
            at = end + 1;
        }
        xml = joined;
        auto count = [&](const std::string& what) {
            size_t n = 0;
            for (size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("<key>"), 1u) << c.Name;
        EXPECT_EQ(count("<fifths>-3</fifths>"), 1u) << c.Name;
        EXPECT_EQ(count("tempo=\"60\""), 0u) << c.Name;
        EXPECT_GE(count("tempo=\"92\""), 1u) << c.Name;
        EXPECT_EQ(count("<step>A</step><alter>-1</alter><octave>3</octave>"), 1u) << c.Name;
        EXPECT_EQ(count("<step>G</step><alter>1</alter>"), 0u) << c.Name;
        EXPECT_EQ(count(std::string(">") + c.Name + "</part-name>"), 1u) << c.Name;
    }
}

// A track's own key wins over the conductor's at the same time; a key before
// the first note of a track that plays on several channels holds for each of
// its parts, the drums' excepted; tracks that share a part give it one key.
TEST(MidiScoreBuild, AKeyHoldsForThePartsOfItsTrack)
{
    TTrack conductor, own, several, drums;
    conductor.KeySignature(0, -3);
    own.KeySignature(0, 2).Note(0, 0, KeyC4, 128);
    several.KeySignature(0, 1).Note(0, 1, KeyC4, 128).Note(0, 2, KeyC4, 128).Note(0, 9, 38, 128);
    drums.Note(0, 9, 42, 128);
    for (const uint16_t format : {0, 1}) {
        TCvScore score;
        Import(score, format == 0 ? File({own}, 128, 0) : File({conductor, own, several, drums}));
        const TCvPiece* piece = score.GetPiece(0);
        if (format == 0) {
            ASSERT_EQ(piece->PartCount(), 1);
            EXPECT_EQ(Keys(Part(score, 0)->GetMeasure(0)), (std::vector<int>{2}));
            continue;
        }
        ASSERT_EQ(piece->PartCount(), 4);
        std::vector<std::vector<int>> keys;
        for (int p = 0; p < 4; ++p) keys.push_back(Keys(Part(score, p)->GetMeasure(0)));
        EXPECT_EQ(keys, (std::vector<std::vector<int>>{{2}, {1}, {1}, {0}}));
    }
    // Two tracks on one channel, each with the same key: one key in the part.
    TTrack first, second;
    first.KeySignature(0, 2).Note(0, 0, 72, 128);
    second.KeySignature(0, 2).Note(0, 0, 48, 128);
    TCvScore shared;
    Import(shared, File({first, second}));
    ASSERT_EQ(shared.GetPiece(0)->PartCount(), 1);
    EXPECT_EQ(Keys(Part(shared, 0)->GetMeasure(0)), (std::vector<int>{2}));
}

// A file without notes makes a score of one empty part, as a new score has:
// its MusicXML export opens again.
TEST(MidiScoreBuild, AFileWithoutNotesMakesOneEmptyPartThatExportsAndOpens)
{
    TTrack conductor, offs, silent, open;
    conductor.Tempo(0, 600000).TimeSignature(0, 3, 2);
    offs.Off(0, 0, KeyC4).Off(10, 3, KeyC4 + 1);
    silent.On(0, 0, KeyC4, 0).On(10, 9, 42, 0);
    open.On(0, 0, KeyC4); // never released
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"a conductor track", File({conductor})},
        {"no track", Header(128, 1, 0)},
        {"note-offs only", File({offs})},
        {"note-ons of velocity 0", File({silent})},
        {"a note without its note-off", File({open})},
    };
    for (const auto& [name, bytes] : files) {
        TCvScore score;
        Import(score, bytes);
        ASSERT_EQ(score.PieceCount(), 1) << name;
        const TCvPiece* piece = score.GetPiece(0);
        ASSERT_EQ(piece->PartCount(), 1) << name;
        const TCvPart* part = piece->GetPart(0);
        EXPECT_EQ(part->StaffCount(), 1) << name;
        ASSERT_GE(part->MeasureCount(), 1) << name;
        EXPECT_TRUE(Notes(part->GetMeasure(0)).empty()) << name;
        TMemoryStream xml;
        score.WriteMusicXML(xml);
        xml.SetPosition(0);
        TCvScore again;
        again.ReadMusicXML(xml);
        ASSERT_EQ(again.PieceCount(), 1) << name;
        EXPECT_EQ(again.GetPiece(0)->PartCount(), 1) << name;
    }
}
