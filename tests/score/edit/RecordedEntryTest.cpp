// Recorded notes and rests: quantised time and length, the played timing
// kept beside them, pieces over the bar line, chords, two hands and tuplets.

#include "EntryFixture.h"
#include "score/model/items/Mark.h"
#include "score/model/UndoStep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RecordedEntryTestCases {

namespace {

using namespace CvRhythm;

// Goes by list order and returns null when the measure has no note, so callers check for it or
// know that a note is there.
const TCvItem* LastNote(TEntryScore& t, int M)
{
    const TCvItem* last = nullptr;
    for (const TCvItem* item : t.Part()->GetMeasure(M)->Items())
        if (IsNote(item)) last = item;
    return last;
}

TEST(RecordedEntry, NotesAreQuantisedAndKeepThePlayedTiming)
{
    // One call of RecordNote per row. Grid, Time, Duration, Codes and Trim go in; the rest is
    // expected.
    struct {
        const char* Name;
        int Grid, Time, Duration;
        std::vector<int> Codes;
        bool Trim;
        // Expected dumps of measures 0 and 1. Each entry reads kind and start, then written value
        // / duration: "N0:64/96." is a note at 0 with the value 64, lasting 96 through its dot. A
        // "~" marks a tie onward.
        const char* First;
        const char* Second;
        // Offset is the played time less the quantised one, never below 0: 47 goes to 32 and
        // leaves 15, while 20 goes to 32 and leaves 0, not -12. LastEntry is the whole quantised
        // length, also when the note is split: 256 for the two tied halves of 128.
        int Offset, Played, LastEntry;
    } cases[] = {
        {"to the nearer grid line",
         32,
         47,
         70,
         {},
         false,
         "R0:32/32 N32:64/64 R96:32/32 R128:128/128 R256:256/256",
         "R0:512/512",
         15,
         70,
         64},
        {"a half goes to the even line up",
         32,
         48,
         60,
         {},
         false,
         "R0:64/64 N64:64/64 R128:128/128 R256:256/256",
         "R0:512/512",
         0,
         60,
         64},
        {"a half goes to the even line down",
         32,
         16,
         40,
         {},
         false,
         "N0:32/32 R32:32/32 R64:64/64 R128:128/128 R256:256/256",
         "R0:512/512",
         16,
         40,
         32},
        {"a short key still takes one unit",
         32,
         0,
         5,
         {},
         false,
         "N0:32/32 R32:32/32 R64:64/64 R128:128/128 R256:256/256",
         "R0:512/512",
         0,
         5,
         32},
        {"played early: the offset stops at 0",
         32,
         20,
         32,
         {},
         false,
         "R0:32/32 N32:32/32 R64:64/64 R128:128/128 R256:256/256",
         "R0:512/512",
         0,
         32,
         32},
        {"a grid of 0 counts as 1",
         0,
         47,
         70,
         {},
         false,
         "R0:32/32 R32:8/8 R40:4/4 R44:2/2 N47:70/70",
         "R0:512/512",
         0,
         70,
         70},
        {"a dot lengthens it",
         32,
         0,
         64,
         {45},
         false,
         "N0:64/96. R96:32/32 R128:128/128 R256:256/256",
         "R0:512/512",
         0,
         96,
         96},
        {"trimmed: no played timing",
         32,
         47,
         70,
         {},
         true,
         "R0:32/32 N32:64/64 R96:32/32 R128:128/128 R256:256/256",
         "R0:512/512",
         0,
         0,
         64},
        {"a half note at the last beat is tied over",
         32,
         384,
         256,
         {},
         false,
         "R0:256/256 R256:128/128 N384:128/128~",
         "N0:128/128 R128:128/128 R256:256/256",
         0,
         128,
         256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t;
        t.At(0, 0);
        t.Score.FRecordQuantize = static_cast<uint16_t>(c.Grid);
        t.View.FRecordTrim = c.Trim;
        int changed = 0;
        // Counts notifications: one entry reports one change, even when it writes into two
        // measures.
        t.Score.OnChanged = [&](TObject*) { ++changed; };
        // The cases are const and RecordNote takes a pointer to a vector it could change, so each
        // call gets a copy.
        std::vector<int> codes = c.Codes;
        t.Score.RecordNote(0, static_cast<uint16_t>(c.Time), 4, 0, c.Duration, &codes, 90, 0);
        EXPECT_EQ(t.Dump(0), c.First);
        EXPECT_EQ(t.Dump(1), c.Second);
        EXPECT_EQ(t.Score.FLastEntryDuration, c.LastEntry);
        EXPECT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(changed, 1);
        const TCvItem* first = nullptr;
        for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
            if (IsNote(item) && !first) first = item;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetI16(NoteBlock::PlayOffset), c.Offset);
        EXPECT_EQ(first->GetU8(NoteBlock::Velocity), 90);
        // A note carried over the bar line has its last piece in measure 1. The offset is checked
        // on the first piece and the played length on the last: 384 + 256 passes the line at 512,
        // and the piece of 128 behind it holds 128.
        const TCvItem* last = LastNote(t, t.Dump(1).find('N') != std::string::npos ? 1 : 0);
        EXPECT_EQ(last->GetU16(NoteBlock::PlayLength), c.Played);
    }
}

TEST(RecordedEntry, WhileRecordingWithoutMetronomeEveryNoteTakesOneUnit)
{
    TEntryScore t;
    t.At(0, 0);
    t.View.FRecording = true;
    t.View.FRecordMetronome = false;
    std::vector<int> codes;
    // The length of 300 is ignored and one unit of 32 is written. The time still goes from 47 to
    // 32, but the offset stays 0 and the played length is the unit, unlike the 15 and 70 of the
    // table above.
    t.Score.RecordNote(0, 47, 4, 0, 300, &codes, 64, 0);
    // Also cut from 300 to 32, but its start isn't moved to the grid: it fills 200 to 232, and
    // smaller rests close the gaps on both sides.
    t.Score.RecordRest(0, 200, 300, &codes);
    t.View.FRecording = false;
    // The rest stands where it was played.
    EXPECT_EQ(t.Dump(0),
              "R0:32/32 N32:32/32 R64:64/64 R128:64/64 R192:8/8 R200:32/32 R232:8/8 R240:16/16 R256:256/256");
    EXPECT_EQ(LastNote(t, 0)->GetI16(NoteBlock::PlayOffset), 0);
    EXPECT_EQ(LastNote(t, 0)->GetU16(NoteBlock::PlayLength), 32);
}

TEST(RecordedEntry, TheSameTimeAndVoiceJoinsTheNoteAsAChordAndIgnoresTheDot)
{
    TEntryScore t;
    t.At(0, 0);
    std::vector<int> none, dot{45};
    t.Score.RecordNote(0, 0, 4, 0, 128, &none, 64, 0);
    // With its dot this note would last 96; joining the chord it keeps 64. The first note's 128
    // still decides where the following rest begins.
    t.Score.RecordNote(0, 0, 4, 4, 64, &dot, 64, 0);
    EXPECT_EQ(t.Dump(0), "N0:128/128c N0:64/128c R128:128/128 R256:256/256");
}

TEST(RecordedEntry, TwoHandsSplitAtTheGBelowMiddleC)
{
    struct {
        // The split goes by 7 * Octave + Step: 28 (4, 0) is the highest position that gets voice
        // key 16, and 29 (4, 1) the first that gets 0.
        int Octave, Step, Key;
    } cases[] = {{4, 0, 16}, {3, 6, 16}, {4, 1, 0}, {5, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(7 * c.Octave + c.Step);
        TEntryScore t(2, 4 * 256 + 4, 2);
        for (int m = 0; m < 2; ++m) t.Rest(m, 0, 512, 16);
        t.Lay();
        t.At(0, 0);
        t.Score.FRecordTwoHands = true;
        std::vector<int> none;
        t.Score.RecordNote(0, 0, c.Octave, c.Step, 128, &none, 64, 0);
        ASSERT_NE(LastNote(t, 0), nullptr);
        EXPECT_EQ(LastNote(t, 0)->GetU8(NoteBlock::VoiceKey), c.Key);
    }
}

TEST(RecordedEntry, ATupletIsMadeAtThePlayedTime)
{
    TEntryScore t;
    t.At(0, 0);
    std::vector<int> codes{88};
    // The length in the tuplet is 42, two thirds of 64 rounded down, and the same figure is kept
    // as the last entry's duration.
    t.Score.RecordNote(0, 128, 4, 0, 64, &codes, 64, 0);
    const auto* tuplet = static_cast<const TCvMark*>(t.Part()->GetMeasure(0)->FindTuplet(0, 128));
    ASSERT_NE(tuplet, nullptr);
    EXPECT_EQ(tuplet->GetU16(MarkBlock::Position), 128);
    // Nothing may be found at 0: the tuplet belongs to the entry's own time, not to the start of
    // the measure.
    EXPECT_EQ(t.Part()->GetMeasure(0)->FindTuplet(0, 0), nullptr);
    EXPECT_EQ(Start(*LastNote(t, 0)), 128);
    EXPECT_EQ(Duration(*LastNote(t, 0)), 42);
    EXPECT_EQ(t.Score.FLastEntryDuration, 42);
}

TEST(RecordedEntry, RestsAreQuantisedAndSplitLikeNotes)
{
    struct {
        int Time, Duration;
        // Code 46 takes 64 to 112, that is 64 + 32 + 16. In the last row 448 + 128 runs 64 past
        // the bar line, so each measure gets a rest of 64.
        std::vector<int> Codes;
        const char* First;
        const char* Second;
    } cases[] = {
        {47, 70, {}, "N0:32/32 R32:64/64 R96:32/32 R128:128/128 R256:256/256", "N0:512/512"},
        {0, 64, {46}, "R0:64/112.. R112:16/16 R128:128/128 R256:256/256", "N0:512/512"},
        {448,
         128,
         {},
         "N0:32/32 R32:32/32 R64:64/64 R128:128/128 R256:128/128 R384:64/64 R448:64/64",
         "R0:64/64 R64:64/64 R128:128/128 R256:256/256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Time);
        TEntryScore t(0);
        // Both measures hold notes beforehand, so the dumps show what a rest replaces. In the last
        // row the rest covers only 64 of the note in measure 1, yet the whole note goes and rests
        // fill the remainder.
        t.Note(0, 0, 32, C4);
        t.Rest(0, 32, 480);
        t.Note(1, 0, 512, C4);
        t.Lay();
        t.At(0, 0);
        std::vector<int> codes = c.Codes;
        t.Score.RecordRest(0, static_cast<uint16_t>(c.Time), c.Duration, &codes);
        EXPECT_EQ(t.Dump(0), c.First);
        EXPECT_EQ(t.Dump(1), c.Second);
    }
}

// A recording run is one undo step; an entry outside recording is one step.
// Either drops the redo steps, which would take it back.
TEST(RecordedEntry, ARecordingRunIsOneUndoStep)
{
    TEntryScore t;
    t.At(0, 0);
    t.Score.MaxUndo = 16;
    std::vector<int> none;
    // Inserted and undone only to leave a redo step behind, which the recording must then drop.
    t.Score.InsertNote(4, 2, 128, &none, 0, 0, false);
    t.Score.Undo(1);
    ASSERT_TRUE(t.Score.CanRedo());
    const std::vector<uint8_t> before = t.Saved();
    t.View.FRecording = true;
    t.Score.RecordNote(0, 0, 4, 0, 128, &none, 64, 0);
    t.Score.RecordRest(0, 128, 128, &none);
    t.Score.RecordNote(1, 0, 4, 4, 128, &none, 64, 0);
    t.View.FRecording = false;
    EXPECT_FALSE(t.Score.CanRedo());
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukNoteEntry);
    const std::vector<uint8_t> recorded = t.Saved();
    // One undo has to take back all three entries, in both measures, and give the same saved bytes
    // as before the run.
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
    t.Score.Redo(1);
    EXPECT_EQ(t.Saved(), recorded);

    // An undo ends the joining: the run goes on in a step of its own.
    t.View.FRecording = true;
    // Undone while recording is still on. The first note after it has to open a new step and drop
    // the redo step, and the second joins that new step: one undo, no redo.
    t.Score.Undo(1);
    t.Score.RecordNote(0, 256, 4, 0, 128, &none, 64, 0);
    t.Score.RecordNote(0, 384, 4, 1, 128, &none, 64, 0);
    t.View.FRecording = false;
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetRedoCount(), 0);

    // Outside recording every entry is a step.
    t.Score.RecordRest(1, 0, 128, &none);
    t.Score.RecordNote(1, 128, 4, 0, 128, &none, 64, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 3);
    // Three steps: the joined run and the two single entries. Undoing them all leads back to the
    // state before the first run.
    for (int k = 0; k < 3; ++k) t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

// A quantised length that is no note value is split as at a bar line.
TEST(RecordedEntry, ALengthThatIsNoNoteValueIsSplitIntoTiedValues)
{
    // The length is quantised first: 100 becomes 96, which a dotted 64 holds in one piece. 160
    // needs 128 + 32 and 224 needs 128 + 96. Notes are tied across the pieces, rests are split at
    // the same places without ties.
    const struct {
        int Duration;
        const char* Notes;
        const char* Rests;
    } cases[] = {
        {100, "N0:64/96. R96:32/32 R128:128/128 R256:256/256", "R0:64/96. R96:32/32 R128:128/128 R256:256/256"},
        {160, "N0:128/128~ N128:32/32 R160:32/32 R192:64/64 R256:256/256",
         "R0:128/128 R128:32/32 R160:32/32 R192:64/64 R256:256/256"},
        {224, "N0:128/128~ N128:64/96. R224:32/32 R256:256/256", "R0:128/128 R128:64/96. R224:32/32 R256:256/256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Duration);
        TEntryScore t;
        t.At(0, 0);
        std::vector<int> none;
        t.Score.RecordNote(0, 0, 4, 0, c.Duration, &none, 64, 0);
        EXPECT_EQ(t.Dump(0), c.Notes);
        std::vector<int> rest;
        // The rest goes into a score of its own, since the note above has already filled the same
        // time in the first.
        TEntryScore r;
        r.At(0, 0);
        r.Score.RecordRest(0, 0, c.Duration, &rest);
        EXPECT_EQ(r.Dump(0), c.Rests);
    }
}

} // namespace

} // namespace RecordedEntryTestCases
