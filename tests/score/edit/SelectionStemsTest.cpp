// Stems, beams, hidden rests and note pairs of the selection.

#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "SelectionFixture.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace SelectionStemsTestCases {

namespace {

// The masked bit is converted to bool, so the result does not depend on which bit nfStemDown is.
bool Down(const TCvItem* Note) { return TSelectionScore::Flags(Note) & nfStemDown; }

TEST(SelectionStems, UpDownTurnsTheStemsOfTheBeamGroupOrOfTheChord)
{
    TSelectionScore t;
    t.Score.SetAutoJoin(1);
    std::vector<TCvNote*> eighths;
    for (int p = 0; p < 256; p += 64) eighths.push_back(t.Note(0, p, 64, C4 + 8));
    // The join bits have to be written before UpdateBeams below, which builds the groups from the
    // notes as they then are.
    for (TCvNote* n : eighths) n->PutU8(NoteBlock::Beam, CvRhythm::jbJoin);
    TCvNote* a = t.Note(0, 256, 256, C4);
    TCvNote* b = t.Note(0, 256, 256, C4 + 4);
    for (TCvNote* n : {a, b}) n->PutU8(NoteBlock::Flags, nfChord);
    t.Measure(0)->UpdateBeams(0, true);
    // Without a beam group the checks below would say nothing about groups, so the test stops here
    // if none was formed.
    ASSERT_NE(eighths[1]->BeamGroup, 0);

    // One note from inside the group is enough to turn all four. The way back starts from a
    // different note, so the result does not hang on which one is selected.
    t.Select({eighths[1]});
    t.Score.SetSelectionUpDown(1);
    for (TCvNote* n : eighths) EXPECT_TRUE(Down(n));
    t.Select({eighths[2]});
    t.Score.SetSelectionUpDown(-1);
    for (TCvNote* n : eighths) EXPECT_FALSE(Down(n));

    // Just the upper chord note is selected; the other has to follow, as the notes of a chord
    // share one stem.
    t.Select({b});
    t.Score.SetSelectionUpDown(1);
    EXPECT_TRUE(Down(a));
    EXPECT_TRUE(Down(b));
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 19);
}

TEST(SelectionStems, UpDownSwitchesMarksSlursTupletsAndPedals)
{
    // Kind 112 pairs the values 10 and 11, and direction picks one of the two: 10 with -1 is
    // already there and stays. 5 and 24 have no partner and stay too. Kind 85 switches bit 0x10 of
    // its flags. Kind 111 counts in its lowest two bits and wraps: 0x43 with 1 becomes 0x40, the
    // higher bit kept.
    const struct {
        uint8_t Kind;
        size_t Offset;
        int Before, Direction, After;
    } cases[] = {
        {112, MarkBlock::Value, 10, 1, 11},     {112, MarkBlock::Value, 11, -1, 10},
        {116, MarkBlock::Value, 1, -1, 0},      {169, MarkBlock::Value, 22, 1, 23},
        {112, MarkBlock::Value, 5, 1, 5},       {112, MarkBlock::Value, 24, 1, 24},
        {112, MarkBlock::Value, 10, -1, 10},    {85, MarkBlock::Flags, 0x21, 1, 0x31},
        {85, MarkBlock::Flags, 0x31, -1, 0x21}, {111, MarkBlock::Flags, 0x42, -1, 0x41},
        {111, MarkBlock::Flags, 0x41, 1, 0x42}, {111, MarkBlock::Flags, 0x43, 1, 0x40},
    };
    for (const auto& c : cases) {
        TSelectionScore t;
        t.Note(0, 0, 512, C4);
        TCvMark* mark = t.Mark(0, c.Kind, 0, 0);
        // Both writes belong to the condition, joined by the comma. They give the tuplet its
        // length and number; the row's own value goes to its flags, so the next line does not
        // overwrite the 3.
        if (c.Kind == 85) mark->PutU16(MarkBlock::Length, 128), mark->PutU8(MarkBlock::Value, 3);
        mark->PutU8(c.Offset, static_cast<uint8_t>(c.Before));
        t.Select({mark});
        t.Score.SetSelectionUpDown(c.Direction);
        // The kind is a uint8_t and would be printed as a character without the conversion to int.
        EXPECT_EQ(mark->GetU8(c.Offset), c.After) << int(c.Kind) << " " << c.Before << " " << c.Direction;
        EXPECT_EQ(t.Score.GetUndoCount(), 1); // recorded even when it stays
    }
}

