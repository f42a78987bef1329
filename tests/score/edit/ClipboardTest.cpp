// Copying the selection as a notes block and pasting notes, rests, marks,
// column items, page objects and sections at the cursor: the block's bytes,
// where each item lands, one undo step per paste, and blocks from outside
// that are malformed.

#include "platform/Clipboard.h"
#include "EntryFixture.h"
#include "score/edit/Entry.h"
#include "score/edit/NotesBlock.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Text.h"
#include "score/model/NotesClipboard.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ClipboardTestCases {

namespace {

using TBytes = std::vector<uint8_t>;

// The clipboard in the process for each test, empty at the start.
struct TClipboardScope {
    // Member order matters: Backend exists before Previous is initialized by installing it, and
    // the destructor body puts the earlier backend back while Backend is still alive.
    TMemoryClipboardBackend Backend;
    TClipboardBackend* Previous = SetClipboardBackend(&Backend);
    ~TClipboardScope() { SetClipboardBackend(Previous); }
};

TBytes ChunkOf(const TCvItem& Item)
{
    // Expected blocks in the tests are put together from these chunks, so a comparison checks the
    // counts, offsets and order around the entries and not the bytes inside an entry.
    TMemoryStream s;
    CvNotesBlock::WriteEntry(s, Item);
    return s.TakeBytes();
}

// A block of one group at TimeOffset holding Items, and no objects.
TBytes Block(const std::vector<const TCvItem*>& Items, int32_t TimeOffset = 0,
             const std::vector<const TCvItem*>& Objects = {})
{
    // The layout is a 16-bit group count, then per group a 32-bit time offset, a 16-bit item count
    // and the item chunks, then two 16-bit words and the object chunks. The first of the two words
    // counts the objects; the second is zero here.
    TMemoryStream s;
    s.WriteU16(Items.empty() ? 0 : 1);
    // With no items the group header is left out altogether, so Block({}) is just three zero
    // words, the same six bytes that copying an empty selection gives.
    if (!Items.empty()) {
        s.WriteI32(TimeOffset);
        s.WriteU16(static_cast<uint16_t>(Items.size()));
        for (const TCvItem* item : Items) s.WriteBytes(ChunkOf(*item));
    }
    s.WriteU16(static_cast<uint16_t>(Objects.size()));
    s.WriteU16(0);
    // The object chunks come after both words and not between them.
    for (const TCvItem* object : Objects) s.WriteBytes(ChunkOf(*object));
    return s.TakeBytes();
}

// Puts the bytes on the clipboard exactly as given, with no need for them to form a block. The
// tests use this both for well-formed blocks and for three arbitrary bytes or truncated data.
void PutNotes(const TBytes& Bytes)
{
    TCvNotesClipboard clipboard;
    clipboard.SetBuffer(CvEditor::NotesFormat(), Bytes.data(), Bytes.size());
}

// Reads back the raw bytes in the notes format, so a test can compare a copy byte for byte or walk
// through it with a stream.
TBytes ClipboardNotes()
{
    TBytes data;
    TCvNotesClipboard().GetBuffer(CvEditor::NotesFormat(), data);
    return data;
}

// Free-standing items to build blocks from.
std::unique_ptr<TCvNote> MakeNote(int Position, int Display, int Duration, int Key = 0, int Diatonic = C4)
{
    // A null owner leaves the item outside any score, so the unique_ptr is what deletes it. The
    // downcast relies on ikNote creating a TCvNote.
    std::unique_ptr<TCvNote> note(static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, nullptr)));
    // Pitch packs the octave into the high four bits and the step within it into the low four.
    // Diatonic 30 is 4 * 7 + 2 and gives 0x42.
    note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((Diatonic / 7) * 16 + Diatonic % 7));
    note->PutU16(NoteBlock::Position, static_cast<uint16_t>(Position));
    // Length is the value the note is written as and Duration the time it sounds. They differ for
    // a dotted half (256 and 384) or a triplet eighth (64 and 43).
    note->PutU16(NoteBlock::Length, static_cast<uint16_t>(Display));
    note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(Duration));
    // The voice key holds the staff in its high four bits and the voice in the low four: 0x12 is
    // staff 1, voice 2, both counted from zero.
    note->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(Key));
    return note;
}

// The parameter names are shifted against the fields: Display goes into the Length field and
// Length into Duration. Both are written as signed values here, unlike a note's.
std::unique_ptr<TCvPause> MakeRest(int Position, int Display, int Length, int Key = 0)
{
    std::unique_ptr<TCvPause> rest(static_cast<TCvPause*>(CvEditor::CreateItem(ikPause, nullptr)));
    rest->PutU16(PauseBlock::Position, static_cast<uint16_t>(Position));
    rest->PutI16(PauseBlock::Length, static_cast<int16_t>(Display));
    rest->PutI16(PauseBlock::Duration, static_cast<int16_t>(Length));
    rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(Key));
    return rest;
}

// Writes the position and voice key at the MarkBlock offsets whatever the kind, so it suits kinds
// whose data keeps those two fields in the same place.
std::unique_ptr<TCvItem> MakeMark(uint8_t Kind, int Position, int Key = 0)
{
    std::unique_ptr<TCvItem> mark(CvEditor::CreateItem(Kind, nullptr));
    mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(Position));
    mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(Key));
    return mark;
}

// The item needs a placement, which is why the tests call Lay() between adding items and selecting
// them. A failed ASSERT returns from this helper but not from the test that called it.
void Select(TEntryScore& t, TCvItem* Item)
{
    ASSERT_NE(Item->Placement(), nullptr);
    t.View.AddToSelection(Item->Placement());
}

int Count(const TCvMeasure* M, uint8_t Kind)
{
    int n = 0;
    // The comparison yields 0 or 1, so the sum is the number of matching items.
    for (const TCvItem* item : M->Items()) n += item->Kind() == Kind;
    return n;
}

// Copying --------------------------------------------------------------------------

TEST(NotesClipboardBlock, CopyWritesGroupsByMeasureFromTheEarliestPosition)
{
    TClipboardScope clipboard;
    TEntryScore t(5);
    // With 512 to a measure, the earliest note stands at 3 * 512 + 128 = 1664. A group's offset is
    // its measure's start less that time: 1536 - 1664 = -128 for measure 3 and 2048 - 1664 = 384
    // for measure 4.
    TCvNote* a = t.Note(3, 128, 128, C4);
    TCvNote* b = t.Note(3, 256, 128, C4 + 2);
    TCvNote* c = t.Note(4, 0, 128, C4 + 4);
    t.Lay();
    Select(t, a);
    Select(t, b);
    Select(t, c);
    t.View.CopyToClipboard();

    TMemoryStream want;
    want.WriteU16(2);
    want.WriteI32(-128);
    want.WriteU16(2);
    // Items keep their position within their measure, and offset plus position is the distance
    // from the paste point: a is at -128 + 128 = 0, b at -128 + 256 = 128 and c at 384 + 0 = 384.
    want.WriteBytes(ChunkOf(*a));
    want.WriteBytes(ChunkOf(*b));
    want.WriteI32(384);
    want.WriteU16(1);
    want.WriteBytes(ChunkOf(*c));
    want.WriteU16(0);
    want.WriteU16(0);
    EXPECT_EQ(ClipboardNotes(), want.Bytes());

    // An earlier item selected after a later one still counts from the earliest.
    t.View.ClearSelection();
    // Taking the base from the first item selected would give -256 here; -128 shows that it comes
    // from a, the earlier of the two.
    Select(t, b);
    Select(t, a);
    t.View.CopyToClipboard();
    const TBytes block = ClipboardNotes();
    TMemoryStream s(block);
    EXPECT_EQ(s.ReadU16(), 1);
    EXPECT_EQ(s.ReadI32(), -128);

    // A chord symbol at 0 of a measure before the first note's: its time is
    // the base, so its group starts at the paste point and the note's a
    // measure later.
    t.View.ClearSelection();
    TCvItem* symbol = t.Add(1, ikChordSymbol, 0, 0);
    TCvNote* d = t.Note(2, 128, 128, C4);
    t.Lay();
    Select(t, symbol);
    Select(t, d);
    t.View.CopyToClipboard();
    TMemoryStream chord;
    chord.WriteU16(2);
    chord.WriteI32(0);
    chord.WriteU16(1);
    chord.WriteBytes(ChunkOf(*symbol));
    // Measure 2 starts at 1024 and the base is 512, so the offset is 512. The note's own position
    // adds 128, which puts it 640 after the symbol.
    chord.WriteI32(512);
    chord.WriteU16(1);
    chord.WriteBytes(ChunkOf(*d));
    chord.WriteU16(0);
    chord.WriteU16(0);
    EXPECT_EQ(ClipboardNotes(), chord.Bytes());

    // Nothing selected: six bytes, put on the clipboard all the same.
    t.View.ClearSelection();
    t.View.CopyToClipboard();
    EXPECT_EQ(ClipboardNotes(), TBytes(6, 0));
}

