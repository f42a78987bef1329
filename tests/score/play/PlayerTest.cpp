// The player: what it sends at which tick for repeats, a D.C., a tempo
// change, dynamics and a tie across a repeat; stopping, looping a selection,
// changing the tempo scale while playing, and pacing against absolute times.

#include "../input/InputFixture.h"
#include "PlayFixture.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Vorschlag.h"
#include "score/play/PlayThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace PlayerTestCases {

namespace {

constexpr int Piano = 0, Forte = 6;
// Milliseconds per tick at 120 quarters a minute: a quarter is 128 ticks and lasts 500 ms, so a
// tick lasts 3.90625 ms and a measure of 512 ticks 2000 ms.
constexpr double Period120 = 6000000.0 / 120 / 128 / 100;

// Formats bytes exactly as TPlayedScore::Log does, each with a space before it, so "0:" +
// Hex({0x90, 60}) gives "0: 90 3C" and can be compared with or searched for in the log.
std::string Hex(std::initializer_list<int> Bytes)
{
    std::string s;
    char buf[8];
    for (int b : Bytes) {
        std::snprintf(buf, sizeof buf, " %02X", b);
        s += buf;
    }
    return s;
}

// Whole notes of one pitch in measures 0..Count-1.
void WholeNotes(TLayoutScore& t, int Count, int Diatonic = 35)
{
    for (int m = 0; m < Count; ++m) t.Note(m, 0, 512, Diatonic);
}

// The play order as measure indexes counted from 0 and parted by single spaces; a measure that is
// repeated shows up once for each time it is played.
std::string Plays(const TCvPiece& piece)
{
    std::string s;
    for (int k = 0; k < piece.PlayCount; ++k) s += (k ? " " : "") + std::to_string(piece.PlayOrder[k].Measure);
    return s;
}

} // namespace

TEST(Player, PlaysRepeatsDaCapoTempoDynamicsAndATieAcrossARepeatAtTheirTicks)
{
    TPlayedScore t;
    // The only source of the velocities 40 and 100 expected below; any other mark gets 0.
    t.Score.OnGetDinamics = [](TObject*, int Type, int Kind) {
        return Type == 110 && Kind == Piano ? 40 : Type == 110 && Kind == Forte ? 100 : 0;
    };
    TCvNote* first = t.Note(0, 0, 512, 30);
    t.Mark(0, 110, 0, Piano);
    TCvNote* tied = t.Note(1, 0, 512, 30);
    static_cast<TCvLiga*>(CvEditor::CreateItem(30, tied))->PutU8(LigaBlock::Flags, lfTie);
    t.ColumnMark(1, 156, 0);
    TCvNote* loud = t.Note(2, 0, 128, 32);
    t.Mark(2, 110, 0, Forte);
    t.Rest(2, 128, 384);
    t.ColumnMark(3, 6, 0, 2, 60); // quarter = 60
    TCvNote* slow = t.Note(3, 0, 128, 34);
    t.Rest(3, 128, 384);
    t.ColumnMark(3, 153, 0);
    t.Format();
    t.Score.CalcAllVelocities();
    // Measures 0 and 1 are repeated, 2 and 3 follow, and the D.C. sends the run through all six
    // entries again, repeat included. The expected log below rests on this order, so it is
    // asserted first.
    ASSERT_EQ(Plays(*t.Piece), "0 1 0 1 2 3 0 1 0 1 2 3");
    // The expected ticks count 512 to a measure.
    ASSERT_EQ(t.Record(0).Length, 512);
    const int a = first->MidiPitch, b = loud->MidiPitch, c = slow->MidiPitch;

    t.PlayToEnd();

    // From the tempo mark on a tick lasts two ticks of 120.
    const std::string expected = "0:" + Hex({0xC0, 0}) + "\n" + "0:" + Hex({0x90, a, 40}) + "\n" +
        // the tied note is struck again in consecutive plays
        "512:" + Hex({0x80, a, 0}) + "\n" + "512:" + Hex({0x90, a, 40}) + "\n" +
        // into the repeat the tie holds the key: nothing at 1024
        "1536:" + Hex({0x80, a, 0}) + "\n" + "1536:" + Hex({0x90, a, 40}) + "\n" + "2048:" + Hex({0x90, b, 100}) +
        "\n" + "2048:" + Hex({0x80, a, 0}) + "\n" + "2176:" + Hex({0x80, b, 0}) + "\n" + "2560:" + Hex({0x90, c, 100}) +
        "\n" + "2816:" + Hex({0x80, c, 0}) + "\n" +
        // D.C.: the first note continues a tie but nothing sounds, so it is struck
        "3584:" + Hex({0x90, a, 40}) + "\n" + "4608:" + Hex({0x80, a, 0}) + "\n" + "4608:" + Hex({0x90, a, 40}) + "\n" +
        "6656:" + Hex({0x80, a, 0}) + "\n" + "6656:" + Hex({0x90, a, 40}) + "\n" + "7680:" + Hex({0x90, b, 100}) +
        "\n" + "7680:" + Hex({0x80, a, 0}) + "\n" + "7936:" + Hex({0x80, b, 0}) + "\n" + "8704:" + Hex({0x90, c, 100}) +
        "\n" + "8960:" + Hex({0x80, c, 0}) + "\n";
    // The whole log is compared, so the order of messages within one tick counts too: at 2048 the
    // new note starts before the held one is released. The tempo of 60 outlasts the D.C., which is
    // why the second round's measures lie 1024 apart (3584, 4608, 5632 and so on) where the first
    // round's early ones lie 512 apart.
    EXPECT_EQ(t.Log(), expected);
    EXPECT_FALSE(t.View.FPlay.FPlaying);
    EXPECT_EQ(t.StopCount, 1);
    EXPECT_FALSE(first->State() & isPlayLit);
}

