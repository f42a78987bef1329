// Delete and Backspace: the notes at the cursor in both add states, the
// selection with its repairs (rests, bars, note values), one undo step each,
// and the rows of the undo property test.

#include "score/edit/EntryFixture.h"
#include "score/edit/UndoOperations.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/LayoutPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Measure 0 of 4/4: quarter notes at 0, 128, 256 and 384 (a chord of two at
// 128 when asked); measure 1: a whole rest.
struct TDeleteScore : TEntryScore {
    // Builds the measures and lays them out at once, because the tests select items through their
    // placed elements.
    explicit TDeleteScore(bool Chord = false) : TEntryScore(0)
    {
        for (int k = 0; k < 4; ++k) Note(0, 128 * k, 128, C4 + k);
        if (Chord) {
            Note(0, 128, 128, C4 + 3);
            // Both notes at 128 are flagged, the one from the loop above as well as the added one,
            // so that they form one chord.
            for (TCvItem* item : Measure(0)->Items())
                if (item->Kind() == ikNote && CvRhythm::Start(*item) == 128) CvRhythm::SetNoteFlags(*item, nfChord, 0);
        }
        Rest(1, 0, 512);
        Lay();
    }
    // The element comes from the layout, so ask for it after Lay.
    PCvCalcItem E(const TCvItem* Item) const { return Item->Placement(); }
    // Returns the first match, which for a chord is just one of its notes, or null when nothing of
    // that kind starts at the time.
    TCvItem* ItemAt(int M, uint8_t Kind, int Time)
    {
        for (TCvItem* item : Measure(M)->Items())
            if (item->Kind() == Kind && CvRhythm::Start(*item) == Time) return item;
        return nullptr;
    }
};

// In After, N is a note and R a rest, followed by the start time. CursorTime is checked in every
// case, also where nothing is deleted.
struct TCursorCase {
    const char* Name;
    TCvAddState State;
    bool Backspace;
    bool Chord;
    int Time;
    const char* After; // measure 0; "" = unchanged and nothing recorded
    int CursorTime;
};

TEST(DeleteAtCursor, DeletesTheCursorVoiceAtTheCursorTime)
{
    // In insert mode the gap closes: after the quarter at 128 goes, those at 256 and 384 move to
    // 128 and 256, and a rest fills 384. Backspace at 128 takes the quarter at 0 and leaves the
    // cursor there.
    const TCursorCase cases[] = {
        {"overwrite: a quarter becomes a rest", asOverwrite, false, false, 128,
         "N0:128/128 R128:128/128 N256:128/128 N384:128/128", 128},
        {"insert: the later notes move on", asInsert, false, false, 128,
         "N0:128/128 N128:128/128 N256:128/128 R384:128/128", 128},
        {"insert: a chord keeps its time", asInsert, false, true, 128,
         "N0:128/128 R128:128/128 N256:128/128 N384:128/128", 128},
        {"Backspace deletes the event before", asOverwrite, true, false, 128,
         "R0:128/128 N128:128/128 N256:128/128 N384:128/128", 0},
        {"Backspace at the first event does nothing", asOverwrite, true, false, 0, "", 0},
    };
    for (const TCursorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeleteScore t(c.Chord);
        t.Score.AddState = c.State;
        t.At(0, c.Time);
        const std::string before = t.Dump(0);
        int changed = 0;
        // A call from the view adds 1 and one from another sender adds 100, so a single comparison
        // checks both the number of calls and who made them.
        t.Score.OnChanged = [&](TObject* Sender) { changed += Sender == &t.View ? 1 : 100; };
        t.View.DeleteAtCursor(c.Backspace);
        EXPECT_EQ(t.View.FCursorTime, c.CursorTime);
        // A case that changes nothing must also leave no undo step and send no notification; there
        // is then no step for the checks below to look at.
        if (*c.After == 0) {
            EXPECT_EQ(t.Dump(0), before);
            EXPECT_EQ(t.Score.GetUndoCount(), 0);
            EXPECT_EQ(changed, 0);
            continue;
        }
        EXPECT_EQ(t.Dump(0), c.After);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 15);
        EXPECT_EQ(changed, 1);
        t.Score.Undo(1);
        EXPECT_EQ(t.Dump(0), before);
    }
}

