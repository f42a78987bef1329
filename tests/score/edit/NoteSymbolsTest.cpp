// Palette symbols on notes and rests, slurs, user symbols and erasing.

#include "EntryFixture.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/MeasureLayout.h"
#include "UndoFixture.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace NoteSymbolsTestCases {

namespace {

using namespace CvRhythm;

// A quarter note C4 at 0, a quarter rest at 128 and a half rest at 256 in 4/4.
struct TSymbolScore : TEntryScore {
    // The quarter, quarter and half take 128 + 128 + 256 = 512 ticks, so the voice starts out full
    // and a test can tell freed or overwritten time from time that was missing before. The items
    // go in first, then the layout, then the cursor at time 0.
    TSymbolScore() : TEntryScore(0)
    {
        Note0 = Note(0, 0, 128, C4);
        Rest128 = Rest(0, 128, 128);
        Rest(0, 256, 256);
        Lay();
        At(0, 0);
    }
    // Looks at the owner's direct items alone. A mark attached to a note is counted with the note
    // as owner, a mark of the measure with the measure; asking the wrong one gives 0.
    int Count(uint8_t Kind, const TCvItemListOwner& Owner) const
    {
        int n = 0;
        for (const TCvItem* item : Owner.Items()) n += item->Kind() == Kind;
        return n;
    }
    TCvMeasure* M0() { return Part()->GetMeasure(0); }
    // Both pointers name items held in the measure's list, so a test must not read through them
    // once a command has erased the item.
    TCvNote* Note0;
    TCvPause* Rest128;
};

// These codes change a byte of the note itself instead of attaching a mark, which is why each call
// is expected to return null although it did its work.
TEST(NoteSymbols, BracketsAndHeadStylesToggle)
{
    // Code 30 puts the variant plus one into bits 2 and 3: variant 1 turns 0x01 into 0x09 and
    // keeps the low bit. If a bracket is already there, the call clears it whatever the variant: 0
    // gives 0x04, then 2 gives 0 and not 0x0C. Code 43 flips 0x80 alone, so 0x04 becomes 0x84 and
    // a second call restores 0x04.
    struct {
        const char* Name;
        uint8_t Code;
        std::vector<int> Variants; // one call each
        size_t Offset;             // of the note's byte that changes
        int Start, Want;
    } cases[] = {
        {"bracket on", 30, {1}, NoteBlock::Beam, 0x01, 0x09},
        {"bracket twice is off", 30, {0, 0}, NoteBlock::Beam, 0, 0},
        {"another style over a bracket clears it", 30, {0, 2}, NoteBlock::Beam, 0, 0},
        {"drum head", 40, {6}, NoteBlock::HeadStyle, 0, 6},
        {"drum head over a head style resets it", 40, {6}, NoteBlock::HeadStyle, 2, 0},
        {"head style 2", 41, {2}, NoteBlock::HeadStyle, 0, 2},
        {"head style 3", 42, {0}, NoteBlock::HeadStyle, 0, 3},
        {"head style 4 twice", 44, {0, 0}, NoteBlock::HeadStyle, 0, 0},
        {"code 43 inverts the top flag bit", 43, {1}, NoteBlock::Flags, 0x04, 0x84},
        {"code 43 twice", 43, {1, 1}, NoteBlock::Flags, 0x04, 0x04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSymbolScore t;
        // Written straight into the block, outside any command, so the step count checked below
        // comes from the symbol calls alone.
        t.Note0->PutU8(c.Offset, static_cast<uint8_t>(c.Start));
        for (int v : c.Variants) EXPECT_EQ(t.Score.ApplyNoteSymbol(t.Note0, c.Code, v, 0, 0), nullptr);
        EXPECT_EQ(t.Note0->GetU8(c.Offset), c.Want);
        // Each call records its own step, also the one that only takes the first one back.
        EXPECT_EQ(t.Score.GetUndoCount(), static_cast<int>(c.Variants.size()));
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 8);
    }
}

// The bracket uses the same two bits, 0x0C, in three item classes but in different bytes: Beam for
// a note, the Flags byte of its own block for a rest and for an accidental. Variant 2 fills both
// bits, variant 0 gives 0x04.
TEST(NoteSymbols, BracketsOnRestsAndAccidentalsUseTheirFlagBytes)
{
    TSymbolScore t;
    TCvMark* flat = TLayoutScore::Attach(t.Note0, ikAccidental, 0);
    t.Score.ApplyNoteSymbol(t.Rest128, 30, 2, 0, 0);
    t.Score.ApplyNoteSymbol(flat, 30, 0, 0, 0);
    EXPECT_EQ(t.Rest128->GetU8(PauseBlock::Flags) & 0x0C, 0x0C);
    EXPECT_EQ(flat->GetU8(MarkBlock::Flags) & 0x0C, 0x04);
    // Head styles leave rests and accidentals alone.
    const std::vector<uint8_t> before = t.Saved();
    t.Score.ApplyNoteSymbol(t.Rest128, 42, 0, 0, 0);
    // Code 50 attaches an accidental when it is applied to a note; applied to an accidental it
    // must leave the saved score as it was.
    t.Score.ApplyNoteSymbol(flat, 50, 2, 0, 0);
    EXPECT_EQ(t.Saved(), before);
}

// The place in the note's list does not follow the order of entry: the natural is applied after
// the sharp but stands before it, and the fall comes last.
TEST(NoteSymbols, AttachedMarksTakeTheirPlaceInTheNotesList)
{
    TSymbolScore t;
    // Colour and font are set before the first call because a new mark takes the score's current
    // values when it is made; the sharp is checked for both below.
    t.Score.TextColor = 0x0000FF;
    t.Score.SetSymbolFontIndex(1);
    // The last argument asks for a bracket at once: the sharp ends with 0x04 in its flags without
    // a separate call of code 30.
    TCvMark* sharp = t.Score.ApplyNoteSymbol(t.Note0, 50, 2, 0, 1);
    TCvMark* natural = t.Score.ApplyNoteSymbol(t.Note0, 50, 4, 0, 0);
    TCvMark* fall = t.Score.ApplyNoteSymbol(t.Note0, 71, 1, 0, 0);
    ASSERT_TRUE(sharp && natural && fall);
    ASSERT_EQ(t.Note0->ItemCount(), 3);
    EXPECT_EQ(t.Note0->GetItem(0), natural);
    EXPECT_EQ(t.Note0->GetItem(1), sharp);
    EXPECT_EQ(t.Note0->GetItem(2), fall);
    EXPECT_EQ(sharp->GetU8(MarkBlock::Value), 2);
    EXPECT_EQ(sharp->GetU8(MarkBlock::Flags) & 0x0C, 0x04);
    EXPECT_EQ(sharp->GetU32(MarkBlock::Color), 0x0000FFu);
    EXPECT_EQ(sharp->GetU8(MarkBlock::FontIndex), 1);
    // For a mark of this sort the palette code becomes the item's kind and the variant its value.
    EXPECT_EQ(fall->Kind(), 71);
    EXPECT_EQ(fall->GetU8(MarkBlock::Value), 1);
}

// These marks go into the measure's list and refer to the note by position, so the note's own list
// stays empty. Codes 141 and 142 find the mark already there and rewrite it; the other three codes
// add a second one.
TEST(NoteSymbols, MeasureMarksStandBeforeTheNoteAndOnlyStaccatoIsReused)
{
    struct {
        uint8_t Code;
        int Marks; // after two calls
    } cases[] = {{141, 1}, {142, 1}, {117, 2}, {143, 2}, {149, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Code));
        TSymbolScore t;
        // The first call uses variant 3 and the second 0, so the value 0 checked below shows that
        // a reused mark took the new variant rather than keeping the old.
        TCvMark* first = t.Score.ApplyNoteSymbol(t.Note0, c.Code, 3, 0, 0);
        TCvMark* second = t.Score.ApplyNoteSymbol(t.Note0, c.Code, 0, 0, 0);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(t.Count(c.Code, *t.M0()), c.Marks);
        // Where one mark is left, both calls must have returned the same object; where two are
        // left, different ones.
        EXPECT_EQ(c.Marks == 1, first == second);
        EXPECT_EQ(second->GetU8(MarkBlock::Value), 0);
        EXPECT_EQ(second->GetU8(MarkBlock::Flags), 0x10);
        EXPECT_EQ(second->GetU16(MarkBlock::Position), 0);
        // After the items of the note's time and voice, before the next time.
        EXPECT_GT(t.M0()->IndexOfItem(second), t.M0()->IndexOfItem(t.Note0));
        EXPECT_LT(t.M0()->IndexOfItem(second), t.M0()->IndexOfItem(t.Rest128));
        EXPECT_EQ(t.Note0->ItemCount(), 0);
    }
}

