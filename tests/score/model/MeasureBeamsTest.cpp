#include "MeasureFixture.h"

#include "platform/Bytes.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace MeasureBeamsTestCases {

namespace {

constexpr int C = 35, D = 36, E = 37, F = 38; // diatonic values, octave 5

std::string Join(const std::vector<int>& values)
{
    std::string s;
    for (int v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
    return s;
}

// Per note of the voice in list order: its beam group, its join bit, its stem length.
std::string Groups(const TCvMeasure& m, int key = 0)
{
    std::vector<int> v;
    for (const TCvItem* item : m.Items())
        if (item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) == key)
            v.push_back(static_cast<const TCvNote*>(item)->BeamGroup);
    return Join(v);
}
std::string JoinBitsOf(const TCvMeasure& m)
{
    std::vector<int> v;
    for (const TCvItem* item : m.Items())
        if (item->Kind() == ikNote) v.push_back(item->GetU8(NoteBlock::Beam) & 0x01);
    return Join(v);
}
int Diatonic(const TCvItem& note)
{
    const uint8_t pitch = note.GetU8(NoteBlock::Pitch);
    return (pitch & 0x0F) + 7 * (pitch >> 4);
}
int Stem(const TCvItem* note) { return note->GetU8(NoteBlock::StemLength); }
bool Down(const TCvItem* note) { return (note->GetU8(NoteBlock::Flags) & nfStemDown) != 0; }
void SetFlags(TCvItem* note, uint8_t flags) { note->PutU8(NoteBlock::Flags, flags); }
void SetAutoJoin(TCvScore& score, uint8_t value) { score.Settings()[TCvScore::TSettings::AutoJoin] = value; }
void SetStemLength(TCvScore& score, int32_t value)
{
    Bytes::PutI32(&score.Settings()[TCvScore::TSettings::StemLength], value);
}

} // namespace

// Chords -------------------------------------------------------------------------------

struct TChordCase {
    const char* Name;
    std::vector<int> Pitches; // in list order
    bool StemDown;
    const char* Displaced; // per note, lowest first
};

class SortChordTest : public testing::TestWithParam<TChordCase> {};

TEST_P(SortChordTest, OrdersAndDisplacesSeconds)
{
    const TChordCase& c = GetParam();
    TMeasureFixture f;
    for (int pitch : c.Pitches)
        SetFlags(f.Note(0, 0, 128, -1, pitch),
                 static_cast<uint8_t>(nfChord | nfHeadDisplaced | (c.StemDown ? nfStemDown : 0)));
    f.Note(0, 128, 128, -1, C);
    std::vector<int> sorted = c.Pitches;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(f.M->SortChord(0, 0, true), sorted != c.Pitches);

    std::vector<int> pitches, displaced;
    for (int i = 0; i < static_cast<int>(c.Pitches.size()); ++i) {
        pitches.push_back(Diatonic(*f.M->GetItem(i)));
        displaced.push_back((f.M->GetItem(i)->GetU8(NoteBlock::Flags) & nfHeadDisplaced) ? 1 : 0);
    }
    EXPECT_EQ(pitches, sorted);
    EXPECT_EQ(Join(displaced), c.Displaced);
    EXPECT_EQ(Diatonic(*f.M->GetItem(f.M->ItemCount() - 1)), C); // the next position stays last
}

INSTANTIATE_TEST_SUITE_P(Cases, SortChordTest,
                         testing::Values(TChordCase{"CDEUp", {E, C, D}, false, "0 1 0"},
                                         TChordCase{"CDEStemDown", {D, E, C}, true, "0 1 0"},
                                         TChordCase{"FiveSecondsDown", {C, D, E, F, F + 1}, true, "0 1 0 1 0"},
                                         TChordCase{"FiveSecondsUp", {C, D, E, F, F + 1}, false, "0 1 0 1 0"},
                                         TChordCase{"SecondUp", {C, D}, false, "1 0"},
                                         TChordCase{"SecondDown", {D, C}, true, "0 1"},
                                         TChordCase{"ThirdNothing", {C, E}, false, "0 0"},
                                         TChordCase{"TwoPairsUp", {C, D, E, F}, false, "1 0 1 0"},
                                         TChordCase{"TwoPairsDown", {C, D, E, F}, true, "0 1 0 1"}),
                         [](const testing::TestParamInfo<TChordCase>& i) { return i.param.Name; });

