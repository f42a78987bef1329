// Moving the selection in time: notes and tuplets by the event beside them,
// marks and barlines by the nudge step, symbols to the next or previous event.

#include "EntryFixture.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/items/Lyric.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SelectionMovesTestCases {

namespace {

// Adds to the current selection without clearing it, so a caller that selects twice must clear in
// between. It works on the items' placements, so the tests lay the score out first.
void Select(TEntryScore& T, const std::vector<TCvItem*>& Items)
{
    // ASSERT_TRUE returns from this helper alone: a failed add marks the test as failed, but the
    // calling test runs on with a partial selection.
    for (TCvItem* item : Items) ASSERT_TRUE(T.View.AddToSelection(item->Placement()));
}

TEST(SelectionMoves, NotesMoveByTheEventBesideThem)
{
    // Times are ticks, and a 4/4 measure holds 512. In the first case the note at 128 goes left by
    // the 128 ticks of the note before it, takes that note's place at 0 and leaves a rest at 128.
    struct {
        const char* Name;
        int Direction;
        const char* Before;        // notes "position:length", rests "r position:length"
        // The items are added to the selection in this order. {2, 1} adds the later note first, so
        // that case shows that the moves run in time order whatever the order of selection.
        std::vector<int> Selected; // indices among the notes
        const char* Want;
        // The cursor follows each move: with two notes going left by 128, it goes from 256 to 0.
        int CursorFrom, CursorTo;
    } cases[] = {
        {"left over the note before",
         -1,
         "0:128 128:128 r256:256",
         {1},
         "N0:128/128 R128:128/128 R256:256/256",
         128,
         0},
        {"right over the rest after",
         1,
         "0:128 r128:128 r256:256",
         {0},
         "R0:128/128 N128:128/128 R256:256/256",
         0,
         128},
        {"right within 8 ticks of the end",
         1,
         "0:256 256:252 r508:4",
         {1},
         "N0:256/256 N256:252/252 R508:4/4",
         256,
         256},
        {"left at the measure start", -1, "0:128 r128:128 r256:256", {0}, "N0:128/128 R128:128/128 R256:256/256", 0, 0},
        // No event ends at 4: the default distance 8 would go before the start.
        {"left past the measure start",
         -1,
         "4:124 128:128 r256:256",
         {0},
         "N4:124/124 N128:128/128 R256:256/256",
         4,
         4},
        {"two notes of a voice, left, in time order",
         -1,
         "0:128 128:128 256:128 r384:128",
         {2, 1},
         "N0:128/128 N128:128/128 R256:128/128 R384:128/128",
         256,
         0},
        // The later note is handled first; the earlier one takes its distance.
        {"two notes of a voice, right",
         1,
         "0:128 128:128 r256:128 r384:128",
         {0, 1},
         "R0:128/128 N128:128/128 N256:128/128 R384:128/128",
         0,
         256},
        // The cursor, moved twice to the measure end, goes back to its start.
        {"the distance of a measure is measured once",
         1,
         "0:128 128:128 r256:256",
         {0, 1},
         "R0:256/256 N256:128/128 N384:128/128",
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(0);
        std::vector<TCvItem*> notes;
        std::string spec = c.Before;
        // Cuts the text at single spaces. After the last word, at becomes size + 1, which ends the
        // loop.
        for (size_t at = 0; at < spec.size();) {
            size_t end = spec.find(' ', at);
            if (end == std::string::npos) end = spec.size();
            const std::string word = spec.substr(at, end - at);
            const bool rest = word[0] == 'r';
            // stoi stops at the colon, so "r128:64" without its r reads as 128; the length is read
            // from behind the colon.
            const int position = std::stoi(word.substr(rest ? 1 : 0));
            const int length = std::stoi(word.substr(word.find(':') + 1));
            // Rests stay out of the notes vector, which is why the indices in Selected count notes
            // only. Each note is written one step above the one before.
            if (rest)
                t.Rest(0, position, length);
            else
                notes.push_back(t.Note(0, position, length, C4 + static_cast<int>(notes.size())));
            at = end + 1;
        }
        t.Lay();
        std::vector<TCvItem*> selected;
        for (int k : c.Selected) selected.push_back(notes[static_cast<size_t>(k)]);
        Select(t, selected);
        t.At(0, c.CursorFrom);
        // Taken after layout, selection and cursor placement, so a difference found later comes
        // from the move alone.
        const std::vector<uint8_t> before = t.Saved();
        t.Score.MoveSelectionInTime(c.Direction);
        EXPECT_EQ(t.Dump(0), c.Want);
        EXPECT_EQ(t.View.FCursorTime, c.CursorTo);
        // Judged by the saved bytes, not by the table: a move that changes nothing, as at the
        // measure start, must leave no undo step behind.
        const bool moved = t.Saved() != before;
        EXPECT_EQ(t.Score.GetUndoCount(), moved ? 1 : 0);
        if (moved) {
            EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 20);
            t.Score.Undo(1);
            EXPECT_EQ(t.Saved(), before);
        }
    }
}

TEST(SelectionMoves, ChordsAndTupletsMoveWhole)
{
    // A chord whose notes are all selected moves once.
    {
        // Both notes start at 128 and go to 0 together, replacing the note there. The dump marks
        // the flagged one with a trailing c.
        TEntryScore t(0);
        t.Note(0, 0, 128, C4);
        TCvNote* a = t.Note(0, 128, 128, C4 + 2);
        TCvNote* b = t.Note(0, 128, 128, C4 + 4);
        a->PutU8(NoteBlock::Flags, nfChord);
        t.Rest(0, 256, 256);
        t.Lay();
        Select(t, {a, b});
        t.Score.MoveSelectionInTime(-1);
        EXPECT_EQ(t.Dump(0), "N0:128/128c N0:128/128 R128:128/128 R256:256/256");
    }
    // A note of a triplet takes the tuplet mark, its notes and its rests;
    // the tuplet before it is deleted and its span is the distance.
    {
        TEntryScore t(0);
        for (int start : {0, 128}) {
            TCvMark* mark = t.Mark(0, ikTuplet, start, 3);
            mark->PutU16(MarkBlock::Length, 64);
        }
        // 43 + 43 + 42 = 128, so three whole-tick lengths fill the span exactly and the second
        // triplet can start at 128.
        t.Note(0, 0, 43, C4);
        t.Note(0, 43, 43, C4);
        t.Note(0, 86, 42, C4);
        TCvNote* n = t.Note(0, 128, 43, C4 + 1);
        t.Rest(0, 171, 43);
        t.Note(0, 214, 42, C4 + 2);
        t.Rest(0, 256, 256);
        t.Lay();
        // One note is enough to carry the group: everything from 128 on goes back by 128, so 171
        // becomes 43 and 214 becomes 86, and a rest fills the freed 128 ticks.
        Select(t, {n});
        t.At(0, 128);
        t.Score.MoveSelectionInTime(-1);
        EXPECT_EQ(t.Dump(0), "N0:43/43 R43:43/43 N86:42/42 R128:128/128 R256:256/256");
        // The expected dump shows no tuplet marks, so they are counted here. Two would mean that
        // the replaced triplet's mark had survived.
        int tuplets = 0;
        for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
            if (item->Kind() == ikTuplet) {
                ++tuplets;
                EXPECT_EQ(item->GetU16(MarkBlock::Position), 0);
            }
        EXPECT_EQ(tuplets, 1);
        EXPECT_EQ(t.View.FCursorTime, 0);
    }
}

TEST(SelectionMoves, WithNothingSelectedTheCursorVoiceMoves)
{
    TEntryScore t(0, 4 * 256 + 4, 1, 2);
    t.Note(0, 0, 128, C4);
    t.Note(0, 128, 128, C4 + 1);
    t.Rest(0, 256, 256);
    t.Note(0, 0, 256, C4 - 3, 1);
    t.Note(0, 256, 256, C4 - 2, 1);
    t.Lay();
    t.At(0, 128);
    t.Score.MoveSelectionInTime(-1);
    // The two notes of length 256 belong to voice 1 and stay at 0 and 256, although the first of
    // them sounds at the cursor.
    EXPECT_EQ(t.Dump(0), "N0:256/256 N0:128/128 R128:128/128 R256:256/256 N256:256/256");
    // Nothing at the cursor: nothing happens at all.
    int changes = 0;
    // Set after the first move, so only the second one is counted.
    t.Score.OnChanged = [&](TObject*) { ++changes; };
    // 384 lies inside the rest that starts at 256; no event of the voice starts there.
    t.At(0, 384);
    t.Score.MoveSelectionInTime(-1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
}

TEST(SelectionMoves, MarksAndBarlinesMoveByTheNudgeStep)
{
    // The expected steps fit 800 / Zoom held between 1 and 8: zoom 400 gives 2, 1000 gives 0.8 and
    // is raised to 1, and 50 gives 16 and is cut to 8.
    struct {
        int Zoom, Step;
    } zooms[] = {{100, 8}, {50, 8}, {400, 2}, {1000, 1}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.Zoom);
        TEntryScore t(0);
        t.Note(0, 0, 512, C4);
        TCvMark* dynamic = t.Mark(0, 110, 0, 3);
        t.Rest(1, 0, 512);
        t.Lay();
        t.View.SetZoom(z.Zoom);
        Select(t, {dynamic});
        t.Score.MoveSelectionInTime(-1);
        // The nudge goes into the mark's offset, and the note at the same position stays where it
        // is.
        EXPECT_EQ(dynamic->GetI16(MarkBlock::OffsetX), -z.Step);
        EXPECT_EQ(t.Dump(0), "N0:512/512");
    }
    // A barline's column offset: right by the step, and never below 0.
    TEntryScore t(2);
    const std::vector<TCvCalcItem*> bars = t.Roles(0, prBarline);
    ASSERT_FALSE(bars.empty());
    t.View.AddToSelection(bars.front());
    t.Score.MoveSelectionInTime(1);
    EXPECT_EQ(t.Column(0)->NumberOffset(), 8);
    // A nudge is recorded as kind 21, a move of notes in time as kind 20.
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 21);
    // The first pass takes the offset from 8 to 0; the second would reach -8 and is held at 0. The
    // barlines are fetched anew each time, so no laid-out item has to outlive a move.
    for (int k = 0; k < 2; ++k) {
        const std::vector<TCvCalcItem*> again = t.Roles(0, prBarline);
        t.View.AddToSelection(again.front());
        t.Score.MoveSelectionInTime(-1);
    }
    EXPECT_EQ(t.Column(0)->NumberOffset(), 0);
}