TEST(DeleteAtCursor, ARestGoesOnlyInInsertMode)
{
    for (TCvAddState state : {asOverwrite, asInsert}) {
        TDeleteScore t;
        t.At(0, 0);
        t.View.DeleteAtCursor(false); // the quarter at 0 becomes a rest
        // Drops the step of the preparing deletion, so the counts below belong to the second one.
        // The state under test is set after that deletion, so both rounds start from the same
        // measure.
        t.Score.ClearUndo();
        t.Score.AddState = state;
        const std::string before = t.Dump(0);
        t.View.DeleteAtCursor(false);
        // Overwrite mode would put a rest where the rest already is, so nothing is recorded.
        // Insert mode takes out its 128 and moves the three quarters forward.
        if (state == asOverwrite) {
            EXPECT_EQ(t.Dump(0), before);
            EXPECT_EQ(t.Score.GetUndoCount(), 0);
        } else {
            EXPECT_EQ(t.Dump(0), "N0:128/128 N128:128/128 N256:128/128 R384:128/128");
            EXPECT_EQ(t.Score.GetUndoCount(), 1);
        }
    }
}

TEST(DeleteAtCursor, TheSelectionGoesFirstAndStaffElementsDoNotCount)
{
    TDeleteScore t;
    // The selected note and the cursor's note differ, 384 against 0, so the dump shows which of
    // them was deleted.
    t.View.AddToSelection(t.E(t.ItemAt(0, ikNote, 384)));
    t.At(0, 0);
    t.View.DeleteAtCursor(false);
    EXPECT_EQ(t.Dump(0), "N0:128/128 N128:128/128 N256:128/128 R384:128/128");
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukDeleteSelection);
    EXPECT_FALSE(t.View.FHasSelection);

    // Only a staff element (a barline segment) selected: nothing of it goes,
    // the cursor's note does.
    const auto barlines = t.Roles(0, prBarline);
    ASSERT_FALSE(barlines.empty());
    // Put into the list directly, without AddToSelection, to get a selection that holds nothing
    // but a staff element.
    t.View.FSelection.at(0)->MeasureList(0).push_back(barlines[0]);
    EXPECT_FALSE(t.View.DeleteSelection());
    // The call returns false but still clears the measure's list, which is why the barline is put
    // in again for DeleteAtCursor.
    EXPECT_TRUE(t.View.FSelection.at(0)->Measures.at(0) == nullptr);
    t.View.FSelection.at(0)->MeasureList(0).push_back(barlines[0]);
    t.View.DeleteAtCursor(false);
    EXPECT_EQ(t.Dump(0), "R0:128/128 N128:128/128 N256:128/128 R384:128/128");
    // One step for the selected note and one for the cursor's note; the deletion that returned
    // false recorded none.
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
}

// The view's selection list of a measure of the first piece.
std::vector<PCvCalcItem>& Selected(TViewedLayout& t, int Measure)
{
    // Makes the piece entry on first use, and later calls reuse it. The list holds plain pointers,
    // so the elements pushed into it must live until the deletion is over.
    if (t.View.FSelection.empty()) {
        t.View.FSelection.push_back(std::make_unique<TCvSelPiece>());
        t.View.FSelection.back()->Owner = t.Piece;
    }
    return t.View.FSelection.at(0)->MeasureList(Measure);
}

// One deletion of a single item of measure 0, found by its kind and start time.
struct TSelectionCase {
    const char* Name;
    TCvAddState State;
    int Time;
    uint8_t Kind;
    const char* After;
};

TEST(DeleteSelection, RemovesTheSelectedItemsAndRefillsTheMeasure)
{
    const TSelectionCase cases[] = {
        {"overwrite: a note becomes a rest", asOverwrite, 256, ikNote,
         "N0:128/128 N128:128/128 R256:128/128 N384:128/128"},
        {"insert: the note and its time go", asInsert, 256, ikNote,
         "N0:128/128 N128:128/128 N256:128/128 R384:128/128"},
    };
    for (const TSelectionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeleteScore t;
        t.Score.AddState = c.State;
        int changed = 0, recalculated = 0;
        t.Score.OnChanged = [&](TObject* Sender) { changed += Sender == &t.View ? 1 : 100; };
        t.Score.OnRecalculate = [&](TObject* Sender) { recalculated += Sender == &t.View ? 1 : 100; };
        const std::string before = t.Dump(0);
        t.View.AddToSelection(t.E(t.ItemAt(0, c.Kind, c.Time)));
        EXPECT_TRUE(t.View.DeleteSelection());
        EXPECT_EQ(t.Dump(0), c.After);
        EXPECT_EQ(changed, 1);
        // Two calls, both from the view, since another sender would have added 100. OnChanged
        // comes once for the same deletion.
        EXPECT_EQ(recalculated, 2);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        t.Score.Undo(1);
        EXPECT_EQ(t.Dump(0), before);
        // Redo has to give the refilled measure as well, not just take the note out again.
        t.Score.Redo(1);
        EXPECT_EQ(t.Dump(0), c.After);
    }
}