TEST(MeasureChords, SingleNoteLosesItsChordFlagsWhenAsked)
{
    TMeasureFixture f;
    TCvNote* note = f.Note(0, 0, 128);
    SetFlags(note, nfChord | nfHeadDisplaced | nfStemDown);
    EXPECT_FALSE(f.M->SortChord(0, 0, false));
    EXPECT_EQ(note->GetU8(NoteBlock::Flags), nfChord | nfHeadDisplaced | nfStemDown);
    f.M->SortChord(0, 0, true);
    EXPECT_EQ(note->GetU8(NoteBlock::Flags), nfStemDown);
}

// Members of one pitch come out in the order the exchanges of each place
// with every later, lower member give them, as stored chords have them.
TEST(MeasureChords, MembersOfOnePitchKeepTheOrderOfTheExchanges)
{
    const struct {
        std::vector<int> Pitches; // in list order
        std::vector<int> Order;   // list indices after the sort
    } cases[] = {
        {{E, E, C}, {2, 1, 0}},
        {{E, C, E, C, D}, {1, 3, 4, 0, 2}},
        {{F, E, F, D, E, C}, {5, 3, 4, 1, 2, 0}},
    };
    for (const auto& c : cases) {
        TMeasureFixture f;
        std::vector<const TCvItem*> notes;
        for (int pitch : c.Pitches) {
            TCvNote* note = f.Note(0, 0, 128, -1, pitch);
            SetFlags(note, nfChord);
            notes.push_back(note);
        }
        auto order = [&] {
            std::vector<int> at;
            for (int i = 0; i < f.M->ItemCount(); ++i)
                at.push_back(static_cast<int>(std::find(notes.begin(), notes.end(), f.M->GetItem(i)) - notes.begin()));
            return at;
        };
        std::vector<int> listed(c.Pitches.size());
        for (size_t k = 0; k < listed.size(); ++k) listed[k] = static_cast<int>(k);
        ASSERT_EQ(order(), listed);
        EXPECT_TRUE(f.M->SortChord(0, 0, true));
        EXPECT_EQ(order(), c.Order) << Join(c.Pitches);
    }
}

// Collisions and staff voices ------------------------------------------------------------

TEST(MeasureVoices, CollisionOfASecondBetweenVoices)
{
    struct TCase {
        int Upper;
        bool Several;
        bool Collides;
    } cases[] = {{D, true, true}, {C + 1 - 2, true, true}, {C, true, false}, {E, true, false}, {D, false, false}};
    for (const TCase& c : cases) {
        TMeasureFixture f(1, 2);
        f.M->StaffVoices[0] = c.Several ? 1 : 0;
        TCvNote* low = f.Note(0, 0, 128, -1, C);
        TCvNote* other = f.Note(1, 0, 128, -1, c.Upper);
        SetFlags(other, nfCollision);
        f.M->CheckAllCollisions();
        EXPECT_EQ((other->GetU8(NoteBlock::Flags) & nfCollision) != 0, c.Collides) << c.Upper;
        EXPECT_EQ(low->GetU8(NoteBlock::Flags) & nfCollision, 0);
    }
}

TEST(MeasureVoices, UpdateStaffVoicesReplacesStemsAndRests)
{
    TMeasureFixture f(2, 2);
    f.M->StaffVoices.clear();
    TCvNote* first = f.Note(0, 0, 256, -1, 45);
    TCvPause* rest0 = f.Rest(0, 256, 256);
    TCvNote* second = f.Note(1, 0, 256, -1, 44);
    TCvPause* rest1 = f.Rest(1, 256, 256);
    f.M->UpdateStaffVoices(-1);
    ASSERT_EQ(f.M->StaffVoices.size(), 2u);
    EXPECT_EQ(f.M->StaffVoices[0], 1);
    EXPECT_EQ(f.M->StaffVoices[1], 0);
    EXPECT_FALSE(Down(first));
    EXPECT_TRUE(Down(second));
    EXPECT_TRUE(second->GetU8(NoteBlock::Flags) & nfCollision);
    EXPECT_EQ(rest0->GetI16(PauseBlock::Offset), -96);
    EXPECT_EQ(rest1->GetI16(PauseBlock::Offset), 96);

    delete second;
    f.M->UpdateStaffVoices(0);
    EXPECT_EQ(f.M->StaffVoices[0], 0);
    EXPECT_TRUE(Down(first)); // by its height again: above the middle line
    EXPECT_EQ(rest0->GetI16(PauseBlock::Offset), 0);
    EXPECT_EQ(rest1->GetI16(PauseBlock::Offset), 0);
}

// Stem directions --------------------------------------------------------------------------

