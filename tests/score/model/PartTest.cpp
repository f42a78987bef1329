/*
 * Checks a part of a score: its lists of staves, measures, items and voices, the events its
 * setters raise, the controllers it sends while playing, the snapping of time spans and its stored
 * form. The fixture links score, piece, part and view, because a part reaches the player and the
 * cursor's system through the view on its score. Events are collected in a log and played messages
 * in a vector, so the tests can compare both content and order.
 */
#include "score/model/Part.h"

#include "platform/Extended.h"
#include "SavedBytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "ScoreFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace PartTestCases {

namespace {

// Holds the arguments of OnPlayShort in the order in which they arrive; the fixture fills it by
// position, so the fields must keep this order.
struct TPlayedMessage {
    TObject* Sender;
    uint8_t Status, Data1, Data2;
    int VST;
    bool Show;
};

// A score with one piece and one part, shown in a view that records what it plays.
struct TPartFixture {
    TCvScore Score;
    TCvWindow View;
    TCvPiece* Piece;
    TCvPart* Part;
    std::vector<TPlayedMessage> Played;

    TPartFixture()
    {
        Piece = Score.AddPiece();
        Part = Piece->AddPart();
        View.SetScore(&Score);
        // The callback holds the address of this fixture, so a fixture must stay where it was
        // built.
        View.OnPlayShort = [this](TObject* s, uint8_t m, uint8_t d1, uint8_t d2, int vst, bool show) {
            Played.push_back({s, m, d1, d2, vst, show});
        };
    }
    // Takes the view off the score while both are still alive.
    ~TPartFixture() { View.SetScore(nullptr); }

    // Appends one layout for each length, in ticks, but sets the count to this call's lengths
    // alone. It is therefore meant to be called once per fixture.
    void SetLengths(std::initializer_list<uint16_t> lengths)
    {
        for (uint16_t l : lengths) {
            Piece->MeasureLayouts.push_back(std::make_unique<TCvMeasureLayout>());
            Piece->MeasureLayouts.back()->Length = l;
        }
        Piece->MeasureCount = static_cast<int>(lengths.size());
    }
    void AddNote(int measure, uint16_t position)
    {
        // NeedMeasure creates the measure, and those before it, when they are absent. The start
        // position is then written directly into the item's data at offset 2.
        CvEditor::CreateItem(20, Part->NeedMeasure(measure))->PutU16(2, position);
    }
};

} // namespace

TEST(Part, NewPartAndItsLists)
{
    TPartFixture t;
    // 255 is the starting value of both volume and pan, and goes out as 127 and 63 when the part
    // is playing.
    EXPECT_EQ(t.Part->Volume(), 255);
    EXPECT_EQ(t.Part->Pan(), 255);
    EXPECT_EQ(t.Part->StaffCount(), 0);
    EXPECT_EQ(t.Part->MeasureCount(), 0);
    EXPECT_EQ(t.Part->GetStaff(0), nullptr);

    TCvStaff* s0 = t.Part->AddStaff();
    TCvStaff* s1 = t.Part->AddStaff();
    TEventLog log(t.Score);
    delete s0;
    // The remaining staff is renumbered and reported.
    EXPECT_EQ(log.Events, (std::vector<TEventLog::TEntry>{{"Delete", s0, nullptr}, {"ItemChanged", s1, nullptr}}));
    EXPECT_EQ(s1->Index, 0);

    // Asking an empty part for measure 2 creates measures 0 and 1 too. Deleting measure 0 then
    // moves this one from index 2 down to 1.
    TCvMeasure* m2 = t.Part->NeedMeasure(2);
    EXPECT_EQ(t.Part->MeasureCount(), 3);
    EXPECT_EQ(m2->Index, 2);
    delete t.Part->GetMeasure(0);
    EXPECT_EQ(m2->Index, 1);

    TCvItem* item = CvEditor::CreateItem(118, t.Part);
    EXPECT_EQ(t.Part->ItemCount(), 1);
    EXPECT_EQ(item->IndexInOwner(), 0);
}

