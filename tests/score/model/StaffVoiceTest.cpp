/*
 * Checks staves and voices inside a part: defaults, bounded values, the events and recalculations
 * of their setters, and saving and loading. Much of it concerns a voice shown on two staves, which
 * belongs to the upper one and is also listed in the lower one until it is unlinked or either side
 * is freed. Event logs are mostly created after the objects are built, so they hold only what the
 * tested step causes. Stream tests save an object, sometimes alter its bytes, and load the result
 * into a new object of the same score.
 */
#include "score/model/Staff.h"

#include "platform/Extended.h"
#include "SavedBytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Voice.h"
#include "ScoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace StaffVoiceTestCases {

namespace {

struct TStaffFixture {
    TCvScore Score;
    TCvPiece* Piece;
    TCvPart* Part;

    TStaffFixture()
    {
        Piece = Score.AddPiece();
        Part = Piece->AddPart();
    }
};

// Loading must end exactly at the end of the stream, so every caller also checks that surplus or
// unknown data is skipped and nothing is read beyond it.
void Load(TCvStaff& staff, const std::vector<uint8_t>& bytes)
{
    TMemoryStream s(bytes);
    staff.LoadFromStream(s);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

} // namespace

TEST(Staff, NewStaffAndVoiceDefaults)
{
    TStaffFixture t;
    TCvStaff* staff = t.Part->AddStaff();
    EXPECT_EQ(staff->LineCount(), 5);
    EXPECT_EQ(staff->FretCount(), 24);
    EXPECT_EQ(staff->Scale(), 100);
    EXPECT_TRUE(staff->ShowDuration());
    EXPECT_FALSE(staff->Tablature());
    EXPECT_EQ(staff->Interval(), 0);
    TCvVoice* voice = staff->AddVoice();
    // 255 lies outside the 0 to 127 of a MIDI data byte. SettersAndTheirEvents shows what goes out
    // for it: 127 as volume and 63 as pan.
    EXPECT_EQ(voice->Instrument(), 255);
    EXPECT_EQ(voice->Volume(), 255);
    EXPECT_EQ(voice->Pan(), 255);
    EXPECT_EQ(voice->Channel(), 0);
    EXPECT_EQ(voice->Index, 0);
    EXPECT_EQ(staff->GetVoice(1), nullptr);
}

TEST(Staff, NewStaffTakesThePartsIntervalWithinItsWord)
{
    // The part's interval as a file stored it: any 80-bit value.
    const struct {
        double Stored;
        int16_t Interval;
    } cases[] = {{120.4, 120}, {1e9, 32767}, {-HUGE_VAL, -32768}, {std::nan(""), 0}};
    // Values beyond a signed 16-bit word stop at its ends, infinity included. NaN compares false
    // with any bound, so it needs a result of its own, 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TStaffFixture t;
        // Written before AddStaff because the staff takes over the interval when it is created.
        Extended::FromDouble(c.Stored, &t.Part->Block()[TCvPart::TSettings::StaffInterval]);
        EXPECT_EQ(t.Part->AddStaff()->Interval(), c.Interval);
    }
}

TEST(Staff, TuningIsBoundedByItsTable)
{
    TStaffFixture t;
    TCvStaff* staff = t.Part->AddStaff();
    TEventLog log(t.Score);
    // The table has entries 0 to 23, so 24 and -1 are ignored. The third call is in range but sets
    // the value already there, which must be just as silent.
    staff->SetTuning(24, 9);
    staff->SetTuning(-1, 9);
    staff->SetTuning(0, 0);
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(log.Recalculations, 0);
    EXPECT_EQ(staff->GetTuning(24), 0);
    staff->SetTuning(23, 77);
    EXPECT_EQ(staff->GetTuning(23), 77);
    EXPECT_EQ(log.Recalculations, 1);

    // Six lines store six tuning bytes.
    staff->SetLineCount(6);
    for (int i = 0; i < 6; ++i) staff->SetTuning(i, static_cast<uint8_t>(50 + i));
    const std::vector<uint8_t> six = Saved(*staff);
    TCvStaff* copy = t.Part->AddStaff();
    Load(*copy, six);
    // Entry 23 still holds 77 in the source, yet the copy reads 0 there, because only as many
    // entries as there are lines are saved.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(copy->GetTuning(i), i < 6 ? 50 + i : 0) << i;

    // 200 lines: 200 bytes stored, the table's 24 read back, the rest skipped.
    staff->SetLineCount(200);
    const std::vector<uint8_t> many = Saved(*staff);
    // The two chunks differ only by the tuning bytes: 200 - 6 = 194.
    EXPECT_EQ(many.size(), six.size() + 194);
    TCvStaff* wide = t.Part->AddStaff();
    Load(*wide, many);
    EXPECT_EQ(wide->GetTuning(23), 77);
    // Saving again gives identical bytes, so skipping the 200 - 24 = 176 entries beyond the table
    // loses nothing.
    EXPECT_EQ(Saved(*wide), many);
}