TEST(DeleteSelection, ASelectedRestStaysInOverwriteModeAndGoesWithItsTimeInInsertMode)
{
    for (TCvAddState state : {asOverwrite, asInsert}) {
        TDeleteScore t;
        // Measure 1 as a half rest and two quarters.
        t.Measure(1)->Clear();
        // The rest comes first and notes follow it, so that closing its time visibly moves them.
        t.Rest(1, 0, 256);
        t.Note(1, 256, 128, C4);
        t.Note(1, 384, 128, C4 + 1);
        t.Lay();
        t.Score.AddState = state;
        t.View.AddToSelection(t.E(t.ItemAt(1, ikPause, 0)));
        // True in both modes, although overwrite mode leaves the measure as it was. In insert mode
        // the quarters move from 256 and 384 to 0 and 128, and a half rest fills the end.
        EXPECT_TRUE(t.View.DeleteSelection());
        EXPECT_EQ(t.Dump(1),
                  state == asOverwrite ? "R0:256/256 N256:128/128 N384:128/128"
                                       : "N0:128/128 N128:128/128 R256:256/256");
    }
}

// An element of an item as the selection holds it, for items the test places itself.
TCvCalcItem Element(TCvItem* Item)
{
    // Sets nothing but the item. The element is returned by value, so the caller keeps it in a
    // local variable and puts that variable's address in the selection.
    TCvCalcItem e;
    e.Item = Item;
    return e;
}

TEST(DeleteSelection, ADotMarkGivesTheNoteItsWrittenValueBack)
{
    TEntryScore t(0);
    TCvNote* dotted = t.Note(0, 0, 128, C4);
    // The sounding value is one and a half times the written 128, so the next note starts at 192.
    dotted->PutU16(NoteBlock::Duration, 192);
    TCvMark* dot = TLayoutScore::Attach(dotted, 45, 0);
    t.Note(0, 192, 64, C4 + 1);
    t.Note(0, 256, 256, C4 + 2);
    t.Lay();
    TCvCalcItem e = Element(dot);
    Selected(t, 0).push_back(&e);
    EXPECT_TRUE(t.View.DeleteSelection());
    // Without the dot the note lasts 128 again, and the 64 up to the next note at 192 becomes a
    // rest instead of pulling that note forward.
    EXPECT_EQ(t.Dump(0), "N0:128/128 R128:64/64 N192:64/64 N256:256/256");
    EXPECT_TRUE(dotted->Items().empty());
}

TEST(DeleteSelection, AGraceGroupAndItsNoteSelectedTogetherAreFreedOnce)
{
    // Either order in the selection: the group is freed with its last note.
    for (bool groupFirst : {true, false}) {
        TDeleteScore t;
        auto* group = static_cast<TCvVorschlag*>(t.Add(0, ikGraceGroup, 128, 0));
        // The group owns the grace note, so the selection below names both an owner and its
        // content.
        TCvItem* grace = CvEditor::CreateItem(ikNote, group);
        grace->PutU16(NoteBlock::Length, 32);
        grace->PutU16(NoteBlock::Duration, 32);
        t.Lay();
        TCvCalcItem g = Element(group), n = Element(grace);
        auto& list = Selected(t, 0);
        // With the note first, the group goes with it while its own element is still waiting in
        // the list; that entry must not free it again.
        list = groupFirst ? std::vector<PCvCalcItem>{&g, &n} : std::vector<PCvCalcItem>{&n, &g};
        EXPECT_TRUE(t.View.DeleteSelection());
        EXPECT_EQ(t.ItemAt(0, ikGraceGroup, 128), nullptr);
        // The main notes keep their times, because a grace group takes up none of the measure's
        // time.
        EXPECT_EQ(t.Dump(0), "N0:128/128 N128:128/128 N256:128/128 N384:128/128");
        t.Score.Undo(1);
        EXPECT_NE(t.ItemAt(0, ikGraceGroup, 128), nullptr);
    }
}