// A dotted half is 256 + 128 = 384 ticks and swallows the quarter at 256. With two dots it is 448
// and also cuts the rest at 384 down to 64 ticks. A half at 256 would end at 256 + 384 = 640, past
// 512, so it stays undotted. The quarter rest at 128 grows to 192 and ends at 320, which leaves 64
// ticks of the note at 256 to fill with a rest.
TEST(NoteSymbols, DotsLengthenNotesAndRestsUpToTheBarLine)
{
    struct {
        const char* Name;
        int Value, At, Extra;
        bool OnRest;
        const char* Want;
    } cases[] = {
        {"dotted half clears the quarter after it", 256, 0, 0, false, "N0:256/384. R384:128/128"},
        {"double-dotted half", 256, 0, 1, false, "N0:256/448.. R448:64/64"},
        {"a dot past the bar line changes nothing", 256, 256, 0, false, "N0:256/256 N256:256/256"},
        {"dotted quarter rest", 128, 128, 0, true, "N0:128/128 R128:128/192. R320:64/64 R384:128/128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(0);
        TCvItem* item = c.OnRest ? static_cast<TCvItem*>(t.Rest(0, c.At, c.Value)) : t.Note(0, c.At, c.Value, C4);
        // Fills the voice before the item, so the dump shows only what the dot changed.
        if (c.At > 0) t.Note(0, 0, c.At, C4);
        // Puts a note right behind the item for the dot to run into, then a rest up to the bar
        // line. A new case that does not reach the bar line has to leave more than 128 ticks, or
        // that rest would get a length of zero or less.
        if (c.At + c.Value < 512) {
            t.Note(0, c.At + c.Value, 128, C4);
            t.Rest(0, c.At + c.Value + 128, 512 - c.At - c.Value - 128);
        }
        t.Lay();
        // The fourth argument counts the dots beyond the first: 0 gives one dot, 1 gives two.
        t.Score.ApplyNoteSymbol(item, 45, 0, c.Extra, 0);
        EXPECT_EQ(t.Dump(0), c.Want);
        // The step stays open with its snapshot even when nothing changed.
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_GT(t.Score.GetUndoStep(0)->SnapshotCount, 0);
    }
}

// The double dot comes first: 128 becomes 224, and the single dot then brings it to 192. The
// second call works from the written value, not from the lengthened one, and replaces the mark
// instead of adding another.
TEST(NoteSymbols, DottingTwiceLeavesOneDotMark)
{
    for (bool rest : {false, true}) {
        SCOPED_TRACE(rest ? "rest" : "note");
        TSymbolScore t;
        TCvItem* item = rest ? static_cast<TCvItem*>(t.Rest128) : t.Note0;
        t.Score.ApplyNoteSymbol(item, 45, 0, 1, 0);
        t.Score.ApplyNoteSymbol(item, 45, 0, 0, 0);
        // Notes and rests both keep their dot mark in their own item list, which is reached here
        // through the list owner base they share.
        const auto& owner = *dynamic_cast<TCvItemListOwner*>(item);
        EXPECT_EQ(t.Count(45, owner), 1);
        EXPECT_EQ(Duration(*item), 192);
    }
}

TEST(NoteSymbols, WithoutAnItemTheSelectedNotesAndRestsChangeInOneStep)
{
    TSymbolScore t;
    TCvNote* second = t.Note(0, 0, 128, C4 + 2);
    // Laid out again because the selection holds placed elements, not items, and the note just
    // added has none before this.
    t.Lay();
    for (TCvCalcItem* e : t.Elements(0, ikNote)) t.View.AddToSelection(&t.View, e);
    for (TCvCalcItem* e : t.Elements(0, ikPause)) t.View.AddToSelection(&t.View, e);
    int changed = 0;
    t.Score.OnChanged = [&](TObject*) { ++changed; };
    // A null item means the selection. Brackets make no mark, so the result is null even though
    // three items change.
    TCvMark* last = t.Score.ApplyNoteSymbol(nullptr, 30, 0, 0, 0);
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(t.Note0->GetU8(NoteBlock::Beam) & 0x0C, 0x04);
    EXPECT_EQ(second->GetU8(NoteBlock::Beam) & 0x0C, 0x04);
    EXPECT_EQ(t.Rest128->GetU8(PauseBlock::Flags) & 0x0C, 0x04);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    // The selection command records one step of kind 16 for all its items, where a call that names
    // an item records kind 8.
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 16);
    EXPECT_EQ(changed, 1);
    // The command empties the selection, which is what makes the next call one with nothing
    // selected.
    EXPECT_TRUE(t.Score.SelectedNotes().empty());

    // Nothing selected: no step, but the score is still notified.
    t.Score.ApplyNoteSymbol(nullptr, 30, 0, 0, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(changed, 2);
}

// Dotting the note to 192 ticks removes the selected quarter rest at 128 before its turn comes, so
// the command must not touch it any more. The half rest at 256 is selected too, but a dot would
// take it to 640, past the bar line. The note's mark is therefore the last one made.
TEST(NoteSymbols, ItemsThatAnEarlierDotClearedAreSkipped)
{
    TSymbolScore t;
    for (int kind : {ikNote, ikPause})
        for (TCvCalcItem* e : t.Elements(0, kind)) t.View.AddToSelection(&t.View, e);
    TCvMark* last = t.Score.ApplyNoteSymbol(nullptr, 45, 0, 0, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Owner(), t.Note0);
    EXPECT_EQ(t.Dump(0), "N0:128/192. R192:64/64 R256:256/256");

    // A rest that its voice loses with the other rests gives no mark.
    TEntryScore r(0);
    TCvPause* first = r.Rest(0, 0, 128);
    r.Rest(0, 128, 128);
    r.Rest(0, 256, 256);
    r.Lay();
    // This voice holds nothing but rests, and lengthening the first one drops them all, the dotted
    // rest included. The result is null and the measure is left empty, so the caller gets no
    // pointer to a mark whose rest is gone.
    EXPECT_EQ(r.Score.ApplyNoteSymbol(first, 45, 0, 0, 0), nullptr);
    EXPECT_EQ(r.Dump(0), "");
}

TEST(NoteSymbols, AddLigaAttachesASlurToTheNote)
{
    TEntryScore t(1, 4 * 256 + 4, 1, 2);
    TCvNote* note = t.Note(0, 0, 128, C4);
    t.Lay();
    t.Score.TextColor = 0x00FF00;
    // The arguments after the note are the flags, the extent in ticks, the voice key at the end
    // and the vertical offset at the end; each is checked below in the field that stores it. The
    // colour comes from the score's text colour.
    TCvLiga* liga = t.Score.AddLiga(note, 0x10, 128, 1, -24);
    ASSERT_NE(liga, nullptr);
    EXPECT_EQ(note->ItemCount(), 1);
    EXPECT_EQ(liga->Owner(), note);
    EXPECT_EQ(liga->GetU8(LigaBlock::Flags), 0x10);
    EXPECT_EQ(liga->GetU16(LigaBlock::Extent), 128);
    EXPECT_EQ(liga->GetU8(LigaBlock::EndVoiceKey), 1);
    EXPECT_EQ(liga->GetI16(LigaBlock::EndOffset), -24);
    EXPECT_EQ(liga->GetU32(LigaBlock::Color), 0x00FF00u);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 4);
}

