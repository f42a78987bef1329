/*
 * Tests a note as a fixed block of bytes plus a list of attached items that it owns: creation,
 * spelling of MIDI pitches, copying, and saving and loading. Data is stored as nested chunks that
 * begin with their own length, and several tests write or damage such chunks by hand. A marker
 * byte placed after the note then shows that loading stops exactly at the end of the chunk,
 * whatever it found inside.
 */
#include "score/model/items/Note.h"

#include "platform/Bytes.h"
#include "SampleItems.h"
#include "SavedBytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/Routins.h"
#include "TestOwner.h"

#include <gtest/gtest.h>

#include <memory>

namespace NoteTestCases {

namespace {

std::vector<uint8_t> Kinds(const TCvNote& note)
{
    std::vector<uint8_t> kinds;
    for (const TCvItem* item : note.Items()) kinds.push_back(item->Kind());
    return kinds;
}

} // namespace

TEST(Note, NewNoteAndItsAttachedItems)
{
    TTestOwner measure(true);
    auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, &measure));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Kind(), ikNote);
    // A new block is all zero except for velocity and stem length.
    std::vector<uint8_t> block(28, 0);
    block[NoteBlock::Velocity] = 64;
    block[NoteBlock::StemLength] = 20;
    EXPECT_EQ(note->Block(), block);
    EXPECT_EQ(note->ItemCount(), 0);

    TCvItem* dots = CvEditor::CreateItem(45, note);
    TCvItem* accidental = CvEditor::CreateItem(50, note);
    EXPECT_EQ(Kinds(*note), (std::vector<uint8_t>{45, 50}));
    EXPECT_EQ(accidental->IndexInOwner(), 1);
    EXPECT_EQ(accidental->GetMeasure(), measure.AsMeasure());
    EXPECT_EQ(note->GetItem(2), nullptr);
    EXPECT_EQ(note->GetItem(-1), nullptr);
    delete dots;
    EXPECT_EQ(note->GetItem(0), accidental);

    // A locked note takes no new items: the mark is created but not listed, so the test has to
    // free it. That happens before the note is deleted, because the mark still points to it.
    note->Lock = true;
    std::unique_ptr<TCvItem> notTaken(CvEditor::CreateItem(117, note));
    EXPECT_EQ(note->ItemCount(), 1);
    note->Lock = false;
    notTaken.reset(); // it still names the note as its owner

    delete note; // frees its items, tells its measure
    EXPECT_TRUE(measure.Items.empty());
    EXPECT_EQ(measure.Destroyed, (std::vector<TCvItem*>{note}));
}

// The pitch byte has key / 12 in its high half and the scale step, 0 to 6, in its low half: 127 is
// octave 10, step 4, so 0xA4. Black keys are spelled from a neighbour: 61 sits on the step of 62
// with code 0, a semitone down, and 63 on the same step with code 2, a semitone up. Keys outside 0
// to 127 are limited to that range.
TEST(Note, SetMidiPitchSpellsAndKeepsOneAccidental)
{
    struct Case {
        int key;
        uint8_t pitch;
        int accidental; // code, -1 none
    };
    const Case cases[] = {{60, 0x50, -1}, {61, 0x51, 0},  {62, 0x51, -1}, {63, 0x51, 2}, {64, 0x52, -1},
                          {65, 0x53, -1}, {66, 0x53, 2},  {68, 0x54, 2},  {70, 0x55, 2}, {71, 0x56, -1},
                          {72, 0x60, -1}, {73, 0x61, 0},  {21, 0x15, -1}, {0, 0x00, -1}, {127, 0xA4, -1},
                          {-5, 0x00, -1}, {300, 0xA4, -1}};
    // start without accidentals, with one, and with two (the later one is kept)
    for (int start = 0; start < 3; ++start) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "key " << c.key << " start " << start);
            TCvNote note(nullptr);
            CvEditor::CreateItem(117, &note);
            TCvItem* first = start >= 2 ? CvEditor::CreateItem(50, &note) : nullptr;
            CvEditor::CreateItem(45, &note);
            TCvItem* last = start >= 1 ? CvEditor::CreateItem(50, &note) : nullptr;
            (void)first;
            note.SetMidiPitch(c.key);
            EXPECT_EQ(note.GetU8(NoteBlock::Pitch), c.pitch);
            std::vector<uint8_t> expect = {117, 45};
            if (c.accidental >= 0) expect.push_back(50);
            EXPECT_EQ(Kinds(note), expect);
            if (c.accidental >= 0) {
                EXPECT_EQ(note.GetItem(2)->GetU8(0), c.accidental);
                if (last) {
                    EXPECT_EQ(note.GetItem(2), last);
                }
            }
        }
    }
}