TEST(SelectionMoves, SymbolsMoveToTheNextOrPreviousEvent)
{
    TEntryScore t(0);
    TCvNote* first = t.Note(0, 0, 128, C4);
    t.Note(0, 128, 128, C4);
    t.Note(0, 256, 128, C4);
    t.Rest(0, 384, 128);
    TCvMark* dynamic = t.Mark(0, 110, 128, 3);
    TCvMark* glissando = TLayoutScore::Attach(first, 70, 0);
    // 400 lies between the last event, at 384, and the measure end at 512. Going right, this mark
    // takes the measure end, while the one of kind 155 stays at 400.
    TCvMark* close = t.ColumnMark(0, 156, 400);
    TCvMark* open = t.ColumnMark(0, 155, 400);
    // Chord symbols and lyrics keep their time in the block's first word.
    TCvItem* chord = t.Add(0, ikChordSymbol, 128, 0);
    auto* lyric = static_cast<TCvLyric*>(t.Add(0, ikLyric, 256, 0));
    lyric->Lines() = {"la"};
    t.Lay();
    // The steps share one score, and each starts where the one before left its item: the lyric
    // goes 256, 128, 256, 384.
    struct {
        TCvItem* Item;
        int Direction;
        int Want; // position, or the flag byte of the glissando
    } steps[] = {
        {dynamic, -1, 0}, {dynamic, -1, 0}, {dynamic, 1, 128}, {glissando, -1, 1}, {glissando, 1, 0},
        {close, 1, 512},  {open, 1, 400},   {open, -1, 384},   {chord, 1, 256},    {chord, -1, 128},
        {lyric, -1, 128}, {lyric, 1, 256},  {lyric, 1, 384},
    };
    int recorded = 0;
    for (const auto& s : steps) {
        const std::vector<uint8_t> before = t.Saved();
        Select(t, {s.Item});
        t.Score.MoveSymbolsToNote(s.Direction);
        // Select only adds, so without this the next step would move this item as well.
        t.View.ClearSelection();
        const bool text = s.Item == chord || s.Item == lyric;
        // Byte offset of the value to compare: the glissando's flag byte, the first word of a
        // chord symbol or lyric, or the position word of another mark.
        const size_t field = s.Item == glissando ? 6 : text ? 0 : 2;
        EXPECT_EQ(field == 6 ? s.Item->GetU8(field) : s.Item->GetU16(field), s.Want);
        if (t.Saved() != before) ++recorded;
    }
    EXPECT_EQ(t.Score.GetUndoCount(), recorded);
    // Of the 13 steps two change nothing: the dynamic going left from 0 and the kind 155 mark
    // going right from 400.
    EXPECT_EQ(recorded, 11);
}