TEST(NoteSymbols, UserSymbolsAreDefinedOnceAndPlacedAtTheCursor)
{
    TSymbolScore t;
    TCvMark* text = t.Mark(0, 110, 0, 3);
    t.At(0, 128, 0, 0);
    // The mark passed in serves as a pattern for the definition. It is passed again further down,
    // so the call must not take it out of the measure.
    TCvMark* first = t.Score.InsertUserSymbol("Sign", {text}, 7, 9, -16);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(t.Score.UserSymbols.Count(), 1);
    const TCvUserSymbol* symbol = t.Score.GetUserSymbol(0);
    EXPECT_EQ(symbol->ItemCount(), 1);
    EXPECT_EQ(Bytes::GetU16(&symbol->Block()[UserSymbolBlock::Word0]), 7);
    EXPECT_EQ(Bytes::GetU16(&symbol->Block()[UserSymbolBlock::Word2]), 9);
    EXPECT_EQ(first->Kind(), 160);
    // Length is 0 in both placements of this symbol, whose definition stands at index 0, also
    // after a second definition has been added.
    EXPECT_EQ(first->GetU16(MarkBlock::Length), 0);
    EXPECT_EQ(first->GetU16(MarkBlock::Position), 128);
    EXPECT_EQ(first->GetI16(MarkBlock::OffsetY), -16);
    EXPECT_EQ(t.M0()->IndexOfItem(first), t.M0()->IndexOfItem(t.Rest128) + 1);

    t.Score.InsertUserSymbol("Other", {}, 0, 0, 0);
    // The name is already known, so the two items and the words 1 and 2 are ignored: the
    // definition keeps its one item and its 7, and only a new placement is made.
    TCvMark* again = t.Score.InsertUserSymbol("Sign", {text, text}, 1, 2, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetU16(MarkBlock::Length), 0);
    EXPECT_EQ(t.Score.UserSymbols.Count(), 2);
    EXPECT_EQ(symbol->ItemCount(), 1);
    EXPECT_EQ(Bytes::GetU16(&symbol->Block()[UserSymbolBlock::Word0]), 7);
    // Every insertion records a step, whether or not it brought a definition: three steps for two
    // definitions.
    EXPECT_EQ(t.Score.GetUndoCount(), 3);
}