TEST(Staff, OldFilesAndSizeZero)
{
    TStaffFixture t;
    TCvStaff* staff = t.Part->AddStaff();
    // Writes the block directly, past the setters, to get a stored scale of 0. Loading turns that
    // into 100.
    staff->Block()[TCvStaff::TSettings::Scale] = 0;
    staff->Block()[TCvStaff::TSettings::ShowDuration] = 0;
    const std::vector<uint8_t> bytes = Saved(*staff);

    TCvStaff* current = t.Part->AddStaff();
    Load(*current, bytes);
    EXPECT_EQ(current->Scale(), 100);
    EXPECT_FALSE(current->ShowDuration());

    TCvStaff* old = t.Part->AddStaff(); // recalculates, which marks the version current
    // Has to come after AddStaff, which would overwrite it. With this version the stored 0 for
    // ShowDuration is not taken over and the staff shows durations.
    t.Score.Version = 1024;
    Load(*old, bytes);
    EXPECT_TRUE(old->ShowDuration());
}

TEST(Staff, LayoutSettersRecalculateAndMuteNotifies)
{
    TStaffFixture t;
    TCvStaff* staff = t.Part->AddStaff();
    TEventLog log(t.Score);
    // Each of these calls repeats the current value, so none may cause an event or a
    // recalculation.
    staff->SetLineCount(5);
    staff->SetTablature(false);
    staff->SetShowDuration(true);
    staff->SetFretCount(24);
    staff->SetScale(100);
    staff->SetMute(false);
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(log.Recalculations, 0);

    staff->SetTablature(true);
    EXPECT_EQ(log.Events, (std::vector<TEventLog::TEntry>{{"Changed", staff, nullptr}}));
    EXPECT_EQ(log.Recalculations, 1);
    log.Clear();
    staff->SetMute(true);
    EXPECT_EQ(log.Events,
              (std::vector<TEventLog::TEntry>{{"ItemChanged", staff, nullptr}, {"Changed", staff, nullptr}}));
    // Muting does not affect the layout: it reports the item and the change but recalculates
    // nothing, the reverse of SetTablature above.
    EXPECT_EQ(log.Recalculations, 0);
}

TEST(Voice, SettersAndTheirEvents)
{
    TStaffFixture t;
    TCvVoice* voice = t.Part->AddStaff()->AddVoice();
    TCvWindow view;
    view.SetScore(&t.Score);
    std::vector<std::vector<int>> played;
    view.OnPlayShort = [&](TObject* s, uint8_t m, uint8_t d1, uint8_t d2, int vst, bool show) {
        EXPECT_EQ(s, voice);
        EXPECT_EQ(vst, 0);
        EXPECT_TRUE(show);
        played.push_back({m, d1, d2});
    };
    TEventLog log(t.Score);
    voice->SetInstrument(255);
    voice->SetChannel(0);
    voice->SetMute(false);
    voice->SetVolume(255);
    voice->SetPan(255);
    voice->SetBank(0);
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(log.Recalculations, 0);

    const std::vector<TEventLog::TEntry> notified = {{"ItemChanged", voice, nullptr}, {"Changed", voice, nullptr}};
    voice->SetChannel(0x15); // only the low four bits reach the message
    EXPECT_EQ(log.Events, notified);
    EXPECT_EQ(log.Recalculations, 1);
    log.Clear();
    voice->SetBank(3);
    EXPECT_EQ(log.Events, (std::vector<TEventLog::TEntry>{{"Changed", voice, nullptr}}));
    // Still the one recalculation from SetChannel; clearing the log reset it, and SetBank adds its
    // own.
    EXPECT_EQ(log.Recalculations, 1);

    // Moves both values away from 255 without sending anything, so that setting 255 again during
    // playback is a real change and reaches the handler.
    voice->SetVolume(80); // not playing
    voice->SetPan(10);
    EXPECT_TRUE(played.empty());
    view.FPlay.FPlaying = true;
    voice->SetVolume(255);
    voice->SetPan(255);
    // 0xB5 is a MIDI control change on channel 5, from 0x15 & 0x0F = 5. Controller 7 is volume and
    // 10 is pan.
    EXPECT_EQ(played, (std::vector<std::vector<int>>{{0xB5, 7, 127}, {0xB5, 10, 63}}));
    view.SetScore(nullptr);
}

