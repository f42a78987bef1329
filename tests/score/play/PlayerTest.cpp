// The player: what it sends at which tick for repeats, a D.C., a tempo
// change, dynamics and a tie across a repeat; stopping, looping a selection,
// changing the tempo scale while playing, and pacing against absolute times.

#include "PlayFixture.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Vorschlag.h"
#include "score/play/PlayThread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace PlayerTestCases {

namespace {

constexpr int Piano = 0, Forte = 6;
constexpr double Period120 = 6000000.0 / 120 / 128 / 100;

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
    ASSERT_EQ(Plays(*t.Piece), "0 1 0 1 2 3 0 1 0 1 2 3");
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
    EXPECT_EQ(t.Log(), expected);
    EXPECT_FALSE(t.View.FPlay.FPlaying);
    EXPECT_EQ(t.StopCount, 1);
    EXPECT_FALSE(first->State() & isPlayLit);
}

TEST(Player, StopCutsWhatSoundsAndReportsTheEndOnTheWindowThread)
{
    TSystemPacer real;
    TPlayedScore t(&real);
    WholeNotes(t, 50);
    t.Format();
    std::atomic<int> ons{0};
    t.OnShort = [&](uint8_t Status, uint8_t) {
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
        const int b =
            t.Measure(1)->GetItem(0)->Kind() == ikNote ? static_cast<TCvNote*>(t.Measure(1)->GetItem(0))->MidiPitch : 0;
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
            if (ons == 6) t.View.FPlay.FPlaying = false; // as Stop does
        };
        t.PlayToEnd();
        EXPECT_EQ(t.View.FCursorMeasure, 1); // moved to the selection start
        std::string lines;
        for (const TMidiLogEntry& e : t.Sink.Entries())
            if ((e.Data[0] & 0xF0) == 0x90)
                lines += std::to_string(static_cast<int>((e.Time - 1000) / Period120 + 0.5)) + ":" +
                    std::to_string(e.Data[1] == b ? 1 : 2) + " ";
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
        ASSERT_TRUE(stepping.WaitSleeps(i));
        stepping.Release();
    }
    ASSERT_TRUE(stepping.WaitSleeps(4));
    t.View.SetTempoScale(200);
    stepping.Release(2000);
    t.WaitEnd();
    const std::vector<double> sleeps = stepping.Sleeps();
    ASSERT_GT(sleeps.size(), 6u);
    EXPECT_DOUBLE_EQ(sleeps[1] - sleeps[0], Period120);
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
            t.Fake.Advance(10); // the first tick's work takes 10 ms
        }
    };
    t.PlayToEnd();
    // The ticks due while the clock was ahead (1 and 2) run at once; from
    // tick 3 on every sleep is to the due time of the first tick's schedule.
    const std::vector<double> sleeps = t.Fake.Sleeps();
    ASSERT_GT(sleeps.size(), 600u);
    for (size_t k = 0; k < sleeps.size(); ++k) ASSERT_DOUBLE_EQ(sleeps[k], 1000 + (k + 3) * Period120) << k;
    std::string ons;
    for (const TMidiLogEntry& e : t.Sink.Entries())
        if ((e.Data[0] & 0xF0) == 0x90) ons += std::to_string(e.Time) + " ";
    EXPECT_EQ(ons,
              std::to_string(1000.0) + " " + std::to_string(1000 + 512 * Period120) + " " +
                  std::to_string(1000 + 1024 * Period120) + " ");
}