TEST(DeleteSelection, ATimeSignatureRebarsWithTheOneBefore)
{
    // 4/4 from column 0, 2/4 from column 1, 3/4 from column e; measures of
    // quarter notes. Deleting at column e takes the signature of column e - 1.
    for (int e : {0, 2}) {
        SCOPED_TRACE(e);
        TEntryScore t(0);
        t.ColumnMark(1, 4, 0, 0, 2 * 256 + 4);
        // Column 0 already has a signature, so that one is changed instead of a second being
        // added.
        TCvItem* deleted = e == 0 ? t.Column(0)->GetItem(0) : t.ColumnMark(e, 4, 0, 0, 3 * 256 + 4);
        // The count is in the high byte and the unit in the low one: 3 * 256 + 4 is 3/4, and
        // 0x0404 below is 4/4.
        deleted->PutU16(MarkBlock::Length, 3 * 256 + 4);
        for (int m = 0; m < 6; ++m)
            for (int k = 0; k < 2; ++k) t.Note(m, 128 * k, 128, C4 + k);
        t.Lay();
        // Column 0 has no signature before it, so 4/4 is expected there. For column 2 it is the
        // 2/4 of column 1, read after Lay has filled the records.
        const uint16_t before = e == 0 ? 0x0404 : t.Record(e - 1).TimeSignature;
        TCvCalcItem element = Element(deleted);
        Selected(t, e).push_back(&element);
        t.View.FCursorPiece = 0;
        EXPECT_TRUE(t.View.DeleteSelection());
        EXPECT_EQ(t.Record(e).TimeSignature, before);
        // Taking the signature out and rebarring the measures after it make up a single step.
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukDeleteSelection);
    }
}

TEST(DeleteSelection, PageObjectsLeaveTheSelectionAndComeBackOnUndo)
{
    TUndoScore t;
    const std::vector<uint8_t> before = t.Saved();
    std::vector<PCvCalcItem> objects;
    // Collects the page elements whose item belongs to the score itself, leaving out those owned
    // by measures or columns. An element may have no item, so that is tested first.
    for (const auto& page : t.Score.PageRecords())
        for (int i = 0; i < page->PageItemCount; ++i)
            if (page->PageItems[i]->Item && page->PageItems[i]->Item->Owner() == static_cast<TCvItemOwner*>(&t.Score))
                objects.push_back(page->PageItems[i].get());
    // With fewer than two objects the reversed order below would prove nothing.
    ASSERT_GE(objects.size(), 2u);
    // The later objects first: undo puts them back at their places all the same.
    for (auto e = objects.rbegin(); e != objects.rend(); ++e) t.View.AddToSelection(*e);
    EXPECT_TRUE(t.View.DeleteSelection());
    EXPECT_TRUE(t.View.FSelectedObjects.empty());
    EXPECT_EQ(t.Score.ScoreItemCount(), 0);
    const std::vector<uint8_t> after = t.Saved();
    t.Score.Undo(1);
    // Compares the whole saved score, so an object that comes back at another place in the order
    // is noticed too.
    EXPECT_EQ(t.Saved(), before);
    t.Score.Redo(1);
    EXPECT_EQ(t.Saved(), after);
}