TEST(Note, AssignAppendsCopiesOfTheAttachedItems)
{
    std::mt19937 rng(5);
    std::unique_ptr<TCvNote> source(Sample::MakeNote(nullptr, rng));
    TCvNote target(nullptr);
    CvEditor::CreateItem(141, &target);
    // Assign replaces the block but keeps the items already there and adds the copies behind them.
    // For an exact copy the target has to be cleared first, as done below.
    target.Assign(*source);
    EXPECT_EQ(target.Block(), source->Block());
    std::vector<uint8_t> expect = {141};
    for (uint8_t k : Kinds(*source)) expect.push_back(k);
    EXPECT_EQ(Kinds(target), expect);
    target.ClearItems();
    target.Assign(*source);
    EXPECT_EQ(Saved(target), Saved(*source));
    // The note's own list grows while its items are copied, so the count doubles and must not run
    // on.
    target.Assign(target); // self: each item once more, no invalid iteration
    EXPECT_EQ(target.ItemCount(), 2 * source->ItemCount());

    TCvMark mark(nullptr);
    // Notes and marks cannot be assigned to each other, in either direction.
    EXPECT_THROW(target.Assign(mark), Exception);
    EXPECT_THROW(mark.Assign(target), Exception);
}

TEST(Note, RoundTripIsByteExact)
{
    std::vector<std::vector<uint8_t>> seeds = Sample::Seeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        TMemoryStream s(seeds[i]);
        TTestOwner owner;
        TCvItem* item = Sample::ReadEntry(s, &owner);
        ASSERT_NE(item, nullptr);
        // The reader has to use up the entry to its last byte, and writing it again must give the
        // same bytes.
        EXPECT_EQ(s.GetPosition(), s.GetSize());
        EXPECT_EQ(Sample::ListEntry(*item), seeds[i]) << "seed " << i;
    }
}

