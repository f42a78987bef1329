// Keys of a simulated MIDI keyboard, queued with the record position on a
// stepping clock and entered into the score by the timer step.

#include "score/play/RecordInput.h"
#include "PlayFixture.h"
#include "score/model/items/Mark.h"
#include "score/model/RhythmItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace RecordInputTestCases {

namespace {

using namespace CvRhythm;

struct TRecording {
    TSteppingPacer Stepping;
    TPlayedScore T{&Stepping};
    std::unique_ptr<TCvRecordInput> Queue;
    TCvRecordInput& Input;

    // The queue is made once recording has started, as the document window makes it.
    explicit TRecording(bool RealTime) : Queue(Begin(T, RealTime)), Input(*Queue) {}
    static std::unique_ptr<TCvRecordInput> Begin(TPlayedScore& T, bool RealTime)
    {
        T.ColumnMark(0, 4, 0, 0, 4 * 256 + 4);
        for (int m = 0; m < 3; ++m) T.Rest(m, 0, 512);
        T.Format();
        T.View.SetRecordRealTime(RealTime);
        T.View.SetRecordMetronome(true);
        T.View.Record();
        return std::make_unique<TCvRecordInput>(T.View);
    }
    const TCvItem* FirstNote()
    {
        for (const TCvItem* item : T.Part()->GetMeasure(0)->Items())
            if (IsNote(item)) return item;
        return nullptr;
    }
    ~TRecording() { T.View.Stop(); }
    // Lets the record thread run until it sleeps its N-th sleep.
    void RunTo(size_t N)
    {
        for (size_t k = Stepping.Sleeps().size(); k < N; ++k) {
            Stepping.Release();
            ASSERT_TRUE(Stepping.WaitSleeps(k + 1));
        }
    }
    // The timed items of a measure: "N"/"R", position, value / duration.
    std::string Dump(int M)
    {
        std::string s;
        for (const TCvItem* item : T.Part()->GetMeasure(M)->Items()) {
            if (!TakesTime(item)) continue;
            if (!s.empty()) s += ' ';
            s += (IsNote(item) ? "N" : "R") + std::to_string(Start(*item)) + ':' + std::to_string(Notated(*item)) +
                '/' + std::to_string(Duration(*item));
        }
        return s;
    }
};

TEST(RecordInput, RealTimeKeysGoWhereTheyWerePlayedQuantised)
{
    TRecording r(true);
    ASSERT_TRUE(r.Stepping.WaitSleeps(1));
    // The count-in measure takes no keys.
    r.RunTo(100);
    r.Input.MidiInput(0x90, 60, 100);
    EXPECT_EQ(r.Input.QueuedCount(), 0);
    // Played at 47 of the first measure for 70 ticks; note-on with velocity 0 releases.
    r.RunTo(512 + 47);
    r.Input.MidiInput(0x90, 60, 100);
    r.RunTo(512 + 117);
    r.Input.MidiInput(0x90, 60, 0);
    TCvRecordInput::TChoices choices;
    r.Input.RecordTick(choices);
    EXPECT_EQ(r.Dump(0), "R0:512/512"); // seen, entered at the next step
    r.Input.RecordTick(choices);
    EXPECT_EQ(r.Input.QueuedCount(), 0);
    EXPECT_EQ(r.Dump(0), "R0:32/32 N32:64/64 R96:32/32 R128:128/128 R256:256/256");
    const TCvItem* note = r.FirstNote();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetI16(NoteBlock::PlayOffset), 15);
    EXPECT_EQ(note->GetU16(NoteBlock::PlayLength), 70);
    EXPECT_EQ(note->GetU8(NoteBlock::Velocity), 100);
    EXPECT_EQ(note->GetU8(NoteBlock::Pitch), 5 * 16 + 0);
}

TEST(RecordInput, StepKeysGoToTheCursorWhichAdvancesUnlessAChordIsWanted)
{
    TRecording r(false);
    ASSERT_TRUE(r.Stepping.WaitSleeps(1));
    TCvRecordInput::TChoices choices;
    choices.Velocity = 80;
    auto play = [&](int Key, size_t Held) {
        r.Input.MidiInput(0x90, static_cast<uint8_t>(Key), 100);
        r.RunTo(r.Stepping.Sleeps().size() + Held);
        r.Input.MidiInput(0x80, static_cast<uint8_t>(Key), 0);
        r.Input.RecordTick(choices);
        r.Input.RecordTick(choices);
    };
    play(63, 130); // E flat, a quarter
    EXPECT_EQ(r.T.View.FCursorTime, 128);
    choices.Chord = true;
    play(66, 60); // F sharp, an eighth, the cursor stays
    EXPECT_EQ(r.T.View.FCursorTime, 128);
    choices.Chord = false;
    choices.Note = false;
    play(67, 64); // a rest of an eighth at the same place
    EXPECT_EQ(r.Dump(0), "N0:128/128 R128:64/64 R192:64/64 R256:256/256");
    EXPECT_EQ(r.T.View.FCursorTime, 192);
    const auto* first = static_cast<const TCvNote*>(r.FirstNote());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetU8(NoteBlock::Pitch), 5 * 16 + 2);
    EXPECT_EQ(first->GetU8(NoteBlock::Velocity), 80);
    ASSERT_EQ(first->Items().size(), 1u);
    EXPECT_EQ(first->Items()[0]->GetU8(MarkBlock::Value), 0); // flat
}

// With drum notes of the standard style the drum map places each played drum
// on the staff; a key the map lacks keeps its own pitch and a plain head.
TEST(RecordInput, DrumKeysTakeTheirStaffPlaceFromTheDrumMap)
{
    TRecording r(false);
    ASSERT_TRUE(r.Stepping.WaitSleeps(1));
    // Key 38 on octave 4, step 2 (position 23 + 4 * 7 + 2).
    r.T.Score.SetDrumMapEntry(38, "Snare", true, 53, 255);
    TCvRecordInput::TChoices choices;
    choices.DrumNote = true;
    choices.Chord = true;
    const struct {
        int Key, Pitch;
    } cases[] = {{38, 4 * 16 + 2}, {48, 4 * 16 + 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        r.Input.MidiInput(0x99, static_cast<uint8_t>(c.Key), 90);
        r.RunTo(r.Stepping.Sleeps().size() + 130);
        r.Input.MidiInput(0x89, static_cast<uint8_t>(c.Key), 0);
        r.Input.RecordTick(choices);
        r.Input.RecordTick(choices);
        const auto* note = static_cast<const TCvNote*>(r.FirstNote());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->GetU8(NoteBlock::Pitch), c.Pitch);
        EXPECT_TRUE(note->Items().empty()); // no accidental
    }
}

} // namespace

} // namespace RecordInputTestCases