// Copy measure: Count measures from the cursor's, of every part or of the
// cursor's part only, selected and put on the clipboard as notes.
TEST(NotesClipboardBlock, CopyMeasuresTakesTheCountFromTheCursorAndThePartChoice)
{
    TClipboardScope clipboard;
    TEntryScore t(5);
    t.AddPart(1);
    std::vector<std::vector<TCvNote*>> notes(2);
    // Steps 0 to 4 within a part and 7 between the parts give the ten notes ten different pitches.
    // No two chunks are equal, so finding a chunk in the block tells which note was copied.
    for (int p = 0; p < 2; ++p)
        for (int m = 0; m < 5; ++m) notes[static_cast<size_t>(p)].push_back(t.Note(m, 0, 512, C4 + m + 7 * p, 0, p));
    t.Lay();
    struct {
        int Cursor, Count;
        bool ActivePartOnly;
        int CursorPart;
        std::vector<const TCvItem*> Copied;
    } const cases[] = {
        {1, 3, true, 0, {notes[0][1], notes[0][2], notes[0][3]}},
        {1, 3, true, 1, {notes[1][1], notes[1][2], notes[1][3]}},
        {3, 1, false, 0, {notes[0][3], notes[1][3]}},
        {3, 9, true, 0, {notes[0][3], notes[0][4]}},
    };
    // The last case asks for nine measures from measure 3 of five, and the copy stops at the end
    // of the piece with measures 3 and 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Cursor) + " " + std::to_string(c.Count) + " " + std::to_string(c.CursorPart));
        t.View.ClearSelection();
        t.At(c.Cursor, 0);
        t.View.FCursorPart = c.CursorPart;
        t.View.CopyMeasures(c.Count, c.ActivePartOnly);
        // Each copied note, and no other, is in the notes block.
        const TBytes block = ClipboardNotes();
        for (int p = 0; p < 2; ++p)
            for (const TCvNote* n : notes[static_cast<size_t>(p)]) {
                const TBytes chunk = ChunkOf(*n);
                const bool copied = std::find(c.Copied.begin(), c.Copied.end(), n) != c.Copied.end();
                // The check runs both ways: a wanted note must be found and an unwanted one must
                // be absent, which catches a wrong part as well as a wrong range.
                EXPECT_EQ(std::search(block.begin(), block.end(), chunk.begin(), chunk.end()) != block.end(), copied)
                    << "part " << p << " pitch " << int(n->GetU8(NoteBlock::Pitch));
            }
        TMemoryStream s(block);
        const int groups = s.ReadU16();
        // There is one group per measure, whatever the number of parts: the case that copies both
        // parts' notes of measure 3 still has a single group. For the count of 9 the result is
        // min(9, 5 - 3) = 2.
        EXPECT_EQ(groups, std::min(c.Count, 5 - c.Cursor));
    }
    // Nothing is copied with no count.
    PutNotes(TBytes{1, 2, 3});
    // The three bytes put there beforehand survive, so a count of zero leaves the clipboard alone.
    // That differs from CopyToClipboard with nothing selected, which writes an empty block.
    t.View.CopyMeasures(0, false);
    EXPECT_EQ(ClipboardNotes(), (TBytes{1, 2, 3}));
}

// Selecting two notes of one grace group must write the group a single time, as one entry holding
// them, and a selection belonging to a piece other than the cursor's must add nothing.
TEST(NotesClipboardBlock, GraceGroupsOnceAndOnlyTheCursorsPiece)
{
    TClipboardScope clipboard;
    TEntryScore t(2);
    TCvItem* group = t.Add(0, ikGraceGroup, 64, 0);
    // The grace notes are owned by the group and not by the measure, so the writer has to go from
    // the selected notes up to their owner to find the entry to write.
    auto* g1 = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, dynamic_cast<TCvItemOwner*>(group)));
    auto* g2 = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, dynamic_cast<TCvItemOwner*>(group)));
    TCvNote* n = t.Note(1, 0, 128, C4);
    TCvPiece* other = t.Score.AddPiece();
    TCvNote* elsewhere = t.Note(0, 0, 128, C4, 0, 0); // a note of the first piece, selected as if of the other
    // Selection records made by hand: the other piece's first, in list order.
    TCvCalcItem e1, e2, e3, e4;
    e1.Item = g1;
    e2.Item = g2;
    e3.Item = n;
    e4.Item = elsewhere;
    // This record stands first in the list and its note is at time 0. If it were counted, the
    // block would gain an entry and the base would move from 64 to 0, so both offsets below would
    // change.
    auto& selOther = *t.View.FSelection.emplace_back(std::make_unique<TCvSelPiece>());
    selOther.Owner = other;
    selOther.MeasureList(0).push_back(&e4);
    auto& sel = *t.View.FSelection.emplace_back(std::make_unique<TCvSelPiece>());
    sel.Owner = t.Piece;
    // Both grace notes are in the list for measure 0, yet the expected block has one item in that
    // group.
    sel.MeasureList(0) = {&e1, &e2};
    sel.MeasureList(1).push_back(&e3);
    TMemoryStream s;
    t.View.WriteNotesClipboard(s);
    // The lists point at e1 to e4, which are destroyed before t because they were declared after
    // it. Clearing the selection here keeps the view from being left with dangling pointers.
    t.View.FSelection.clear();

    TMemoryStream want;
    want.WriteU16(2);
    // The base is the group's own position, 64, so its measure starts at -64 and the next one at
    // 512 - 64 = 448.
    want.WriteI32(-64);
    want.WriteU16(1);
    want.WriteBytes(ChunkOf(*group));
    want.WriteI32(512 - 64);
    want.WriteU16(1);
    want.WriteBytes(ChunkOf(*n));
    want.WriteU16(0);
    want.WriteU16(0);
    EXPECT_EQ(s.Bytes(), want.Bytes());
}

// Pasting notes and rests ------------------------------------------------------------