TEST(Player, StopCutsWhatSoundsAndReportsTheEndOnTheWindowThread)
{
    // Fifty measures at 2000 ms each take 100 seconds in real time, so Stop below is sure to come
    // in the middle of the run. The pacer is declared before the score because the score's scope
    // uses it until destroyed.
    TSystemPacer real;
    TPlayedScore t(&real);
    WholeNotes(t, 50);
    t.Format();
    // Atomic because OnShort counts on the play thread while the test polls here.
    std::atomic<int> ons{0};
    t.OnShort = [&](uint8_t Status, uint8_t) {
        // The high four bits of a status byte are the message type and the low four the channel,
        // so the mask finds note-ons on every channel.
        if ((Status & 0xF0) == 0x90) ++ons;
    };
    t.View.Play();
    for (int i = 0; i < 30000 && ons == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(ons.load(), 0);
    t.View.Stop();
    EXPECT_FALSE(t.View.FPlay.FPlaying);
    EXPECT_EQ(t.StopCount, 0); // posted, not run on the play thread
    t.View.ProcessPosted();
    EXPECT_EQ(t.StopCount, 1);
    const auto log = t.Sink.Entries();
    ASSERT_FALSE(log.empty());
    int sounding = 0;
    // Each note-on adds one and each note-off takes one away, while other messages count nothing;
    // a sum of 0 means that nothing was left sounding when the run was cut.
    for (const TMidiLogEntry& e : log) sounding += (e.Data[0] & 0xF0) == 0x90 ? 1 : (e.Data[0] & 0xF0) == 0x80 ? -1 : 0;
    EXPECT_EQ(sounding, 0);
    EXPECT_EQ(log.back().Data[0] & 0xF0, 0x80);
}

TEST(Player, LoopsTheSelectionOrStopsAtItsEnd)
{
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        TPlayedScore t;
        t.Note(0, 0, 512, 30);
        t.Note(1, 0, 256, 32);
        t.Note(1, 256, 256, 33);
        t.Note(2, 0, 512, 34);
        t.Format();
        // Tells the selection's first note from its second in the log. If the measure's first item
        // were no note, this would be 0 and each note-on would be written as 2, failing the
        // comparison.
        const int b =
            t.Measure(1)->GetItem(0)->Kind() == ikNote ? static_cast<TCvNote*>(t.Measure(1)->GetItem(0))->MidiPitch : 0;
        // The range runs from the start of measure 1 to the start of measure 2. Its end is
        // exclusive: the note at tick 0 of measure 2 must not be heard, and neither must measure
        // 0.
        t.View.FSelCount = 2;
        t.View.FSelStartPiece = 0;
        t.View.FSelStartMeasure = 1;
        t.View.FSelStartTime = 0;
        t.View.FSelEndMeasure = 2;
        t.View.FSelEndTime = 0;
        t.View.FLoopPlay = loop;
        int ons = 0;
        t.OnShort = [&](uint8_t Status, uint8_t) {
            if ((Status & 0xF0) != 0x90) return;
            ++ons;
            if (ons == 1) t.View.FSelCount = 0;          // the user selects elsewhere: the run keeps its range
            // A looping run has no end of its own, so the sixth note-on, the end of the third
            // round, ends it. The single run has only two note-ons and never gets here.
            if (ons == 6) t.View.FPlay.FPlaying = false; // as Stop does
        };
        t.PlayToEnd();
        EXPECT_EQ(t.View.FCursorMeasure, 1); // moved to the selection start
        std::string lines;
        for (const TMidiLogEntry& e : t.Sink.Entries())
            if ((e.Data[0] & 0xF0) == 0x90)
                lines += std::to_string(static_cast<int>((e.Time - 1000) / Period120 + 0.5)) + ":" +
                    std::to_string(e.Data[1] == b ? 1 : 2) + " ";
        // The range is 512 ticks long, so each round starts 512 after the one before, with no gap:
        // 0, 512, 1024, and the second note 256 later each time.
        EXPECT_EQ(lines, loop ? "0:1 256:2 512:1 768:2 1024:1 1280:2 " : "0:1 256:2 ");
    }
}