TEST(Part, GetMeasureRecordClampsToTheLastCountedMeasure)
{
    TPartFixture t;
    EXPECT_EQ(t.Part->GetMeasureRecord(0), nullptr);
    // With four measures counted, an index of 4 or 9 is brought down to 3, while a negative one
    // gives null and not the first record.
    t.SetLengths({512, 512, 384, 256});
    const TCvMeasureLayout* last = t.Piece->MeasureLayouts[3].get();
    EXPECT_EQ(t.Part->GetMeasureRecord(3), last);
    EXPECT_EQ(t.Part->GetMeasureRecord(4), last);
    EXPECT_EQ(t.Part->GetMeasureRecord(9), last);
    EXPECT_EQ(t.Part->GetMeasureRecord(-1), nullptr);
    // Index 5 is now within the count and is no longer brought down, yet only four layouts exist,
    // so the result has to be null.
    t.Piece->MeasureCount = 6; // more counted than recorded
    EXPECT_EQ(t.Part->GetMeasureRecord(5), nullptr);
}

TEST(Part, VolumeAndPanSendControllersWhilePlaying)
{
    TPartFixture t;
    t.Part->SetChannel(3);
    t.Part->SetVolume(100); // not playing: nothing is sent
    t.Part->SetPan(0);
    EXPECT_TRUE(t.Played.empty());
    // Setting the flag directly is enough for the part to send; no playback has to run.
    t.View.FPlay.FPlaying = true;
    t.Part->SetVolume(255);
    t.Part->SetPan(255);
    t.Part->SetPan(255); // unchanged: nothing
    t.Part->SetPan(20);
    ASSERT_EQ(t.Played.size(), 3u);
    const TPlayedMessage& volume = t.Played[0];
    EXPECT_EQ(volume.Sender, t.Part);
    // 0xB3 is a MIDI control change on channel 3, counted from zero. Controller 7 is the channel
    // volume and controller 10 is the pan.
    EXPECT_EQ(volume.Status, 0xB3);
    EXPECT_EQ(volume.Data1, 7);
    EXPECT_EQ(volume.Data2, 127);
    EXPECT_EQ(volume.VST, 0);
    EXPECT_TRUE(volume.Show);
    EXPECT_EQ(t.Played[1].Data1, 10);
    // 255 is sent as the centre, 63, whereas an ordinary pan such as 20 goes out as it is.
    EXPECT_EQ(t.Played[1].Data2, 63);
    EXPECT_EQ(t.Played[2].Data2, 20);
}

TEST(Part, SettersFireOnlyOnChangeAndInTheirOrder)
{
    TPartFixture t;
    TEventLog log(t.Score);
    // These are the values a new part already holds, so each setter must return without an event
    // or a recalculation.
    t.Part->SetName("");
    t.Part->SetBriefName("");
    t.Part->SetVSTName("");
    t.Part->SetInstrument(0);
    t.Part->SetChannel(0);
    t.Part->SetVolume(255);
    t.Part->SetPan(255);
    t.Part->SetMute(false);
    t.Part->SetBank(0);
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(log.Recalculations, 0);

    // ItemChanged comes before Changed, and both name the part as sender. The brief name and the
    // bank send a single Changed event, with the score as sender.
    const std::vector<TEventLog::TEntry> notified = {{"ItemChanged", t.Part, nullptr}, {"Changed", t.Part, nullptr}};
    t.Part->SetName("Oboe");
    EXPECT_EQ(log.Events, notified);
    log.Clear();
    t.Part->SetInstrument(68);
    EXPECT_EQ(log.Events, notified);
    EXPECT_EQ(log.Recalculations, 1);
    log.Clear();
    t.Part->SetBriefName("Ob.");
    EXPECT_EQ(log.Events, (std::vector<TEventLog::TEntry>{{"Changed", &t.Score, nullptr}}));
    log.Clear();
    t.Part->SetBank(2);
    EXPECT_EQ(log.Events, (std::vector<TEventLog::TEntry>{{"Changed", &t.Score, nullptr}}));
    EXPECT_EQ(log.Recalculations, 1);

    // SetTransport always acts, also with the same steps.
    const uint32_t steps[] = {0x00020000u, 0xFFFF0000u, 0x00050003u};
    for (int round = 0; round < 2; ++round) {
        log.Clear();
        t.Part->SetTransport(3, steps);
        EXPECT_EQ(log.Events, (std::vector<TEventLog::TEntry>{{"Changed", t.Part, nullptr}}));
        EXPECT_EQ(log.Recalculations, 1);
    }
    EXPECT_EQ(t.Part->TransportShift(), 2 - 1 + 5);
    // A null pointer empties the list even though the count still says 3.
    t.Part->SetTransport(3, nullptr);
    EXPECT_TRUE(t.Part->Transport.empty());
}

