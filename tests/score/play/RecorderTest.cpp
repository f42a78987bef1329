// The recorder: the count-in and the metronome, the record position that a
// simulated input stamps its notes with, playing along after the count-in,
// step recording, and the end marker posted to the window thread.

#include "PlayFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace RecorderTestCases {

namespace {

// A note event of the simulated input, stamped as the document window does.
struct TStamp {
    int Measure, Time, Ticks;
    bool operator==(const TStamp&) const = default;
};

TStamp Stamp(TCvWindow& View) { return {View.GetRecordMeasure(), View.GetRecordTime(), View.GetRecordTicks()}; }

} // namespace

TEST(Recorder, CountsInOneMeasureThenRecordsFromItsStartAndPlaysAlong)
{
    TSteppingPacer stepping;
    TPlayedScore t(&stepping);
    TCvNote* note = t.Note(0, 0, 128, 30);
    t.Rest(0, 128, 384);
    for (int m = 1; m < 3; ++m) t.Rest(m, 0, 512);
    t.Format();
    t.View.SetRecordRealTime(true);
    t.View.SetRecordMetronome(true);
    t.View.SetPlayRecord(true);
    t.View.Record();
    // After n ticks the thread sleeps its n-th sleep.
    ASSERT_TRUE(stepping.WaitSleeps(1));
    auto runTo = [&](size_t n) {
        for (size_t k = stepping.Sleeps().size(); k < n; ++k) {
            stepping.Release();
            ASSERT_TRUE(stepping.WaitSleeps(k + 1));
        }
    };
    EXPECT_TRUE(t.View.IsRecordCountIn());
    EXPECT_EQ(Stamp(t.View), (TStamp{0, 0, 0}));
    runTo(400);
    EXPECT_TRUE(t.View.IsRecordCountIn());
    runTo(512 + 100);
    EXPECT_FALSE(t.View.IsRecordCountIn());
    // A key pressed now is stamped with the position of the next tick.
    const TStamp on = Stamp(t.View);
    runTo(512 + 300);
    const TStamp off = Stamp(t.View);
    runTo(1024 + 10);
    const TStamp later = Stamp(t.View);
    t.View.Stop();
    EXPECT_EQ(on, (TStamp{0, 100, 101}));
    EXPECT_EQ(off, (TStamp{0, 300, 301}));
    EXPECT_EQ(later, (TStamp{1, 10, 523}));

    // Clicks every beat from the count-in on; the score's note plays along
    // once the count-in is over, to the output device (handle 0).
    const int key = note->MidiPitch;
    std::string log;
    for (const TMidiLogEntry& e : t.Sink.Entries()) {
        const int tick = static_cast<int>((e.Time - 1000) / (6000000.0 / 120 / 128 / 100) + 0.5);
        if (e.Data[0] == 0x99)
            log += std::to_string(tick) + (e.Data[2] == 127 ? ":first " : ":click ");
        else if ((e.Data[0] & 0xF0) == 0x90 && e.Data[1] == key)
            log += std::to_string(tick) + ":on ";
        else if ((e.Data[0] & 0xF0) == 0x80 && e.Data[1] == key)
            log += std::to_string(tick) + ":off ";
    }
    EXPECT_EQ(log,
              "0:first 128:click 256:click 384:click 512:first 512:on 640:click 640:off 768:click 896:click "
              "1024:first ");

    int endMarkers = 0;
    t.View.OnPlayShort = [&](TObject*, uint8_t Status, uint8_t Data1, uint8_t, int, bool) {
        endMarkers += Status == 255 && Data1 == 47;
    };
    t.View.ProcessPosted();
    EXPECT_EQ(endMarkers, 1);
    EXPECT_EQ(t.View.GetRecordTicks(), 0); // not recording
}

TEST(Recorder, StepRecordingKeepsThePositionAtTheCursorUntilAdvanced)
{
    TSteppingPacer stepping;
    TPlayedScore t(&stepping);
    t.Note(0, 0, 128, 30);
    t.Note(0, 128, 128, 31);
    t.Rest(0, 256, 256);
    t.Format();
    t.View.SetRecordRealTime(false);
    t.View.Record();
    for (size_t k = 1; k <= 50; ++k) {
        ASSERT_TRUE(stepping.WaitSleeps(k));
        stepping.Release();
    }
    ASSERT_TRUE(stepping.WaitSleeps(51));
    EXPECT_FALSE(t.View.IsRecordCountIn());
    EXPECT_EQ(t.View.GetRecordMeasure(), 0);
    EXPECT_EQ(t.View.GetRecordTime(), 0);
    EXPECT_EQ(t.View.GetRecordTicks(), 51);
    t.View.AdvanceRecordPosition();
    EXPECT_EQ(t.View.GetRecordTime(), 128);
    t.View.Stop();
}

TEST(Recorder, APieceWithoutMeasuresEndsTheClockAtOnceWithoutAnEndMarker)
{
    TPlayedScore t;
    t.View.Record();
    for (int i = 0; i < 5000 && !t.Sink.Entries().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(t.View.FRecording); // until Stop
    t.View.Stop();
    t.View.ProcessPosted();
    EXPECT_FALSE(t.View.FRecording);
    EXPECT_TRUE(t.Sink.Entries().empty());
}

// Stopped at once, before its clock may have looked at the piece: still no
// end marker, whichever comes first.
TEST(Recorder, APieceWithoutMeasuresStoppedAtOnceGivesNoEndMarker)
{
    TPlayedScore t;
    for (int run = 0; run < 50; ++run) {
        t.View.Record();
        t.View.Stop();
        t.View.ProcessPosted();
        EXPECT_FALSE(t.View.FRecording);
    }
    EXPECT_TRUE(t.Sink.Entries().empty());
}

} // namespace RecorderTestCases