TEST(Note, VersionSkewAndUnknownAttachedKinds)
{
    TCvNote note(nullptr);
    note.PutU16(NoteBlock::Position, 256);
    note.PutU8(NoteBlock::Beam, 0x15);
    TCvItem* mark = CvEditor::CreateItem(50, &note);
    mark->PutU8(0, 2);
    // The kind is stored in front of an item's chunk, not inside it, so the same bytes serve below
    // for kind 50 and for kind 45.
    std::vector<uint8_t> markChunk = Saved(*mark);

    // a newer writer: 32-byte block, an unknown item kind between two marks, a third section
    TMemoryStream s;
    {
        TCvChunkWriter w(s, 3);
        std::vector<uint8_t> block = note.Block();
        block.insert(block.end(), {0xA1, 0xA2, 0xA3, 0xA4});
        w.WriteBlock(block);
        // The count includes the unknown item. The reader passes over it by its chunk length and
        // finds the next kind byte right behind it.
        s.WriteU16(3);
        s.WriteU8(50);
        s.WriteBytes(markChunk);
        s.WriteU8(99); // a kind this version does not know
        TCvChunkWriter unknown(s, 1);
        unknown.WriteBlock(std::vector<uint8_t>(13, 0x99));
        unknown.Finish();
        s.WriteU8(45);
        s.WriteBytes(markChunk);
        CvRoutins::WriteString(s, "section three");
        w.Finish();
    }
    s.WriteU8(0x5A);
    s.SetPosition(0);
    TCvNote loaded(nullptr);
    loaded.LoadFromStream(s);
    EXPECT_EQ(s.ReadU8(), 0x5A);
    // The four extra bytes are dropped: the loaded block has the size this version knows.
    EXPECT_EQ(loaded.Block(), note.Block());
    EXPECT_EQ(Kinds(loaded), (std::vector<uint8_t>{50, 45}));
    EXPECT_EQ(loaded.GetItem(1)->GetU8(0), 2);

    // an older writer: a 20-byte block and no item section
    TMemoryStream old;
    {
        // The missing 8 bytes of the block keep their defaults, and a missing item section means
        // no items.
        TCvChunkWriter w(old, 1);
        w.WriteBlock(std::vector<uint8_t>(note.Block().begin(), note.Block().begin() + 20));
        w.Finish();
    }
    old.SetPosition(0);
    TCvNote fresh(nullptr);
    fresh.LoadFromStream(old);
    EXPECT_EQ(fresh.GetU16(NoteBlock::Position), 256);
    EXPECT_EQ(fresh.GetU8(NoteBlock::Beam), 0x15);
    EXPECT_EQ(fresh.GetU32(NoteBlock::Color), 0u); // beyond the stored block: default
    EXPECT_EQ(fresh.ItemCount(), 0);
}

TEST(Note, OldSmallHeadStyleSetsTheSmallFlag)
{
    TCvNote note(nullptr);
    note.PutU8(NoteBlock::HeadStyle, 1);
    // The small flag is not set in memory here; it is added on loading, next to the flags already
    // stored.
    note.PutU8(NoteBlock::Flags, nfStemDown);
    TMemoryStream s;
    note.SaveToStream(s);
    s.SetPosition(0);
    TCvNote loaded(nullptr);
    loaded.LoadFromStream(s);
    EXPECT_EQ(loaded.GetU8(NoteBlock::Flags), nfStemDown | nfSmall);
}

TEST(Note, DamagedAttachedItemLosesOnlyTheRestOfTheNote)
{
    TCvNote note(nullptr);
    CvEditor::CreateItem(45, &note);
    static_cast<TCvMark*>(CvEditor::CreateItem(122, &note))->SetText("4");
    CvEditor::CreateItem(117, &note);
    std::vector<uint8_t> bytes = Saved(note);
    // the fingering's text length runs past the fingering's chunk
    size_t markSize = 4 + 2 + 2 + 24 + 2;
    // The note's own part is 4 + 2 + 2 + 28 + 2 = 38 bytes: length, section count, block size,
    // block and item count. The first item takes a kind byte and 34 more, and the second has its
    // kind byte at 73, so its chunk starts at 74. The text length follows its block at 74 + 32 =
    // 106.
    size_t second = 4 + 2 + 2 + 28 + 2 + (1 + markSize) + 1;
    size_t textAt = second + 4 + 2 + 2 + 24;
    ASSERT_EQ(bytes[textAt], 1);
    // The text now claims 240 bytes instead of 1. It is lost, but the item stays, and the next one
    // is still found.
    bytes[textAt] = 0xF0;
    TMemoryStream s(bytes);
    s.Seek(0, soEnd);
    s.WriteU8(0x33);
    s.SetPosition(0);
    TCvNote loaded(nullptr);
    loaded.LoadFromStream(s);
    EXPECT_EQ(Kinds(loaded), (std::vector<uint8_t>{45, 122, 117})); // the fingering's chunk ends itself
    EXPECT_EQ(static_cast<TCvMark*>(loaded.GetItem(1))->Text(), "");
    EXPECT_EQ(s.ReadU8(), 0x33);
}