TEST(Player, ATempoScaleChangeWhilePlayingSetsThePeriodFromTheTempoAtTheCursor)
{
    TSteppingPacer stepping;
    TPlayedScore t(&stepping);
    WholeNotes(t, 2);
    t.Format();
    t.View.Play();
    for (int i = 1; i <= 3; ++i) {
        // The sleep count makes sure that the thread has reached a new sleep and is not still in
        // the one just released, so each pass lets exactly one tick go.
        ASSERT_TRUE(stepping.WaitSleeps(i));
        stepping.Release();
    }
    ASSERT_TRUE(stepping.WaitSleeps(4));
    // The thread is held in its fourth sleep, whose due time is already recorded. The new scale
    // can therefore show only from the fifth sleep on.
    t.View.SetTempoScale(200);
    // Two measures are 1024 ticks, so 2000 releases let the rest of the run through without
    // another wait.
    stepping.Release(2000);
    t.WaitEnd();
    const std::vector<double> sleeps = stepping.Sleeps();
    ASSERT_GT(sleeps.size(), 6u);
    EXPECT_DOUBLE_EQ(sleeps[1] - sleeps[0], Period120);
    // Sleep index 3 was recorded before the scale changed, so this gap is still a full 3.90625 ms;
    // the next two are half of it, 1.953125 ms.
    EXPECT_DOUBLE_EQ(sleeps[3] - sleeps[2], Period120);
    EXPECT_DOUBLE_EQ(sleeps[4] - sleeps[3], Period120 / 2);
    EXPECT_DOUBLE_EQ(sleeps[5] - sleeps[4], Period120 / 2);
}

TEST(Player, ALateTickDoesNotShiftTheTicksAfterIt)
{
    TPlayedScore t;
    WholeNotes(t, 3);
    t.Format();
    bool late = false;
    t.OnShort = [&](uint8_t Status, uint8_t) {
        if ((Status & 0xF0) == 0x90 && !late) {
            late = true;
            // The note-on is logged before OnShort is called, so it keeps the time 1000 and only
            // what follows sees the clock at 1010.
            t.Fake.Advance(10); // the first tick's work takes 10 ms
        }
    };
    t.PlayToEnd();
    // The ticks due while the clock was ahead (1 and 2) run at once; from
    // tick 3 on every sleep is to the due time of the first tick's schedule.
    const std::vector<double> sleeps = t.Fake.Sleeps();
    ASSERT_GT(sleeps.size(), 600u);
    // Ticks 1 and 2 are due at 1003.90625 and 1007.8125, before 1010, so they need no sleep. Tick
    // 3, due at 1011.71875, is the first to sleep, hence k + 3. A schedule counted from the late
    // clock would shift every value by up to 10 ms.
    for (size_t k = 0; k < sleeps.size(); ++k) ASSERT_DOUBLE_EQ(sleeps[k], 1000 + (k + 3) * Period120) << k;
    std::string ons;
    for (const TMidiLogEntry& e : t.Sink.Entries())
        if ((e.Data[0] & 0xF0) == 0x90) ons += std::to_string(e.Time) + " ";
    // The measures start at 1000, 3000 and 5000 ms: the lateness of the first tick reaches none of
    // the later notes.
    EXPECT_EQ(ons,
              std::to_string(1000.0) + " " + std::to_string(1000 + 512 * Period120) + " " +
                  std::to_string(1000 + 1024 * Period120) + " ");
}

TEST(Player, TempoArithmeticIsGuarded)
{
    // 6000000 / 120 / 128 / 100 = 3.90625 ms; the second argument is a percentage, and doubling it
    // halves the period.
    EXPECT_DOUBLE_EQ(TickPeriodFor(120, 100), 3.90625);
    EXPECT_DOUBLE_EQ(TickPeriodFor(120, 200), 3.90625 / 2);
    EXPECT_DOUBLE_EQ(TickPeriodFor(0, 100), TickPeriodFor(1, 100)); // tempo 0
    // A scale of 0 counts as 1, as tempo 0 does above, so neither can lead to a division by zero.
    EXPECT_DOUBLE_EQ(TickPeriodFor(120, 0), TickPeriodFor(120, 1));
    EXPECT_DOUBLE_EQ(TickPeriodFor(1e12, 100), MinTickPeriod);
    // A term of 90 lengthens the period by a tenth, 10 to 11. Carried on in the same way, 200
    // would give 0 and 500 would give -30, so both end at the lower limit.
    EXPECT_DOUBLE_EQ(PeriodAfterTerm(10, 90), 11);             // -10 %
    EXPECT_DOUBLE_EQ(PeriodAfterTerm(10, 200), MinTickPeriod); // +100 % never reaches 0
    EXPECT_DOUBLE_EQ(PeriodAfterTerm(10, 500), MinTickPeriod);
}

