// Playback effects: play offsets, play lengths and effect notes from marks
// and grace groups.

#include "LayoutFixture.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Vorschlag.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace EffectsTestCases {

namespace {

constexpr int C4 = 28, B4 = 34; // diatonic values (octave * 7 + step)

// Signed, because a grace note played before the beat starts ahead of its written place.
int Offset(const TCvItem* n) { return n->GetI16(NoteBlock::PlayOffset); }
// In ticks. It reads 0 on notes whose play length no calculation has set, and many expectations
// below use that 0 to show that a note was left alone.
int PlayLength(const TCvItem* n) { return n->GetU16(NoteBlock::PlayLength); }

// Picks the effect notes, kind 22, out of the note's own items and leaves out accidentals and the
// like. They come in stored order, which the strings made from them rely on.
std::vector<TCvEffect*> Effects(const TCvNote* n)
{
    std::vector<TCvEffect*> found;
    for (TCvItem* item : n->Items())
        if (item->Kind() == 22) found.push_back(static_cast<TCvEffect*>(item));
    return found;
}

// "position:length" of every effect note, relative to the note's position.
std::string Plays(const TCvNote* n)
{
    // An effect note's position is counted from the start of the measure. For a note at 128 with
    // an effect at 192 and length 64 the text is "64:64".
    std::string s;
    for (const TCvEffect* e : Effects(n))
        s += (s.empty() ? "" : " ") +
            std::to_string(e->GetI16(EffectBlock::Position) - n->GetU16(NoteBlock::Position)) + ":" +
            std::to_string(e->GetI16(EffectBlock::Length));
    return s;
}

// The pitch bytes of the effect notes, as octave.step.
std::string Pitches(const TCvNote* n)
{
    std::string s;
    for (const TCvEffect* e : Effects(n)) {
        // The octave is in the upper four bits and the step in the lower, so 0x50 is written as
        // "5.0".
        const uint8_t p = e->GetU8(EffectBlock::Pitch);
        s += (s.empty() ? "" : " ") + std::to_string(p >> 4) + "." + std::to_string(p & 15);
    }
    return s;
}

// The word put into the Length field means different things by kind: the number of strokes for a
// tremolo, the length of the line in ticks for a trill.
TCvMark* Mark(TLayoutScore& t, int m, uint8_t kind, int position, int sub, int word4 = 0, int key = 0)
{
    TCvMark* mark = t.Mark(m, kind, position, sub, key);
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(word4));
    return mark;
}

// Keeps the written value and the sounding duration apart, since dots and tuplets make them
// differ: a dotted quarter is 128 written and 192 sounding.
TCvNote* Note(TLayoutScore& t, int m, int position, int notated, int sounding, int diatonic = C4, int key = 0)
{
    TCvNote* n = t.Note(m, position, notated, diatonic, key);
    n->PutU16(NoteBlock::Duration, static_cast<uint16_t>(sounding));
    return n;
}

// Builds a group whose notes are its own items. Their positions count from the start of the group,
// each after the lengths before it: {32, 64} gives 0 and 32.
TCvVorschlag* Grace(TLayoutScore& t, int m, int position, uint8_t flags, std::vector<int> lengths, int key = 0)
{
    auto* group = static_cast<TCvVorschlag*>(t.Add(m, ikGraceGroup, position, key));
    group->PutU8(GraceBlock::Flags, flags);
    int at = 0;
    for (int length : lengths) {
        auto* q = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        q->PutU16(NoteBlock::Position, static_cast<uint16_t>(at));
        q->PutU16(NoteBlock::Length, static_cast<uint16_t>(length));
        q->PutU16(NoteBlock::Duration, static_cast<uint16_t>(length));
        q->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(key));
        at += length;
    }
    return group;
}

} // namespace