TEST(MeasureStems, DirectionByTheNoteFarthestFromTheMiddleLine)
{
    struct TCase {
        std::vector<int> Pitches;
        bool Down;
    } cases[] = {{{45}, true}, {{35}, false}, {{40}, false}, {{41}, true}, {{30, 48}, false}, {{33, 48}, true}};
    for (const TCase& c : cases) {
        TMeasureFixture f;
        std::vector<TCvNote*> notes;
        for (int p : c.Pitches) notes.push_back(f.Note(0, 128, 128, -1, p));
        f.M->SetStemDirection(0, 0, 128);
        for (TCvNote* n : notes) EXPECT_EQ(Down(n), c.Down) << c.Pitches[0];
    }
}

TEST(MeasureStems, ClefInForceShiftsTheHeight)
{
    TMeasureFixture f(1, 1, 0x0404, 2);
    TCvMeasure* m1 = f.Part->GetMeasure(1);
    f.AddClef(0, 0, 0, 0);
    f.Records[1]->Parts[0].Staves[0].Clefs = f.Records[0]->Parts[0].Staves[0].Clefs;
    // A clef late in the previous measure (offset -12) rules this one from its
    // start, as it stands in an earlier measure, until the change at 256.
    f.AddClef(0, 0, 2, 400);
    f.Records[1]->Parts[0].Staves[0].Clefs.push_back(f.Records[0]->Parts[0].Staves[0].Clefs.back());
    f.AddClef(1, 0, 4, 256);                         // this measure, from 256: offset 7
    TCvNote* early = f.Note(0, 0, 128, -1, 30, m1);  // 30 + 12 = 42: down
    TCvNote* late = f.Note(0, 256, 128, -1, 45, m1); // 45 - 7 = 38: up
    m1->SetStemDirection(0, 0, 0);
    m1->SetStemDirection(0, 0, 256);
    EXPECT_TRUE(Down(early));
    EXPECT_FALSE(Down(late));
}

TEST(MeasureStems, SeveralVoicesAndTupletSide)
{
    TMeasureFixture f(1, 2);
    f.M->StaffVoices[0] = 1;
    TCvNote* low = f.Note(1, 0, 64, 43, 20);
    TCvNote* high = f.Note(0, 0, 64, 43, 60);
    TCvMark* tuplet = f.Tuplet(1, 0, 3, 64, {43, 42, 43});
    f.M->SetStemDirection(0, 1, 0);
    f.M->SetStemDirection(0, 0, 0);
    EXPECT_TRUE(Down(low)); // the second voice points down whatever its height
    EXPECT_FALSE(Down(high));
    EXPECT_EQ(tuplet->GetU8(MarkBlock::Flags) & 0x10, 0x10);
}

// Beaming ---------------------------------------------------------------------------------

struct TBeamCase {
    const char* Name;
    uint8_t AutoJoin;
    const char* Notes;
    const char* Groups;
};

class AutoBeamTest : public testing::TestWithParam<TBeamCase> {};

TEST_P(AutoBeamTest, GroupsShortNotes)
{
    const TBeamCase& c = GetParam();
    TMeasureFixture f;
    SetAutoJoin(f.Score, c.AutoJoin);
    f.Build(0, c.Notes);
    f.M->AutoBeam();
    EXPECT_EQ(Groups(*f.M), c.Groups);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoBeamTest,
    testing::Values(
        TBeamCase{"SingleEighthBetweenQuarters", 1, "N0:128 N128:64 N192:128 N320:128", "0 0 0 0"},
        TBeamCase{"FourEighthsByBeats", 2, "N0:64 N64:64 N128:64 N192:64 N256:256", "1 1 2 2 0"},
        TBeamCase{"EveryRunWithAutoJoin1", 1, "N0:128 N128:64 N192:64 N256:64 N320:128 N448:32 N480:32",
                  "0 1 1 1 0 2 2"},
        TBeamCase{"NothingWithAutoJoin0", 0, "N0:64 N64:64 N128:64 N192:64", "0 0 0 0"},
        TBeamCase{"HalvesWithAutoJoin3", 3, "N0:64 N64:64 N128:64 N192:64 N256:64 N320:64 N384:128", "1 1 1 1 2 2 0"},
        // An eighth alone in its beat starts a group after a quarter, which then dissolves.
        TBeamCase{"EighthAloneInItsBeat", 2, "N0:128 N128:64 N192:128 N320:64 N384:64 N448:64", "0 0 0 0 1 1"}),
    [](const testing::TestParamInfo<TBeamCase>& i) { return i.param.Name; });