// The note has 128 free ticks before it, so the measure start is not what keeps it in place.
TEST(SelectionMoves, AltMoveDoesNothing)
{
    TEntryScore t(0);
    TCvNote* n = t.Note(0, 128, 128, C4);
    t.Lay();
    Select(t, {n});
    int changes = 0;
    t.Score.OnChanged = [&](TObject*) { ++changes; };
    const std::vector<uint8_t> before = t.Saved();
    t.Score.MoveSelectionAlt(-1);
    EXPECT_EQ(t.Saved(), before);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
}

using namespace UndoRows;

// Selects a random few items of a measure of the first part, and the page
// objects of the first page (the time move always has one to move) or the
// fixture's dynamic (moved to the previous or next event).
void SelectRandom(TUndoScore& t, TRandom& r, bool Objects)
{
    t.View.ClearSelection();
    TCvPiece* piece = t.Score.GetPiece(0);
    // A row may meet a score without pieces, parts or measures; the selection is then left empty.
    if (!piece || piece->PartCount() == 0) return;
    TCvPart* part = piece->GetPart(0);
    if (part->MeasureCount() == 0) return;
    // Without Objects the second measure is used, or the first if there is no other.
    const int m = Objects ? Pick(r, 0, part->MeasureCount() - 1) : std::min(1, part->MeasureCount() - 1);
    t.Cursor(0, 0, m, Pick(r, 0, 1), Pick(r, 0, 1), Pick(r, 0, 3) * 128);
    // About one placed item in three is taken. Without Objects, items of kind 110 are added even
    // when the draw fails.
    for (TCvItem* item : part->GetMeasure(m)->Items())
        if (item->Placement() && (Pick(r, 0, 2) == 0 || (!Objects && item->Kind() == 110)))
            t.View.AddToSelection(item->Placement());
    if (Objects && !t.Score.PageRecords().empty()) {
        const TCvLayoutPage& page = *t.Score.PageRecords()[0];
        // Bounded by both the page's own count and the vector's size, so the index stays valid if
        // they differ.
        for (int k = 0; k < std::min<int>(page.PageItemCount, static_cast<int>(page.PageItems.size())); ++k)
            if (page.PageItems[static_cast<size_t>(k)]->Item)
                t.View.AddToSelection(page.PageItems[static_cast<size_t>(k)].get());
    }
}