TEST(DeleteSelection, AKeySignatureLeavesTheNotesAfterItSoundingWithToneModify)
{
    constexpr int F4 = 31, Sharp = 2;
    for (bool tone : {false, true}) {
        SCOPED_TRACE(tone);
        TViewedLayout t;
        t.Mark(0, ikKeySignature, 0, 0);
        // Both signatures are needed: with the one of measure 1 gone, measure 1 falls under the
        // one of measure 0, where F has no sharp.
        TCvMark* key = t.Mark(1, ikKeySignature, 0, 1); // G major: F sounds F sharp
        TCvNote* f = t.Note(1, 128, 128, F4);
        t.Measure(2);
        t.Lay();
        t.Score.ToneModify = tone;
        TCvCalcItem e = Element(key);
        Selected(t, 1).push_back(&e);
        EXPECT_TRUE(t.View.DeleteSelection());
        std::vector<int> signs;
        for (const TCvItem* item : f->Items())
            if (item->Kind() == ikAccidental) signs.push_back(item->GetU8(MarkBlock::Value));
        // With ToneModify the note gets a sharp of its own to keep its sound; without it the note
        // gets no sign and its sound changes with the key.
        EXPECT_EQ(signs, tone ? std::vector<int>{Sharp} : std::vector<int>{});
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        t.Score.Undo(1);
        int keys = 0, accidentals = 0;
        // Counts through the measure rather than the earlier note pointer, so it looks at what
        // undo has left there. The signature must be back once and the added sharp gone.
        for (const TCvItem* item : t.Measure(1)->Items()) {
            keys += item->Kind() == ikKeySignature;
            if (item->Kind() == ikNote)
                accidentals += static_cast<int>(static_cast<const TCvNote*>(item)->Items().size());
        }
        EXPECT_EQ(keys, 1);
        EXPECT_EQ(accidentals, 0);
    }
}

} // namespace

namespace {

using namespace UndoRows;

// The placed element of an item on a laid-out page; nil when none.
PCvCalcItem PageElement(TCvScore& Score, const TCvItem* Item)
{
    // Item must not be null: a page element may have no item, and a null would match the first of
    // those.
    for (const auto& page : Score.PageRecords())
        for (int i = 0; i < page->PageItemCount; ++i)
            if (page->PageItems[i]->Item == Item) return page->PageItems[i].get();
    return nullptr;
}

// Each row names an action, the undo kind it is to record and the code that performs it. The
// choices are drawn from the generator passed in, so the same random state gives the same run.
const TUndoRows DeleteRows({
    {"DeleteAtCursor", 15,
     [](TUndoScore& t, TRandom& r) {
         // At one of the fixture's notes: voice 0 at 0, voice 1 at 128, staff 1 at 0.
         static const int places[][3] = {{0, 0, 0}, {0, 1, 128}, {1, 0, 0}};
         // Pick includes both bounds, so 0 to 2 covers the three places; their columns are staff,
         // voice and time.
         const auto& p = places[Pick(r, 0, 2)];
         t.Cursor(0, 0, Pick(r, 0, 3), p[0], p[1], p[2]);
         t.Score.AddState = Pick(r, 0, 1) ? asInsert : asOverwrite;
         t.View.DeleteAtCursor(false);
     }},
    {"DeleteSelection", ukDeleteSelection,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, 0, 0, 0, 0);
         t.Score.AddState = Pick(r, 0, 1) ? asInsert : asOverwrite;
         t.Score.ToneModify = Pick(r, 0, 1) != 0;
         TCvPart* part = t.Score.GetPiece(0)->GetPart(0); // nil once its parts moved to another piece
         // Nothing can be selected without a measure, and the range for Pick below would end at
         // -1. The row then does nothing.
         if (!part || part->MeasureCount() == 0) return;
         const int m = Pick(r, 0, part->MeasureCount() - 1);
         // One note at least, then any of the measure's and its column's items.
         bool note = false;
         // Items without a placed element are passed over. The first placed note is taken whatever
         // the draw says, the others when it gives 0. The draw stands first in the condition, so
         // it is made for each placed item.
         for (TCvItem* item : part->GetMeasure(m)->Items())
             if (item->Placement() && (Pick(r, 0, 2) == 0 || (!note && item->Kind() == ikNote))) {
                 note = note || item->Kind() == ikNote;
                 t.View.AddToSelection(item->Placement());
             }
         // A measure may have no column entry, so the result is tested before its items are
         // offered.
         if (TCvColumn* column = t.Score.GetPiece(0)->GetColumn(m))
             for (TCvItem* item : column->Items())
                 if (item->Placement() && Pick(r, 0, 3) == 0) t.View.AddToSelection(item->Placement());
         // Score items are looked up on the pages, and one that has no element there is left out
         // of the selection.
         for (TCvItem* item : t.Score.ScoreItems())
             if (Pick(r, 0, 2) == 0)
                 if (PCvCalcItem e = PageElement(t.Score, item)) t.View.AddToSelection(e);
         t.View.DeleteSelection();
     }},
});

} // namespace