TEST(Player, TempoAtTheCursorAndThePlayTime)
{
    TPlayedScore t;
    EXPECT_EQ(TCvWindow().TempoAtCursor(), 60); // no score
    WholeNotes(t, 3);
    t.ColumnMark(1, 6, 0, 3, 90); // eighth = 90: 45 quarters a minute
    t.Format();
    // The cursor is still in measure 0, before the mark, so the tempo set by the fixture holds.
    EXPECT_EQ(t.View.TempoAtCursor(), 120);
    t.View.FCursorMeasure = 2;
    EXPECT_EQ(t.View.TempoAtCursor(), 45);
    // The score has just one piece, so index 1 names none and the answer falls back to 60, as it
    // does without a score.
    t.View.FCursorPiece = 1;
    EXPECT_EQ(t.View.TempoAtCursor(), 60);
    t.View.FCursorPiece = 0;
    t.View.FCursorTime = 10;
    // While nothing plays, the play time is the cursor's: the start of its measure plus its ticks
    // at that measure's own rate.
    EXPECT_DOUBLE_EQ(t.View.GetPlayTime(), t.Record(2).StartTime + 10 * t.Record(2).MsPerTick);
    t.View.FStyle = wsRealTime;
    // At 45 quarters a minute a tick lasts about 10.4 ms, so 5 ms into the entry is still tick 0.
    // Reading the time back therefore gives the entry's start and not the time that was set.
    t.View.SetPlayTime(t.Piece->PlayOrder[1].StartTime + 5);
    EXPECT_EQ(t.View.FPlay.FPlayEntry, 1);
    EXPECT_EQ(t.View.FPlay.FPlayTick, 0);
    EXPECT_DOUBLE_EQ(t.View.GetPlayTime(), t.Piece->PlayOrder[1].StartTime);
    EXPECT_DOUBLE_EQ(t.View.GetPlayDuration(), t.Score.ScoreTime);
}

// Note-ons and note-offs of the log as "tick:on|off" words.
static std::string OnsAndOffs(const TPlayedScore& t)
{
    // Ticks are counted from 1000, where the fixture's clocks start, so this suits only the first
    // run of a fixture. Program changes are left out and channels are not told apart.
    std::string s;
    for (const TMidiLogEntry& e : t.Sink.Entries()) {
        const int status = e.Data[0] & 0xF0;
        if (status != 0x90 && status != 0x80) continue;
        s += std::to_string(static_cast<int>((e.Time - 1000) / Period120 + 0.5)) + (status == 0x90 ? ":on " : ":off ");
    }
    return s;
}

TEST(Player, ATieSoundsOnceWithinAMeasureAndAcrossABarAndNoLongerOnceRemoved)
{
    {
        SCOPED_TRACE("two tied half notes in one measure");
        TPlayedScore t;
        TCvNote* first = t.Note(0, 0, 256, 30);
        CvEditor::CreateItem(30, first)->PutU8(LigaBlock::Flags, lfTie);
        t.Note(0, 256, 256, 30);
        t.Format();
        t.PlayToEnd();
        // One strike lasting 256 + 256 ticks: the second note neither ends nor restarts the key at
        // 256.
        EXPECT_EQ(OnsAndOffs(t), "0:on 512:off ");
    }
    {
        SCOPED_TRACE("a tie across a bar, then taken off");
        TPlayedScore t;
        TCvNote* first = t.Note(0, 0, 512, 30);
        TCvItem* tie = CvEditor::CreateItem(30, first);
        tie->PutU8(LigaBlock::Flags, lfTie);
        t.Note(1, 0, 512, 30);
        t.Format();
        t.PlayToEnd();
        EXPECT_EQ(OnsAndOffs(t), "0:on 1024:off ");
        // The score is laid out again after the tie is deleted, so that the second run plays the
        // changed notes.
        delete tie;
        t.Format();
        // Without this the first run's messages would be counted along with the second's.
        t.Sink.Clear();
        const double start = t.Fake.Now(); // the clock runs on from the first run

        t.PlayToEnd();
        std::string s;
        for (const TMidiLogEntry& e : t.Sink.Entries())
            if ((e.Data[0] & 0xF0) == 0x90)
                s += std::to_string(static_cast<int>((e.Time - start) / Period120 + 0.5)) + " ";
        // With the tie gone the second measure's note is struck on its own at 512; the strike at 0
        // alone would mean that the tie still held.
        EXPECT_EQ(s, "0 512 ");
    }
}

TEST(Player, ASoundingNoteIsLitForThePaintersWhileItPlays)
{
    TSteppingPacer stepping;
    TPlayedScore t(&stepping);
    TCvNote* note = t.Note(0, 0, 128, 30);
    t.Format();
    t.View.Play();
    // At its first sleep the thread has finished the work of the first tick, so the note is
    // sounding, and the stepping pacer keeps it so while the state is read.
    ASSERT_TRUE(stepping.WaitSleeps(1));
    EXPECT_TRUE(note->State() & isPlayLit);
    // More than the 512 ticks of the measure, so the run reaches its end without further steps.
    stepping.Release(1000);
    t.WaitEnd();
    EXPECT_FALSE(note->State() & isPlayLit);
}