TEST(Part, StaffIntervalIsSetAndReadInThePagesUnit)
{
    TPartFixture t;
    TEventLog log(t.Score);
    t.Part->SetStaffInterval(0); // unchanged: nothing happens
    EXPECT_TRUE(log.Events.empty());

    t.Part->SetStaffInterval(12); // millimetres
    EXPECT_DOUBLE_EQ(t.Part->StaffInterval(), 120);
    EXPECT_EQ(log.Events, (std::vector<TEventLog::TEntry>{{"Changed", &t.Score, nullptr}}));
    EXPECT_EQ(log.Recalculations, 1);

    // Changing the unit leaves the stored 120 tenths alone; only the converted reading differs,
    // 120 / 254 or about 0.47 inch.
    t.Score.Page()->SetMetrix(rmInches);
    EXPECT_DOUBLE_EQ(t.Part->GetStaffInterval(), 120.0 / 254);
    log.Clear();
    t.Part->SetStaffInterval(1);
    EXPECT_DOUBLE_EQ(t.Part->StaffInterval(), 254);
    EXPECT_EQ(log.Recalculations, 1);
    t.Part->SetStaffInterval(std::numeric_limits<double>::quiet_NaN()); // ignored
    EXPECT_DOUBLE_EQ(t.Part->StaffInterval(), 254);
}

TEST(Part, SystemSpacingAtTheCursorSystem)
{
    TPartFixture t;
    // With true the spacing is set, with false it is added to the present one: 160 - 10 = 150.
    t.Part->SetSystemSpacing(160, true);
    t.Part->SetSystemSpacing(-10, false);
    EXPECT_EQ(t.Part->SystemLeftOffsets, (std::vector<int16_t>{150}));
    t.Part->SetSystemSpacing(40, true);
    EXPECT_EQ(t.Part->SystemLeftOffsets, (std::vector<int16_t>{40}));

    t.View.SetScore(nullptr); // without an active view nothing changes
    t.Part->SetSystemSpacing(5, false);
    EXPECT_EQ(t.Part->SystemLeftOffsets, (std::vector<int16_t>{40}));
}

TEST(Part, SnapSpans)
{
    TPartFixture t;
    t.SetLengths({512, 512, 512});
    t.AddNote(0, 0);
    t.AddNote(0, 256);
    t.AddNote(1, 128);
    t.AddNote(1, 384);
    // Measure 2 has to exist without notes; a missing measure would return the span unchanged
    // instead of snapping.
    t.Part->NeedMeasure(2);
    struct Case {
        // A span starts at position p of measure n. The two results are spans from that same
        // start, not positions within a measure.
        int n, p, span, back, forward;
    };
    const Case cases[] = {
        // Ends inside measure 0 at 300: back to 256, forward to the measure end 512.
        {0, 0, 300, 256, 512},
        // From 256 of measure 0, 384 ticks end at 128 of measure 1, where a note
        // starts: back to the end of measure 0; forward to the next start, 384.
        {0, 256, 384, 256, 256 + 384},
        // Ends at 64 of measure 2, which has no rhythm items: back to its start,
        // forward to its end.
        {1, 448, 128, 64, 64 + 512},
        // Nothing before the end in the measure where it ends: never below 0.
        {2, 0, 100, 0, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.p << "/" << c.span);
        EXPECT_EQ(t.Part->SnapSpanBack(c.n, c.p, c.span), c.back);
        EXPECT_EQ(t.Part->SnapSpanForward(c.n, c.p, c.span), c.forward);
    }
    EXPECT_EQ(t.Part->SnapSpanBack(7, 0, 99), 99); // no such measure
    // Both searches look strictly past the given position within one measure. When there is no
    // later start, or no such measure, the position itself comes back.
    EXPECT_EQ(t.Part->PrevItemStart(1, 384), 128);
    EXPECT_EQ(t.Part->NextItemStart(1, 128), 384);
    EXPECT_EQ(t.Part->NextItemStart(1, 384), 384);
    EXPECT_EQ(t.Part->PrevItemStart(5, 100), 100);
}