TEST(SelectionStems, UpDownPlacesASlurAndResetsItsCurve)
{
    TSelectionScore t;
    TCvNote* note = t.Note(0, 0, 256, C4);
    t.Note(0, 256, 256, C4 + 1);
    TCvItem* slur = CvEditor::CreateItem(30, note);
    slur->PutU16(LigaBlock::Extent, 256);
    // The four words at 12, 14, 16 and 18 get a value that can be recognised, so a curve that was
    // not reset would still show 40.
    for (size_t w = 12; w < 20; w += 2) slur->PutI16(w, 40);
    t.Select({slur});
    t.Score.SetSelectionUpDown(1);
    EXPECT_EQ(slur->GetU8(LigaBlock::Flags) & 0x01, 1);
    // The layout shapes a curve whose words are all 0 anew.
    for (size_t w = 12; w < 20; w += 2) EXPECT_NE(slur->GetI16(w), 40);
}

TEST(SelectionStems, HideRestsRecordsASelectionAndNotTheCursor)
{
    TSelectionScore t;
    TCvPause* rest = t.Rest(0, 0, 512);
    int recalculated = 0;
    t.Score.OnRecalculate = [&](TObject*) { ++recalculated; };
    t.Select({rest});
    // The handler is already attached while the selection is made, so the counter is cleared here
    // to count the toggle alone.
    recalculated = 0;
    t.Score.ToggleHidden();
    // The whole byte is compared, so the toggle may set bit 0x80 and no other.
    EXPECT_EQ(rest->GetU8(PauseBlock::Flags), 0x80);
    EXPECT_EQ(recalculated, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 17);

    // The same rest is now reached through the cursor. This path shows it again and recalculates
    // once, but adds no undo step, so the count stays at the 1 from the selection.
    t.Select({});
    t.At(0, 0);
    recalculated = 0;
    t.Score.ToggleHidden();
    EXPECT_EQ(rest->GetU8(PauseBlock::Flags), 0);
    EXPECT_EQ(recalculated, 1);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
}

TEST(SelectionStems, UnjoinAndJoinTheBeamBits)
{
    TSelectionScore t;
    TCvNote* note = t.Note(0, 0, 64, C4);
    t.Note(0, 64, 64, C4);
    // 0x0D is 0x0C with the lowest bit set. JoinNotes(true) clears that bit and JoinNotes(false)
    // sets it again; the other bits have to survive both calls.
    note->PutU8(NoteBlock::Beam, 0x0D);
    t.Measure(0)->FillWithRests(false, 0, false, -1);
    t.Select({note});
    t.Score.JoinNotes(true);
    EXPECT_EQ(TSelectionScore::Beam(note), 0x0C);
    t.Select({note});
    t.Score.JoinNotes(false);
    EXPECT_EQ(TSelectionScore::Beam(note), 0x0D);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 21);
}

TEST(SelectionStems, ChangeBeamMovesTheStemEnd)
{
    // With ByStem the amount counts downwards: -1 shortens a downward stem from 4 to 3 but
    // lengthens an upward one from 4 to 5. Without it the amount is added to the length as it is,
    // 4 + 3 = 7. A result below 0 ends at 0, as in 2 - 3.
    const struct {
        bool StemDown;
        int Before, Amount;
        bool ByStem;
        int After;
    } cases[] = {
        {true, 0, -1, true, 0},  {true, 4, -1, true, 3},   {false, 4, -1, true, 5},
        {false, 4, 3, false, 7}, {false, 2, -3, false, 0},
    };
    for (const auto& c : cases) {
        TSelectionScore t;
        TCvNote* note = t.Note(0, 0, 512, C4);
        note->PutU8(NoteBlock::Flags, c.StemDown ? nfStemDown : 0);
        note->PutU8(NoteBlock::StemLength, static_cast<uint8_t>(c.Before));
        t.Select({note});
        t.Score.ChangeBeam(c.Amount, c.ByStem);
        EXPECT_EQ(note->GetU8(NoteBlock::StemLength), c.After) << c.StemDown << " " << c.Before << " " << c.Amount;
    }
}

