// Grace notes entered at the cursor into the group of the cursor voice.

#include "EntryFixture.h"
#include "score/model/items/Vorschlag.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GraceEntryTestCases {

namespace {

using namespace CvRhythm;

// Flag bits of a grace group, to be combined with |: After | Short is 0x11. Before is zero, so it
// cannot be tested as a bit; it is the absence of After.
enum : uint8_t { Before = 0x00, After = 0x01, Short = 0x10 };

// A quarter note C4 at 128 between two quarter rests and a quarter rest at 384, in 4/4.
struct TGraceScore : TEntryScore {
    // The base is built with no measures of rest, so the items added here are the whole content of
    // measure 0: 128 + 128 + 256 = 512, a full 4/4. They need a second Lay, because the slur test
    // reads the main note's laid-out StaffPosition.
    TGraceScore() : TEntryScore(0)
    {
        Rest(0, 0, 128);
        Main = Note(0, 128, 128, C4);
        Rest(0, 256, 256);
        Lay();
        At(0, 128);
    }
    // Enters octave 4, step 2, which is diatonic 4 * 7 + 2 = 30, at the cursor. Spacing 6 and note
    // length 40 are fixed here and checked on the group later. Codes is a by-value copy whose
    // address is valid only during the call.
    int Grace(uint8_t Flags, int Duration = 32, uint8_t Slur = 0, std::vector<int> Codes = {})
    {
        return Score.InsertGraceNote(4, 2, static_cast<uint16_t>(Duration), Flags, 6, 40, Slur, &Codes, 0, 0);
    }
    // Collects the groups afresh from measure 0 on each call, in item order, so a result taken
    // before an insertion does not show a group added by it.
    std::vector<TCvVorschlag*> Groups()
    {
        std::vector<TCvVorschlag*> groups;
        for (TCvItem* item : Part()->GetMeasure(0)->Items())
            if (item->Kind() == ikGraceGroup) groups.push_back(static_cast<TCvVorschlag*>(item));
        return groups;
    }
    TCvNote* GraceNote(int Group, int Index) { return static_cast<TCvNote*>(Groups().at(Group)->GetNote(Index)); }
    // Compares the flags as a whole, not bit by bit: at one position a search for Before passes
    // over an After group and also over a Short one. Gives null when no group matches.
    TCvNote* FirstOf(int Position, uint8_t Flags)
    {
        for (TCvVorschlag* group : Groups())
            if (group->GetU16(GraceBlock::Position) == Position && group->GetU8(GraceBlock::Flags) == Flags)
                return static_cast<TCvNote*>(group->GetNote(0));
        return nullptr;
    }
    TCvNote* Main;
};

int Kinds(const TCvNote& Note, uint8_t Kind)
{
    int n = 0;
    for (const TCvItem* item : Note.Items()) n += item->Kind() == Kind;
    return n;
}

TEST(GraceEntry, ClicksAtOnePlaceFillOneGroup)
{
    struct {
        // The upper hex digit of the expected byte rises from 1 to 3 as the duration halves from
        // 32 to 8. It is 0 for 64 and also for 4, so the series does not go on below 8.
        int Duration;
        uint8_t Beam; // second flag byte of each note
    } cases[] = {{32, 0x11}, {16, 0x21}, {8, 0x31}, {64, 0x01}, {4, 0x01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Duration);
        TGraceScore t;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(t.Grace(Before, c.Duration), 0);
        ASSERT_EQ(t.Groups().size(), 1u);
        TCvVorschlag* group = t.Groups()[0];
        EXPECT_EQ(group->GetU16(GraceBlock::Position), 128);
        EXPECT_EQ(group->GetU8(GraceBlock::VoiceKey), 0);
        EXPECT_EQ(group->GetU8(GraceBlock::Spacing), 6);
        EXPECT_EQ(group->GetU16(GraceBlock::NoteLength), 40);
        ASSERT_EQ(group->NoteCount(), 3);
        for (int k = 0; k < 3; ++k) {
            const TCvItem& note = *group->GetNote(k);
            // Starts count from the beginning of the group, not of the measure: with duration 32
            // they are 0, 32 and 64, though the group stands at 128.
            EXPECT_EQ(Start(note), k * c.Duration);
            EXPECT_EQ(Notated(note), c.Duration);
            EXPECT_EQ(Duration(note), c.Duration);
            EXPECT_EQ(note.GetU8(NoteBlock::Beam), c.Beam);
            // The pitch byte holds the octave in the upper four bits and the step in the lower
            // four: 4 * 16 + 2 = 66.
            EXPECT_EQ(note.GetU8(NoteBlock::Pitch), 4 * 16 + 2);
        }
        // The group stands before the main note and takes no time.
        const TCvMeasure& m = *t.Part()->GetMeasure(0);
        EXPECT_EQ(m.IndexOfItem(group) + 1, m.IndexOfItem(t.Main));
        EXPECT_EQ(t.Dump(0), "R0:128/128 N128:128/128 R256:256/256");
        // The cursor stays where it was, which is why repeated clicks land in the same group. Each
        // click is still an undo step of its own.
        EXPECT_EQ(t.View.FCursorTime, 128);
        EXPECT_EQ(t.Score.GetUndoCount(), 3);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 1);
    }
}