TEST(MeasureBeams, OwnSettingOverridesTheScore)
{
    TMeasureFixture f;
    SetAutoJoin(f.Score, 2);
    f.M->Block()[TCvMeasure::TSettings::OwnBeaming] = 1;
    f.M->Block()[TCvMeasure::TSettings::Beaming] = 0;
    f.Build(0, "N0:64 N64:64 N128:64 N192:64");
    f.M->AutoBeam();
    EXPECT_EQ(Groups(*f.M), "0 0 0 0");
    f.M->Block()[TCvMeasure::TSettings::Beaming] = 1;
    f.M->AutoBeam();
    EXPECT_EQ(Groups(*f.M), "1 1 1 1");
}

TEST(MeasureBeams, TupletNotesBeamTogether)
{
    // Each but the last is joined; the last joins the next note only in its beat.
    struct TCase {
        const char* Notes;
        int Unit;
        std::vector<uint16_t> Widths;
        const char* Joins;
        const char* Groups;
    } cases[] = {
        {"N0:64/43 N43:64/42 N85:64/43 N128:64 N192:64", 64, {43, 42, 43}, "1 1 0 1 0", "1 1 1 2 2"},
        {"N0:32/21 N21:32/22 N43:32/21 N64:64 N128:128", 32, {21, 22, 21}, "1 1 1 0 0", "1 1 1 1 0"},
    };
    for (const TCase& c : cases) {
        TMeasureFixture f;
        SetAutoJoin(f.Score, 2);
        f.Build(0, c.Notes);
        f.Tuplet(0, 0, 3, c.Unit, c.Widths);
        f.M->AutoBeam();
        EXPECT_EQ(JoinBitsOf(*f.M), c.Joins) << c.Notes;
        EXPECT_EQ(Groups(*f.M), c.Groups) << c.Notes;
    }
}

TEST(MeasureBeams, GroupRecordsAndExcludedNotes)
{
    TMeasureFixture f;
    SetAutoJoin(f.Score, 1);
    f.Build(0, "N0:64 N64:64 N128:64 N192:64 N256:128 N384:64 N448:64");
    // A note the layout keeps out of beams is passed over; the group goes on.
    static_cast<TCvNote*>(f.M->GetItem(2))->LayoutByte = 1;
    f.M->AutoBeam();
    EXPECT_EQ(Groups(*f.M), "1 1 0 1 0 2 2");
    ASSERT_EQ(f.M->BeamGroups.size(), 3u);
    EXPECT_EQ(f.M->BeamGroups[1].First, 0);
    EXPECT_EQ(f.M->BeamGroups[1].Last, 2);
    EXPECT_EQ(f.M->BeamGroups[2].First, 3);
    EXPECT_EQ(f.M->BeamGroups[2].Last, 4);
    ASSERT_EQ(f.M->BeamedNotes.size(), 5u);
    EXPECT_EQ(f.M->BeamedNotes[2], f.M->GetItem(3));
}

TEST(MeasureBeams, GraceNotesBeamInTheirGroup)
{
    TMeasureFixture f;
    f.Build(0, "N0:512");
    auto* grace = static_cast<TCvVorschlag*>(CvEditor::CreateItem(ikGraceGroup, f.M));
    for (int i = 0; i < 3; ++i) {
        auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, grace));
        note->PutU16(NoteBlock::Position, static_cast<uint16_t>(32 * i));
        note->PutU16(NoteBlock::Length, 32);
        note->PutU16(NoteBlock::Duration, 32);
        note->PutU8(NoteBlock::Beam, i < 2 ? 1 : 0);
    }
    f.M->UpdateBeams(0, false);
    ASSERT_EQ(f.M->BeamedNotes.size(), 3u);
    EXPECT_EQ(f.M->BeamedNotes[0], grace->GetNote(0));
    EXPECT_EQ(static_cast<TCvNote*>(grace->GetNote(2))->BeamGroup, 1);
}

TEST(MeasureBeams, NoteMovedIntoAGraceGroupLeavesTheMeasureAndItsBeams)
{
    TMeasureFixture f;
    SetAutoJoin(f.Score, 1);
    f.Build(0, "N0:64 N64:64 N128:64");
    f.M->AutoBeam();
    auto* note = static_cast<TCvNote*>(f.M->GetItem(1));
    ASSERT_EQ(f.M->BeamedNotes.size(), 3u);
    auto* grace = static_cast<TCvVorschlag*>(CvEditor::CreateItem(ikGraceGroup, f.M));
    note->MoveToOwner(grace);
    EXPECT_EQ(note->Owner(), grace);
    EXPECT_EQ(f.M->IndexOfItem(note), -1);
    EXPECT_EQ(grace->Notes(), (std::vector<TCvItem*>{note}));
    EXPECT_EQ(note->GetMeasure(), f.M);
    EXPECT_EQ(std::count(f.M->BeamedNotes.begin(), f.M->BeamedNotes.end(), note), 0);
    note->MoveToOwner(nullptr);
    EXPECT_EQ(grace->NoteCount(), 0);
    delete note;
    delete grace;
    EXPECT_EQ(f.M->ItemCount(), 2);
}