TEST(SelectionStems, OffsetNoteSetsTheSideBitOfTheWholeChordOnce)
{
    TSelectionScore t;
    std::vector<TCvNote*> chord;
    for (int k = 0; k < 3; ++k) chord.push_back(t.Note(0, 0, 512, C4 + 2 * k));
    for (TCvNote* n : chord) n->PutU8(NoteBlock::Flags, nfChord);
    // Two of the three notes are selected. If the bit were flipped once for each of them it would
    // end up clear again, so the chord has to be handled as one. The unselected first note must
    // get the bit as well.
    t.Select({chord[1], chord[2]});
    t.Score.OffsetNotes();
    for (TCvNote* n : chord) EXPECT_EQ(TSelectionScore::Flags(n), nfChord | 0x08);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 29);
}

TEST(SelectionStems, SplitNotesToPairs)
{
    struct TNote {
        int Position, Value, Duration;
    };
    // Value and duration are halved separately: the dotted quarter 128/192 becomes two notes of
    // 64/96, the second at 96. FlagCount is that of both halves: 0 for eighths, 1 for sixteenths.
    const struct {
        TNote Note;
        const char* After;
        int FlagCount;
    } cases[] = {
        {{0, 128, 128}, "N0:64/64 N64:64/64 R128:128/128 R256:256/256", 0},
        {{0, 64, 64}, "N0:32/32 N32:32/32 R64:64/64 R128:128/128 R256:256/256", 1},
        {{0, 128, 192}, "N0:64/96 N96:64/96 R192:64/64 R256:256/256", 0},
        {{0, 8, 8}, "N0:8/8", 5},
    };
    for (const auto& c : cases) {
        TSelectionScore t;
        TCvNote* note = t.Note(0, c.Note.Position, c.Note.Value, C4);
        note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(c.Note.Duration));
        // The note starts with a flag count of 5, which fits none of the halves, so the counts
        // checked below must have been written by the split.
        note->PutU8(NoteBlock::Beam, 0x50);
        t.Measure(0)->FillWithRests(false, 0, false, -1);
        const std::string before = t.Dump(0);
        t.Select({note});
        t.Score.SplitNotePairs(true);
        // A note of value 8 is not split, so the measure is compared with the dump taken before
        // the command.
        if (c.Note.Value == 8) {
            EXPECT_EQ(t.Dump(0), before);
            continue;
        }
        EXPECT_EQ(t.Dump(0), c.After) << c.Note.Value;
        // The two halves are the first items of the measure, ahead of the rests, and both have to
        // carry the new count.
        EXPECT_EQ(TSelectionScore::FlagCount(t.Measure(0)->GetItem(0)), c.FlagCount);
        EXPECT_EQ(TSelectionScore::FlagCount(t.Measure(0)->GetItem(1)), c.FlagCount);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 27);
    }
}

TEST(SelectionStems, SplitTakesAChordAndASingleNote)
{
    TSelectionScore t;
    TCvNote* a = t.Note(0, 0, 256, C4);
    TCvNote* b = t.Note(0, 0, 256, C4 + 2);
    for (TCvNote* n : {a, b}) n->PutU8(NoteBlock::Flags, nfChord);
    TCvNote* c = t.Note(0, 256, 256, C4);
    // The second chord note is not selected but is split along with the first. The single note at
    // 256 is split on its own, so one command handles both.
    t.Select({a, c});
    t.Score.SplitNotePairs(true);
    EXPECT_EQ(t.Dump(0), "N0:128/128c N0:128/128c N128:128/128c N128:128/128c N256:128/128 N384:128/128");
}