TEST(GraceEntry, BeforeAndAfterAreTwoGroupsAndTheLastSettingsWin)
{
    TGraceScore t;
    t.Grace(Before);
    t.Grace(After | Short);
    // Only the After bit separates groups at one place. This call therefore joins the group made
    // by Before, which then has two notes and its flags changed from 0x00 to 0x10.
    t.Grace(Short);
    const std::vector<TCvVorschlag*> groups = t.Groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->NoteCount(), 2);
    EXPECT_EQ(groups[0]->GetU8(GraceBlock::Flags), Short);
    EXPECT_EQ(groups[1]->NoteCount(), 1);
    EXPECT_EQ(groups[1]->GetU8(GraceBlock::Flags), After | Short);
    const TCvMeasure& m = *t.Part()->GetMeasure(0);
    // The After group is also stored ahead of its main note; its flag, not its place in the list,
    // tells the two kinds apart.
    EXPECT_LT(m.IndexOfItem(groups[1]), m.IndexOfItem(t.Main));
}

TEST(GraceEntry, OnlyTheFirstNoteOfANewGroupGetsTheSlur)
{
    struct {
        const char* Name;
        uint8_t Flags;
        bool MainNote;  // a note of the voice at or after the cursor
        int GraceSlurs; // on the first grace note
        int MainSlurs;
    } cases[] = {
        {"before a note", Before, true, 1, 0},
        {"after a note", After, true, 0, 1},
        {"before, no note", Before, false, 1, 0},
        {"after, no note", After, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGraceScore t;
        // At 256 the voice has only a rest, so no note stands at or after the cursor.
        if (!c.MainNote) t.At(0, 256);
        t.Grace(c.Flags, 32, 1);
        // Asks for a slur again, but the group already exists, so the counts below must not grow.
        t.Grace(c.Flags, 32, 1);
        ASSERT_EQ(t.Groups().size(), 1u);
        EXPECT_EQ(Kinds(*t.GraceNote(0, 0), 30), c.GraceSlurs);
        EXPECT_EQ(Kinds(*t.GraceNote(0, 1), 30), 0);
        EXPECT_EQ(Kinds(*t.Main, 30), c.MainSlurs);
        const TCvNote* holder = c.GraceSlurs ? t.GraceNote(0, 0) : c.MainSlurs ? t.Main : nullptr;
        if (holder) {
            const TCvItem* slur = holder->GetItem(0);
            EXPECT_EQ(slur->GetU8(LigaBlock::Flags), 1);
            EXPECT_EQ(slur->GetU8(LigaBlock::EndVoiceKey), 0);
        }
    }
}

// The grace note, its slur (on the grace note or, after, on the main note)
// and its accidental take the current colour and symbol font.
TEST(GraceEntry, NewItemsTakeTheCurrentColourAndSymbolFont)
{
    for (const uint8_t flags : {Before, After}) {
        SCOPED_TRACE(int(flags));
        TGraceScore t;
        t.Score.TextColor = 0x0000FF;
        t.Score.SetSymbolFontIndex(1);
        ASSERT_EQ(t.Score.SymbolFontIndex, 1);
        t.Grace(flags, 32, 1, {52});
        const TCvNote& grace = *t.GraceNote(0, 0);
        EXPECT_EQ(grace.GetU32(NoteBlock::Color), 0x0000FFu);
        EXPECT_EQ(grace.GetU8(NoteBlock::ScoreByte), 1);
        // With After the slur hangs on the main note while the accidental stays on the grace note.
        // With Before both hang on the grace note, so the loops below pick them out by kind.
        const TCvNote& holder = flags == After ? *t.Main : grace;
        int slurs = 0, signs = 0;
        for (const TCvItem* item : holder.Items())
            if (item->Kind() == ikSlur) {
                ++slurs;
                EXPECT_EQ(item->GetU32(LigaBlock::Color), 0x0000FFu);
                EXPECT_EQ(item->GetU8(LigaBlock::FontIndex), 1);
            }
        for (const TCvItem* item : grace.Items())
            if (item->Kind() == ikAccidental) {
                ++signs;
                EXPECT_EQ(item->GetU32(MarkBlock::Color), 0x0000FFu);
                EXPECT_EQ(item->GetU8(MarkBlock::FontIndex), 1);
            }
        // Without these counts the loops would pass even if no slur or accidental had been made.
        EXPECT_EQ(slurs, 1);
        EXPECT_EQ(signs, 1);
    }
}

TEST(GraceEntry, SlurOffsetsFollowThePitch)
{
    TGraceScore t;
    // No main note: from the grace note's own pitch (E4, diatonic 30).
    t.At(0, 256);
    t.Grace(Before, 32, 1);
    // 24 * 15 + 24 = 384.
    EXPECT_EQ(t.FirstOf(256, Before)->GetItem(0)->GetI16(LigaBlock::EndOffset), 24 * (45 - 30) + 24);
    // After a note: the same, on the main note.
    t.At(0, 128);
    t.Grace(After, 32, 1);
    EXPECT_EQ(t.Main->GetItem(0)->GetI16(LigaBlock::EndOffset), 24 * (45 - 30) + 24);
    // Before a note: from the main note's laid-out staff position.
    const int offset = 24 * (t.Main->StaffPosition - t.View.ClefOffset(-1, -1, -1, -1)) + 40;
    // The group already at 128 is an After group, so this call opens a new one and gets its slur.
    t.Grace(Before, 32, 1);
    EXPECT_EQ(t.FirstOf(128, Before)->GetItem(0)->GetI16(LigaBlock::EndOffset), offset);
}

TEST(GraceEntry, ModifierCodesMakeOnlyTheGraceNoteMarks)
{
    struct {
        std::vector<int> Codes;
        // The attached order need not follow the code order by kind: the second row expects kinds
        // 72, 71, 70. An empty string means that none of the codes leaves an item on the grace
        // note.
        const char* Want; // kind/sub-code/value of the attached items in order
    } cases[] = {
        {{52, 54}, "50/4/0 50/2/0"},
        {{66, 69, 72}, "72/0/0 71/1/0 70/0/0"},
        {{101, 145}, "50/101/0 143/0/2"},
        {{45, 46, 30, 31, 88, 117, 141}, ""},
    };
    for (const auto& c : cases) {
        TGraceScore t;
        t.Grace(Before, 32, 0, c.Codes);
        std::string got;
        for (const TCvItem* item : t.GraceNote(0, 0)->Items()) {
            if (!got.empty()) got += ' ';
            got += std::to_string(item->Kind()) + '/' + std::to_string(item->GetU8(MarkBlock::Value)) + '/' +
                std::to_string(item->GetU16(MarkBlock::Length));
        }
        EXPECT_EQ(got, c.Want);
        EXPECT_EQ(t.Dump(0), "R0:128/128 N128:128/128 R256:256/256");
    }
}

TEST(GraceEntry, ShortGroupsRecordTheNeighbourMeasureAndUndoGivesBackTheBytes)
{
    struct {
        uint8_t Flags;
        int Measure, Records;
    } cases[] = {{Before, 1, 1}, {Short, 1, 2}, {Short, 0, 1}, {After | Short, 0, 2}, {After | Short, 1, 1}};
    for (const auto& c : cases) {
        TEntryScore t(2);
        t.At(c.Measure, 0);
        const std::vector<uint8_t> before = t.Saved();
        t.Score.InsertGraceNote(4, 2, 32, c.Flags, 6, 0, 0, nullptr, 0, 0);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->SnapshotCount, c.Records) << int(c.Flags) << " in " << c.Measure;
        t.Score.Undo(1);
        // Compares the complete saved stream, so undo must restore everything that is written, not
        // just the items of the measure.
        EXPECT_EQ(t.Saved(), before);
    }
}