TEST(Player, PedalAndPortamentoGoToThePlugInOfTheirPart)
{
    TPlayedScore t;
    t.Note(0, 0, 512, 30);
    t.Mark(0, 121, 0, 1); // pedal down
    TCvMark* portamento = t.Mark(0, 142, 128, 0);
    t.Format();
    // The handle comes back as the AVST argument of each message, which is how the test sees where
    // the message went.
    t.Part()->VSTHandle = 7;
    // The layout gives a portamento mark no slot: one by hand, 64 ticks long.
    auto& slots = t.Record(0).TimeSlots;
    TCvTimeSlot slot;
    slot.Item = portamento;
    slot.Position = 128;
    slot.Duration = 64;
    // Inserted before the first slot that lies later than 128, which keeps the slots ordered by
    // position.
    slots.insert(std::find_if(slots.begin(), slots.end(), [](const TCvTimeSlot& s) { return s.Position > 128; }), slot);
    std::vector<std::string> seen;
    // Replaces the fixture's handler, so in this test short messages reach neither the sink nor
    // OnShort.
    t.View.OnPlayShort = [&](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int AVST, bool) {
        // Status 0xB0 is a MIDI control change; controller 64 is the sustain pedal and 65 switches
        // portamento on or off, with 127 for on and 0 for off.
        if ((Status & 0xF0) == 0xB0 && (Data1 == 64 || Data1 == 65))
            seen.push_back(std::to_string(Data1) + ":" + std::to_string(Data2) + " to " + std::to_string(AVST));
    };
    t.PlayToEnd();
    EXPECT_EQ(seen, (std::vector<std::string>{"64:127 to 7", "64:127 to 7", "65:127 to 7", "65:0 to 7"}))
        << "the pedal at the start tick goes in the chase and again in the first tick";
}

TEST(Player, ATieInOnePartLeavesTheSameNoteOfAnotherPartStruck)
{
    TPlayedScore t;
    TCvNote* tied = t.Note(0, 0, 256, 30);
    CvEditor::CreateItem(30, tied)->PutU8(LigaBlock::Flags, lfTie);
    t.Note(0, 256, 256, 30);
    // A channel of its own lets the log tell the two parts apart although both play the same pitch
    // at the same ticks.
    t.AddPart(1)->SetChannel(1);
    t.Note(0, 0, 256, 30, 0, 1);
    t.Note(0, 256, 256, 30, 0, 1);
    t.Format();
    t.PlayToEnd();
    std::string ons; // "tick:channel"
    for (const TMidiLogEntry& e : t.Sink.Entries())
        if ((e.Data[0] & 0xF0) == 0x90)
            ons += std::to_string(static_cast<int>((e.Time - 1000) / Period120 + 0.5)) + ":" +
                std::to_string(e.Data[0] & 0x0F) + " ";
    // Channel 0 is struck once because of its tie, channel 1 at both 0 and 256. A tie matched by
    // pitch alone would also swallow the strike at 256.
    EXPECT_EQ(ons, "0:0 0:1 256:1 ");
}

TEST(Player, FollowingThePlayIntoTheNextPieceReportsTheCursorsVoice)
{
    TPlayedScore t;
    WholeNotes(t, 1);
    TCvPart* part = t.Score.AddPiece()->AddPart();
    part->AddStaff()->AddVoice();
    part->AddMeasure();
    t.Format();
    std::vector<TObject*> reported;
    // Set only after the layout, so that the list holds just what following the play reports.
    t.View.OnActiveChanged = [&](TObject* Obj) { reported.push_back(Obj); };
    // Where the play thread would have got to.
    t.View.FPlay.FPlaying = true;
    t.View.FPlay.FPlayPiece = 1;
    t.View.FPlay.FPlayEntry = 0;
    t.View.FPlay.FPlayTick = 0;
    t.View.FollowPlayPosition();
    // No thread was started, so the flag is taken back before the fixture's destructor calls Stop.
    t.View.FPlay.FPlaying = false;
    EXPECT_EQ(t.View.FCursorPiece, 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], static_cast<TObject*>(t.View.CursorVoice()));
    // Two null pointers would pass the comparison above, so the voice must also exist.
    EXPECT_NE(reported[0], nullptr);
}