namespace {

// Notes attached to notes, Levels deep below a root note; each note's velocity
// is its level.
void Nest(TCvNote& root, int levels)
{
    TCvNote* note = &root;
    for (int level = 1; level <= levels; ++level) {
        note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, note));
        note->PutU8(NoteBlock::Velocity, static_cast<uint8_t>(level));
    }
}

// The notes below a root note, level by level, by their velocities.
std::vector<int> Levels(const TCvNote& root)
{
    std::vector<int> levels;
    // Follows only the first item of each note, which must itself be a note, as Nest builds them.
    for (const TCvItem* n = root.GetItem(0); n; n = static_cast<const TCvNote*>(n)->GetItem(0))
        levels.push_back(n->GetU8(NoteBlock::Velocity));
    return levels;
}

void Load(TCvNote& note, const std::vector<uint8_t>& bytes)
{
    TMemoryStream s(bytes);
    note.LoadFromStream(s);
}

std::vector<int> Count(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i + 1;
    return v;
}

} // namespace

TEST(Note, ItemsNestDeepAsTheReaderReadsAndNoDeeper)
{
    // The root's chunk is the first level: MaxChunkDepth - 1 notes below it.
    TCvNote deepest(nullptr);
    Nest(deepest, MaxChunkDepth - 1);
    const std::vector<uint8_t> bytes = Saved(deepest);
    TCvNote loaded(nullptr);
    Load(loaded, bytes);
    EXPECT_EQ(Levels(loaded), Count(MaxChunkDepth - 1));
    EXPECT_EQ(Saved(loaded), bytes);

    // One level more is refused when writing, not lost when reading.
    TCvNote tooDeep(nullptr);
    // Together with the root this makes MaxChunkDepth + 1 chunks, one more than the limit.
    Nest(tooDeep, MaxChunkDepth);
    TMemoryStream s;
    EXPECT_THROW(tooDeep.SaveToStream(s), Exception);
    TMemoryStream again;
    loaded.SaveToStream(again); // the writer's depth count is back to 0
    EXPECT_EQ(again.TakeBytes(), bytes);
}

TEST(Note, DeeplyNestedFilesAreCutWhereTheReaderStops)
{
    // Far deeper than any writer stores: written by hand, inside out.
    std::vector<uint8_t> inner;
    TCvNote plain(nullptr);
    // The innermost note comes first, because each chunk contains the finished bytes of the one
    // below it. One note is reused for all levels, as only its block is written.
    for (int level = 1000; level >= 1; --level) {
        plain.PutU8(NoteBlock::Velocity, static_cast<uint8_t>(level % 200));
        TMemoryStream s;
        // Holds the place of the length, which is known only once the chunk is complete. The
        // length does not count its own 4 bytes.
        s.WriteI32(0);
        s.WriteU16(2);
        s.WriteU16(plain.BlockSize());
        s.WriteBytes(plain.Block());
        s.WriteU16(inner.empty() ? 0 : 1);
        if (!inner.empty()) {
            s.WriteU8(ikNote);
            s.WriteBytes(inner);
        }
        std::vector<uint8_t> chunk = s.TakeBytes();
        Bytes::PutI32(chunk.data(), static_cast<int32_t>(chunk.size() - 4));
        inner = std::move(chunk);
    }
    inner.push_back(0x42);
    TMemoryStream s(inner);
    TCvNote root(nullptr);
    root.LoadFromStream(s);
    EXPECT_EQ(s.ReadU8(), 0x42);
    // Every note kept was read whole: none is left with the defaults of one
    // that could not read its chunk.
    std::vector<int> kept = Count(MaxChunkDepth);
    kept.erase(kept.begin()); // the root's own level
    EXPECT_EQ(Levels(root), kept);
    // What was kept is within the writer's limit, so it can be saved and loaded again without
    // further loss.
    const std::vector<uint8_t> saved = Saved(root);
    TCvNote reloaded(nullptr);
    Load(reloaded, saved);
    EXPECT_EQ(Saved(reloaded), saved);
}

} // namespace NoteTestCases