const UndoRows::TUndoRows GraceRows({
    {"InsertGraceNote", 1,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         // The picks stand in separate initialisers and statements, which fixes the order of the
         // draws. As arguments of one call their order would be unspecified, and the same random
         // state could give another operation.
         const int measure = UndoRows::Pick(r, 0, 3), staff = UndoRows::Pick(r, 0, 1);
         const int voice = UndoRows::Pick(r, 0, 1), time = UndoRows::Pick(r, 0, 3) * 128;
         t.Cursor(0, 0, measure, staff, voice, time);
         std::vector<int> codes;
         for (int code : {52, 66, 145})
             if (UndoRows::Pick(r, 0, 2) == 0) codes.push_back(code);
         const int step = UndoRows::Pick(r, 0, 6), duration = 16 << UndoRows::Pick(r, 0, 2);
         const int after = UndoRows::Pick(r, 0, 1);
         // Builds the same bits as the enum: picks of 1 and 1 give 1 | 16 = 17, which is After |
         // Short.
         const int flags = after | UndoRows::Pick(r, 0, 1) * 16;
         const int slur = UndoRows::Pick(r, 0, 1);
         // The current colour and symbol font go on the note, its signs and its slur.
         t.Score.TextColor = UndoRows::Pick(r, 0, 1) ? 0x0000FFu : 0u;
         t.Score.SetSymbolFontIndex(UndoRows::Pick(r, 0, 1));
         t.Score.InsertGraceNote(4, step, static_cast<uint16_t>(duration), static_cast<uint8_t>(flags), 4, 0,
                                 static_cast<uint8_t>(slur), &codes, 0, 0);
     }},
});

} // namespace

} // namespace GraceEntryTestCases