TEST(Player, GraceNotesAfterAMeasuresLastNoteSoundAtTheStartOfTheNextPlayedMeasure)
{
    // Measure 0: a whole C, then a grace D after it (its slot lies at the
    // measure's end). Measure 1: a half E, and a grace F after it that
    // sounds within the measure.
    TPlayedScore t;
    // Diatonic steps, seven to an octave: 28 is 4 * 7 + 0, the C of octave 4.
    const int C4 = 28, D4 = 29, E4 = 30, F4 = 31, G4 = 32;
    TCvNote* c = t.Note(0, 0, 512, C4);
    auto grace = [&](int m, uint8_t flags, int diatonic) {
        auto* group = static_cast<TCvVorschlag*>(t.Add(m, ikGraceGroup, 0, 0));
        group->PutU8(GraceBlock::Flags, flags);
        auto* q = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        // Packs the octave into the high four bits and the step within it into the low four: D4 =
        // 29 gives 4 * 16 + 1 = 0x41, F4 = 31 gives 0x43.
        q->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((diatonic / 7) * 16 + diatonic % 7));
        q->PutU16(NoteBlock::Length, 64);
        q->PutU16(NoteBlock::Duration, 64);
        return q;
    };
    TCvNote* after = grace(0, 0x11, D4);
    TCvNote* e = t.Note(1, 0, 256, E4);
    t.Rest(1, 256, 256);
    TCvNote* inside = grace(1, 0x11, F4);
    TCvNote* g = t.Note(2, 0, 512, G4);
    t.Format();
    t.Score.CalcAllEffects();
    t.Format();

    t.PlayToEnd();

    const std::string log = t.Log();
    // Leaves out the velocity byte, so the search matches a note-on of this pitch at any velocity.
    auto on = [&](const TCvNote* n) { return Hex({0x90, n->MidiPitch}); };
    // The grace D sounds for its 64 ticks from the start of measure 1.
    EXPECT_NE(log.find("576:" + Hex({0x80, after->MidiPitch, 0})), std::string::npos) << log;
    // Measure 1 starts at 512, so the grace D shares that tick with the E. The grace F follows the
    // half note at 512 + 256 = 768, and measure 2 starts at 1024, not delayed by either grace
    // note.
    for (const auto& [tick, note] : std::initializer_list<std::pair<int, const TCvNote*>>{
             {0, c}, {512, after}, {512, e}, {768, inside}, {1024, g}})
        EXPECT_NE(log.find(std::to_string(tick) + ":" + on(note)), std::string::npos)
            << "note-on of pitch " << int(note->MidiPitch) << " at " << tick << " in\n"
            << log;
}