// Each stroke halves the written value to get the step, and the steps fill the sounding duration.
// The note itself plays the first step, so the effect notes begin with the second.
TEST(Effects, TremoloRepeatsTheNoteInStepsOfTheStrokes)
{
    // For the double-dotted quarter with one stroke, 224 is not a multiple of 64, so the first
    // step is shortened to 32 and 32 + 3 * 64 = 224. In the triplet, 64 / 2 = 32 shrinks to two
    // thirds, 21.
    struct TCase {
        const char* Name;
        int Notated, Sounding, Strokes;
        bool Triplet;
        int PlayLength;
        const char* Plays;
    } cases[] = {
        {"quarter, 1 stroke", 128, 128, 1, false, 64, "64:64"},
        {"quarter, 2 strokes", 128, 128, 2, false, 32, "32:32 64:32 96:32"},
        {"dotted quarter, 1 stroke", 128, 192, 1, false, 64, "64:64 128:64"},
        {"dotted quarter, 2 strokes", 128, 192, 2, false, 32, "32:32 64:32 96:32 128:32 160:32"},
        // The steps fill the double-dotted note to its end.
        {"double-dotted quarter, 1 stroke", 128, 224, 1, false, 32, "32:64 96:64 160:64"},
        {"double-dotted quarter, 2 strokes", 128, 224, 2, false, 32, "32:32 64:32 96:32 128:32 160:32 192:32"},
        {"triplet eighth, 1 stroke", 64, 42, 1, true, 21, "21:21"},
        {"no stroke", 128, 128, 0, false, 128, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayoutScore t;
        // The tuplet mark covers the note and has to be there before the calculation, as the step
        // is scaled by it.
        if (c.Triplet) Mark(t, 0, 85, 128, 3, 64);
        TCvNote* n = Note(t, 0, 128, c.Notated, c.Sounding);
        Mark(t, 0, 143, 128, 0, c.Strokes);
        // True even without strokes: the note then gets its whole duration as play length and no
        // effect notes.
        EXPECT_TRUE(t.Score.CalcEffects(n));
        EXPECT_EQ(PlayLength(n), c.PlayLength);
        EXPECT_EQ(Plays(n), c.Plays);
        for (const TCvEffect* e : Effects(n)) {
            // Each effect note remembers the kind of the mark that made it and repeats the main
            // note's pitch.
            EXPECT_EQ(e->GetU8(EffectBlock::MarkKind), 143);
            EXPECT_EQ(e->GetU8(EffectBlock::Pitch), n->GetU8(NoteBlock::Pitch));
        }
    }
}

TEST(Effects, TremoloStrokesAreCappedAndAZeroStepMakesNothing)
{
    TLayoutScore t;
    TCvNote* quarter = Note(t, 0, 0, 128, 128);
    Mark(t, 0, 143, 0, 0, 60000); // as 4 strokes
    TCvNote* short64th = Note(t, 0, 256, 8, 8);
    Mark(t, 0, 143, 256, 0, 4); // 8 / 16 = 0
    EXPECT_TRUE(t.Score.CalcEffects(quarter));
    EXPECT_EQ(PlayLength(quarter), 8);
    // Four strokes give steps of 128 / 16 = 8, sixteen in all, of which the note itself plays one.
    EXPECT_EQ(Effects(quarter).size(), 15u);
    // A step of 0 would never reach the end of the note, so nothing is made and nothing is
    // reported as changed.
    EXPECT_FALSE(t.Score.CalcEffects(short64th));
    EXPECT_EQ(PlayLength(short64th), 0);
    EXPECT_TRUE(Effects(short64th).empty());
}

// The host's amount is added to the main note's velocity of 100: 20 gives 120, 100 stops at 127
// and -150 stops at 0. An answer of 999 is not used as an amount and leaves the effect note at 64,
// as without a handler.
TEST(Effects, TremoloVelocityComesFromTheHost)
{
    struct TCase {
        bool Handler;
        int Answer;
        int Velocity;
    } cases[] = {{false, 0, 64}, {true, 999, 64}, {true, 20, 120}, {true, 100, 127}, {true, -150, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer);
        TLayoutScore t;
        TCvNote* n = Note(t, 0, 0, 128, 128);
        n->PutU8(NoteBlock::Velocity, 100);
        Mark(t, 0, 143, 0, 0, 1);
        std::vector<std::pair<int, int>> asked;
        if (c.Handler)
            t.Score.OnGetDinamics = [&](TObject* Sender, int ItemType, int Kind) {
                EXPECT_EQ(Sender, &t.Score);
                asked.emplace_back(ItemType, Kind);
                return c.Answer;
            };
        t.Score.CalcEffects(n);
        ASSERT_EQ(Effects(n).size(), 1u);
        EXPECT_EQ(Effects(n)[0]->GetU8(EffectBlock::Velocity), c.Velocity);
        // Asked once for the mark, with its kind 143 and sub-kind 0.
        if (c.Handler) EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{143, 0}}));
    }
}