namespace {

// Every beamed note of a measure is its own or, in a group it continues, one
// of the next measure's.
void ExpectBeamListsHoldNeighbours(const TCvPart& part)
{
    for (int i = 0; i < part.MeasureCount(); ++i)
        for (const TCvNote* note : part.GetMeasure(i)->BeamedNotes)
            EXPECT_TRUE(note->GetMeasure() == part.GetMeasure(i) || note->GetMeasure() == part.GetMeasure(i + 1))
                << "measure " << i;
}

// Two measures whose eighths beam across the barline; the first note of the
// second measure continues the group.
TCvNote* BuildContinuedGroup(TMeasureFixture& f)
{
    SetAutoJoin(f.Score, 1);
    TCvMeasure* m0 = f.Part->GetMeasure(0);
    TCvMeasure* m1 = f.Part->GetMeasure(1);
    m0->Block()[TCvMeasure::TSettings::Flags] = TCvMeasure::mfBeamOn;
    f.Build(0, "N0:128 N128:128 N256:128 N384:64 N448:64", m0);
    f.Build(0, "N0:64 N64:64 N128:128 N256:64 N320:64", m1);
    m1->AutoBeam();
    m0->AutoBeam();
    auto* carried = static_cast<TCvNote*>(m1->GetItem(0));
    EXPECT_TRUE(carried->GetU8(NoteBlock::Flags) & nfBeamFromPrevious);
    EXPECT_EQ(m0->BeamedNotes.size(), 4u);
    return carried;
}

} // namespace

TEST(MeasureBeams, GroupContinuesIntoTheNextMeasure)
{
    TMeasureFixture f(1, 1, 0x0404, 2);
    BuildContinuedGroup(f);
    TCvMeasure* m0 = f.M;
    TCvMeasure* m1 = f.Part->GetMeasure(1);
    m1->UpdateBeams(0, true);
    EXPECT_EQ(Groups(*m0), "0 0 0 1 1");
    EXPECT_EQ(Groups(*m1), "1 1 0 1 1");
    EXPECT_EQ(m0->BeamedNotes.size(), 4u);
    EXPECT_EQ(m1->BeamedNotes.size(), 2u);
    EXPECT_TRUE(m1->GetItem(0)->GetU8(NoteBlock::Flags) & nfBeamFromPrevious);

    // A continued note that is freed leaves the previous measure's list.
    delete m1->GetItem(0);
    EXPECT_EQ(m0->BeamedNotes.size(), 3u);

    // Without the flag the next measure groups its notes itself again.
    m0->Block()[TCvMeasure::TSettings::Flags] = 0;
    m1->UpdateBeams(0, true);
    EXPECT_EQ(m0->BeamedNotes.size(), 2u);
    EXPECT_EQ(Groups(*m1), "0 0 1 1"); // the lone eighth before the quarter forms no group
    EXPECT_FALSE(m1->GetItem(0)->GetU8(NoteBlock::Flags) & nfBeamFromPrevious);
}

// A measure inserted or removed between two others changes their neighbours;
// no beam list may keep a note that is later freed.
TEST(MeasureBeams, InsertedMeasureEndsTheGroupBeforeIt)
{
    TMeasureFixture f(1, 1, 0x0404, 2);
    TCvNote* carried = BuildContinuedGroup(f);
    TCvMeasure* m0 = f.Part->GetMeasure(0);
    TCvMeasure* m1 = f.Part->GetMeasure(1);

    f.Part->LockLists = true; // created outside the list, then put in between
    auto* inserted = new TCvMeasure(f.Part);
    f.Part->LockLists = false;
    f.Part->InsertMeasure(inserted, 1);
    ASSERT_EQ(f.Part->GetMeasure(1), inserted);
    EXPECT_EQ(m1->Index, 2);
    ExpectBeamListsHoldNeighbours(*f.Part);
    EXPECT_EQ(Groups(*m0), "0 0 0 1 1");
    EXPECT_EQ(Groups(*m1), "1 1 0 2 2"); // its own groups again
    EXPECT_FALSE(carried->GetU8(NoteBlock::Flags) & nfBeamFromPrevious);

    delete carried;
    for (TCvMeasure* m : f.Part->Measures()) m->UpdateBeams(0, false);
    ExpectBeamListsHoldNeighbours(*f.Part);
    EXPECT_EQ(m0->BeamedNotes.size(), 2u);
}