TEST(Voice, TwoStavesLinkAndUnlink)
{
    TStaffFixture t;
    TCvStaff* upper = t.Part->AddStaff();
    TCvStaff* lower = t.Part->AddStaff();
    TCvVoice* own = lower->AddVoice();
    TCvVoice* voice = upper->AddVoice();
    TCvVoice* last = lower->AddVoice();
    TEventLog log(t.Score);

    // Linking needs a staff below the voice's own, and the last staff has none.
    last->SetTwoStaves(true); // the part's last staff: nothing
    EXPECT_EQ(last->SecondStaff(), nullptr);
    EXPECT_EQ(log.Recalculations, 0);

    voice->SetTwoStaves(true);
    EXPECT_EQ(voice->SecondStaff(), lower);
    // The shared voice goes in front of the lower staff's own voices, which moves their indexes up
    // by one. Its own index keeps counting in the upper staff.
    EXPECT_EQ(lower->Voices(), (std::vector<TCvVoice*>{voice, own, last}));
    EXPECT_EQ(voice->Index, 0); // its place in its own staff
    EXPECT_EQ(own->Index, 1);
    EXPECT_EQ(log.Count("Add", voice), 1);
    EXPECT_EQ(log.Recalculations, 1);
    voice->SetTwoStaves(true); // already: nothing
    EXPECT_EQ(log.Recalculations, 1);

    log.Clear();
    voice->SetTwoStaves(false);
    EXPECT_EQ(voice->SecondStaff(), nullptr);
    EXPECT_EQ(lower->Voices(), (std::vector<TCvVoice*>{own, last}));
    // Unlinking reports a deletion that names the lower staff, while the voice itself lives on in
    // the upper one.
    EXPECT_EQ(log.Events.front(), (TEventLog::TEntry{"Delete", voice, lower}));
    EXPECT_EQ(own->Index, 0);
}

TEST(Voice, DestroyingASharedVoiceLeavesBothStaves)
{
    TStaffFixture t;
    TCvStaff* upper = t.Part->AddStaff();
    TCvStaff* lower = t.Part->AddStaff();
    TCvVoice* voice = upper->AddVoice();
    lower->AddVoice();
    voice->SetTwoStaves(true);
    TEventLog log(t.Score);
    // Records the event before raising, so the log can show that the removal went on to the second
    // staff after the first exception.
    t.Score.OnDeleteItem = [&](TObject* s, TObject* o) {
        log.Add("Delete", s, o);
        throw std::runtime_error("ignored");
    };
    delete voice;
    EXPECT_EQ(upper->VoiceCount(), 0);
    EXPECT_EQ(lower->VoiceCount(), 1);
    EXPECT_EQ(log.Count("Delete", voice), 2);
    // The first deletion carries no second object, unlike the one reported when a voice is merely
    // unlinked.
    EXPECT_EQ(log.Events[0], (TEventLog::TEntry{"Delete", voice, nullptr}));
    EXPECT_EQ(t.Part->VoiceCount(), 1);
}

TEST(Voice, FreeingTheLowerStaffUnlinksTheSharedVoice)
{
    TStaffFixture t;
    TCvStaff* upper = t.Part->AddStaff();
    TCvStaff* lower = t.Part->AddStaff();
    TCvVoice* voice = upper->AddVoice();
    voice->SetTwoStaves(true);
    delete lower;
    // The voice belongs to the upper staff and outlives the lower one, so its link must be cleared
    // or it would point to a freed staff.
    EXPECT_EQ(voice->SecondStaff(), nullptr);
    EXPECT_EQ(upper->Voices(), (std::vector<TCvVoice*>{voice}));
    EXPECT_EQ(t.Part->StaffCount(), 1);
}