// A step is an eighth of the written value, 256 / 8 = 32. The main note sounds first, then the
// upper neighbour and the main note take turns up to the end of the note.
TEST(Effects, TrillAlternatesUpperNeighbourAndMainNoteOverItsLine)
{
    TLayoutScore t;
    TCvNote* half = Note(t, 0, 0, 256, 256, B4);
    TCvNote* under = Note(t, 0, 256, 128, 128, C4);
    TCvNote* after = Note(t, 0, 384, 128, 128, C4);
    // The line ends at 256, exactly where the second note begins. That note is still trilled, in
    // steps of 128 / 8 = 16, and the one at 384 is not.
    Mark(t, 0, 113, 0, 3, 256); // sharp sign, line over 0..256
    EXPECT_TRUE(t.Score.CalcEffects(half));
    EXPECT_EQ(PlayLength(half), 32);
    EXPECT_EQ(Plays(half), "32:32 64:32 96:32 128:32 160:32 192:32 224:32");
    // On B the upper neighbour is the C of the next octave.
    EXPECT_EQ(Pitches(half), "5.0 4.6 5.0 4.6 5.0 4.6 5.0");
    std::vector<int> accidentals;
    for (const TCvEffect* e : Effects(half)) accidentals.push_back(e->GetU8(EffectBlock::Accidental));
    // The sign is set on the first upper neighbour only; the repeats and the main notes carry
    // none.
    EXPECT_EQ(accidentals, (std::vector<int>{52, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(t.Score.CalcEffects(under));
    EXPECT_EQ(PlayLength(under), 16);
    EXPECT_FALSE(t.Score.CalcEffects(after));
    EXPECT_TRUE(Effects(after).empty());
}

// In each row the play length and the effect notes together fill the 128 ticks: 16 + 16 + 96 for
// the short forms of kind 115, 16 * 4 + 64 for the long ones and 32 * 4 for kind 114.
TEST(Effects, OrnamentsSoundTheirNeighbours)
{
    struct TCase {
        uint8_t Kind;
        int Sub;
        int PlayLength;
        const char* Plays;
        const char* Pitches;
    } cases[] = {
        {115, 0, 16, "16:16 32:96", "2.1 2.0"},
        {115, 1, 16, "16:16 32:96", "1.6 2.0"},
        {115, 2, 16, "16:16 32:16 48:16 64:64", "2.1 2.0 2.1 2.0"},
        {115, 3, 16, "16:16 32:16 48:16 64:64", "1.6 2.0 1.6 2.0"},
        {114, 0, 32, "32:32 64:32 96:32", "1.6 1.5 2.0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + "/" + std::to_string(c.Sub));
        TLayoutScore t;
        // The note is the lowest step of its octave, so a lower neighbour has to step down into
        // octave 1: "1.6", not a negative step.
        TCvNote* n = Note(t, 0, 0, 128, 128, 14); // C of octave 2
        Mark(t, 0, c.Kind, 0, c.Sub);
        EXPECT_TRUE(t.Score.CalcEffects(n));
        EXPECT_EQ(PlayLength(n), c.PlayLength);
        EXPECT_EQ(Plays(n), c.Plays);
        EXPECT_EQ(Pitches(n), c.Pitches);
    }
}

// Calculating one note of a chord writes the halved length into the other notes of the same voice
// at that position as well. A note with another voice key stays as it was.
TEST(Effects, StaccatoHalvesTheChordOfItsVoiceWithoutReportingAChange)
{
    TLayoutScore t(1, 2);
    TCvNote* low = Note(t, 0, 0, 128, 128, C4);
    TCvNote* high = Note(t, 0, 0, 128, 128, C4 + 2);
    TCvNote* otherVoice = Note(t, 0, 0, 128, 128, C4, 1);
    Mark(t, 0, 141, 0, 0);
    // The length has been written, yet the answer is false, so the return value can't be used as a
    // test for whether anything was written.
    EXPECT_FALSE(t.Score.CalcEffects(low));
    EXPECT_EQ(PlayLength(low), 64);
    EXPECT_EQ(PlayLength(high), 64);
    EXPECT_EQ(PlayLength(otherVoice), 0);
    // Reported once the note carried a value from before.
    low->PutI16(NoteBlock::PlayOffset, 5);
    EXPECT_TRUE(t.Score.CalcEffects(low));
    // The offset left from before is cleared, since a staccato does not move its note.
    EXPECT_EQ(Offset(low), 0);
}

// Without a handler sub-kind 0 adds a half, 128 + 64 = 192, sub-kind 5 a fifth, 153.6 cut to 153,
// and sub-kind 7 doubles the length. With a handler its answer decides, and 0 adds nothing.
TEST(Effects, FermataLengthensByTheHostsAmount)
{
    struct TCase {
        int Sub;
        bool Handler;
        int Answer;
        int PlayLength;
    } cases[] = {{0, false, 0, 192}, {5, false, 0, 153}, {7, false, 0, 256}, {2, true, 3, 256}, {6, true, 0, 128}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sub);
        TLayoutScore t;
        TCvNote* n = Note(t, 0, 0, 128, 128);
        Mark(t, 0, 116, 0, c.Sub);
        if (c.Handler)
            t.Score.OnGetDinamics = [&](TObject*, int ItemType, int) { return ItemType == 116 ? c.Answer : 999; };
        EXPECT_TRUE(t.Score.CalcEffects(n));
        EXPECT_EQ(PlayLength(n), c.PlayLength);
    }
}

// Upwards the lowest note starts at once and each higher one later; flag 2 turns the order round.
// Speeds above 3 count as 3.
TEST(Effects, ArpeggioDelaysEachChordNoteByItsRank)
{
    struct TCase {
        const char* Name;
        uint8_t Flags;
        bool Handler;
        int Answer;
        // The rank is multiplied before the division is cut: at speed 3 the third note gets 2 *
        // 128 / 3 = 85, not twice 42.
        std::vector<int> Offsets;
    } cases[] = {
        {"upwards, no handler", 0, false, 0, {0, 21, 42}},
        {"downwards", 2, false, 0, {42, 21, 0}},
        {"speed 1", 0, true, 1, {0, 14, 28}},
        {"speed 4 taken as 3", 0, true, 4, {0, 42, 85}},
        {"speed 100 taken as 3", 0, true, 100, {0, 42, 85}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayoutScore t(2);
        std::vector<TCvNote*> chord;
        for (int k = 0; k < 3; ++k) chord.push_back(Note(t, 0, 0, 128, 128, C4 + 2 * k));
        // Sounds at the same time but belongs to another staff, so it must not count in the ranks
        // of the chord.
        Note(t, 0, 0, 128, 128, C4, 16); // another staff
        TCvMark* arpeggio = Mark(t, 0, 111, 0, 0);
        arpeggio->PutU8(MarkBlock::Flags, c.Flags);
        // Other item types get 999, so a question with the wrong type would show up in the
        // offsets.
        if (c.Handler)
            t.Score.OnGetDinamics = [&](TObject*, int ItemType, int) { return ItemType == 111 ? c.Answer : 999; };
        std::vector<int> offsets;
        for (TCvNote* n : chord) {
            // Only a note that is really delayed reports a change, so the first note of the roll
            // answers false. The number of offsets gathered so far is the index of the current
            // note.
            EXPECT_EQ(t.Score.CalcEffects(n), c.Offsets[offsets.size()] != 0);
            offsets.push_back(Offset(n));
        }
        EXPECT_EQ(offsets, c.Offsets);
    }
}

// A second calculation must neither add to the old effect notes nor lose items of other kinds that
// hang on the note.
TEST(Effects, RecomputingReusesTheEffectItemsAndDropsTheUnused)
{
    TLayoutScore t;
    TCvNote* n = Note(t, 0, 0, 128, 128);
    TLayoutScore::Attach(n, 50, 0); // an accidental stays among them
    TCvMark* tremolo = Mark(t, 0, 143, 0, 0, 2);
    Mark(t, 0, 114, 0, 0);
    t.Score.CalcEffects(n);
    const std::vector<TCvEffect*> first = Effects(n);
    const std::string plays = Plays(n), pitches = Pitches(n);
    // Three from the tremolo, 128 / 32 steps less the note itself, and three from the turn.
    ASSERT_EQ(first.size(), 6u);
    EXPECT_TRUE(t.Score.CalcEffects(n));
    EXPECT_EQ(Plays(n), plays);
    EXPECT_EQ(Pitches(n), pitches);
    EXPECT_EQ(n->ItemCount(), 7);
    // Removes the mark from the measure. The next calculation then needs three effect notes in
    // place of six, and the surplus has to go, which leaves four items with the accidental.
    delete tremolo;
    t.Score.CalcEffects(n);
    EXPECT_EQ(Plays(n), "32:32 64:32 96:32");
    EXPECT_EQ(n->ItemCount(), 4);
    EXPECT_EQ(n->GetItem(0)->Kind(), 50);
}

// Flag 0x01 puts the group at the end of the main note instead of its start. Flag 0x10 takes the
// time from the neighbour, the note before or the note after, instead of from the main note.
TEST(Effects, GraceGroupModes)
{
    // A main note at 128 (128 long) after a note at 0; two grace notes of 32.
    struct TCase {
        const char* Name;
        uint8_t Flags;
        std::vector<int> GraceOffsets;
        int BeforeLength; // the note at 0
        int MainOffset, MainLength;
        int NextOffset, NextLength; // the note at 256
    } cases[] = {
        {"on the beat", 0x00, {0, 32}, 0, 64, 64, 0, 0},
        {"before the beat", 0x10, {-64, -32}, 64, 0, 0, 0, 0},
        {"at the end of the main note", 0x01, {64, 96}, 0, 0, 64, 0, 0},
        {"after the main note", 0x11, {128, 160}, 0, 0, 0, 64, 64},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayoutScore t;
        TCvNote* before = Note(t, 0, 0, 128, 128);
        TCvNote* main = Note(t, 0, 128, 128, 128);
        TCvNote* next = Note(t, 0, 256, 128, 128);
        // Together the two notes need 64 ticks. Whichever note pays for them keeps 128 - 64 = 64,
        // and it also starts 64 later when the group plays at its beginning.
        TCvVorschlag* group = Grace(t, 0, 128, c.Flags, {32, 32});
        t.Format();
        EXPECT_TRUE(t.Score.CalcEffects(group));
        // Grace note offsets count from the group's own place, so 128 is the end of the main note
        // and -64 lies in the note before.
        EXPECT_EQ(Offset(group->GetNote(0)), c.GraceOffsets[0]);
        EXPECT_EQ(Offset(group->GetNote(1)), c.GraceOffsets[1]);
        EXPECT_EQ(PlayLength(group->GetNote(0)), 0);
        EXPECT_EQ(PlayLength(before), c.BeforeLength);
        EXPECT_EQ(Offset(main), c.MainOffset);
        EXPECT_EQ(PlayLength(main), c.MainLength);
        EXPECT_EQ(Offset(next), c.NextOffset);
        EXPECT_EQ(PlayLength(next), c.NextLength);
    }
}

TEST(Effects, GraceNotesReachIntoTheNeighbouringMeasures)
{
    TLayoutScore t;
    TCvNote* last = Note(t, 0, 384, 128, 128);
    TCvNote* first = Note(t, 1, 0, 128, 128);
    TCvNote* second = Note(t, 1, 128, 384, 384);
    TCvVorschlag* before = Grace(t, 1, 0, 0x10, {0, 0});
    // A fixed length replaces the notes' own lengths, which are 0 here: two notes of 48 start the
    // group 96 ticks early.
    before->PutU16(GraceBlock::NoteLength, 48); // fixed length
    t.Format();
    EXPECT_TRUE(t.Score.CalcEffects(before));
    EXPECT_EQ(Offset(before->GetNote(0)), -96);
    // The note before is in the previous measure. It must end where the group begins, at 512 - 96
    // = 416, which leaves it 32 ticks.
    EXPECT_EQ(PlayLength(last), 512 - 96 - 384);

    TCvVorschlag* after = Grace(t, 0, 384, 0x11, {32, 64});
    EXPECT_TRUE(t.Score.CalcEffects(after));
    // 32 + 64 = 96 ticks go to the group, so the first note of the next measure starts 96 late and
    // keeps 32. The note after it is not touched.
    EXPECT_EQ(Offset(first), 96);
    EXPECT_EQ(PlayLength(first), 32);
    EXPECT_EQ(Offset(second), 0);
    // The main note of an on-the-beat group is never cut below 1.
    TCvVorschlag* beat = Grace(t, 1, 128, 0x00, {400});
    t.Score.CalcEffects(beat);
    // The full 400 ticks are kept as the offset though the note lasts 384; just the remaining
    // length, which would be -16, is held at 1.
    EXPECT_EQ(Offset(second), 400);
    EXPECT_EQ(PlayLength(second), 1);
}

// The third note has a staccato as well, so its 0 shows that it lies outside the range, not that
// it lacks a mark.
TEST(Effects, UpdatePerformanceTakesBothEndsOfTheRange)
{
    TLayoutScore t;
    std::vector<TCvNote*> notes;
    for (int p : {0, 128, 256}) notes.push_back(Note(t, 0, p, 128, 128));
    for (int p : {0, 128, 256}) Mark(t, 0, 141, p, 0);
    t.Measure(0)->UpdatePerformance(0, 128);
    EXPECT_EQ(PlayLength(notes[0]), 64);
    EXPECT_EQ(PlayLength(notes[1]), 64);
    EXPECT_EQ(PlayLength(notes[2]), 0);
}

// One call covers a tremolo in the first measure, a staccato and a grace group in the third, and
// an ornament in a second part.
TEST(Effects, CalcAllEffectsDoesEveryNoteAndGraceGroupOfEveryPart)
{
    TLayoutScore t;
    t.AddPart(1);
    TCvNote* a = Note(t, 0, 0, 128, 128);
    TCvNote* b = Note(t, 2, 0, 128, 128, C4, 0);
    TCvNote* c = t.Note(1, 0, 128, C4, 0, 1);
    Mark(t, 0, 143, 0, 0, 1);
    Mark(t, 2, 141, 0, 0);
    t.Mark(1, 115, 0, 0, 0, 1);
    TCvVorschlag* group = Grace(t, 2, 0, 0x00, {32});
    t.Format();
    int notified = 0;
    t.Score.OnChanged = [&](TObject*) { ++notified; };
    t.Score.CalcAllEffects();
    EXPECT_EQ(Plays(a), "64:64");
    // This note has both a staccato and a grace group before it. The length left by the group, 128
    // - 32 = 96, stands, not the staccato's 64.
    EXPECT_EQ(PlayLength(b), 96);
    EXPECT_EQ(Offset(b), 32);
    EXPECT_EQ(Plays(c), "16:16 32:96");
    EXPECT_EQ(Offset(group->GetNote(0)), 0);
    // The pass over the whole score leaves notifying to its caller.
    EXPECT_EQ(notified, 0);
}

// A selected note without marks counts as no change. Several changed items in one call still give
// a single OnChanged.
TEST(Effects, SelectedEffectsRecalculateAndNotifyOnlyWhenSomethingChanged)
{
    TLayoutScore t;
    TCvNote* n = Note(t, 0, 0, 128, 128);
    Mark(t, 0, 143, 0, 0, 1);
    TCvNote* plain = Note(t, 0, 128, 128, 128);
    TCvVorschlag* group = Grace(t, 0, 128, 0x00, {32});
    t.Format();
    t.Score.CalcSelectedEffects(); // no view
    EXPECT_TRUE(Effects(n).empty());

    TCvWindow view;
    view.SetScore(&t.Score);
    int changed = 0, recalculated = 0;
    t.Score.OnChanged = [&](TObject*) { ++changed; };
    t.Score.OnRecalculate = [&](TObject*) { ++recalculated; };
    TCvCalcItem plainElement, graceElement, noteElement;
    plainElement.Item = plain;
    view.AddToSelection(&view, &plainElement);
    t.Score.CalcSelectedEffects();
    EXPECT_EQ(changed, 0);

    // Selecting one note of a grace group must bring in the whole group, as its effect on the main
    // note shows below: the plain note moves by 32.
    graceElement.Item = group->GetNote(0);
    noteElement.Item = n;
    view.AddToSelection(&view, &graceElement);
    view.AddToSelection(&view, &noteElement);
    // Cleared because adding to the selection may raise the event too; only the calculation that
    // follows should be counted.
    recalculated = 0;
    t.Score.CalcSelectedEffects();
    EXPECT_EQ(Plays(n), "64:64");
    EXPECT_EQ(Offset(plain), 32);
    EXPECT_EQ(changed, 1);
    EXPECT_GE(recalculated, 1);
}

TEST(Effects, LoadingAMusicXMLFileWorksOutTheEffects)
{
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "effects";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "staccato.xml";
    {
        std::ofstream out(file, std::ios::binary);
        out << R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise><part-list><score-part id="P1"><part-name>One</part-name></score-part></part-list>
<part id="P1"><measure><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type>
<notations><articulations><staccato/></articulations></notations></note>
<note><pitch><step>D</step><octave>4</octave></pitch><duration>3</duration><type>half</type><dot/>
<notations><fermata/></notations></note>
</measure></part></score-partwise>)";
    }
    TCvScore score;
    score.LoadFromFile(file.string());
    std::vector<TCvItem*> notes;
    for (TCvItem* item : score.GetPiece(0)->GetPart(0)->GetMeasure(0)->Items())
        if (item->Kind() == ikNote) notes.push_back(item);
    ASSERT_EQ(notes.size(), 2u);
    // The staccato quarter sounds 64 of its 128 ticks.
    EXPECT_EQ(PlayLength(notes[0]), 64);
    // The dotted half lasts 384 ticks and the fermata adds a half of that, 192.
    EXPECT_EQ(PlayLength(notes[1]), 576);
    EXPECT_FALSE(score.Importing);
    // The load's layout plays them: the staccato note's slot is half as long,
    // the fermata holds for what its note outlasts its written half note.
    int staccato = -1, hold = -1;
    for (const TCvTimeSlot& slot : score.GetPiece(0)->MeasureLayouts.at(0)->TimeSlots) {
        if (slot.Item == notes[0]) staccato = slot.Duration;
        if (slot.Item && slot.Item->Kind() == 116) hold = slot.Duration;
    }
    EXPECT_EQ(staccato, 64);
    EXPECT_EQ(hold, 576 - 256);
}

TEST(Effects, TheTimeSlotsLetGoOfEffectNotesThatAreFreed)
{
    TLayoutScore t;
    TCvNote* n = Note(t, 0, 0, 128, 128);
    TCvMark* tremolo = Mark(t, 0, 143, 0, 0, 2);
    // Has to run before Format, so that the effect notes exist when the time slots are built and
    // three of the slots point to them.
    t.Score.CalcEffects(n);
    t.Format();
    auto effectSlots = [&] {
        int count = 0;
        for (const TCvTimeSlot& slot : t.Record(0).TimeSlots)
            count += slot.Item && slot.Item != n && slot.Item->Owner() == n;
        return count;
    };
    // Holds the addresses past the life of the items. After the second calculation they may be
    // compared but not followed.
    const std::vector<TCvEffect*> effects = Effects(n);
    ASSERT_EQ(effectSlots(), 3);
    delete tremolo;
    // With the mark gone this frees the three effect notes, and there is no Format afterwards: the
    // calculation itself has to clear the slots that point to them.
    t.Score.CalcEffects(n);
    EXPECT_TRUE(Effects(n).empty());
    for (const TCvTimeSlot& slot : t.Record(0).TimeSlots)
        for (const TCvEffect* freed : effects) EXPECT_NE(slot.Item, freed);
}

// If the mark is the first item of the measure, its effect notes are taken over with the fields
// the tremolo does not set. If another item comes first, they are made anew.
TEST(Effects, OldEffectItemsAreKeptOnlyByTheFirstItemOfTheMeasure)
{
    for (bool markFirst : {true, false}) {
        SCOPED_TRACE(markFirst);
        TLayoutScore t;
        if (markFirst) Mark(t, 0, 143, 0, 0, 1);
        TCvNote* n = Note(t, 0, 0, 128, 128);
        if (!markFirst) Mark(t, 0, 143, 0, 0, 1);
        t.Score.CalcEffects(n);
        ASSERT_EQ(Effects(n).size(), 1u);
        Effects(n)[0]->PutU8(EffectBlock::Velocity, 99); // a field the tremolo leaves alone
        t.Score.CalcEffects(n);
        ASSERT_EQ(Effects(n).size(), 1u);
        // 99 proves that the item was reused, and 64 is the velocity a new effect note starts with
        // when no handler answers.
        EXPECT_EQ(Effects(n)[0]->GetU8(EffectBlock::Velocity), markFirst ? 99 : 64);
    }
}

} // namespace EffectsTestCases