TEST(MeasureBeams, RemovedMeasureLetsGoOfItsNeighbours)
{
    // Taken out of the list, then freed: the measure before it keeps none of its notes.
    {
        TMeasureFixture f(1, 1, 0x0404, 3);
        BuildContinuedGroup(f);
        TCvMeasure* m0 = f.Part->GetMeasure(0);
        TCvMeasure* m1 = f.Part->GetMeasure(1);
        f.Part->RemoveMeasure(m1);
        EXPECT_EQ(f.Part->MeasureCount(), 2);
        ExpectBeamListsHoldNeighbours(*f.Part);
        EXPECT_EQ(m0->BeamedNotes.size(), 2u);
        delete m1;
        m0->UpdateBeams(0, false);
        EXPECT_EQ(Groups(*m0), "0 0 0 1 1");
    }
    // Freed in between: the groups of its old next measure no longer come from it.
    {
        TMeasureFixture f(1, 1, 0x0404, 3);
        TCvMeasure* m1 = f.Part->GetMeasure(1);
        TCvMeasure* m2 = f.Part->GetMeasure(2);
        SetAutoJoin(f.Score, 1);
        m1->Block()[TCvMeasure::TSettings::Flags] = TCvMeasure::mfBeamOn;
        f.Build(0, "N0:256 N256:128 N384:64 N448:64", m1);
        f.Build(0, "N0:64 N64:64 N128:128 N256:256", m2);
        m2->AutoBeam();
        m1->AutoBeam();
        ASSERT_EQ(Groups(*m2), "1 1 0 0");
        delete m1;
        ExpectBeamListsHoldNeighbours(*f.Part);
        EXPECT_EQ(Groups(*m2), "1 1 0 0");
        EXPECT_FALSE(m2->GetItem(0)->GetU8(NoteBlock::Flags) & nfBeamFromPrevious);
        EXPECT_EQ(m2->BeamedNotes.size(), 2u);
    }
}

// Stem lengths -----------------------------------------------------------------------------

struct TStemCase {
    const char* Name;
    std::vector<int> Pitches; // beamed together, from position 0
    bool Down;
    int StemLength;
    std::vector<int> Stems;     // expected, first and last note
    int Rise;                   // the beam from the first stem's end to the last's, pixels up the staff
    std::vector<int> Lengths{}; // notated, each note's; eighths when empty
};

class StemLengthTest : public testing::TestWithParam<TStemCase> {};

TEST_P(StemLengthTest, BeamedEnds)
{
    const TStemCase& c = GetParam();
    TMeasureFixture f;
    SetAutoJoin(f.Score, 1);
    SetStemLength(f.Score, c.StemLength);
    std::vector<TCvNote*> notes;
    for (size_t i = 0, at = 0; i < c.Pitches.size(); ++i) {
        const int length = c.Lengths.empty() ? 64 : c.Lengths[i];
        notes.push_back(f.Note(0, static_cast<int>(at), length, -1, c.Pitches[i]));
        SetFlags(notes.back(), c.Down ? nfStemDown : 0);
        at += length;
    }
    f.M->AutoBeam();
    ASSERT_EQ(Groups(*f.M), Join(std::vector<int>(c.Pitches.size(), 1)));
    EXPECT_EQ(Stem(notes.front()), c.Stems[0]);
    EXPECT_EQ(Stem(notes.back()), c.Stems[1]);
    // A staff step is 3 pixels at 96 dpi with the default line spacing.
    auto tip = [&](const TCvNote* Note) { return 3 * Diatonic(*Note) + (c.Down ? -Stem(Note) : Stem(Note)); };
    EXPECT_EQ(tip(notes.back()) - tip(notes.front()), c.Rise);
}

std::vector<int> Run(int From, int To)
{
    std::vector<int> run;
    for (int p = From; p != To + (To > From ? 1 : -1); p += To > From ? 1 : -1) run.push_back(p);
    return run;
}

const std::vector<int> Sixteenths(16, 32);