TEST(NotesClipboardPaste, NotesAndRestsFitIntoTheMeasures)
{
    // In the expected text, N or R is followed by position:written length/sounding length. A dot
    // marks a dotted note, ~ a tie to the next piece and c a member of a chord.
    struct TCase {
        const char* Name;
        int Signature;
        std::function<std::unique_ptr<TCvItem>()> Make;
        int Time;
        std::vector<std::string> Want; // measures 0 and 1
    };
    // The attachments make the difference: this note sounds 384 on a written 256 and stays whole
    // when it fits, while a bare 512 sounding 768 is cut into 512 and 256.
    auto dotted = [] {
        auto note = MakeNote(0, 256, 384);
        TLayoutScore::Attach(note.get(), 45, 0);
        TLayoutScore::Attach(note.get(), ikAccidental, 52);
        return std::unique_ptr<TCvItem>(note.release());
    };
    // Sounding time that the written value does not cover is cut into undotted values, the largest
    // first. From 384, 128 fits before the bar line and 256 is left for the next measure. A bare
    // 43 becomes 32 + 8, and the remaining 3 is too small to write. The rests then fill up to 512:
    // 8, 16, 64, 128 and 256 from position 40.
    const std::vector<TCase> cases = {
        {"a dotted half at 0 stays whole", 0x0404, dotted, 0, {"N0:256/384. R384:128/128", "R0:512/512"}},
        {"a dotted half at 384 is tied over the bar line",
         0x0404,
         dotted,
         384,
         {"R0:256/256 R256:128/128 N384:128/128~", "N0:256/256 R256:256/256"}},
        {"512 sounding 768 without a dot in 6/4",
         0x0604,
         [] { return std::unique_ptr<TCvItem>(MakeNote(0, 512, 768)); },
         0,
         {"N0:512/512~ N512:256/256", "R0:512/512"}},
        {"a triplet eighth without a tuplet: 32 and 8, the rest dropped",
         0x0404,
         [] { return std::unique_ptr<TCvItem>(MakeNote(0, 64, 43)); },
         0,
         {"N0:32/32~ N32:8/8 R40:8/8 R48:16/16 R64:64/64 R128:128/128 R256:256/256", "R0:512/512"}},
        {"a whole rest of 3/4 in 4/4: a half and a quarter rest",
         0x0404,
         [] { return std::unique_ptr<TCvItem>(MakeRest(0, 512, 384)); },
         0,
         {"R0:256/256 R256:128/128 R384:128/128", "R0:512/512"}},
        {"a quarter note at 448: an eighth tied to an eighth",
         0x0404,
         [] { return std::unique_ptr<TCvItem>(MakeNote(0, 128, 128)); },
         448,
         {"R0:256/256 R256:128/128 R384:64/64 N448:64/64~", "N0:64/64 R64:64/64 R128:128/128 R256:256/256"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClipboardScope clipboard;
        // The signature's high byte is the number of beats and the low byte the beat's value, so
        // 0x0604 makes a measure of 6 * 128 = 768 and 0x0404 one of 512.
        TEntryScore t(2, c.Signature);
        auto item = c.Make();
        PutNotes(Block({item.get()}));
        t.At(0, c.Time);
        t.View.PasteFromClipboard(0);
        EXPECT_EQ(t.Dump(0), c.Want[0]);
        EXPECT_EQ(t.Dump(1), c.Want[1]);
    }
}

// Looks at what a split leaves on the pieces beyond their lengths: the attachments carried over,
// the selection and the flag count in the beam byte.
TEST(NotesClipboardPaste, SplitPiecesCarryTheAccidentalsAndAreReselected)
{
    TClipboardScope clipboard;
    TEntryScore t(2);
    auto note = MakeNote(0, 256, 384);
    TLayoutScore::Attach(note.get(), 45, 0);
    TLayoutScore::Attach(note.get(), ikAccidental, 52);
    PutNotes(Block({note.get()}));
    t.At(0, 384);
    t.View.PasteFromClipboard(0);
    const TCvItem* second = t.Part()->GetMeasure(1)->GetItem(0);
    // The kind is asserted first because the casts below are valid only for a note.
    ASSERT_EQ(second->Kind(), ikNote);
    // The pasted note had two attachments and its second piece has one, the accidental, so
    // attachments are not simply copied wholesale.
    ASSERT_EQ(static_cast<const TCvNote*>(second)->ItemCount(), 1);
    EXPECT_EQ(static_cast<const TCvNote*>(second)->GetItem(0)->Kind(), ikAccidental);
    EXPECT_EQ(t.View.FSelCount, 2); // both pieces selected by the layout

    // A sixteenth split into two thirty-seconds: each piece counts its own flags.
    auto sixteenth = MakeNote(0, 32, 32);
    // The bits under 0x70 go up by 0x10 for each further halving: 0x10 on this note of 32 and 0x20
    // on the pieces of 16. Pieces that merely inherited the byte would still show 0x10.
    sixteenth->PutU8(NoteBlock::Beam, 0x10);
    PutNotes(Block({sixteenth.get()}));
    // Position 496 leaves 512 - 496 = 16 before the bar line, so a note of 32 is cut exactly in
    // half.
    t.At(0, 496);
    t.View.PasteFromClipboard(0);
    // The first piece ends at the bar line and is therefore the last item of its measure; the
    // second opens the next one.
    const TCvItem* before = t.Part()->GetMeasure(0)->Items().back();
    const TCvItem* after = t.Part()->GetMeasure(1)->GetItem(0);
    ASSERT_TRUE(before->Kind() == ikNote && after->Kind() == ikNote);
    EXPECT_EQ(before->GetU8(NoteBlock::Beam) & 0x70, 0x20);
    EXPECT_EQ(after->GetU8(NoteBlock::Beam) & 0x70, 0x20);
}

TEST(NotesClipboardPaste, EqualNotesChordRestsReplaceAndTupletsSnap)
{
    TClipboardScope clipboard;
    {
        SCOPED_TRACE("inserting onto an equal note: a sorted chord");
        TEntryScore t(1);
        // Inserting makes the pasted note join what already sounds there. The same paste while
        // overwriting would replace it, as the next block shows.
        t.Score.AddState = asInsert;
        t.Measure(0)->Clear();
        t.Note(0, 0, 128, C4 + 4);
        t.Lay();
        auto note = MakeNote(0, 128, 128, 0, C4);
        PutNotes(Block({note.get()}));
        t.At(0, 0);
        t.View.PasteFromClipboard(0);
        EXPECT_EQ(t.Dump(0), "N0:128/128c N0:128/128c R128:128/128 R256:256/256");
        // The note pasted later is the lower one and comes first, so members of a chord are
        // ordered by pitch and not by arrival.
        EXPECT_EQ(CvRhythm::Diatonic(*t.Part()->GetMeasure(0)->GetItem(0)), C4);
    }
    {
        SCOPED_TRACE("overwriting: an equal note is replaced, a copied chord stays one");
        TEntryScore t(1);
        t.Measure(0)->Clear();
        t.Note(0, 0, 128, C4 + 4);
        t.Lay();
        // Guards the setup: the block below means something only if a fresh score overwrites by
        // default.
        ASSERT_FALSE(CvEntry::InsertMode(t.Score));
        auto low = MakeNote(0, 128, 128, 0, C4);
        auto high = MakeNote(0, 128, 128, 0, C4 + 2);
        // Both notes stand at the same time. The second must not replace the first, so overwriting
        // applies to what stood there before the paste and not to notes from the same block.
        PutNotes(Block({low.get(), high.get()}));
        t.At(0, 0);
        t.View.PasteFromClipboard(0);
        EXPECT_EQ(t.Dump(0), "N0:128/128c N0:128/128c R128:128/128 R256:256/256");
        std::vector<int> pitches;
        for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
            if (item->Kind() == ikNote) pitches.push_back(CvRhythm::Diatonic(*item));
        EXPECT_EQ(pitches, (std::vector<int>{C4, C4 + 2}));
    }
    {
        SCOPED_TRACE("a rest onto notes clears them");
        TEntryScore t(1);
        t.Measure(0)->Clear();
        t.Note(0, 0, 128, C4);
        t.Note(0, 128, 128, C4);
        t.Rest(0, 256, 256);
        t.Lay();
        // The rest of 256 covers both quarter notes, and the one already at 256 stays as it was.
        auto rest = MakeRest(0, 256, 256);
        PutNotes(Block({rest.get()}));
        t.At(0, 0);
        t.View.PasteFromClipboard(0);
        EXPECT_EQ(t.Dump(0), "R0:256/256 R256:256/256");
    }
    {
        SCOPED_TRACE("into a triplet: the place under the position");
        TEntryScore t(1);
        t.Measure(0)->Clear();
        t.Score.InsertTuplet(t.Part()->GetMeasure(0), 3, 0, 0, 64);
        t.Lay();
        auto note = MakeNote(0, 128, 128);
        PutNotes(Block({note.get()}));
        // The triplet's places start at 0, 42 and 85, so 50 falls into the second and the note
        // moves back to 42. It also takes that place's values, 64 sounding 43, in place of its own
        // 128.
        t.At(0, 50);
        t.View.PasteFromClipboard(0);
        const std::string dump = t.Dump(0); // the tuplet's places: 42, 43, 43
        EXPECT_EQ(dump, "R0:64/42 N42:64/43 R85:64/43 R128:128/128 R256:256/256");
    }
}

// A note pasted onto a chord a step from one of its notes puts one of the
// two heads across the stem, with the chord's stem up or down.
TEST(NotesClipboardPaste, ANotePastedASecondFromAChordNoteStandsAcrossTheStem)
{
    TClipboardScope clipboard;
    // The numbering has seven steps to the octave, so this is the same step one octave up.
    const int C5 = C4 + 7;
    struct {
        const char* Name;
        std::vector<int> Chord;
        bool Down;
        int Pasted;
        const char* Want;
    } cases[] = {
        {"stem up", {C4 + 1}, false, C4, "1 0"},
        {"stem down, in the middle of three", {C5, C5 + 2}, true, C5 + 1, "0 1 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(1);
        t.Score.AddState = asInsert; // inserting joins the chord
        t.Measure(0)->Clear();
        // The flags are set by hand to fix the stem direction, and the chord flag only when there
        // is more than one note, so the single-note case starts as a plain note.
        for (int pitch : c.Chord)
            CvRhythm::SetNoteFlags(*t.Note(0, 0, 128, pitch),
                                   static_cast<uint8_t>((c.Down ? nfStemDown : 0) | (c.Chord.size() > 1 ? nfChord : 0)),
                                   0);
        t.Lay();
        auto note = MakeNote(0, 128, 128, 0, c.Pasted);
        PutNotes(Block({note.get()}));
        t.At(0, 0);
        t.View.PasteFromClipboard(0);
        t.Lay();
        EXPECT_EQ(t.HeadSides(0, 0), c.Want);
    }
}

// The second note is 128 after the first, so pasting at 448 puts it at 576, which is 64 in the
// next measure. The space between the two was not selected, and the rests there remain, cut to
// fit.
TEST(NotesClipboardPaste, TwoNotesCopiedApartLandAcrossTheBarLine)
{
    TClipboardScope clipboard;
    TEntryScore t(3);
    t.Measure(0)->Clear();
    TCvNote* a = t.Note(0, 0, 64, C4);
    TCvNote* b = t.Note(0, 128, 64, C4 + 1);
    t.Lay();
    Select(t, a);
    Select(t, b);
    t.View.CopyToClipboard();
    t.At(1, 448);
    t.View.PasteFromClipboard(0);
    EXPECT_EQ(t.Dump(1), "R0:256/256 R256:128/128 R384:64/64 N448:64/64");
    EXPECT_EQ(t.Dump(2), "R0:64/64 N64:64/64 R128:128/128 R256:256/256");
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    // 25 is the step kind that the tests here expect of a paste of notes, as opposed to
    // ukInsertPiece for a section.
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 25);
}

// A chord symbol copied from the start of the measure before the first
// note's arrives at the paste point, and the note a measure after it.
TEST(NotesClipboardPaste, AChordSymbolBeforeTheFirstNoteArrivesAtThePastePoint)
{
    TClipboardScope clipboard;
    TEntryScore t(5);
    TCvItem* symbol = t.Add(1, ikChordSymbol, 0, 0);
    TCvNote* note = t.Note(2, 128, 128, C4);
    t.Lay();
    Select(t, symbol);
    Select(t, note);
    t.View.CopyToClipboard();
    // The note lands 512 + 128 = 640 after measure 4's start, so at 128 of a sixth measure that
    // the five-measure score does not have yet.
    t.At(4, 0);
    t.View.PasteFromClipboard(0);
    // Fatal on purpose: the lines below read measure 5, which exists only if the paste added it.
    ASSERT_EQ(t.Part()->MeasureCount(), 6);
    std::vector<int> symbols;
    for (const TCvItem* item : t.Part()->GetMeasure(4)->Items())
        if (item->Kind() == ikChordSymbol) symbols.push_back(item->GetU16(ChordBlock::Position));
    // Compares the whole list, so a symbol in the wrong place and a symbol pasted twice both fail.
    EXPECT_EQ(symbols, std::vector<int>{0});
    EXPECT_EQ(t.Dump(5), "R0:128/128 N128:128/128 R256:256/256");
    // The added measure belongs to the paste's own step and gets no step of its own.
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 25);
}

// Mode 0 keeps the voice and moves a single copied staff to the cursor's, mode 1 likewise goes to
// the cursor's staff with the voice kept, and mode 2 takes the cursor's voice too. With the cursor
// on staff 0, voice 0, key 0x12 becomes 0x02 in mode 0 and 0x00 in mode 2.
TEST(NotesClipboardPaste, ModesAndVoiceKeysInThePart)
{
    struct TCase {
        const char* Name;
        int Key, Mode, CursorStaff, CursorVoice, WantKey;
        int Voices = 3; // of the second staff
    };
    // A voice that the target staff lacks falls back to that staff's last: 0x1F asks for voice 15
    // of three and becomes 0x12, and voice 2 on a staff left with one voice becomes 0x10.
    const TCase cases[] = {
        {"as copied", 0x12, 0, 1, 0, 0x12},
        {"one staff copied goes to the staff clicked", 0x12, 0, 0, 0, 0x02},
        {"one staff copied goes to the staff clicked, below", 0x02, 0, 1, 2, 0x12},
        {"to the cursor's staff", 0x12, 1, 0, 1, 0x02},
        {"to the cursor's voice", 0x12, 2, 0, 0, 0x00},
        {"a voice past its staff's: the last voice", 0x1F, 0, 1, 0, 0x12},
        {"a voice its staff lacks: its last voice", 0x12, 0, 1, 2, 0x10, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClipboardScope clipboard;
        // The score starts with two staves of three voices. The loop below trims the second staff
        // and relies on a deleted voice taking itself out of the staff, or the count would not go
        // down.
        TEntryScore t(1, 0x0404, 2, 3);
        while (t.Staff(1)->VoiceCount() > c.Voices) delete t.Staff(1)->GetVoice(c.Voices);
        auto note = MakeNote(0, 128, 128, c.Key);
        PutNotes(Block({note.get()}));
        t.At(0, 0, c.CursorStaff, c.CursorVoice);
        t.View.PasteFromClipboard(static_cast<uint8_t>(c.Mode));
        // The mode applies to a single paste, and the view is back at 0 afterwards.
        EXPECT_EQ(t.View.FPasteMode, 0);
        // No voice key is -1, so a note that was not pasted at all fails the comparison.
        int key = -1;
        for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
            if (item->Kind() == ikNote) key = item->GetU8(NoteBlock::VoiceKey);
        EXPECT_EQ(key, c.WantKey);
    }
}

// Staves copied together keep their distance, from the staff clicked on as
// far as the part's staves reach; a staff past the part's is its last.
TEST(NotesClipboardPaste, StavesCopiedTogetherKeepTheirDistance)
{
    struct TCase {
        const char* Name;
        int FirstKey, SecondKey, CursorStaff, WantFirst, WantSecond;
    };
    // The shift is common to the copied staves. Staves 1 and 2 at the cursor's staff 0 both move
    // up by one. Staves 0 and 1 at staff 1 would need a third staff, so they stay where they are.
    // Staff 5 is clamped to the last, 1.
    const TCase cases[] = {
        {"from the staff clicked", 0x10, 0x20, 0, 0x00, 0x10},
        {"moved up as far as the staves reach", 0x00, 0x10, 1, 0x00, 0x10},
        {"a staff past the part's: the last staff", 0x00, 0x50, 0, 0x00, 0x10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClipboardScope clipboard;
        TEntryScore t(1, 0x0404, 2, 3);
        // Different pitches let the test tell the two notes apart after the paste, whatever order
        // they end up in.
        auto first = MakeNote(0, 128, 128, c.FirstKey, C4);
        auto second = MakeNote(128, 128, 128, c.SecondKey, C4 + 2);
        PutNotes(Block({first.get(), second.get()}));
        t.At(0, 0, c.CursorStaff, 0);
        t.View.PasteFromClipboard(0);
        std::map<int, int> keyOf; // diatonic -> voice key
        for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
            if (item->Kind() == ikNote) keyOf[CvRhythm::Diatonic(*item)] = item->GetU8(NoteBlock::VoiceKey);
        EXPECT_EQ(keyOf[C4], c.WantFirst);
        EXPECT_EQ(keyOf[C4 + 2], c.WantSecond);
    }
}

// Copy measure of a four-part piece in F major with lyrics, then Paste: each
// part's notes and words go into the part as far below the cursor's as they
// stood below the first, measures are added at the end, each part's key
// signature goes into its own part only (also where it says the key in force
// again), and a one-part copy goes to the cursor's part as before.
TEST(NotesClipboardPaste, MeasuresOfSeveralPartsPasteIntoTheirOwnParts)
{
    TClipboardScope clipboard;
    constexpr int Parts = 4, Measures = 5, FMajor = 11, GMajor = 1;
    // 3 * 256 + 4 is 3/4 in the signature's two bytes, so a full measure is 384.
    TEntryScore t(Measures, 3 * 256 + 4);
    for (int p = 1; p < Parts; ++p) {
        t.AddPart(1);
        for (int m = 0; m < Measures; ++m) t.Rest(m, 0, 384, 0, p);
    }
    for (int p = 0; p < Parts; ++p) {
        t.Mark(0, ikKeySignature, 0, FMajor, 0, p);
        for (int m = 0; m < 2; ++m) {
            // Walks over a copy of the list, because deleting a rest takes it out of the measure's
            // own list and would upset the iteration.
            for (TCvItem* rest : std::vector<TCvItem*>(t.Measure(m, p)->Items()))
                if (rest->Kind() == ikPause) delete rest;
            // Two steps down per part and one up per measure make the eight pitches distinct (7
            // and 8 above C4 in part 0, 5 and 6 in part 1, and so on), so a note in the wrong part
            // or measure shows up.
            t.Note(m, 0, 384, C4 + 7 - 2 * p + m, 0, p);
            auto* word = static_cast<TCvLyric*>(t.Add(m, ikLyric, 0, 0, p));
            word->Lines() = {"w" + std::to_string(p) + std::to_string(m)};
        }
    }
    // Set before measure 4, this makes the pasted F major a real change in part 0 while it merely
    // repeats the key in force in the other parts. Both situations must leave exactly one
    // signature.
    t.Mark(3, ikKeySignature, 0, GMajor, 0, 0); // the soprano is in G where the paste goes
    t.Lay();
    // What part P holds in measure M: its notes' pitches and words, its key signatures.
    auto contents = [&](int P, int M) {
        std::string s;
        const TCvPart* part = t.Part(P);
        // A measure past the end gives a text that no expectation equals, which also avoids
        // reading a measure that does not exist.
        if (M >= part->MeasureCount()) return std::string("(none)");
        for (const TCvItem* item : part->GetMeasure(M)->Items()) {
            if (item->Kind() == ikNote) s += "N" + std::to_string(item->GetU8(NoteBlock::Pitch)) + " ";
            if (item->Kind() == ikLyric) s += static_cast<const TCvLyric*>(item)->Lines().at(0) + " ";
            // Rests add nothing to the text, so a measure that holds just rests reads as an empty
            // string.
            if (item->Kind() == ikKeySignature) s += "K" + std::to_string(item->GetU8(MarkBlock::Value)) + " ";
        }
        return s;
    };
    auto copied = [&](int P, int M, bool Key) {
        // Repeats the pitch formula and the packing used when the notes were made, so the expected
        // text comes from the source part and measure alone.
        const int d = C4 + 7 - 2 * P + M;
        return std::string(Key ? "K11 " : "") + "N" + std::to_string((d / 7) * 16 + d % 7) + " w" + std::to_string(P) +
            std::to_string(M) + " ";
    };

    t.At(0, 0);
    t.View.FCursorPart = 0;
    t.View.CopyMeasures(2, false);
    // Two measures pasted at measure 4 of five fill measures 4 and 5, so every part must grow to
    // six.
    t.At(4, 0);
    // The comparison is with the count before the paste, so steps left by the setup do not matter.
    const int steps = t.Score.GetUndoCount();
    t.View.PasteFromClipboard(0);
    for (int p = 0; p < Parts; ++p) {
        SCOPED_TRACE("part " + std::to_string(p));
        // One F major each: after G in the soprano, and again where F is in force.
        EXPECT_EQ(contents(p, 4), copied(p, 0, true));
        EXPECT_EQ(contents(p, 5), copied(p, 1, false));
        EXPECT_EQ(t.Part(p)->MeasureCount(), 6);
    }
    EXPECT_EQ(t.Score.GetUndoCount(), steps + 1);
    t.Score.Undo(1);
    for (int p = 0; p < Parts; ++p) EXPECT_EQ(t.Part(p)->MeasureCount(), Measures) << p;

    // At the alto: the soprano's music in the alto, and so on down; the bass's has no part.
    t.Lay();
    t.At(2, 0);
    // The clipboard still holds the four-part copy. With the cursor in part 1, source part p goes
    // to part p + 1, and the last would need a part 4, so its music is dropped.
    t.View.FCursorPart = 1;
    t.View.PasteFromClipboard(0);
    // Part 0 lies above the cursor's part and must keep its rests.
    EXPECT_EQ(contents(0, 2), "");
    for (int p = 1; p < Parts; ++p) EXPECT_EQ(contents(p, 2), copied(p - 1, 0, true)) << p;

    // One part copied: into the cursor's part.
    t.Lay();
    t.At(0, 0);
    t.View.FCursorPart = 2;
    t.View.CopyMeasures(1, true);
    t.At(2, 0);
    t.View.FCursorPart = 0;
    t.View.PasteFromClipboard(0);
    EXPECT_EQ(contents(0, 2), copied(2, 0, true));
    // Part 2 still holds what the paste before gave it, which shows that a one-part copy touches
    // no part but the cursor's.
    EXPECT_EQ(contents(2, 2), copied(1, 0, true));
}

// Copy measure of a repeat with two endings, put in as the palette puts them:
// the repeat sign closing a measure and the volta opening the next stand at
// the same time in the copy, yet each comes back to its own measure.
TEST(NotesClipboardPaste, ColumnMarksAtABarLineKeepTheirSideOfIt)
{
    TClipboardScope clipboard;
    TEntryScore t(6, 3 * 256 + 4);
    t.Lay();
    // The mark goes in at the cursor, so the cursor is moved first. The ASSERT ends just this
    // lambda; the check of marks(0) below then stops the test.
    auto put = [&](int Measure, uint8_t Kind, int Passes, const std::string& Text) {
        t.At(Measure, 0);
        ASSERT_NE(t.Score.InsertColumnMark(Kind, 0, static_cast<uint16_t>(Passes), 0, 0, Text), nullptr);
    };
    // A measure here is 384, so the repeat sign closing measure 2 and the volta opening measure 3
    // both stand at 3 * 384 = 1152. Time alone cannot say which measure either belongs to.
    put(0, ikVolta, 1, "1");
    put(2, ikEndRepeat, 0, "");
    put(3, ikVolta, 1, "2");
    // Where each mark of the columns from First on stands, by measure.
    auto marks = [&](int First) {
        // Columns are numbered from First, so the same text describes the original at 0 and its
        // copy at 4.
        std::string s;
        for (int c = First; c < t.Piece->ColumnCount(); ++c)
            for (const TCvItem* item : t.Piece->GetColumn(c)->Items())
                if (item->Kind() == ikVolta || item->Kind() == ikEndRepeat)
                    s += std::to_string(c - First) + (item->Kind() == ikVolta ? "v" : "r") + " ";
        return s;
    };
    ASSERT_EQ(marks(0), "0v 2r 3v ");
    t.At(0, 0);
    t.View.CopyMeasures(4, false);
    t.Lay();
    t.At(4, 0);
    // Four measures from measure 4 run past the six there are, so this also covers marks in
    // columns the paste has to add.
    t.View.PasteFromClipboard(0);
    EXPECT_EQ(marks(4), "0v 2r 3v ");
}

// Marks, column items and page objects --------------------------------------------

TEST(NotesClipboardPaste, KindsThatArePlacedAndKindsThatAreDropped)
{
    TClipboardScope clipboard;
    TEntryScore t(2);
    const TBytes before = t.Saved();
    // These kinds are pasted one at a time with nothing else in the block. The saved bytes and the
    // undo count show that a paste with nothing to place changes nothing and records no step.
    for (uint8_t kind : {uint8_t{4}, uint8_t{6}, uint8_t{30}, uint8_t{50}}) {
        auto mark = MakeMark(kind, 0);
        PutNotes(Block({mark.get()}));
        t.View.PasteFromClipboard(0);
    }
    EXPECT_EQ(t.Saved(), before) << "time signature, tempo, slur and accidental alone";
    EXPECT_EQ(t.Score.GetUndoCount(), 0);

    auto accent = MakeMark(110, 128);
    PutNotes(Block({accent.get()}));
    // The mark's position counts from the cursor, so it is due at 128 + 128 = 256, still within
    // measure 1.
    t.At(1, 128);
    t.View.PasteFromClipboard(0);
    ASSERT_EQ(Count(t.Part()->GetMeasure(1), 110), 1);

    // A column item whose time is the measure's length stands at its end; a
    // second one of the kind in that column is dropped.
    auto repeat = MakeMark(151, 512);
    PutNotes(Block({repeat.get()}));
    t.At(0, 0);
    t.View.PasteFromClipboard(0);
    // Pasted a second time on purpose: the column already has one of the kind, so the count must
    // stay at 1.
    t.View.PasteFromClipboard(0);
    int repeats = 0;
    for (const TCvItem* item : t.Piece->GetColumn(0)->Items()) repeats += item->Kind() == 151;
    EXPECT_EQ(repeats, 1);
    // 512 is both the end of column 0 and the start of column 1. A single column shows that the
    // item was taken as the end of the first.
    EXPECT_EQ(t.Piece->ColumnCount(), 1);
}

// An object's data has its two coordinates at 0 and 2 and its page at 8. Pages are stored from 1,
// with 0 for every page, while the view's cursor page counts from 0, so cursor page 0 matches
// stored page 1.
TEST(NotesClipboardPaste, PageObjectsMoveOnTheirPageOrTakeTheCursorsPage)
{
    struct TCase {
        const char* Name;
        int Page, WantPage, WantX;
    };
    const TCase cases[] = {
        {"onto its own page: 64 right and down", 1, 1, 164},
        {"on every page: 64 right and down", 0, 0, 164},
        {"from another page: the cursor's page, the place kept", 3, 1, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClipboardScope clipboard;
        TEntryScore t(1);
        std::unique_ptr<TCvItem> text(CvEditor::CreateItem(200, nullptr));
        text->PutI16(0, 100);
        text->PutI16(2, 100);
        text->PutU16(8, static_cast<uint16_t>(c.Page));
        // A block with no groups at all is valid as long as it has objects.
        PutNotes(Block({}, 0, {text.get()}));
        t.View.FCursorPage = 0;
        const int before = t.Score.ScoreItemCount();
        t.View.PasteFromClipboard(0);
        // The pasted object is expected at the end of the list, which is why the old count serves
        // as its index below.
        ASSERT_EQ(t.Score.ScoreItemCount(), before + 1);
        const TCvItem* pasted = t.Score.GetScoreItem(before);
        EXPECT_EQ(pasted->GetU16(8), c.WantPage);
        EXPECT_EQ(pasted->GetI16(0), c.WantX);
        EXPECT_EQ(pasted->GetI16(2), c.WantX);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        t.Score.Undo(1);
        EXPECT_EQ(t.Score.ScoreItemCount(), before);
    }
}

// Undo, sections, text ---------------------------------------------------------------

TEST(NotesClipboardPaste, EachPasteIsOneStepThatUndoTakesBack)
{
    TClipboardScope clipboard;
    TUndoScore t;
    for (TCvItem* item : t.Part()->GetMeasure(1)->Items())
        if (item->Placement()) t.View.AddToSelection(item->Placement());
    t.View.CopyToClipboard();
    const struct {
        int Measure, Time, Mode;
    } pastes[] = {{3, 0, 0}, {2, 320, 1}, {3, 448, 2}, {0, 128, 0}};
    // Each round ends with the redo, so the pastes pile up and the later ones meet a score already
    // changed by the earlier ones.
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.Measure * 1000 + p.Time);
        const TBytes before = t.Saved();
        const int steps = t.Score.GetUndoCount();
        t.Cursor(0, 0, p.Measure, 1, 1, p.Time);
        t.View.PasteFromClipboard(static_cast<uint8_t>(p.Mode));
        ASSERT_EQ(t.Score.GetUndoCount(), steps + 1);
        // The count before the paste is the index of the new step.
        EXPECT_EQ(t.Score.GetUndoStep(steps)->Kind, 25);
        const TBytes after = t.Saved();
        // Without this, a paste that did nothing would pass the undo and redo comparisons.
        EXPECT_NE(after, before);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
        t.Score.Redo(1);
        EXPECT_EQ(t.Saved(), after);
    }
}

TEST(NotesClipboardPaste, ASectionCopiedIntoAnotherScore)
{
    TClipboardScope clipboard;
    TUndoScore from;
    TEntryScore to(2);
    from.View.CopySectionToClipboard();
    EXPECT_TRUE(to.View.CanPasteSection());
    const TBytes before = to.Saved();
    int changed = 0;
    // Counts only notifications sent by the view itself, and exactly one is expected for the whole
    // paste.
    to.Score.OnChanged = [&](TObject* sender) { changed += sender == &to.View; };
    to.View.PasteSectionFromClipboard();
    ASSERT_EQ(to.Score.PieceCount(), 2);
    TMemoryStream a, b;
    // Comparing the two pieces as saved streams covers their whole saved content without naming
    // fields.
    from.Piece->SaveToStream(a);
    to.Score.GetPiece(1)->SaveToStream(b);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    EXPECT_EQ(to.View.FCursorPiece, 1);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(to.Score.GetUndoCount(), 1);
    EXPECT_EQ(to.Score.GetUndoStep(0)->Kind, ukInsertPiece);
    to.Score.Undo(1);
    EXPECT_EQ(to.Saved(), before);

    // A section block that is not one whole piece chunk is not pasted.
    for (const TBytes& bad : {TBytes{}, TBytes{1, 0, 0, 0}, TBytes{0xFF, 0xFF, 0xFF, 0xFF, 1}}) {
        TCvNotesClipboard().SetBuffer(CvEditor::SectionFormat(), bad.data(), bad.size());
        to.View.PasteSectionFromClipboard();
        // The pasted piece was undone above, so 1 is the score's original count.
        EXPECT_EQ(to.Score.PieceCount(), 1);
    }
}

TEST(NotesClipboardText, CopyingTextPutsTheCharactersAndAZero)
{
    TClipboardScope clipboard;
    TUndoScore t;
    TCvText* text = t.Text();
    text->Lines() = {"Grüße", "zwei"};
    TCvCalcItem e;
    e.Item = text;
    t.View.FTextElement = &e;
    t.View.FTextItem = text;
    t.View.FCaretLine = 0;
    t.View.SetTextSelection(0, 2, 2, 1);
    ASSERT_TRUE(t.View.CanCopy());
    int pasteChanged = 0;
    t.View.OnPasteChanged = [&](TObject*) { ++pasteChanged; };
    t.View.CopyToClipboard();
    // Copying text notifies once, whereas cutting notes, tested further down, must not notify at
    // all.
    EXPECT_EQ(pasteChanged, 1);
    TBytes data;
    ASSERT_TRUE(TCvNotesClipboard().GetBuffer(RegisterClipboardFormat(ClipboardUnicodeTextFormat), data));
    const std::u16string want = u"\u00fc\u00dfe\r\nzw";
    // Seven 16-bit units, counting the line break as two, and a closing zero make 16 bytes.
    ASSERT_EQ(data.size(), 2 * want.size() + 2);
    // The units are stored with the low byte first.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(data[2 * i] | data[2 * i + 1] << 8, want[i]) << i;
    EXPECT_EQ(data[data.size() - 2] | data.back(), 0);
    EXPECT_TRUE(t.View.CanPaste());

    // The caret outside the selected lines: nothing to copy.
    t.View.FCaretLine = 2;
    EXPECT_FALSE(t.View.CanCopy());
    // The view points at e, which is destroyed before t, so the pointers are cleared first.
    t.View.FTextElement = nullptr;
    t.View.FTextItem = nullptr;
}

TEST(NotesClipboardText, PastingAndCuttingTextInTextEntry)
{
    struct TCase {
        const char* Name;
        std::string Format;
        TBytes Data;
        std::vector<std::string> Want;
    };
    auto unicode = [](const std::u16string& Text) {
        TBytes bytes;
        // Writes each unit low byte first, as the copy does.
        for (char16_t c : Text) {
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        bytes.insert(bytes.end(), {0, 0, 'x', 0}); // nothing after the zero counts
        return bytes;
    };
    // The selected characters 1 to 3 are replaced, leaving G before and ße after the pasted text.
    // A bare \n is enough to break a line. Of 10005 characters the first 9999 go in and 6 are
    // lost.
    const std::vector<TCase> cases = {
        {"unicode text with a line break", ClipboardUnicodeTextFormat, unicode(u"x\ny"), {"Gx", "yße"}},
        {"ANSI text converted",
         ClipboardAnsiTextFormat,
         {0xE4, 0},
         {"G\xc3\xa4\xc3\x9f"
          "e"}},
        {"text past 9999 characters cut",
         ClipboardUnicodeTextFormat,
         unicode(std::u16string(10005, u'z')),
         {"G" + std::string(9999, 'z') +
          "\xc3\x9f"
          "e"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClipboardScope clipboard;
        TUndoScore t;
        TCvText* text = t.Text();
        // The literal is split because a hex escape takes in as many hex digits as follow, and the
        // e would become part of \x9f. The expected texts above are split for the same reason.
        text->Lines() = {"Gr\xc3\xbc\xc3\x9f"
                         "e"};
        TCvCalcItem e;
        e.Item = text;
        t.View.SetTextElement(&e);
        t.View.FCaretLine = 0;
        t.View.FCaretChar = 1;
        t.View.SetTextSelection(0, 1, 3, 0); // "rü" goes
        TCvNotesClipboard().SetBuffer(RegisterClipboardFormat(c.Format), c.Data.data(), c.Data.size());
        ASSERT_TRUE(t.View.CanPaste());
        t.View.PasteFromClipboard(0);
        EXPECT_EQ(text->Lines(), c.Want);
        t.View.SetTextElement(nullptr);
    }

    TClipboardScope clipboard;
    TUndoScore t;
    TCvText* text = t.Text();
    text->Lines() = {"abcd"};
    TCvCalcItem e;
    e.Item = text;
    t.View.SetTextElement(&e);
    t.View.FCaretLine = 0;
    t.View.FCaretChar = 1;
    t.View.SetTextSelection(0, 1, 3, 0);
    t.View.CutToClipboard();
    // Characters 1 and 2 go to the clipboard and the ends join: "abcd" becomes "ad", and "bc" is
    // stored as two 16-bit units and a zero.
    EXPECT_EQ(text->Lines(), std::vector<std::string>{"ad"});
    TBytes data;
    ASSERT_TRUE(TCvNotesClipboard().GetBuffer(RegisterClipboardFormat(ClipboardUnicodeTextFormat), data));
    EXPECT_EQ(data, (TBytes{'b', 0, 'c', 0, 0, 0}));
    t.View.SetTextElement(nullptr);
}

TEST(NotesClipboardPaste, CuttingNotesCopiesThemAndDeletesThemInOneStep)
{
    TClipboardScope clipboard;
    TEntryScore t(2);
    t.Measure(0)->Clear();
    TCvNote* a = t.Note(0, 0, 128, C4);
    t.Rest(0, 128, 128);
    t.Rest(0, 256, 256);
    t.Lay();
    // Taken before the cut, because the cut deletes the note and a may not be used afterwards.
    const TBytes note = ChunkOf(*a);
    Select(t, a);
    int pasteChanged = 0;
    t.View.OnPasteChanged = [&](TObject*) { ++pasteChanged; };
    t.View.CutToClipboard();
    EXPECT_EQ(pasteChanged, 0);
    const TBytes block = ClipboardNotes();
    // The first entry starts at byte 8, after the group count (2), the time offset (4) and the
    // item count (2). The length is asserted so that the range taken below stays inside the block.
    ASSERT_GT(block.size(), 8 + note.size());
    EXPECT_EQ(TBytes(block.begin() + 8, block.begin() + 8 + static_cast<long>(note.size())), note);
    EXPECT_EQ(t.Dump(0).find('N'), std::string::npos) << t.Dump(0);
    // The copy half of a cut records nothing; the deletion is the one step.
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    t.At(1, 0);
    t.View.PasteFromClipboard(0);
    // Ten characters are exactly "N0:128/128", so the marks and rests after the first note do not
    // matter.
    EXPECT_EQ(t.Dump(1).substr(0, 10), "N0:128/128");
}

// Follows the queries through a sequence: an empty clipboard, an empty notes block, then a
// section, with each copy taking the place of the one before.
TEST(NotesClipboardText, QueriesOfTheMainWindowsActions)
{
    TClipboardScope clipboard;
    TEntryScore t(1);
    EXPECT_FALSE(t.View.CanPaste());
    EXPECT_FALSE(t.View.CanPasteSection());
    EXPECT_FALSE(t.View.HasSelectionRect());
    t.View.CopyToClipboard();
    // Nothing was selected, yet the empty block on the clipboard is enough for CanPaste.
    EXPECT_TRUE(t.View.CanPaste());
    EXPECT_FALSE(t.View.CanPasteSection());
    t.View.CopySectionToClipboard();
    EXPECT_FALSE(t.View.CanPaste()) << "a copy replaces what the clipboard held";
    EXPECT_TRUE(t.View.CanPasteSection());
    t.View.FSelLeft = 10;
    t.View.FSelRight = 20;
    // A width of 10 with no height does not count as a rectangle; it takes both.
    EXPECT_FALSE(t.View.HasSelectionRect());
    t.View.FSelBottom = 5;
    EXPECT_TRUE(t.View.HasSelectionRect());
    t.View.FSelRight = t.View.FSelLeft = t.View.FSelBottom = 0;
}

// Blocks from outside ----------------------------------------------------------------

TEST(NotesClipboardInput, MalformedBlocksPasteNothing)
{
    auto note = MakeNote(0, 128, 128);
    const TBytes chunk = ChunkOf(*note);
    // The counts are free of what Tail really holds, so a header can promise more than the block
    // contains.
    auto withHeader = [&](uint16_t Groups, int32_t Offset, uint16_t Items, TBytes Tail) {
        TMemoryStream s;
        s.WriteU16(Groups);
        s.WriteI32(Offset);
        s.WriteU16(Items);
        s.WriteBytes(Tail);
        return s.TakeBytes();
    };
    TBytes chunkAndEnd = chunk;
    // The four zero bytes are the two closing words. With a header of one group and one item this
    // would be a complete block, so each case differs from a valid one in a single respect.
    chunkAndEnd.insert(chunkAndEnd.end(), 4, 0);
    TBytes longChunk = chunkAndEnd;
    // Byte 0 of a chunk is its kind and the length follows from byte 1, low byte first, so this
    // makes the length at least 127. In the negative case the four length bytes 0, 0, 0, 0x80 set
    // the sign bit.
    longChunk[1] = 0x7F; // the chunk's length runs past the block
    const struct {
        const char* Name;
        TBytes Bytes;
    } cases[] = {
        {"empty", {}},
        {"no objects header", {0, 0}},
        {"more groups than bytes", withHeader(900, 0, 1, chunkAndEnd)},
        {"more items than bytes", withHeader(1, 0, 900, chunkAndEnd)},
        {"a chunk past the end", withHeader(1, 0, 1, longChunk)},
        {"a negative chunk length", withHeader(1, 0, 1, {20, 0, 0, 0, 0x80, 0, 0, 0, 0})},
        {"objects missing", withHeader(1, 0, 1, chunk)},
        {"more objects than bytes", [] { return TBytes{0, 0, 9, 0, 0, 0}; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TClipboardScope clipboard;
        TEntryScore t(1);
        const TBytes before = t.Saved();
        PutNotes(c.Bytes);
        t.View.PasteFromClipboard(0);
        // The score must be unchanged and have no undo step, so a block found bad partway may not
        // leave its earlier part behind.
        EXPECT_EQ(t.Saved(), before);
        EXPECT_EQ(t.Score.GetUndoCount(), 0);
    }
}

TEST(NotesClipboardInput, PositionsOutOfReachAreRefused)
{
    TClipboardScope clipboard;
    TEntryScore t(2);
    auto note = MakeNote(0, 128, 128);
    const TBytes before = t.Saved();
    // The note's position is 0, so the offset is its whole distance from the paste point. A copy
    // cannot give -1, since its earliest item is at 0. The two large values fit in 32 bits but lie
    // far beyond any measure.
    for (int32_t offset : {-1, 2000000000, -2000000000}) {
        PutNotes(Block({note.get()}, offset));
        t.View.PasteFromClipboard(0);
    }
    EXPECT_EQ(t.Saved(), before);
    // Measures of no length past the laid-out ones end the walk.
    for (auto& record : t.Piece->MeasureLayouts) record->Length = 0;
    // At 512 to a measure, 5000 would be reached in measure 9. With lengths of zero no number of
    // added measures gets there, so the paste has to give up and not go on adding them.
    PutNotes(Block({note.get()}, 5000));
    t.View.PasteFromClipboard(0);
    EXPECT_EQ(t.Part()->MeasureCount(), 2);
}

// Each round damages a valid block, pastes it and requires that the score is either untouched or
// restored exactly by one undo.
TEST(NotesClipboardInput, MutatedBlocksNeverHarmTheScore)
{
    TClipboardScope clipboard;
    TUndoScore t;
    TCvMeasure* m = t.Part()->GetMeasure(1);
    t.Mark(1, 85, 0, 3, 0)->PutU16(MarkBlock::Length, 64);
    t.Add(1, 31, 128, 0);
    t.Add(1, 33, 0, 16);
    t.Lay();
    for (TCvItem* item : m->Items())
        if (item->Placement()) t.View.AddToSelection(item->Placement());
    TMemoryStream s;
    // Writes the block straight to a stream, so the starting bytes do not pass through the
    // clipboard.
    t.View.WriteNotesClipboard(s);
    TBytes block = s.TakeBytes();
    // Page objects at the end of the block.
    block.resize(block.size() - 4);
    const TBytes text = ChunkOf(*t.Text());
    // The resize above took off the two closing words, and this tail takes their place: both words
    // set to 1 and one text chunk, so the damage can hit objects as well as notes.
    TMemoryStream tail;
    tail.WriteU16(1);
    tail.WriteU16(1);
    tail.WriteBytes(text);
    block.insert(block.end(), tail.Bytes().begin(), tail.Bytes().end());
    t.View.ClearSelection();

    // A fixed seed makes a failure repeatable with the same library. The distribution's results
    // are left to the implementation, so another standard library may draw other damage.
    std::mt19937 random(11);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int pasted = 0;
    for (int k = 0; k < 150; ++k) {
        TBytes mutated = block;
        const int edits = pick(1, 3);
        for (int e = 0; e < edits; ++e) {
            const size_t at = static_cast<size_t>(pick(0, static_cast<int>(mutated.size()) - 1));
            // Overwrites a byte, flips one bit, cuts the block off or inserts a byte. The last two
            // shift or remove what follows, so counts and lengths stop matching the data.
            switch (pick(0, 3)) {
            case 0: mutated[at] = static_cast<uint8_t>(pick(0, 255)); break;
            case 1: mutated[at] ^= static_cast<uint8_t>(1 << pick(0, 7)); break;
            case 2: mutated.resize(at); break;
            default: mutated.insert(mutated.begin() + static_cast<long>(at), static_cast<uint8_t>(pick(0, 255))); break;
            }
            // A cut at 0 leaves nothing, and another round would ask for an index up to -1.
            if (mutated.empty()) break;
        }
        SCOPED_TRACE(k);
        const TBytes before = t.Saved();
        PutNotes(mutated);
        t.Cursor(0, 0, pick(0, 3), pick(0, 1), pick(0, 1), pick(0, 7) * 64);
        t.View.PasteFromClipboard(static_cast<uint8_t>(pick(0, 2)));
        // A refused block leaves no step, and the comparison below then applies to the score as it
        // is. Otherwise the paste is undone first, which also brings the count back to 0 for the
        // next round.
        if (t.Score.GetUndoCount() > 0) {
            ++pasted;
            ASSERT_EQ(t.Score.GetUndoCount(), 1);
            t.Score.Undo(1);
            t.Score.ClearRedo();
        }
        ASSERT_EQ(t.Saved(), before);
    }
    // Guards against a hollow pass: if nearly every damaged block were refused, the undo
    // comparison would hardly be tried.
    EXPECT_GT(pasted, 10);
}

// Rows of the undo property test.
const UndoRows::TUndoRows ClipboardRows({
    {"PasteFromClipboard of copied notes", 25,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         using UndoRows::Pick;
         TCvPiece* piece = t.Score.GetPiece(0);
         TCvPart* part = piece ? piece->GetPart(0) : nullptr;
         TCvMeasure* m = part ? part->GetMeasure(Pick(r, 0, std::max(part->MeasureCount() - 1, 0))) : nullptr;
         t.View.ClearSelection();
         // Copying takes the selection of the cursor's piece, so the cursor goes to the piece the
         // items are picked from.
         t.Cursor(0, 0, 0, 0, 0, 0);
         // Each placed item is taken three times out of four, so the selection varies, has gaps
         // and may be empty.
         if (m)
             for (TCvItem* item : m->Items())
                 if (item->Placement() && Pick(r, 0, 3) > 0) t.View.AddToSelection(item->Placement());
         t.View.CopyToClipboard();
         UndoRows::RandomCursor(t, r);
         // Multiples of 64 up to 448 reach the last eighth of a 4/4 measure, so longer notes often
         // cross the bar line.
         t.View.FCursorTime = Pick(r, 0, 7) * 64;
         t.View.PasteFromClipboard(static_cast<uint8_t>(Pick(r, 0, 2)));
     }},
    // A chord symbol selected with the notes of the next measure: the
    // symbol's measure is the first the paste fills.
    {"PasteFromClipboard of a chord symbol before the first note", 25,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         using UndoRows::Pick;
         TCvPiece* piece = t.Score.GetPiece(0);
         TCvPart* part = piece ? piece->GetPart(0) : nullptr;
         t.View.ClearSelection();
         t.Cursor(0, 0, 0, 0, 0, 0);
         const int count = part ? part->MeasureCount() : 0;
         // Stops one short of the end, because the measure after the symbol's supplies the notes.
         for (int m = 0; m + 1 < count; ++m) {
             TCvItem* symbol = nullptr;
             for (TCvItem* item : part->GetMeasure(m)->Items())
                 if (item->Kind() == ikChordSymbol && item->Placement()) symbol = item;
             if (!symbol) continue;
             t.View.AddToSelection(symbol->Placement());
             for (TCvItem* item : part->GetMeasure(m + 1)->Items())
                 if (item->Kind() == ikNote && item->Placement()) t.View.AddToSelection(item->Placement());
             // One symbol with the following measure's notes is enough. Going on would select
             // further pairs.
             break;
         }
         t.View.CopyToClipboard();
         UndoRows::RandomCursor(t, r);
         t.View.FCursorTime = Pick(r, 0, 3) * 128;
         t.View.PasteFromClipboard(static_cast<uint8_t>(Pick(r, 0, 2)));
     }},
    {"PasteFromClipboard of measures copied from every part", 25,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         using UndoRows::Pick;
         // This first random cursor decides where the copying starts, and the second one below
         // where the paste goes.
         UndoRows::RandomCursor(t, r);
         t.View.CopyMeasures(Pick(r, 1, 3), false);
         UndoRows::RandomCursor(t, r);
         t.View.FCursorTime = Pick(r, 0, 3) * 128;
         t.View.PasteFromClipboard(0);
     }},
    {"PasteSectionFromClipboard of the copied piece", ukInsertPiece,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         UndoRows::RandomCursor(t, r);
         t.View.CopySectionToClipboard();
         t.View.PasteSectionFromClipboard();
     }},
});

} // namespace

} // namespace ClipboardTestCases