TEST(Player, TempoArithmeticIsGuarded)
{
    EXPECT_DOUBLE_EQ(TickPeriodFor(120, 100), 3.90625);
    EXPECT_DOUBLE_EQ(TickPeriodFor(120, 200), 3.90625 / 2);
    EXPECT_DOUBLE_EQ(TickPeriodFor(0, 100), TickPeriodFor(1, 100)); // tempo 0
    EXPECT_DOUBLE_EQ(TickPeriodFor(120, 0), TickPeriodFor(120, 1));
    EXPECT_DOUBLE_EQ(TickPeriodFor(1e12, 100), MinTickPeriod);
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
    EXPECT_EQ(t.View.TempoAtCursor(), 120);
    t.View.FCursorMeasure = 2;
    EXPECT_EQ(t.View.TempoAtCursor(), 45);
    t.View.FCursorPiece = 1;
    EXPECT_EQ(t.View.TempoAtCursor(), 60);
    t.View.FCursorPiece = 0;
    t.View.FCursorTime = 10;
    EXPECT_DOUBLE_EQ(t.View.GetPlayTime(), t.Record(2).StartTime + 10 * t.Record(2).MsPerTick);
    t.View.FStyle = wsRealTime;
    t.View.SetPlayTime(t.Piece->PlayOrder[1].StartTime + 5);
    EXPECT_EQ(t.View.FPlay.FPlayEntry, 1);
    EXPECT_EQ(t.View.FPlay.FPlayTick, 0);
    EXPECT_DOUBLE_EQ(t.View.GetPlayTime(), t.Piece->PlayOrder[1].StartTime);
    EXPECT_DOUBLE_EQ(t.View.GetPlayDuration(), t.Score.ScoreTime);
}

// Note-ons and note-offs of the log as "tick:on|off" words.
static std::string OnsAndOffs(const TPlayedScore& t)
{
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
        delete tie;
        t.Format();
        t.Sink.Clear();
        const double start = t.Fake.Now(); // the clock runs on from the first run

        t.PlayToEnd();
        std::string s;
        for (const TMidiLogEntry& e : t.Sink.Entries())
            if ((e.Data[0] & 0xF0) == 0x90)
                s += std::to_string(static_cast<int>((e.Time - start) / Period120 + 0.5)) + " ";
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
    ASSERT_TRUE(stepping.WaitSleeps(1));
    EXPECT_TRUE(note->State() & isPlayLit);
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
    t.Part()->VSTHandle = 7;
    // The layout gives a portamento mark no slot: one by hand, 64 ticks long.
    auto& slots = t.Record(0).TimeSlots;
    TCvTimeSlot slot;
    slot.Item = portamento;
    slot.Position = 128;
    slot.Duration = 64;
    slots.insert(std::find_if(slots.begin(), slots.end(), [](const TCvTimeSlot& s) { return s.Position > 128; }), slot);
    std::vector<std::string> seen;
    t.View.OnPlayShort = [&](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int AVST, bool) {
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
    t.View.OnActiveChanged = [&](TObject* Obj) { reported.push_back(Obj); };
    // Where the play thread would have got to.
    t.View.FPlay.FPlaying = true;
    t.View.FPlay.FPlayPiece = 1;
    t.View.FPlay.FPlayEntry = 0;
    t.View.FPlay.FPlayTick = 0;
    t.View.FollowPlayPosition();
    t.View.FPlay.FPlaying = false;
    EXPECT_EQ(t.View.FCursorPiece, 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], static_cast<TObject*>(t.View.CursorVoice()));
    EXPECT_NE(reported[0], nullptr);
}

TEST(Player, GraceNotesAfterAMeasuresLastNoteSoundAtTheStartOfTheNextPlayedMeasure)
{
    // Measure 0: a whole C, then a grace D after it (its slot lies at the
    // measure's end). Measure 1: a half E, and a grace F after it that
    // sounds within the measure.
    TPlayedScore t;
    const int C4 = 28, D4 = 29, E4 = 30, F4 = 31, G4 = 32;
    TCvNote* c = t.Note(0, 0, 512, C4);
    auto grace = [&](int m, uint8_t flags, int diatonic) {
        auto* group = static_cast<TCvVorschlag*>(t.Add(m, ikGraceGroup, 0, 0));
        group->PutU8(GraceBlock::Flags, flags);
        auto* q = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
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
    auto on = [&](const TCvNote* n) { return Hex({0x90, n->MidiPitch}); };
    // The grace D sounds for its 64 ticks from the start of measure 1.
    EXPECT_NE(log.find("576:" + Hex({0x80, after->MidiPitch, 0})), std::string::npos) << log;
    for (const auto& [tick, note] : std::initializer_list<std::pair<int, const TCvNote*>>{
             {0, c}, {512, after}, {512, e}, {768, inside}, {1024, g}})
        EXPECT_NE(log.find(std::to_string(tick) + ":" + on(note)), std::string::npos)
            << "note-on of pitch " << int(note->MidiPitch) << " at " << tick << " in\n"
            << log;
}

} // namespace PlayerTestCases