INSTANTIATE_TEST_SUITE_P(
    Cases, StemLengthTest,
    testing::Values(
        // Two notes more than two steps apart: the end farther from the beam
        // takes 3 x (d - 2) more, and the beam slopes two steps their way.
        TStemCase{"TwoUpLowerLonger", {35, 38}, false, 20, {23, 20}, 6},
        TStemCase{"TwoDownHigherLonger", {45, 48}, true, 20, {20, 23}, 6},
        // Two steps or less: equal stems, a beam along the notes.
        TStemCase{"StepOfTwoStaysEven", {35, 37}, false, 20, {20, 20}, 6},
        // Three notes a step apart: 3 x (1 - 2) off the lower end.
        TStemCase{"ThreeAStepApartSlopeTwoSteps", {30, 30, 31}, false, 20, {17, 20}, 6},
        // Level ends: neither is the lower, the beam lies level.
        TStemCase{"RepeatedNotesLieFlat", {30, 30, 30}, false, 20, {20, 20}, 0},
        // An inner note k steps beyond the nearer end: 3 k more on both ends.
        TStemCase{"MiddleNoteAboveTheBeamLine", {30, 34, 32, 30}, false, 20, {32, 32}, 0},
        // Four notes and more whose ends lie up to two steps apart: the
        // farther end takes 3 x d, a level beam.
        TStemCase{"FourAStepApartLieLevel", {30, 31, 30, 31}, false, 20, {23, 20}, 0},
        TStemCase{"FourTwoStepsApartLieLevel", {33, 32, 32, 31}, true, 20, {26, 20}, 0},
        // Further apart the run climbs under a level beam: the farther end
        // takes 3 x (d - 2), as in a group of two, and the beam slopes two steps.
        TStemCase{"FourRisingSlopeTwoSteps", {30, 31, 32, 33}, false, 20, {23, 20}, 6},
        TStemCase{"EightRisingSlopeTwoSteps", {28, 30, 32, 34, 36, 38, 40, 42}, true, 20, {20, 56}, 6},
        // Sixteen notes 15 steps apart: 39 pixels more on the far end.
        TStemCase{"SixteenRisingSlopeTwoSteps", Run(28, 43), true, 20, {20, 59}, 6, Sixteenths},
        TStemCase{"SixteenFallingSlopeTwoSteps", Run(43, 28), false, 20, {20, 59}, -6, Sixteenths},
        // Stem lengths are one byte: clamped to 0..255.
        TStemCase{"ClampedHigh", {20, 40}, false, 250, {255, 250}, 55},
        TStemCase{"ClampedLow", {30, 30, 30}, false, 0, {0, 0}, 0},
        // The score's stem length is a 32-bit value of the file.
        TStemCase{"StoredAtTheTopOfItsRange", {20, 40}, false, INT32_MAX, {255, 255}, 60},
        TStemCase{"StoredAtTheBottomOfItsRange", {40, 20}, true, INT32_MIN, {0, 0}, -60},
        // Beams past the second add nothing: the ends take the stem length.
        TStemCase{"ThirtySecondsTakeTheStemLength", {30, 30, 30}, false, 20, {20, 20}, 0, {16, 16, 16}},
        TStemCase{"HundredTwentyEighthsTakeTheStemLength", {45, 45, 45}, true, 20, {20, 20}, 0, {4, 4, 4}},
        // An inner 32nd three steps beyond the ends: 3 x 3 more on both.
        TStemCase{"InnerThirtySecondAboveTheEnds", {30, 33, 30}, false, 20, {29, 29}, 0, {32, 16, 32}}),
    [](const testing::TestParamInfo<TStemCase>& i) { return i.param.Name; });

// A clef changing inside a group of stems up, from the treble clef's low
// notes to the bass clef's: the beam stands two steps over the bass clef's
// ink (a step over its top line) at both ends.
TEST(MeasureStems, ClefInsideTheGroupKeepsTheBeamClear)
{
    TMeasureFixture f;
    SetAutoJoin(f.Score, 1);
    f.AddClef(0, 0, 0, 0);   // treble
    f.AddClef(0, 0, 2, 128); // bass, offset -12
    std::vector<TCvNote*> notes;
    for (const auto& [at, pitch] : {std::pair{0, 26}, {64, 27}, {128, 23}, {192, 22}})
        notes.push_back(f.Note(0, at, 64, -1, pitch));
    f.M->AutoBeam();
    ASSERT_EQ(Groups(*f.M), "1 1 1 1");
    // Heights 26 and 34 at the ends; the clef's ink and a step reach 48:
    // 22 steps over the first head, 14 over the last.
    EXPECT_EQ(Stem(notes.front()), 66);
    EXPECT_EQ(Stem(notes.back()), 48);
    EXPECT_FALSE(Down(notes.front()));
}

