// The property dialogs' pairs: which selected item a get routine reads, the
// flag bits each pair owns, the action record, chord tokens, pictures and
// grace groups; every apply routine one step that undo takes back.

#include "AttributeFixture.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Image.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/TermRecord.h"
#include "score/model/items/Vorschlag.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ItemPropertiesTestCases {

namespace {

using TBytes = std::vector<uint8_t>;
using TLines = std::vector<std::string>;

// Kind that the undo step of each apply routine must report. The rows at the end of the file carry
// the same number, so a changed step kind has to be changed here once for both uses.
constexpr uint8_t AttributeStep = 18;

// The first item of a kind in the fixture's last measure or its column.
TCvItem* Fixture(TAttributeScore& t, uint8_t Kind)
{
    // The measure's own list is searched before the column's, each in list order, so a kind found
    // in both yields the item of the measure. A kind found in neither gives null.
    for (const TCvItemListOwner* list :
         {static_cast<TCvItemListOwner*>(t.Measure(3)), static_cast<TCvItemListOwner*>(t.Column(3))})
        for (TCvItem* item : list->Items())
            if (item->Kind() == Kind) return item;
    return nullptr;
}

// Kinds 200 and 201 are looked up here because they belong to the score's own item list, which the
// search through a measure and its column does not visit.
TCvItem* FirstObject(TAttributeScore& t, uint8_t Kind)
{
    for (TCvItem* item : t.Score.ScoreItems())
        if (item->Kind() == Kind) return item;
    return nullptr;
}

// Neither the lookup nor the casts are checked, so the fixture must hold a grace group with at
// least one note; without the group this dereferences null.
TCvNote* GraceNote(TAttributeScore& t)
{
    return static_cast<TCvNote*>(static_cast<TCvVorschlag*>(Fixture(t, ikGraceGroup))->GetNote(0));
}

// Each apply routine on its selected item: one step of kind 18 that undo
// takes back, a recalculation, OnChanged.
TEST(ItemProperties, EachApplyRoutineIsOneStep)
{
    // Apply receives only the score, so a routine can find its target through the selection alone.
    // Written receives the fixture as well as the selected item because the changed item need not
    // be the selected one: for grace notes a note is selected and its group is written.
    struct TCase {
        const char* Name;
        std::function<TCvItem*(TAttributeScore&)> Select;
        std::function<void(TCvScore&)> Apply;
        std::function<bool(TAttributeScore&, TCvItem&)> Written;
    };
    const std::vector<TCase> cases = {
        {"text", [](TAttributeScore& t) { return FirstObject(t, 200); },
         [](TCvScore& s) {
             // The flag byte 0x18 is expected back unchanged, so for texts the case checks the
             // whole byte, unlike the lyric, inscription and picture pairs tested below, which
             // leave some stored bits alone.
             s.ApplyTextProperties({"A", "B"}, "Serif", 14, 1, 0x18, 0xFF);
         },
         [](TAttributeScore&, TCvItem& i) {
             auto& text = static_cast<TCvText&>(i);
             return text.Lines() == TLines{"A", "B"} && text.FontName() == "Serif" &&
                 text.GetU8(TextBlock::FontSize) == 14 && text.GetU8(TextBlock::Flags) == 0x18;
         }},
        {"lyric", [](TAttributeScore& t) { return Fixture(t, 33); },
         [](TCvScore& s) { s.ApplyLyricProperties({"la"}, "Serif", 12, 2, 1, 0xFF); },
         [](TAttributeScore&, TCvItem& i) {
             return static_cast<TCvLyric&>(i).Lines() == TLines{"la"} && i.GetU8(LyricBlock::FontSize) == 12;
         }},
        {"inscription", [](TAttributeScore& t) { return Fixture(t, 34); },
         [](TCvScore& s) { s.ApplyInscriptionProperties({"dolce"}, "Serif", 9, 2, 1, 0xFF); },
         [](TAttributeScore&, TCvItem& i) { return static_cast<TCvLyric&>(i).Text() == "Serif"; }},
        {"action", [](TAttributeScore& t) { return Fixture(t, 34); },
         [](TCvScore& s) { s.ApplyItemAction(2, 3, 120, "x"); },
         [](TAttributeScore&, TCvItem& i) {
             // An inscription without an action has a null record, so the pointer is tested before
             // its fields. The arguments 2, 3, 120 and "x" must arrive as TermKind, Mode, Value
             // and Data, in that order.
             const TCvTermRecord* a = static_cast<TCvLyric&>(i).Term();
             return a && a->TermKind == 2 && a->Mode == 3 && a->Value == 120 && a->Data == "x";
         }},
        {"picture", [](TAttributeScore& t) { return FirstObject(t, 201); },
         [](TCvScore& s) {
             s.ApplyImageProperties(80, 60, TCvGraphic{gcBitmap, {'B', 'M'}}, 0x80);
         },
         [](TAttributeScore&, TCvItem& i) {
             return i.GetU16(ImageBlock::Width) == 80 && static_cast<TCvImage&>(i).GraphicClass() == gcBitmap;
         }},
        {"chord symbol", [](TAttributeScore& t) { return Fixture(t, 31); },
         [](TCvScore& s) {
             TCvChordRecord token;
             token.Text = "m7";
             s.ApplyChordSymbolTokens({token});
         },
         [](TAttributeScore&, TCvItem& i) { return static_cast<TCvChord&>(i).Records().size() == 1; }},
        {"tempo", [](TAttributeScore& t) { return Fixture(t, 6); }, [](TCvScore& s) { s.ApplyTempoMark(3, 96); },
         [](TAttributeScore&, TCvItem& i) { return i.GetU8(0) == 3 && i.GetU16(4) == 96; }},
        {"grace notes", [](TAttributeScore& t) -> TCvItem* { return GraceNote(t); },
         [](TCvScore& s) { s.ApplyVorschlagProperties(0x11, 48, 2); },
         [](TAttributeScore& t, TCvItem&) {
             // The selected item is the note, but the three values belong to the group around it:
             // 0x11 in byte 3, 48 as a signed 16-bit number at byte 4, and 2 in byte 7.
             const TCvItem& group = *Fixture(t, ikGraceGroup);
             return group.GetU8(3) == 0x11 && group.GetI16(4) == 48 && group.GetU8(7) == 2;
         }},
        {"barre", [](TAttributeScore& t) { return Fixture(t, 170); },
         [](TCvScore& s) { s.ApplyBarreProperties(5, 0x93, 2); },
         [](TAttributeScore&, TCvItem& i) { return i.GetU8(0) == 5 && i.GetU8(6) == 0x93 && i.GetU8(20) == 2; }},
        {"flajolet", [](TAttributeScore& t) { return Fixture(t, 172); },
         [](TCvScore& s) { s.ApplyFlajoletProperties(4, 1, 3); },
         [](TAttributeScore&, TCvItem& i) { return i.GetU8(0) == 4 && i.GetU8(6) == 1 && i.GetU8(20) == 3; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fixture for each case keeps the undo count starting at zero, which the exact
        // counts below depend on.
        TAttributeScore t;
        TCvItem* item = c.Select(t);
        ASSERT_NE(item, nullptr);
        t.Select({item});
        // The bytes are saved after the selection is made and before the routine runs, so the
        // comparison after the undo covers the routine's own changes and nothing else.
        const TBytes before = t.Saved();
        // Building the fixture and selecting may already have raised the counters; they are
        // cleared so that exactly one change and at least one recalculation can be credited to the
        // routine.
        t.Changes = t.Recalculations = 0;
        c.Apply(t.Score);
        EXPECT_TRUE(c.Written(t, *item));
        EXPECT_EQ(t.Changes, 1);
        EXPECT_GT(t.Recalculations, 0);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, AttributeStep);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
        // Nothing of the kind selected: nothing happens.
        t.View.ClearSelection();
        // The undo above has taken the only step away, so a count of zero afterwards shows both
        // that the step is gone and that the call with an empty selection recorded none.
        c.Apply(t.Score);
        EXPECT_EQ(t.Score.GetUndoCount(), 0);
    }
}

// Each pair owns its flag bits: lyrics 0 and 3, inscriptions 0, pictures all
// but bit 0; the get routines mask them the same way.
TEST(ItemProperties, FlagBitsOfEachPair)
{
    struct TCase {
        const char* Name;
        uint8_t Kind;
        // Written is the stored byte with the pair's own bits replaced by the argument. For a
        // lyric, 0x89 without bits 0 and 3 is 0x80, and adding 0x08 gives 0x88; the read keeps
        // just those two bits, 0x09. For the picture, bit 0 of 0xA1 stays and 0x40 joins it,
        // giving 0x41, while the read is expected to return the whole stored byte, 0xA1.
        uint8_t Stored, Argument, Written, Read;
    };
    const std::vector<TCase> cases = {
        {"lyric cleared", 33, 0x89, 0x00, 0x80, 0x09},
        {"lyric inverted", 33, 0x89, 0x08, 0x88, 0x09},
        {"inscription", 34, 0x30, 0x01, 0x31, 0x00},
        {"picture", 201, 0xA1, 0x40, 0x41, 0xA1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAttributeScore t;
        TCvItem* item = c.Kind == 201 ? FirstObject(t, 201) : Fixture(t, c.Kind);
        // Inscriptions share the lyric block and so the same flag byte; pictures have a block and
        // an offset of their own.
        const size_t flags = c.Kind == 201 ? ImageBlock::Flags : LyricBlock::Byte3;
        item->PutU8(flags, c.Stored);
        t.Lay();
        t.Select({item});
        TLines lines;
        std::string font;
        int32_t size = 0, colour = 0, width = 0, height = 0;
        // No row expects 0xEE, so a get routine that leaves the variable untouched fails the
        // comparison.
        uint8_t style = 0, read = 0xEE;
        TCvGraphic picture;
        if (c.Kind == 33) {
            // The get routine has to run first, because the apply routine overwrites the byte it
            // reads. The text, font, style and colour it returns are handed straight back, so the
            // flags and the size are what the call sets anew.
            t.Score.GetLyricProperties(lines, font, size, style, read, colour);
            t.Score.ApplyLyricProperties(lines, font, 10, style, c.Argument, colour);
        } else if (c.Kind == 34) {
            t.Score.GetInscriptionProperties(lines, font, size, style, read, colour);
            t.Score.ApplyInscriptionProperties(lines, font, 10, style, c.Argument, colour);
        } else {
            t.Score.GetImageProperties(width, height, picture, read);
            t.Score.ApplyImageProperties(10, 10, picture, c.Argument);
        }
        EXPECT_EQ(read, c.Read);
        EXPECT_EQ(item->GetU8(flags), c.Written);
    }
}

// Get routines: texts report the last selected, tempo marks the first; with
// nothing to read the variables stay.
TEST(ItemProperties, GetReadsTheFirstOrTheLastMatch)
{
    TAttributeScore t;
    TCvItem* first = FirstObject(t, 200);
    auto* second = t.AddScoreText(1);
    // The size tells the two texts apart, as 100 and 140 tell the two tempo marks apart further
    // down.
    second->PutU8(TextBlock::FontSize, 30);
    TCvItem* tempo1 = Fixture(t, 6);
    tempo1->PutU16(MarkBlock::Length, 100);
    TCvItem* tempo2 = t.ColumnMark(3, 6, 300, 3);
    tempo2->PutU16(MarkBlock::Length, 140);
    t.Lay();
    TLines lines;
    std::string font = "keep";
    int32_t size = -1, colour = 0;
    uint8_t style = 0, flags = 0, note = 9;
    uint16_t tempo = 0;
    // Nothing is selected yet, so both calls must leave "keep" and 9 as they are.
    t.Score.GetTextProperties(lines, font, size, style, flags, colour);
    t.Score.GetTempoMark(note, tempo);
    EXPECT_EQ(font, "keep");
    EXPECT_EQ(note, 9);
    // Both kinds are selected together, the earlier item first. The text routine must then answer
    // 30, from the second text, and the tempo routine 100 with note 2, from the first mark.
    t.Select({first, second, tempo1, tempo2});
    t.Score.GetTextProperties(lines, font, size, style, flags, colour);
    EXPECT_EQ(size, 30);
    t.Score.GetTempoMark(note, tempo);
    EXPECT_EQ(tempo, 100);
    EXPECT_EQ(note, 2);

    // No comparison: the same values again are a second step.
    t.Score.ApplyTextProperties({"x"}, "Arial", 10, 0, 0, 0);
    t.Score.ApplyTextProperties({"x"}, "Arial", 10, 0, 0, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
}

// Type 0 frees the action record; a dynamic recomputes the velocities of the
// recorded measures when AutoVelocity is set, other types leave them.
TEST(ItemProperties, ItemActions)
{
    for (uint8_t type : {0, 1, 2}) {
        // The cast makes the trace show a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(int(type));
        TAttributeScore t;
        t.Score.AutoVelocity = true;
        auto* inscription = static_cast<TCvLyric*>(Fixture(t, 34));
        // The inscription starts with a record, so type 0 has something to free and the other
        // types must overwrite existing values rather than fill a new record.
        TCvTermRecord old{3, 1, 2, "data"};
        inscription->SetTerm(&old);
        t.Lay();
        t.Select({inscription});
        TCvItem* note = t.Measure(3)->GetItem(0);
        ASSERT_EQ(note->Kind(), ikNote);
        // Velocity 1 is a marker: it survives unless the velocities are computed again, which is
        // expected for type 1 alone.
        note->PutU8(NoteBlock::Velocity, 1);
        t.Score.ApplyItemAction(type, 7, 8, "d");
        // An inscription that is selected but has no record differs from an empty selection: for
        // type 0 the kind and origin must become 0 and the text empty, not stay at 99 and "keep".
        uint8_t kind = 99;
        uint16_t origin = 99, value = 99;
        std::string data = "keep";
        t.Score.GetItemAction(kind, origin, value, data);
        EXPECT_EQ(kind, type);
        EXPECT_EQ(origin, type ? 7 : 0);
        EXPECT_EQ(data, type ? "d" : "");
        EXPECT_EQ(inscription->Term() == nullptr, type == 0);
        EXPECT_EQ(note->GetU8(NoteBlock::Velocity) != 1, type == 1);
    }
}

// Chord tokens are overwritten in place, appended or dropped from the end.
TEST(ItemProperties, ChordTokensFollowTheList)
{
    // Each token gets its own letter and its index as first setting, so a token that is lost,
    // repeated or out of order shows up in the comparison.
    auto tokens = [](int Count) {
        std::vector<TCvChordRecord> list(Count);
        for (int i = 0; i < Count; ++i) {
            list[i].Text = std::string(1, static_cast<char>('a' + i));
            list[i].Settings = {static_cast<uint8_t>(i), 1, 2, 3, 4};
        }
        return list;
    };
    for (auto [had, given] : std::vector<std::pair<int, int>>{{4, 2}, {2, 4}}) {
        SCOPED_TRACE(testing::Message() << had << " tokens given " << given);
        TAttributeScore t;
        auto* chord = static_cast<TCvChord*>(Fixture(t, 31));
        chord->Records() = tokens(had);
        // The stored tokens must differ from the given ones, or an entry that was never
        // overwritten would pass: "a!" left in place does not equal "a".
        for (TCvChordRecord& r : chord->Records()) r.Text += "!";
        t.Lay();
        t.Select({chord});
        t.Score.ApplyChordSymbolTokens(tokens(given));
        std::vector<TCvChordRecord> read;
        // The get routine appends to the caller's list. With one entry already there, two given
        // tokens make a size of three, and the extra entry is removed before the comparison.
        read.emplace_back();
        t.Score.GetChordSymbolTokens(read);
        ASSERT_EQ(read.size(), static_cast<size_t>(given) + 1);
        read.erase(read.begin());
        EXPECT_EQ(read, tokens(given));
    }
}

// Two selected notes of one grace group: the measure recorded once, the group written.
TEST(ItemProperties, GraceGroupOfTwoSelectedNotes)
{
    TAttributeScore t;
    auto* group = static_cast<TCvVorschlag*>(Fixture(t, ikGraceGroup));
    auto* second = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
    // The new note takes over the first note's block, so both carry the same data and differ only
    // as items of the group.
    second->Block() = GraceNote(t)->Block();
    t.Lay();
    t.Select({group->GetNote(0), second});
    t.Score.ApplyVorschlagProperties(1, 32, 3);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Snapshots(), 1);
    uint8_t flags = 0, interval = 0;
    int16_t duration = 0;
    t.Score.GetVorschlagProperties(flags, duration, interval);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(duration, 32);
    EXPECT_EQ(interval, 3);
}

using namespace UndoRows;

// The selection is made of page items, which the layout builds, so the score is laid out first.
// After SelectAll, every page item that stands for a score item is added, so a row can rely on its
// kind being selected whenever the layout shows one.
void SelectAllItems(TUndoScore& t)
{
    t.Lay();
    t.View.SelectAll(0);
    // PageCount and the number of page records need not agree; the smaller one keeps the index
    // within the records.
    const int pages = std::min<int>(t.Score.PageCount, static_cast<int>(t.Score.PageRecords().size()));
    for (int p = 0; p < pages; ++p) {
        const TCvLayoutPage& page = *t.Score.PageRecords()[p];
        for (int i = 0; i < page.PageItemCount; ++i)
            if (page.PageItems[i]->Item) t.View.AddToSelection(&t.View, page.PageItems[i].get());
    }
}

// Run is captured by value because the returned operation outlives this call. Each run takes a
// single draw for its argument, so two runs from equal random states apply the same values.
TOperation Apply(const char* Name, std::function<void(TCvScore&, int)> Run)
{
    return {Name, AttributeStep, [Run](TUndoScore& t, TRandom& r) {
                SelectAllItems(t);
                Run(t.Score, Pick(r, 1, 60));
                // Later rows may free what the selection points at.
                t.View.ClearSelection();
            }};
}

// Each row folds the one number v into the range its routine takes. With v = 13, v & 9 gives 9,
// both lyric bits, v % 4 gives action type 1 and v % 3 + 1 gives two chord tokens; v = 60 gives 8,
// type 0 and one token.
const TUndoRows PropertyRows({
    Apply("ApplyTextProperties",
          [](TCvScore& s, int v) {
              s.ApplyTextProperties({"T", std::to_string(v)}, "Serif", 12, 1, 0x10, v);
          }),
    Apply("ApplyLyricProperties", [](TCvScore& s, int v) { s.ApplyLyricProperties({"la"}, "Serif", 12, 0, v & 9, v); }),
    Apply("ApplyInscriptionProperties",
          [](TCvScore& s, int v) { s.ApplyInscriptionProperties({"dolce"}, "Serif", 9, 2, v & 1, v); }),
    Apply("ApplyItemAction",
          [](TCvScore& s, int v) { s.ApplyItemAction(static_cast<uint8_t>(v % 4), 1, 64, v % 2 ? "p" : ""); }),
    Apply("ApplyImageProperties",
          [](TCvScore& s, int v) {
              s.ApplyImageProperties(80, 40, TCvGraphic{gcBitmap, {'B', 'M'}}, v % 2 ? 0x40 : 0x80);
          }),
    Apply("ApplyChordSymbolTokens",
          [](TCvScore& s, int v) { s.ApplyChordSymbolTokens(std::vector<TCvChordRecord>(v % 3 + 1)); }),
    Apply("ApplyTempoMark",
          [](TCvScore& s, int v) { s.ApplyTempoMark(static_cast<uint8_t>(v % 5), static_cast<uint16_t>(v + 40)); }),
    Apply("ApplyVorschlagProperties",
          [](TCvScore& s, int v) { s.ApplyVorschlagProperties(v % 2 ? 0x11 : 0, static_cast<int16_t>(v), 2); }),
    Apply("ApplyBarreProperties",
          [](TCvScore& s, int v) { s.ApplyBarreProperties(static_cast<uint8_t>(v % 12), 0x12, 1); }),
    Apply("ApplyFlajoletProperties",
          [](TCvScore& s, int v) { s.ApplyFlajoletProperties(static_cast<uint8_t>(v % 12), 1, 2); }),
});

} // namespace

} // namespace ItemPropertiesTestCases
