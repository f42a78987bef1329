// Note and rest entry at the cursor: the pieces a value becomes in its
// measures, chords, overwriting, tuplets and dots.

#include "EntryFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NoteEntryTestCases {

namespace {

using namespace CvRhythm;

struct TNoteCase {
    const char* Name;
    int Time, Value;
    std::vector<int> Codes;
    const char* First;  // the cursor measure afterwards
    const char* Second; // the next measure
    int LastEntry;
};

TEST(NoteEntry, ValuesBecomePiecesInTheirMeasures)
{
    const std::vector<TNoteCase> cases = {
        {"fits", 0, 128, {}, "N0:128/128 R128:256/256 R384:128/128", "(none)", 128},
        {"dotted", 0, 128, {45}, "N0:128/192. R192:64/64 R256:256/256", "(none)", 192},
        {"double dotted", 0, 128, {46}, "N0:128/224.. R224:32/32 R256:256/256", "(none)", 224},
        {"tied over the bar line",
         448,
         128,
         {},
         "R0:256/256 R256:128/128 R384:64/64 N448:64/64~",
         "N0:64/64 R64:64/64 R128:256/256 R384:128/128",
         128},
        {"whole from the second beat",
         128,
         512,
         {},
         "R0:128/128 N128:256/384.~",
         "N0:128/128 R128:256/256 R384:128/128",
         512},
        {"dotted value split undotted",
         384,
         256,
         {45},
         "R0:256/256 R256:128/128 N384:128/128~",
         "N0:256/256 R256:256/256",
         384},
    };
    for (const TNoteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(1);
        t.At(0, c.Time);
        ASSERT_NE(t.Enter(C4, c.Value, c.Codes), nullptr);
        EXPECT_EQ(t.Dump(0), c.First);
        EXPECT_EQ(t.Dump(1), c.Second);
        EXPECT_EQ(t.Score.FLastEntryDuration, c.LastEntry);
    }
}

// A note longer than the rest of its measure is split at the bar line into
// values that fit the metre's beats, dotted where a dotted value fills whole
// beats or stays within one.
TEST(NoteEntry, PiecesFitTheMetresBeats)
{
    struct {
        const char* Name;
        int Signature, Time, Value;
        const char* First;
        const char* Second;
    } cases[] = {
        {"3/4: whole on beat 1", 3 * 256 + 4, 0, 512, "N0:256/384.~", "N0:128/128 R128:256/256"},
        {"3/4: whole on beat 2", 3 * 256 + 4, 128, 512, "R0:128/128 N128:256/256~", "N0:256/256 R256:128/128"},
        {"3/4: whole from an off-beat eighth", 3 * 256 + 4, 64, 512, "R0:64/64 N64:64/64~ N128:256/256~",
         "N0:128/128~ N128:64/64 R192:64/64 R256:128/128"},
        {"2/4: whole on beat 2", 2 * 256 + 4, 128, 512, "R0:128/128 N128:128/128~", "N0:256/256~"},
        {"6/8: half on the last eighth", 6 * 256 + 8, 320, 256, "R0:256/256 R256:64/64 N320:64/64~",
         "N0:128/192. R192:128/128 R320:64/64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(1, c.Signature);
        t.At(0, c.Time);
        ASSERT_NE(t.Enter(C4, c.Value), nullptr);
        EXPECT_EQ(t.Dump(0), c.First);
        EXPECT_EQ(t.Dump(1), c.Second);
    }
}

TEST(NoteEntry, SameTimeValueAndVoiceJoinsAChord)
{
    TEntryScore t;
    t.At(0, 0);
    t.Enter(C4, 128, {45});
    TCvNote* second = t.Enter(C4 + 2, 128);
    EXPECT_EQ(t.Dump(0), "N0:128/192.c N0:128/192.c R192:64/64 R256:256/256");
    const TCvMeasure* m = t.Part()->GetMeasure(0);
    EXPECT_EQ(NoteFlags(*m->GetItem(0)) & nfStemDown, NoteFlags(*second) & nfStemDown);
    // The cursor moves on by the chord's length, so the next note follows the chord.
    EXPECT_EQ(t.Score.FLastEntryDuration, 192);
    t.At(0, t.Score.FLastEntryDuration);
    t.Enter(C4 + 4, 128);
    EXPECT_EQ(t.Dump(0), "N0:128/192.c N0:128/192.c N192:128/128 R320:64/64 R384:128/128");
}

// A note entered into a chord a step from one of its notes puts one of the
// two heads across the stem; a run of three seconds keeps its outer heads
// beside the stem and the middle one across it, with the stem up or down.
TEST(NoteEntry, ASecondInAChordStandsOnBothSidesOfTheStem)
{
    const int High = C4 + 14; // two octaves up, over the staff's middle
    struct {
        const char* Name;
        std::vector<int> Pitches; // in the order entered
        bool Down;
        const char* Want;
    } cases[] = {
        {"stem up", {C4, C4 + 1}, false, "1 0"},
        {"three, stem up", {C4 + 2, C4, C4 + 1}, false, "0 1 0"},
        {"stem down", {High + 1, High}, true, "0 1"},
        {"three, stem down", {High + 2, High, High + 1}, true, "0 1 0"},
        {"two pairs, stem down", {High, High + 1, High + 3, High + 4}, true, "0 1 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t;
        for (int pitch : c.Pitches) {
            t.At(0, 0);
            ASSERT_NE(t.Enter(pitch, 128), nullptr);
        }
        t.Lay();
        EXPECT_EQ((NoteFlags(*t.Part()->GetMeasure(0)->GetItem(0)) & nfStemDown) != 0, c.Down);
        EXPECT_EQ(t.HeadSides(0, 0), c.Want);
    }
}

TEST(NoteEntry, OverwritingRests)
{
    TEntryScore t;
    t.At(0, 0);
    t.Enter(C4, 512);
    EXPECT_EQ(t.Dump(0), "N0:512/512");
    t.At(1, 128);
    t.Enter(C4, 64);
    // The whole rest goes; rests take its time before and after the note.
    EXPECT_EQ(t.Dump(1), "R0:128/128 N128:64/64 R192:64/64 R256:256/256");
}

// The time the voice's notes, rests and slash items of measure M take, chord
// members once.
int VoiceTime(TEntryScore& t, int M, int VoiceKey)
{
    int sum = 0, chordAt = -1;
    for (const TCvItem* item : t.Part()->GetMeasure(M)->Items()) {
        if (!TakesTime(item) || Key(*item) != VoiceKey) continue;
        if (IsNote(item) && (NoteFlags(*item) & nfChord) && Start(*item) == chordAt) continue;
        chordAt = Start(*item);
        sum += Duration(*item);
    }
    return sum;
}

// An entry inside a longer item of its voice frees that item whole: the part
// of it before the cursor becomes rests, so the voice still fills the measure.
TEST(NoteEntry, EntryInsideALongerItemRestsTheTimeBeforeTheCursor)
{
    enum TSetup { WholeRest, HalfNote, SecondVoiceHalfNote };
    struct {
        const char* Name;
        TSetup Setup;
        bool Rest; // a rest is entered, else a note
        int Voice, Time, Value;
        const char* Want;
    } cases[] = {
        {"note in a whole rest", WholeRest, false, 0, 192, 64, "R0:128/128 R128:64/64 N192:64/64 R256:256/256"},
        {"note in a half note", HalfNote, false, 0, 128, 128, "R0:128/128 N128:128/128 R256:256/256"},
        {"rest in a whole rest", WholeRest, true, 0, 128, 128, "R0:128/128 R128:128/128 R256:256/256"},
        {"rest in a half note", HalfNote, true, 0, 64, 64, "R0:64/64 R64:64/64 R128:128/128 R256:256/256"},
        {"second voice, note at its second beat", SecondVoiceHalfNote, false, 1, 128, 64,
         "N0:512/512 R0:128/128 N128:64/64 R192:64/64 R256:256/256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(c.Setup == WholeRest ? 1 : 0, 4 * 256 + 4, 1, c.Setup == SecondVoiceHalfNote ? 2 : 1);
        if (c.Setup == HalfNote) {
            t.Note(0, 0, 256, C4);
            t.Rest(0, 256, 256);
        } else if (c.Setup == SecondVoiceHalfNote) {
            t.Note(0, 0, 512, C4 + 7, 0);
            t.Note(0, 0, 256, C4, 1);
            t.Rest(0, 256, 256, 1);
            t.Part()->GetMeasure(0)->UpdateStaffVoices(0);
        }
        t.Lay();
        t.At(0, c.Time, 0, c.Voice);
        ASSERT_NE(c.Rest ? static_cast<TCvItem*>(t.EnterRest(c.Value)) : t.Enter(C4 + 2, c.Value), nullptr);
        EXPECT_EQ(t.Dump(0), c.Want);
        EXPECT_EQ(VoiceTime(t, 0, c.Voice), 512);
    }
}

// A tuplet that would end past the bar line is refused before anything
// changes: nothing is entered and no step is recorded. One that ends at the
// bar line is entered.
TEST(NoteEntry, ATupletEndingPastTheBarLineIsRefused)
{
    struct {
        const char* Name;
        bool Rest, Insert;
        int Time, Value, Code;
        bool Entered;
    } cases[] = {
        {"half-note triplet on beat 4", false, false, 384, 256, 88, false},
        {"quarter triplet on beat 3, to the bar line", false, false, 256, 128, 88, true},
        {"quarter triplet off beat 3", false, false, 320, 128, 88, false},
        {"eighth triplet on beat 4", false, false, 384, 64, 88, true},
        {"eighth quintuplet on beat 4, inserting", false, true, 384, 64, 90, false},
        {"rest: half-note triplet on beat 4", true, false, 384, 256, 88, false},
        {"rest: sixteenth sextuplet on the last eighth", true, false, 448, 32, 91, false},
        {"rest: sixteenth sextuplet on beat 4", true, false, 384, 32, 91, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(2);
        t.Score.AddState = c.Insert ? asInsert : asOverwrite;
        t.At(0, c.Time);
        const std::vector<uint8_t> before = t.Saved();
        const TCvItem* made =
            c.Rest ? static_cast<TCvItem*>(t.EnterRest(c.Value, {c.Code})) : t.Enter(C4, c.Value, {c.Code});
        const TCvItem* tuplet = t.Part()->GetMeasure(0)->FindTuplet(0, c.Time);
        if (c.Entered) {
            EXPECT_NE(made, nullptr);
            EXPECT_NE(tuplet, nullptr);
            EXPECT_EQ(t.Score.GetUndoCount(), 1);
            EXPECT_EQ(VoiceTime(t, 0, 0), 512);
        } else {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(tuplet, nullptr);
            EXPECT_EQ(t.Score.GetUndoCount(), 0);
            EXPECT_EQ(t.Saved(), before);
        }
    }
}

TEST(NoteEntry, ATripletCodeMakesTheTupletAndTheNoteTakesItsFirstPlace)
{
    TEntryScore t;
    t.At(0, 0);
    TCvNote* note = t.Enter(C4, 64, {88});
    ASSERT_NE(note, nullptr);
    const TCvMark* tuplet = static_cast<const TCvMark*>(t.Part()->GetMeasure(0)->FindTuplet(0, 0));
    ASSERT_NE(tuplet, nullptr);
    EXPECT_EQ(tuplet->GetU8(MarkBlock::Value), 3);
    EXPECT_EQ(tuplet->GetU16(MarkBlock::Length), 64);
    EXPECT_EQ(tuplet->Table(), (std::vector<uint16_t>{42, 43, 43}));
    EXPECT_EQ(Notated(*note), 64);
    EXPECT_EQ(Duration(*note), 42);
    EXPECT_EQ(t.Score.FLastEntryDuration, 42);
}

TEST(NoteEntry, PitchesAreClampedToThePianoRange)
{
    struct {
        int Octave, Step, WantOctave, WantStep;
    } cases[] = {{0, 3, 1, 5}, {1, 4, 1, 5}, {1, 5, 1, 5}, {9, 0, 9, 0}, {9, 3, 9, 0}, {4, 2, 4, 2}};
    for (const auto& c : cases) {
        TEntryScore t;
        std::vector<int> none;
        TCvNote* note = t.Score.InsertNote(c.Octave, c.Step, 128, &none, 0, 0, false);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->GetU8(NoteBlock::Pitch), c.WantOctave * 16 + c.WantStep) << c.Octave << "," << c.Step;
    }
}

TEST(NoteEntry, InsertModeMovesLaterNotesOnUnlessThePianoForcesOverwrite)
{
    for (uint8_t force : {0, 1}) {
        TEntryScore t;
        t.Score.AddState = asInsert;
        t.At(0, 0);
        t.Enter(C4, 128);
        t.Score.FForceOverwrite = force;
        t.At(0, 0);
        t.Enter(C4 + 4, 128);
        const TCvMeasure* m = t.Part()->GetMeasure(0);
        int notes = 0;
        for (const TCvItem* item : m->Items()) notes += IsNote(item) && !(NoteFlags(*item) & nfChord);
        // Overwriting at the same value makes a chord; inserting puts the first note behind.
        EXPECT_EQ(notes, force ? 0 : 2) << t.Dump(0);
    }
}

TEST(NoteEntry, EarlierEmptyMeasuresGetAWholeRestUnlessAMultiMeasureRestStartsThere)
{
    TEntryScore t(0);
    t.Measure(2);
    t.Lay();
    t.Record(1).Flags |= mlMultiRest;
    t.At(2, 0);
    t.Enter(C4, 128);
    EXPECT_EQ(t.Dump(0), "R0:512/512");
    EXPECT_EQ(t.Dump(1), "");
}

TEST(RestEntry, ValuesBecomeRestsInTheirMeasures)
{
    struct TRestCase {
        const char* Name;
        int Signature, Time, Value;
        std::vector<int> Codes;
        const char* First;
        const char* Second;
    };
    const std::vector<TRestCase> cases = {
        {"whole rest in 3/4 stays whole", 3 * 256 + 4, 0, 512, {}, "R0:512/512", "(none)"},
        {"split at the bar line, undotted",
         4 * 256 + 4,
         384,
         256,
         {},
         "R0:256/256 R256:128/128 R384:128/128",
         "R0:128/128 R128:256/256 R384:128/128"},
        {"dotted half", 4 * 256 + 4, 0, 256, {45}, "R0:256/384. R384:128/128", "(none)"},
        {"exact replacement", 4 * 256 + 4, 256, 256, {}, "R0:256/256 R256:256/256", "(none)"},
    };
    for (const TRestCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(0, c.Signature);
        t.Measure(0);
        if (c.Time) {
            t.Rest(0, 0, 256);
            t.Rest(0, 256, 256);
        }
        t.Lay();
        t.At(0, c.Time);
        ASSERT_NE(t.EnterRest(c.Value, c.Codes), nullptr);
        EXPECT_EQ(t.Dump(0), c.First);
        EXPECT_EQ(t.Dump(1), c.Second);
    }
}

// Rest entry takes the tuplet codes of note entry; later codes make no
// tuplet, whose places would be a tick or none.
TEST(RestEntry, CodesPastTheTupletCodesMakeNoTuplet)
{
    for (int code : {96, 100, 106}) {
        for (int value : {8, 128}) {
            SCOPED_TRACE(testing::Message() << code << " " << value);
            TEntryScore t(1);
            t.At(0, 0);
            TCvPause* rest = t.EnterRest(value, {code});
            ASSERT_NE(rest, nullptr);
            EXPECT_EQ(Duration(*rest), value);
            EXPECT_EQ(t.Part()->GetMeasure(0)->FindTuplet(0, 0), nullptr);
            EXPECT_EQ(VoiceTime(t, 0, 0), 512);
        }
    }
}

TEST(RestEntry, TwoVoicesMoveTheirRestsApart)
{
    for (int voice : {0, 1}) {
        TEntryScore t(1, 4 * 256 + 4, 1, 2);
        t.Note(0, 256, 256, C4, 0);
        t.Note(0, 256, 256, C4 - 7, 1);
        t.Part()->GetMeasure(0)->UpdateStaffVoices(0);
        t.At(0, 0, 0, voice);
        TCvPause* rest = t.EnterRest(128);
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->GetI16(PauseBlock::Offset), voice == 0 ? -96 : 96);
    }
}

TEST(RestEntry, ASlashItemOfTheVoiceStopsTheRestButNotTheStep)
{
    TEntryScore t(0);
    t.Measure(0);
    TCvItem* slash = t.Add(0, ikSlash, 0, 0);
    SetLengths(*slash, 512, 512);
    t.Lay();
    t.At(0, 0);
    EXPECT_EQ(t.EnterRest(128), nullptr);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
}

} // namespace

} // namespace NoteEntryTestCases