TEST(MeasureStems, StepFollowsThePageLineSpacing)
{
    TMeasureFixture f;
    SetAutoJoin(f.Score, 1);
    f.Score.Page()->SetDimension(TCvPage::diLineSpace, 2.54); // mm: 0.1 inch, a step of 5 pixels
    TCvNote* low = f.Note(0, 0, 64, -1, 35);
    TCvNote* high = f.Note(0, 64, 64, -1, 38);
    f.M->AutoBeam();
    EXPECT_EQ(Stem(low), 25);
    EXPECT_EQ(Stem(high), 20);
}

TEST(MeasureStems, GroupTakesTheFirstDirectionAndChordEnds)
{
    TMeasureFixture f;
    SetAutoJoin(f.Score, 1);
    TCvNote* low = f.Note(0, 0, 64, -1, 30);
    TCvNote* top = f.Note(0, 0, 64, -1, 33);
    TCvNote* last = f.Note(0, 64, 64, -1, 38);
    SetFlags(low, nfChord);
    SetFlags(top, nfChord);
    SetFlags(last, nfStemDown);
    f.M->AutoBeam();
    EXPECT_FALSE(Down(last));
    // The stem-up chord's end is its top note: 33 to 38 is 5 steps, the
    // group has three places: 3 x (5 - 2) more on the lower end.
    EXPECT_EQ(Stem(top), 29);
    EXPECT_EQ(Stem(last), 20);
    EXPECT_EQ(Groups(*f.M), "1 1 1");
}

TEST(MeasureStems, TablatureStepsByString)
{
    TMeasureFixture f;
    f.Part->GetStaff(0)->Block()[TCvStaff::TSettings::Tablature] = 1;
    SetAutoJoin(f.Score, 1);
    TCvNote* a = f.Note(0, 0, 64);
    TCvNote* b = f.Note(0, 64, 64);
    a->PutU8(NoteBlock::StringNumber, 1);
    b->PutU8(NoteBlock::StringNumber, 5);
    f.M->AutoBeam();
    // Heights 2 and 10; a tablature step is 4 pixels: 4 x (8 - 2) more on the lower end.
    EXPECT_EQ(Stem(a), 44);
    EXPECT_EQ(Stem(b), 20);
}

TEST(MeasureStems, TwoStavesBeamedTogether)
{
    TMeasureFixture f(2, 1);
    SetAutoJoin(f.Score, 1);
    f.M->Block()[TCvMeasure::TSettings::Flags] = TCvMeasure::mfAllVoices;
    TCvNote* upper = f.Note(0, 0, 64, -1, 30);
    TCvNote* lower = f.Note(16, 64, 64, -1, 20);
    f.M->AutoBeam();
    EXPECT_TRUE(Down(upper));
    EXPECT_FALSE(Down(lower));
    // c = 3 x 30 - 20 = 70, b = 20 + 3 x 20 = 80; the staves lie 69 pixels apart.
    EXPECT_EQ(Stem(upper), (69 + 70 - 80) / 2 + 20);
    EXPECT_EQ(Stem(lower), (69 + 70 - 80) / 2 + 20);
}

// Invalid time signatures ------------------------------------------------------------------

TEST(MeasureBeams, ZeroTimeSignatureBeamsByFourFour)
{
    for (uint16_t signature : {uint16_t(0), uint16_t(0x0400), uint16_t(0x0004)}) {
        TMeasureFixture f(1, 1, signature);
        f.Records[0]->Length = 0;
        SetAutoJoin(f.Score, 2);
        f.Build(0, "N0:64 N64:64 N128:64 N192:64");
        f.M->AutoBeam();
        EXPECT_EQ(Groups(*f.M), "1 1 2 2") << signature;
        f.M->JoinNote(static_cast<TCvNote*>(f.M->GetItem(0)), 0);
        f.M->MergeRests(0, 0, 512);
    }
}

TEST(MeasureBeams, FullPassRebuildsEveryMeasure)
{
    TMeasureFixture f(1, 1, 0x0404, 2);
    f.Build(0, "N0:64 N64:64 N128:128");
    f.Build(0, "N0:32 N32:32", f.Part->GetMeasure(1));
    for (TCvMeasure* m : f.Part->Measures()) m->GetItem(0)->PutU8(NoteBlock::Beam, 1);
    f.Score.RecalculateAllMeasures();
    EXPECT_EQ(Groups(*f.M), "1 1 0");
    EXPECT_EQ(Groups(*f.Part->GetMeasure(1)), "1 1");
    EXPECT_FALSE(f.Score.FullPassPending);
}

} // namespace MeasureBeamsTestCases