// A definition that came with the symbol goes with its undo and comes back
// with its redo; one already known stays.
TEST(NoteSymbols, UndoOfAUserSymbolTakesItsNewDefinitionBack)
{
    TSymbolScore t;
    TCvMark* text = t.Mark(0, 110, 0, 3);
    t.At(0, 128, 0, 0);
    ASSERT_NE(t.Score.InsertUserSymbol("Sign", {text}, 7, 9, -16), nullptr);
    ASSERT_NE(t.Score.InsertUserSymbol("Sign", {}, 1, 2, 0), nullptr);
    ASSERT_NE(t.Score.InsertUserSymbol("Other", {}, 3, 4, 0), nullptr);
    // Each row undoes or redoes one step and lists the names left. The first undo takes away
    // "Other"; the second removes only a placement, because "Sign" came with the first insertion;
    // the third removes "Sign" as well. The redo rows run the same way back.
    const struct {
        bool Undo;
        std::vector<std::string> Names;
    } rows[] = {{true, {"Sign"}},  {true, {"Sign"}},  {true, {}},
                {false, {"Sign"}}, {false, {"Sign"}}, {false, {"Sign", "Other"}}};
    for (const auto& r : rows) {
        r.Undo ? t.Score.Undo(1) : t.Score.Redo(1);
        std::vector<std::string> names;
        for (int i = 0; i < t.Score.UserSymbols.Count(); ++i) names.push_back(t.Score.UserSymbols.Strings(i));
        EXPECT_EQ(names, r.Names);
    }
    ASSERT_EQ(t.Score.UserSymbols.Count(), 2);
    const TCvUserSymbol* sign = t.Score.GetUserSymbol(0);
    // The redone definition must carry the contents of the insertion that made it, one item and
    // the word 7, and not those of the second call, which had no items and the word 1.
    EXPECT_EQ(sign->ItemCount(), 1);
    EXPECT_EQ(Bytes::GetU16(&sign->Block()[UserSymbolBlock::Word0]), 7);
    EXPECT_EQ(Bytes::GetU16(&t.Score.GetUserSymbol(1)->Block()[UserSymbolBlock::Word2]), 4);
}