// Waits (10 seconds at most) for the run to end by itself, then stops the
// view and runs what the thread posted; true when the run had ended.
static bool EndsByItself(TPlayedScore& t)
{
    for (int i = 0; i < 10000 && t.View.FPlay.FPlaying; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before Stop, which clears the flag itself; afterwards a run that ended could not be
    // told from one that was cut off.
    const bool ended = !t.View.FPlay.FPlaying;
    t.View.Stop();
    t.View.ProcessPosted();
    return ended;
}

TEST(Player, TwoSelectedItemsWithoutATimeRangePlayFromTheCursorAndRepeatTheScore)
{
    enum TWhat { Dynamics, Clefs, Texts };
    for (TWhat what : {Dynamics, Clefs, Texts})
        for (bool loop : {false, true}) {
            SCOPED_TRACE(std::string(what == Dynamics    ? "dynamics"
                                         : what == Clefs ? "clefs"
                                                         : "texts") +
                         (loop ? ", repeat" : ", once"));
            TPlayedScore t;
            const TCvNote* notes[3];
            // The pitches 30, 32 and 34 differ, so a note-on can be traced back to its measure
            // below.
            for (int m = 0; m < 3; ++m) notes[m] = t.Note(m, 0, 512, 30 + 2 * m);
            const uint8_t kind = what == Dynamics ? 110 : 2;
            if (what != Texts)
                for (int m : {1, 2}) t.Mark(m, kind, 0, what == Dynamics ? Forte : 1);
            else
                for (int y : {100, 300}) {
                    TCvItem* text = CvEditor::CreateItem(200, &t.Score);
                    text->PutU16(4, 400);
                    text->PutU16(6, static_cast<uint16_t>(y));
                    text->PutU16(8, 1);
                }
            t.Format();
            std::vector<PCvCalcItem> picked;
            if (what == Texts)
                for (const auto& e : t.Score.PageRecords().at(0)->PageItems) picked.push_back(e.get());
            else
                for (int m : {1, 2}) picked.push_back(t.Elements(m, kind).at(0));
            ASSERT_EQ(picked.size(), 2u);
            for (PCvCalcItem e : picked) EXPECT_TRUE(t.View.AddToSelection(e));
            // Marks and texts can be selected without setting a time range. Two selected items
            // alone must not make the run a selection play, or it would not start at the cursor.
            EXPECT_FALSE(t.View.PlaysSelection());
            t.View.FCursorMeasure = 1;
            t.View.FLoopPlay = loop;
            std::string ons; // "tick:measure" of each note-on
            int count = 0;
            t.OnShort = [&](uint8_t Status, uint8_t Data1) {
                if ((Status & 0xF0) != 0x90) return;
                const double tick = (t.Clock->Now() - 1000) / Period120;
                for (int m = 0; m < 3; ++m)
                    if (notes[m]->MidiPitch == Data1)
                        ons += std::to_string(static_cast<int>(tick + 0.5)) + ":" + std::to_string(m) + " ";
                // Only the repeating run gets this far; the single one has two note-ons.
                if (++count == 4) t.View.FPlay.FPlaying = false; // as Stop does
            };
            t.View.Play();
            EXPECT_EQ(t.View.FCursorMeasure, 1); // the cursor stays where it is
            // The run ends by itself: at the score's end, or (repeating) at
            // the fourth note after starting again from the score's start.
            EXPECT_TRUE(EndsByItself(t));
            // Both runs begin at measure 1, the cursor's. The repeat goes back to measure 0, the
            // start of the score, and not to the cursor.
            EXPECT_EQ(ons, loop ? "0:1 512:2 1024:0 1536:1 " : "0:1 512:2 ");
            EXPECT_EQ(t.StopCount, 1);
        }
}

// A host that paces playback itself (the web page): Play runs the first
// ticks on the calling thread.
class TPacingHost : public TCvHeadlessHost {
public:
    bool SchedulesPlayback() const override { return true; }
};

TEST(Player, ARepeatWithNothingToPlayEndsTheRunInsteadOfTurningOnTheSpot)
{
    for (bool emptyScore : {false, true})
        for (bool hostPaced : {false, true}) {
            SCOPED_TRACE(std::string(emptyScore ? "no measure to play" : "an empty selection range") +
                         (hostPaced ? ", paced by the host" : ", on the play thread"));
            TPlayedScore t;
            TPacingHost host;
            if (hostPaced) t.View.SetHost(&host);
            if (!emptyScore) {
                WholeNotes(t, 3);
                t.Format();
                // Two counted adds whose range starts and ends at one place.
                t.View.FSelCount = 2;
                t.View.FSelStartPiece = 0;
                t.View.FSelStartMeasure = 1;
                t.View.FSelStartTime = 0;
                t.View.FSelEndMeasure = 1;
                t.View.FSelEndTime = 0;
            } else {
                t.Format();
                ASSERT_EQ(t.Piece->PlayCount, 0);
            }
            // Repeating is what makes an empty range risky: each restart reaches its end at once
            // without a sleep in between.
            t.View.FLoopPlay = true;
            // Play itself may run ticks (paced by the host): on a thread of
            // its own, released by clearing the flag if it never returns.
            std::atomic<bool> returned{false};
            std::thread player([&] {
                t.View.Play();
                returned = true;
            });
            for (int i = 0; i < 10000 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const bool playReturned = returned;
            // Lets a run that is still turning leave its loop, since the join below would
            // otherwise wait for ever.
            if (!playReturned) t.View.FPlay.FPlaying = false;
            player.join();
            EXPECT_TRUE(playReturned);
            if (hostPaced) {
                EXPECT_FALSE(t.View.FPlay.FPlaying);
                // Once the run is over there is nothing left to pump, even for a time 1000 ms
                // ahead.
                EXPECT_FALSE(t.View.PumpPlayback(t.Clock->Now() + 1000));
                t.View.Stop();
                t.View.ProcessPosted();
            } else {
                EXPECT_TRUE(EndsByItself(t));
            }
            EXPECT_TRUE(t.Fake.Sleeps().empty()); // not one tick was paced
            EXPECT_EQ(t.StopCount, 1);
            // The empty range must send nothing at all; for the empty score, messages are
            // tolerated.
            EXPECT_TRUE(t.Sink.Entries().empty() || emptyScore);
            // The host is declared after the score and so destroyed first; the view has to let go
            // of it before that.
            t.View.SetHost(nullptr);
        }
}

// Two pieces on two pages: the second begins on the page where the first
// ends, so that page ends in another piece than it begins with.
struct TSharedPage : TViewedLayout {
    TCvPiece* Second;
    int First = 0; // the first measure of page 1
    TSharedPage()
    {
        // Adds eight measures at a time until the layout needs a second page, so the first piece
        // ends shortly after the page break and leaves room there. The limit of 400 keeps the loop
        // finite.
        for (int m = 0; m < 400 && Score.PageCount < 2; m += 8) {
            for (int k = m; k < m + 8; ++k) Note(k, 0, 512, 30 + k % 5);
            Lay();
        }
        Second = Score.AddPiece();
        TCvPart* part = Second->AddPart();
        part->AddStaff()->AddVoice();
        for (int m = 0; m < 40; ++m) {
            TCvMeasure* measure = part->AddMeasure();
            // Held only while the note is created; InsertItem below then puts the finished note
            // into the measure at index 0.
            measure->NoRegister = true;
            TCvItem* note = CvEditor::CreateItem(ikNote, measure);
            measure->NoRegister = false;
            // Octave 2, step 4 in the packed form, which is diatonic 2 * 7 + 4 = 18.
            note->PutU8(NoteBlock::Pitch, 0x24);
            note->PutU16(NoteBlock::Length, 512);
            note->PutU16(NoteBlock::Duration, 512);
            measure->InsertItem(0, note);
        }
        Lay();
        View.WMSize();
    }
    // Where the play thread would be: the entry of a measure of a piece.
    void PlayAt(int PieceIndex, int Measure, int Tick)
    {
        // The play position is an index into PlayOrder and not a measure number, so the first
        // entry that plays the measure is looked up; a measure that is not played gives PlayCount.
        // The playing flag is set only for the one call, as no thread is running.
        const TCvPiece& piece = *Score.GetPiece(PieceIndex);
        int entry = 0;
        while (entry < piece.PlayCount && piece.PlayOrder[entry].Measure != Measure) ++entry;
        View.FPlay.FPlaying = true;
        View.FPlay.FPlayPiece = PieceIndex;
        View.FPlay.FPlayEntry = entry;
        View.FPlay.FPlayTick = Tick;
        View.FollowPlayPosition();
        View.FPlay.FPlaying = false;
    }
    // Where the record thread would be, in the cursor's piece.
    void RecordAt(int Measure, int Tick)
    {
        // Unlike PlayAt this takes the measure number directly and names no piece, so the caller
        // sets FCursorPiece beforehand.
        View.FRecording = true;
        View.FRecordMeasure = Measure;
        View.FRecordTime = Tick;
        View.FollowPlayPosition();
        View.FRecording = false;
    }
};

TEST(Player, TheFollowerTurnsToThePageWhereThePlayedMeasureStands)
{
    TSharedPage t;
    ASSERT_EQ(t.Score.PageCount, 2);
    const TCvLayoutPage& shared = t.Page(1);
    // These checks make sure that the page really is shared: it starts with piece 0 and ends in
    // piece 1. Without that the cases below would prove nothing.
    ASSERT_EQ(shared.RestartPiece, 0);
    ASSERT_EQ(shared.PieceIndex, 1);
    const int first = shared.FirstMeasure;
    ASSERT_GT(first, 0);
    ASSERT_EQ(t.Second->MeasureLayouts.at(0)->System->Page, &shared);
    struct {
        int Piece, Measure, Page;
    } const cases[] = {{0, first - 1, 0}, {0, first, 1}, {0, first + 1, 1}, {1, 0, 1}, {1, 39, 1}, {0, 0, 0}};
    // The cases step over the page break, go on to the second piece and return to the start.
    // Measure 0 of piece 1 is on page 1 although its number is below the page's first measure, so
    // the number alone cannot decide the page.
    for (const auto& c : cases) {
        t.PlayAt(c.Piece, c.Measure, 0);
        EXPECT_EQ(t.View.FCursorPage, c.Page) << c.Piece << ":" << c.Measure;
        EXPECT_EQ(t.View.FCursorMeasure, c.Measure);
    }
}

TEST(Player, TheFollowerKeepsTheScrollWhileThePlayedSystemIsInView)
{
    TSharedPage t;
    t.Host.Resize(t.View, 800, 300);
    const int first = t.Page(1).FirstMeasure;
    t.PlayAt(0, first, 0);
    ASSERT_EQ(t.View.FCursorPage, 1);
    // Scroll the played system to near the window's top.
    const TCvMeasureLayout& r = *t.Piece->MeasureLayouts.at(first);
    const int top =
        t.View.FPageRects.at(1).Top + t.View.Model8ToScreen(t.Page(1).Rows.at(r.System->FirstRow)->UpperBound);
    t.View.ScrollTo(t.View.HorzScrollBar().Position(), top - 40);
    const int v = t.View.VertScrollBar().Position();
    // A scroll range too short would have clamped the position, and the checks that it stays put
    // would then start from the wrong place.
    ASSERT_EQ(v, top - 40);
    for (int tick : {128, 256, 384}) {
        t.PlayAt(0, first, tick);
        EXPECT_EQ(t.View.FCursorTime, tick);
        EXPECT_EQ(t.View.VertScrollBar().Position(), v) << tick;
    }
    // A system of the second piece out of view below is scrolled into view.
    auto y = [&](int Row, bool Bottom) {
        // A row's upper or lower edge in the same coordinates as the scroll bar position, so it
        // can be compared with v directly.
        const TCvLayoutRow& row = *t.Page(1).Rows.at(Row);
        return t.View.FPageRects.at(1).Top + t.View.Model8ToScreen(Bottom ? row.LowerBound : row.UpperBound);
    };
    const int height = t.View.GetPageArea().Bottom - t.View.GetPageArea().Top;
    int measure = 0;
    while (measure < 39 && y(t.Second->MeasureLayouts.at(measure)->System->LastRow, true) <= v + height) ++measure;
    const TCvLayoutSystem& below = *t.Second->MeasureLayouts.at(measure)->System;
    // The search stops at measure 39 even if each system fits, so this confirms that one was found
    // whose bottom lies below the view.
    ASSERT_GT(y(below.LastRow, true), v + height);
    t.PlayAt(1, measure, 0);
    const int after = t.View.VertScrollBar().Position();
    // Both edges are checked: the whole system has to be in view, not just a part of it.
    EXPECT_GE(y(below.FirstRow, false), after);
    EXPECT_LE(y(below.LastRow, true), after + height);
    // The record position is followed in the same way.
    t.View.FCursorPiece = 0;
    // Back to where the first piece's system is in view, since following the second piece moved
    // the scroll.
    t.View.ScrollTo(t.View.HorzScrollBar().Position(), v);
    for (int tick : {128, 256}) {
        t.RecordAt(first, tick);
        EXPECT_EQ(t.View.FCursorPage, 1);
        EXPECT_EQ(t.View.FCursorTime, tick);
        EXPECT_EQ(t.View.VertScrollBar().Position(), v) << tick;
    }
}

} // namespace PlayerTestCases