// Each row gives a name, the undo kind, the same 20 for symbols as for notes, and an operation
// that draws its choices from the random source passed in.
const TUndoRows SelectionMoveRows({
    {"MoveSelectionInTime", 20,
     [](TUndoScore& t, TRandom& r) {
         SelectRandom(t, r, true);
         t.Score.MoveSelectionInTime(Pick(r, 0, 1) ? 1 : -1);
         t.View.ClearSelection(); // nothing of it may outlast a deleted piece
     }},
    {"MoveSymbolsToNote", 20,
     [](TUndoScore& t, TRandom& r) {
         SelectRandom(t, r, false);
         t.Score.MoveSymbolsToNote(Pick(r, 0, 1) ? 1 : -1);
         t.View.ClearSelection(); // nothing of it may outlast a deleted piece
     }},
    {"MoveSymbolsToNote: chord symbols and lyrics", 20,
     [](TUndoScore& t, TRandom& r) {
         // Draws from every measure of the first part, taking about half of the placed chord
         // symbols and lyrics.
         t.View.ClearSelection();
         TCvPiece* piece = t.Score.GetPiece(0);
         if (!piece || piece->PartCount() == 0) return;
         TCvPart* part = piece->GetPart(0);
         for (int m = 0; m < part->MeasureCount(); ++m)
             for (TCvItem* item : part->GetMeasure(m)->Items())
                 if ((item->Kind() == ikChordSymbol || item->Kind() == ikLyric) && item->Placement() &&
                     Pick(r, 0, 1) == 0)
                     t.View.AddToSelection(item->Placement());
         t.Score.MoveSymbolsToNote(Pick(r, 0, 1) ? 1 : -1);
         t.View.ClearSelection();
     }},
});

} // namespace

} // namespace SelectionMovesTestCases