TEST(SelectionStems, JoinAPairOfTiedNotes)
{
    TSelectionScore t;
    TCvNote* first = t.Note(0, 0, 64, C4);
    TCvNote* second = t.Note(0, 64, 64, C4);
    t.Note(0, 128, 128, C4);
    t.Measure(0)->FillWithRests(false, 0, false, -1);
    // Each of the two notes owns a tie of length 64: the first reaches the second note, the second
    // reaches the note at 128.
    for (TCvNote* n : {first, second}) {
        TCvItem* tie = CvEditor::CreateItem(30, n);
        tie->PutU8(LigaBlock::Flags, lfTie);
        tie->PutU16(LigaBlock::Extent, 64);
    }
    t.Select({first});
    t.Score.SplitNotePairs(false);
    EXPECT_EQ(t.Dump(0), "N0:128/128~ N128:128/128 R256:256/256");
    // One tie is left on the joined note. It has to reach from 0 to the note at 128, so its extent
    // grows from 64 to 128. The count is asserted first because GetItem(0) needs an item.
    ASSERT_EQ(first->ItemCount(), 1);
    EXPECT_EQ(first->GetItem(0)->GetU16(LigaBlock::Extent), 128);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 28);
}

TEST(SelectionStems, TheSelectionCommandsDoNothingWithoutAView)
{
    // The arguments are ones that would change something if there were a selection, such as an
    // amount of 2 for ChangeBeam, so an unchanged score is not due to an empty request.
    const std::function<void(TCvScore&)> commands[] = {
        [](TCvScore& s) { s.ResizeSelection(-1); },
        [](TCvScore& s) { s.NudgeSelectionVertically(1); },
        [](TCvScore& s) { s.AlignSelectionHorizontally(); },
        [](TCvScore& s) { s.AlignSelectionVertically(); },
        [](TCvScore& s) { s.SetSelectionUpDown(1); },
        [](TCvScore& s) { s.ToggleHidden(); },
        [](TCvScore& s) { s.JoinNotes(false); },
        [](TCvScore& s) { s.ChangeBeam(2, false); },
        [](TCvScore& s) { s.OffsetNotes(); },
        [](TCvScore& s) { s.SplitNotePairs(true); },
    };
    for (size_t k = 0; k < std::size(commands); ++k) {
        // Each command gets a fresh score, so a change made by one cannot hide or cause a failure
        // of the next.
        TLayoutScore t;
        t.ColumnMark(0, 4, 0, 0, 4 * 256 + 4);
        t.Note(0, 0, 256, C4);
        t.Rest(0, 256, 256);
        t.Format();
        // The whole score is written to memory and compared as bytes, which catches a change in
        // any stored field. The first copy is taken after Format, so changes made by formatting do
        // not count.
        auto saved = [&] {
            TMemoryStream s;
            t.Score.WriteScoreStream(s);
            return s.TakeBytes();
        };
        const std::vector<uint8_t> before = saved();
        commands[k](t.Score);
        EXPECT_EQ(saved(), before) << k;
        EXPECT_EQ(t.Score.GetUndoCount(), 0) << k;
    }
}

// Rows of the undo property test.

using namespace UndoRows;

// The number in a row is the kind of undo step expected. ChangeBeam and OffsetNotes share kind 29,
// while splitting and joining pairs have 27 and 28 although both go through SplitNotePairs.
const TUndoRows StemRows({
    {"SetSelectionUpDown", 19,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikNote}, Pick(r, 1, 3), [&] { t.Score.SetSelectionUpDown(Pick(r, 0, 1) * 2 - 1); });
     }},
    {"ToggleHidden", 17,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikPause}, Pick(r, 1, 2), [&] { t.Score.ToggleHidden(); });
     }},
    {"JoinNotes", 21,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikNote}, Pick(r, 1, 3), [&] { t.Score.JoinNotes(Pick(r, 0, 1) == 1); });
     }},
    {"ChangeBeam", 29,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikNote}, Pick(r, 1, 3),
                           [&] { t.Score.ChangeBeam(Pick(r, -3, 3), Pick(r, 0, 1) == 1); });
     }},
    {"OffsetNotes", 29,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikNote}, Pick(r, 1, 3), [&] { t.Score.OffsetNotes(); });
     }},
    {"SplitNotePairs split", 27,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikNote}, Pick(r, 1, 3), [&] { t.Score.SplitNotePairs(true); });
     }},
    {"SplitNotePairs join", 28,
     [](TUndoScore& t, TRandom& r) {
         OnRandomSelection(t, r, {ikNote}, Pick(r, 1, 3), [&] { t.Score.SplitNotePairs(false); });
     }},
});

} // namespace

} // namespace SelectionStemsTestCases