TEST(Voice, TheTwoStaffLinkSurvivesSaveAndLoad)
{
    TStaffFixture t;
    TCvStaff* upper = t.Part->AddStaff();
    TCvStaff* lower = t.Part->AddStaff();
    // Puts another voice first, so the shared one has index 1 in the upper staff but position 0 in
    // the lower. Mixing up the two numbers then shows.
    upper->AddVoice();
    TCvVoice* shared = upper->AddVoice();
    lower->AddVoice();
    shared->SetVolume(33);
    shared->SetTwoStaves(true);

    TMemoryStream s;
    t.Part->SaveToStream(s);
    const std::vector<uint8_t> bytes = s.TakeBytes();

    auto check = [](TCvPart* part) {
        ASSERT_EQ(part->StaffCount(), 2);
        TCvStaff* up = part->GetStaff(0);
        TCvStaff* low = part->GetStaff(1);
        ASSERT_EQ(low->VoiceCount(), 2);
        TCvVoice* v = up->GetVoice(1);
        EXPECT_EQ(low->GetVoice(0), v);
        EXPECT_EQ(v->SecondStaff(), low);
        EXPECT_EQ(v->Staff(), up);
        EXPECT_EQ(v->Volume(), 33);
        EXPECT_EQ(v->Index, 1);
        // The shared voice counts once: two voices of the upper staff plus one of the lower
        // staff's own.
        EXPECT_EQ(part->VoiceCount(), 3);
    };
    TCvPart* loaded = t.Piece->AddPart();
    TMemoryStream in(bytes);
    loaded->LoadFromStream(in);
    check(loaded);
    // A copy makes the shown voice one of the lower staff's own.
    TCvPart* copy = t.Piece->AddPart();
    copy->Assign(*t.Part);
    ASSERT_EQ(copy->StaffCount(), 2);
    TCvVoice* upperCopy = copy->GetStaff(0)->GetVoice(1);
    TCvVoice* lowerCopy = copy->GetStaff(1)->GetVoice(0);
    EXPECT_EQ(upperCopy->SecondStaff(), nullptr);
    EXPECT_EQ(lowerCopy->Staff(), copy->GetStaff(1));
    EXPECT_EQ(lowerCopy->Volume(), 33);
    // Without the link the shown voice exists twice, so the copy has two voices in each staff, 4
    // instead of 3.
    EXPECT_EQ(copy->VoiceCount(), 4);

    // The lower staff's chunk as older readers see it (three sections): a voice of its own.
    TMemoryStream lowerBytes;
    lower->SaveToStream(lowerBytes);
    std::vector<uint8_t> old = lowerBytes.TakeBytes();
    ASSERT_EQ(old[4], 4);
    // Lowering the section count from 4 to 3 hides the link but leaves its bytes in the chunk.
    // Load still has to end behind them.
    old[4] = 3;
    TCvStaff* oldLower = loaded->AddStaff();
    Load(*oldLower, old);
    ASSERT_EQ(oldLower->VoiceCount(), 2);
    EXPECT_EQ(oldLower->GetVoice(0)->Staff(), oldLower);
    EXPECT_EQ(oldLower->GetVoice(0)->Volume(), 33);

    // A link that does not fit (no such voice above) keeps the copy.
    std::vector<uint8_t> bad = Saved(*lower);
    // The last byte belongs to the link. The new staff is placed below the copy's lower staff,
    // which has two voices, so voice 9 cannot be found there.
    bad[bad.size() - 1] = 9;
    TCvStaff* badLower = copy->AddStaff();
    Load(*badLower, bad);
    EXPECT_EQ(badLower->VoiceCount(), 2);
    EXPECT_EQ(badLower->GetVoice(0)->Staff(), badLower);
}

// A voice count that is too large ends the reading of the staff but not of the stream: the
// settings read before it stay, no voice is made, and the position moves to the end of the chunk.
TEST(Staff, VoiceCountOverTheLimitAbandonsTheChunk)
{
    TStaffFixture t;
    TMemoryStream s;
    TCvChunkWriter chunk(s, 3);
    chunk.WriteBlock(std::vector<uint8_t>(8, 7));
    s.WriteU16(10001);
    chunk.Finish();
    // Written after Finish, so it lies outside the chunk; reading it back at the end proves where
    // the loader stopped. The Load helper would object to this extra byte.
    s.WriteU8(0xAB);
    s.SetPosition(0);
    TCvStaff* staff = t.Part->AddStaff();
    staff->LoadFromStream(s);
    EXPECT_EQ(staff->LineCount(), 7);
    EXPECT_EQ(staff->VoiceCount(), 0);
    EXPECT_EQ(s.ReadU8(), 0xAB);
}

TEST(ScoreEvents, ReadingAPartReportsEachObjectInOrder)
{
    TStaffFixture t;
    t.Part->AddStaff()->AddVoice();
    TMemoryStream s;
    t.Part->SaveToStream(s);
    s.SetPosition(0);
    TCvPart* part = t.Piece->AddPart();
    // Created after AddPart, so the new part's own "Add" is not in the list.
    TEventLog log(t.Score);
    part->LoadFromStream(s);
    ASSERT_EQ(part->StaffCount(), 1);
    TCvStaff* staff = part->GetStaff(0);
    TCvVoice* voice = staff->GetVoice(0);
    // Objects are announced from the top down as they are created, but reported as read from the
    // bottom up, because a staff is complete only after its voices and a part only after its
    // staves.
    EXPECT_EQ(log.Events,
              (std::vector<TEventLog::TEntry>{
                  {"Add", staff, nullptr},
                  {"Add", voice, nullptr},
                  {"ItemChanged", voice, nullptr}, // read
                  {"ItemChanged", staff, nullptr},
                  {"ItemChanged", part, nullptr},
              }));
}

} // namespace StaffVoiceTestCases