TEST(Part, ChunkWithoutStavesEndsWithOneAndKeepsTheBriefName)
{
    TPartFixture t;
    t.Part->SetBriefName("Vc.");
    t.Part->SetName("Cello");
    t.Part->StaffAlign = {1, 1}; // not stored
    // Written straight into the settings with a fraction, to show that the part keeps 12.5 while
    // the new staff gets the whole number 12.
    Extended::FromDouble(12.5, &t.Part->Block()[TCvPart::TSettings::StaffInterval]);
    const std::vector<uint8_t> bytes = Saved(*t.Part);
    TCvPart* copy = t.Piece->AddPart();
    TMemoryStream s(bytes);
    TEventLog log(t.Score);
    copy->LoadFromStream(s);
    EXPECT_EQ(copy->Name(), "Cello");
    EXPECT_EQ(copy->BriefName(), "Vc.");
    EXPECT_EQ(copy->StaffCount(), 1);
    EXPECT_TRUE(copy->StaffAlign.empty());
    EXPECT_EQ(copy->StaffInterval(), 12.5);
    EXPECT_EQ(copy->GetStaff(0)->Interval(), 12); // a new staff takes the part's interval
    // The part's own event comes last, when its staff is already in place for whoever listens.
    EXPECT_EQ(log.Events.back(), (TEventLog::TEntry{"ItemChanged", copy, nullptr}));

    // A reader of the original 13 sections stops before the brief name.
    std::vector<uint8_t> old = bytes;
    // Byte 4 follows the four-byte length and is the low byte of the section count. The brief
    // name's bytes stay in the chunk, so the reader has to skip them to end at the stream's size.
    old[4] = 13;
    TCvPart* older = t.Piece->AddPart();
    TMemoryStream o(old);
    older->LoadFromStream(o);
    EXPECT_EQ(older->Name(), "Cello");
    EXPECT_EQ(older->BriefName(), "");
    EXPECT_EQ(o.GetPosition(), o.GetSize());
}

TEST(Part, VoiceListNumbersASharedVoiceOnce)
{
    TPartFixture t;
    TCvStaff* upper = t.Part->AddStaff();
    TCvStaff* lower = t.Part->AddStaff();
    TCvVoice* a = upper->AddVoice();
    TCvVoice* b = upper->AddVoice();
    TCvVoice* c = lower->AddVoice();
    // Voice b now appears in both staves, ahead of c in the lower one. It keeps the number from
    // its first staff, so c gets 2 and the part counts three voices, not four.
    b->SetTwoStaves(true);
    EXPECT_EQ(lower->Voices(), (std::vector<TCvVoice*>{b, c}));
    EXPECT_EQ(t.Part->VoiceCount(), 3);
    EXPECT_EQ(a->Number, 0);
    EXPECT_EQ(b->Number, 1);
    EXPECT_EQ(c->Number, 2);

    TEventLog log(t.Score);
    t.Part->RebuildVoiceList(true);
    // Every voice is reported; the shared one a second time with its second staff.
    EXPECT_EQ(log.Events,
              (std::vector<TEventLog::TEntry>{{"ItemChanged", a, nullptr},
                                              {"ItemChanged", b, nullptr},
                                              {"ItemChanged", b, lower},
                                              {"ItemChanged", c, nullptr}}));
    log.Clear();
    // While the list is locked, a rebuild reports no voices, even when asked to.
    t.Part->VoiceListLocked = true;
    t.Part->RebuildVoiceList(true);
    EXPECT_TRUE(log.Events.empty());
}

} // namespace PartTestCases