// The dotted note ends at 192; without its dot it ends at 128 again, and the 64 ticks between
// become a rest of their own beside the one at 192. The dotted rest ran from 128 to 320, so its
// freed time is 256 to 320.
TEST(EraseItem, DotMarksGiveBackTheWrittenLength)
{
    for (bool rest : {false, true}) {
        SCOPED_TRACE(rest ? "rest" : "note");
        TSymbolScore t;
        TCvItem* item = rest ? static_cast<TCvItem*>(t.Rest128) : t.Note0;
        TCvMark* dot = t.Score.ApplyNoteSymbol(item, 45, 0, 0, 0);
        ASSERT_NE(dot, nullptr);
        t.Score.EraseItem(dot);
        EXPECT_EQ(Duration(*item), 128);
        // The freed time is filled with rests, which stay apart.
        EXPECT_EQ(t.Dump(0),
                  rest ? "N0:128/128 R128:128/128 R256:64/64 R320:64/64 R384:128/128"
                       : "N0:128/128 R128:64/64 R192:64/64 R256:256/256");
        ASSERT_EQ(t.Score.GetUndoCount(), 2);
        EXPECT_EQ(t.Score.GetUndoStep(1)->Kind, 17);
    }
}

// Erasing a rest flips bit 0x80 and leaves the rest in the measure, so the voice keeps its time
// and a second call shows the rest again. The score is notified each time although no step is
// recorded.
TEST(EraseItem, RestsAreHiddenAndShownWithoutAStep)
{
    TSymbolScore t;
    int changed = 0;
    t.Score.OnChanged = [&](TObject*) { ++changed; };
    t.Score.EraseItem(t.Rest128);
    EXPECT_EQ(t.Rest128->GetU8(PauseBlock::Flags) & 0x80, 0x80);
    t.Score.EraseItem(t.Rest128);
    EXPECT_EQ(t.Rest128->GetU8(PauseBlock::Flags) & 0x80, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    EXPECT_EQ(changed, 2);
}

TEST(EraseItem, NotesLeaveTheirMeasureOrGraceGroup)
{
    TSymbolScore t;
    TCvNote* top = t.Note(0, 0, 128, C4 + 4);
    // The chord flag is set by hand, since the notes were put in directly and not through entry at
    // the cursor. Once the other note is gone the flag must go too, as one note is no chord.
    SetNoteFlags(*top, nfChord, 0);
    auto* group = static_cast<TCvVorschlag*>(t.Add(0, ikGraceGroup, 128, 0));
    auto* grace = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
    t.Lay();
    const std::vector<uint8_t> before = t.Saved();
    t.Score.EraseItem(t.Note0);
    EXPECT_EQ(t.Dump(0), "N0:128/128 R128:128/128 R256:256/256");
    EXPECT_FALSE(NoteFlags(*top) & nfChord);
    // Erasing the only grace note leaves its group in place with no notes.
    t.Score.EraseItem(grace);
    EXPECT_EQ(group->NoteCount(), 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
    t.Score.Undo(2);
    EXPECT_EQ(t.Saved(), before);
}

TEST(EraseItem, ASwingMarkReappliesThePairsInTheSameStep)
{
    TEntryScore t(0);
    TCvNote* a = t.Note(0, 0, 64, C4);
    TCvNote* b = t.Note(0, 64, 64, C4);
    t.Rest(0, 128, 128);
    t.Rest(0, 256, 256);
    TCvMark* swing = t.ColumnMark(0, 8, 0, 2, 64);
    t.Lay();
    // Applied before the bytes are saved, so the undo has to bring back the swung play values as
    // well as the mark. The first eighth of 64 ticks then plays for 96.
    t.Score.ApplySwingPairs(0, nullptr);
    ASSERT_EQ(a->GetU16(NoteBlock::PlayLength), 96);
    const std::vector<uint8_t> before = t.Saved();
    t.Score.EraseItem(swing);
    EXPECT_EQ(a->GetU16(NoteBlock::PlayLength), 0);
    EXPECT_EQ(b->GetI16(NoteBlock::PlayOffset), 0);
    // Erasing the mark and working out the pairs again share one step; with two, a single undo
    // would leave the mark and the play values out of agreement.
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 17);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

// Under one sharp the written F sounds as F sharp. When the signature goes, the note has to get an
// accidental of value 2, a sharp, to keep its sound.
TEST(EraseItem, AKeySignatureKeepsThePitchesOfTheNotesAfterIt)
{
    TSymbolScore t;
    t.Note0->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(4 * 16 + 3)); // F4 under one sharp
    TCvMark* key = t.Mark(0, ikKeySignature, 0, 1);
    t.Lay();
    t.View.FCursorPage = 0;
    const std::vector<uint8_t> before = t.Saved();
    t.Score.EraseItem(key);
    EXPECT_EQ(t.Count(ikKeySignature, *t.M0()), 0);
    ASSERT_EQ(t.Note0->ItemCount(), 1);
    EXPECT_EQ(t.Note0->GetItem(0)->Kind(), ikAccidental);
    EXPECT_EQ(t.Note0->GetItem(0)->GetU8(MarkBlock::Value), 2);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

TEST(EraseItem, EveryItemOfAColumnComesBackWithTheUndo)
{
    // Column items of kinds outside the erased-column family: a rehearsal
    // mark, slanted bars and a raw MIDI event.
    for (uint8_t kind : {ikRehearsal, ikSlantedBars, ikMIDIEvent}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TSymbolScore t;
        // The raw MIDI event is created plainly in the column, while the other two kinds go
        // through the helper that fills in a mark's fields.
        TCvItem* item = kind == ikMIDIEvent ? CvEditor::CreateItem(kind, t.Column(0)) : t.ColumnMark(0, kind, 0, 0, 1);
        t.Lay();
        const std::vector<uint8_t> before = t.Saved();
        t.Score.EraseItem(item);
        EXPECT_EQ(t.Count(kind, *t.Column(0)), 0);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(NoteSymbols, AnItemOnAPageBeforeTheCursorsIsLaidOutAgain)
{
    // The cursor stands on the second page, the item the command names on
    // the first: that page is laid out again too, the new slur or mark is
    // placed, and no placed element is left naming an erased item.
    const std::pair<const char*, std::function<const TCvItem*(TUndoScore&, TCvItem*, TCvItem*)>> commands[] = {
        {"AddLiga", [](TUndoScore& t, TCvItem* Note, TCvItem*) { return t.Score.AddLiga(Note, 0, 128, 0, -20); }},
        {"ApplyNoteSymbol",
         [](TUndoScore& t, TCvItem* Note, TCvItem*) { return t.Score.ApplyNoteSymbol(Note, 141, 0, 0, 0); }},
        {"EraseItem",
         [](TUndoScore& t, TCvItem*, TCvItem* Hairpin) -> const TCvItem* {
             t.Score.EraseItem(Hairpin);
             return nullptr;
         }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        // Each command gets its own score, so the page break and the layout are not affected by
        // the command before it.
        TUndoScore t;
        t.Cursor(0, 0, 1, 0, 0, 0);
        t.Score.SetPageBreak(1); // measure 1 begins the second page
        ASSERT_EQ(t.Score.PageCount, 2);
        TCvItem* note = nullptr;
        TCvItem* hairpin = nullptr;
        for (TCvItem* item : t.Part()->GetMeasure(0)->Items()) {
            if (item->Kind() == ikNote && !note) note = item;
            if (item->Kind() == 110 && !hairpin) hairpin = item;
        }
        ASSERT_TRUE(note && hairpin);
        // The cursor moves to measure 2, behind the break, and its page is set to match, so the
        // item to be changed is now on another page than the cursor.
        t.Cursor(0, 0, 2, 0, 0, 0);
        t.View.FCursorPage = 1;
        const TCvItem* made = command(t, note, hairpin);
        // The new item's element has to name that same item. The erase command returns null and is
        // covered by the selection below instead.
        if (made) EXPECT_TRUE(made->Placement() && made->Placement()->Item == made);
        t.View.SelectAll(0); // reads every placed element
        EXPECT_TRUE(t.View.FHasSelection);
    }
}

TEST(EraseItem, MarksAndPageObjectsAreFreedInOneStep)
{
    TSymbolScore t;
    TCvMark* staccato = t.Mark(0, 141, 0, 0);
    TCvItem* text = CvEditor::CreateItem(200, &t.Score);
    TCvMark* tempo = t.ColumnMark(0, 6, 0, 0, 120);
    t.Lay();
    const std::vector<uint8_t> before = t.Saved();
    // The casts give the three pointers one common type, without which the list in the braces
    // could not be deduced. Each erased item is a step of its own, so three undos are needed.
    for (TCvItem* item : {static_cast<TCvItem*>(staccato), text, static_cast<TCvItem*>(tempo)}) t.Score.EraseItem(item);
    EXPECT_EQ(t.Count(141, *t.M0()), 0);
    EXPECT_EQ(t.Score.ScoreItemCount(), 0);
    // One other item of the column remains once the tempo mark has gone.
    EXPECT_EQ(t.Column(0)->ItemCount(), 1);
    ASSERT_EQ(t.Score.GetUndoCount(), 3);
    t.Score.Undo(3);
    EXPECT_EQ(t.Saved(), before);
}

// An item of piece 0, part 0 of the fixture score that Fits, picked at
// random: the items of a measure and those attached to its notes, the items
// of its column and the design objects the present layout shows.
template <class F> TCvItem* RandomItem(TUndoScore& t, UndoRows::TRandom& r, F&& Fits)
{
    // Returns null when the piece, the part or its measures are missing, or when nothing fits, so
    // every caller has to check the result.
    TCvPiece* piece = t.Score.GetPiece(0);
    TCvPart* part = piece ? piece->GetPart(0) : nullptr;
    if (!part || part->MeasureCount() == 0) return nullptr;
    // The measure is drawn first and the item second, so items of a thinly filled measure come up
    // more often than those of a crowded one.
    const int index = UndoRows::Pick(r, 0, part->MeasureCount() - 1);
    std::vector<TCvItem*> found;
    auto take = [&](TCvItem* item) {
        if (Fits(*item)) found.push_back(item);
    };
    for (TCvItem* item : part->GetMeasure(index)->Items()) {
        take(item);
        if (auto* owner = dynamic_cast<TCvItemListOwner*>(item))
            for (TCvItem* attached : owner->Items()) take(attached);
    }
    if (TCvColumn* column = piece->GetColumn(index))
        for (TCvItem* item : column->Items()) take(item);
    for (TCvItem* item : UndoRows::ShownObjects(t)) take(item);
    if (found.empty()) return nullptr;
    // The bounds of the draw are inclusive, hence the size less one; the empty list has been dealt
    // with above.
    return found[static_cast<size_t>(UndoRows::Pick(r, 0, static_cast<int>(found.size()) - 1))];
}

bool IsNoteOrRest(const TCvItem& Item) { return Item.Kind() == ikNote || Item.Kind() == ikPause; }

// Selects the notes and rests of a measure of piece 0, part 0 as laid out.
void SelectMeasure(TUndoScore& t, int Index)
{
    TCvPiece* piece = t.Score.GetPiece(0);
    TCvMeasure* m = piece && piece->GetPart(0) ? piece->GetPart(0)->GetMeasure(Index) : nullptr;
    if (!m) return;
    // Items without a placed element, or whose element names another item, are left out. The
    // caller has to lay the score out first, or nothing is selected.
    for (TCvItem* item : m->Items())
        if (IsNoteOrRest(*item) && item->Placement() && item->Placement()->Item == item)
            t.View.AddToSelection(&t.View, item->Placement());
}

// Each row gives a name, the kind of step it records and the action that runs on a random score.
// An action that finds no fitting item does nothing and records no step.
const UndoRows::TUndoRows SymbolRows({
    {"ApplyNoteSymbol to an item", 8,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         // Codes with the variants their palette buttons send.
         static const struct {
             // Low and High are the inclusive limits from which the variant is drawn.
             uint8_t Code;
             int Low, High;
         } buttons[] = {{30, 0, 2}, {41, 2, 2}, {43, 1, 1},  {45, 0, 0},
                        {50, 0, 6}, {70, 0, 1}, {117, 0, 0}, {141, 0, 0}};
         t.Cursor(0, 0, 0, 0, 0, 0);
         TCvItem* item = RandomItem(t, r, IsNoteOrRest);
         if (!item) return;
         // The upper limit must follow the number of buttons in the table, eight at present.
         const auto& b = buttons[UndoRows::Pick(r, 0, 7)];
         // Drawn into a variable before the call because the next draw sits among the arguments,
         // and C++ does not fix the order in which arguments are evaluated. Two draws there could
         // make the same seed run differently.
         const int variant = UndoRows::Pick(r, b.Low, b.High);
         t.Score.ApplyNoteSymbol(item, b.Code, variant, UndoRows::Pick(r, 0, 1), 0);
     }},
    {"ApplyNoteSymbol to the selection", 16,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         static const uint8_t codes[] = {30, 44, 45, 50, 142};
         t.Cursor(0, 0, 0, 0, 0, 0);
         // The selection is made from placed elements, so the layout has to be up to date first.
         t.Lay();
         SelectMeasure(t, UndoRows::Pick(r, 0, 3));
         const uint8_t code = codes[UndoRows::Pick(r, 0, 4)];
         t.Score.ApplyNoteSymbol(nullptr, code, UndoRows::Pick(r, 0, 2), 0, 0);
     }},
    {"AddLiga", 4,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         t.Cursor(0, 0, 0, 0, 0, 0);
         if (TCvItem* note = RandomItem(t, r, [](const TCvItem& i) { return i.Kind() == ikNote; }))
             t.Score.AddLiga(note, static_cast<uint8_t>(UndoRows::Pick(r, 0, 1) * 16), 128, 0, -20);
     }},
    {"InsertUserSymbol", 8,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         UndoRows::RandomCursor(t, r);
         // Moves the random cursor onto one of the four beats: 0, 128, 256 or 384.
         t.View.FCursorTime = UndoRows::Pick(r, 0, 3) * 128;
         // The name is the same on every run, so once it is defined later insertions only place
         // the symbol again.
         t.Score.InsertUserSymbol(TUndoScore::SymbolName, {}, 0, 0, static_cast<int16_t>(UndoRows::Pick(r, -40, 40)));
     }},
    {"EraseItem", 17,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         t.Cursor(0, 0, 0, 0, 0, 0);
         // Rests are hidden or shown without a step; the texts stay for the rows that type into them.
         if (TCvItem* item = RandomItem(t, r, [](const TCvItem& i) { return i.Kind() != ikPause && i.Kind() != 200; }))
             t.Score.EraseItem(item);
     }},
});

} // namespace

} // namespace NoteSymbolsTestCases
