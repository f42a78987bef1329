/*
 * Checks how marks are created, stored in chunks, loaded and copied. Most cases save a mark to
 * bytes, load these into a new item from the factory and compare fields or a second save. What
 * follows the fixed 24-byte block depends on the mark: a table, a pass list, a text or a term
 * record. Chunks written by hand or altered after saving show what the reader keeps when sizes
 * differ from what it expects.
 */
#include "score/model/items/Mark.h"

#include "SampleItems.h"
#include "SavedBytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/Routins.h"
#include "TestOwner.h"

#include <gtest/gtest.h>

#include <memory>

namespace MarkTestCases {

namespace {

// The kind picks the class to create, and the caller owns the result when no owner is given. The
// stream must end up exactly at its end, which also holds for the damaged chunks below: whatever
// the reader gives up on, it still has to step over the whole chunk.
std::unique_ptr<TCvItem> Load(uint8_t kind, const std::vector<uint8_t>& bytes, TCvItemOwner* owner = nullptr)
{
    TMemoryStream s(bytes);
    std::unique_ptr<TCvItem> item(CvEditor::CreateItem(kind, owner));
    item->LoadFromStream(s);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    return item;
}

} // namespace

TEST(Mark, NewMarkDefaultsAndTheFactory)
{
    TTestOwner owner;
    for (uint8_t kind : Sample::MarkKinds()) {
        TCvItem* item = CvEditor::CreateItem(kind, &owner);
        auto* mark = dynamic_cast<TCvMark*>(item);
        ASSERT_NE(mark, nullptr) << int(kind);
        EXPECT_EQ(mark->Kind(), kind);
        EXPECT_EQ(mark->BlockSize(), 24);
        EXPECT_EQ(mark->GetU8(MarkBlock::Extra), 2);
        EXPECT_EQ(mark->GetU8(MarkBlock::Byte15), 100);
        // A key signature starts with seven table entries, the other kinds with none.
        EXPECT_EQ(mark->Table().size(), kind == ikKeySignature ? 7u : 0u);
        EXPECT_EQ(mark->Term(), nullptr);
        EXPECT_EQ(owner.Items.back(), item);
    }
    EXPECT_EQ(owner.Items.size(), Sample::MarkKinds().size());
}

TEST(Mark, ChunkLayoutOfAnAccidentalAndAKeySignature)
{
    TCvMark accidental(nullptr);
    accidental.SetKind(50);
    // The leading 30 counts the bytes after itself: 2 for the word 6, 2 for the block size, 24 for
    // the block and 2 for the closing zero word.
    std::vector<uint8_t> expect = {30, 0, 0, 0, 6, 0, 24, 0};
    expect.insert(expect.end(), accidental.Block().begin(), accidental.Block().end());
    expect.insert(expect.end(), {0, 0});
    EXPECT_EQ(Saved(accidental), expect);

    TCvMark key(nullptr);
    key.SetKind(ikKeySignature);
    std::vector<uint8_t> bytes = Saved(key);
    // The last 14 bytes are the seven table entries of 16 bits. With the zero word before them
    // they make the 16 zero bytes compared below.
    ASSERT_EQ(bytes.size(), 4u + 2 + 2 + 24 + 2 + 14);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 16, bytes.end()), std::vector<uint8_t>(16, 0));
}

TEST(Mark, ExtrasSurviveSaveLoadAndAssign)
{
    TCvMark triplet(nullptr);
    triplet.SetKind(ikTuplet);
    triplet.PutU8(MarkBlock::Value, 3);
    triplet.Table() = {85, 86, 85};
    std::vector<uint8_t> bytes = Saved(triplet);
    // Three table entries take 6 bytes, with no count of their own: the reader takes their number
    // from the Value byte in the block.
    EXPECT_EQ(bytes.size(), 4u + 2 + 2 + 24 + 6 + 2);
    auto back = Load(ikTuplet, bytes);
    EXPECT_EQ(static_cast<TCvMark&>(*back).Table(), triplet.Table());

    TCvMark volta(nullptr);
    volta.SetKind(ikVolta);
    volta.SetPassList("1-2");
    TCvTermRecord term{4, 1, 12, "Coda"};
    volta.SetTerm(&term);
    TCvMark time(nullptr);
    time.SetKind(4);
    time.SetText("C|");
    // One mark has a pass list and a term, the other a text and no term, so the loop meets both
    // outcomes of the term check.
    for (TCvMark* m : {&volta, &time}) {
        auto loaded = Load(m->Kind(), Saved(*m));
        auto& mark = static_cast<TCvMark&>(*loaded);
        EXPECT_EQ(mark.PassList(), m->PassList());
        EXPECT_EQ(mark.Text(), m->Text());
        EXPECT_EQ(mark.Term() != nullptr, m->Term() != nullptr);
        if (mark.Term()) {
            EXPECT_EQ(*mark.Term(), *m->Term());
        }
        TCvMark copy(nullptr);
        copy.SetKind(m->Kind());
        copy.SetTerm(&term); // freed by Assign when the source has none
        copy.Assign(mark);
        EXPECT_EQ(Saved(copy), Saved(*m));
    }
}

TEST(Mark, EveryKindRoundTripsByteExactly)
{
    // The fixed seed gives the same random sequence on each run, so a failure can be repeated.
    std::mt19937 rng(77);
    for (uint8_t kind : Sample::MarkKinds()) {
        std::unique_ptr<TCvMark> mark(Sample::MakeMark(nullptr, kind, rng));
        std::vector<uint8_t> first = Saved(*mark);
        auto loaded = Load(kind, first);
        EXPECT_EQ(Saved(*loaded), first) << int(kind);
        TCvMark copy(nullptr);
        copy.SetKind(kind);
        copy.Assign(*mark);
        EXPECT_EQ(Saved(copy), first) << int(kind);
    }
}

TEST(Mark, TupletTableFollowsItsNumberWhenWritten)
{
    TCvMark tuplet(nullptr);
    tuplet.SetKind(ikTuplet);
    tuplet.PutU8(MarkBlock::Value, 4);
    tuplet.Table() = {10, 20}; // shorter than its number: padded, never read past
    auto back = Load(ikTuplet, Saved(tuplet));
    EXPECT_EQ(static_cast<TCvMark&>(*back).Table(), (std::vector<uint16_t>{10, 20, 0, 0}));
    // The table in memory still has its two entries; with a number of 0 none of them may reach the
    // file.
    tuplet.PutU8(MarkBlock::Value, 0);
    back = Load(ikTuplet, Saved(tuplet));
    EXPECT_TRUE(static_cast<TCvMark&>(*back).Table().empty());
}

TEST(Mark, TermRecordsOfOtherStoredSizes)
{
    // The size is the stored length of the fixed part and must equal the number of bytes in fixed;
    // the string comes right after them.
    struct Case {
        uint16_t size;
        std::vector<uint8_t> fixed;
        TCvTermRecord expect;
    };
    // Bytes 3 and 4 form a signed little-endian value: F6 FF is 0xFFF6, or -10. The text "ab" is
    // found in each case only if the reader moves on by the stored size, not by its own record
    // size.
    const Case cases[] = {
        {5, {2, 1, 0, 0xF6, 0xFF}, {2, 1, -10, "ab"}},
        {7, {3, 2, 0, 5, 0, 0xEE, 0xEE}, {3, 2, 5, "ab"}}, // larger: the rest skipped
        {2, {1, 9}, {1, 9, 0, "ab"}},                      // smaller: the rest zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TMemoryStream s;
        {
            TCvChunkWriter w(s, 6);
            TCvMark blank(nullptr);
            w.WriteBlock(blank.Block());
            s.WriteU16(c.size);
            s.WriteBytes(c.fixed);
            CvRoutins::WriteString(s, "ab");
            // The chunk has to be finished before its bytes are taken for loading.
            w.Finish();
        }
        auto mark = Load(160, s.Bytes());
        ASSERT_NE(static_cast<TCvMark&>(*mark).Term(), nullptr);
        EXPECT_EQ(*static_cast<TCvMark&>(*mark).Term(), c.expect);
    }
}

TEST(Mark, DamagedChunksKeepWhatWasRead)
{
    TCvMark time(nullptr);
    time.SetKind(28);
    time.PutU16(MarkBlock::Position, 384);
    time.SetText("A");
    TCvTermRecord term{1, 0, 90, "mf"};
    time.SetTerm(&term);
    std::vector<uint8_t> bytes = Saved(time);

    // the text's length runs past the chunk: block kept, text and term not taken
    std::vector<uint8_t> longText = bytes;
    // Offset 32 is the low byte of the text's length, after the chunk size, the word 6, the block
    // size and the block. It goes from 1 to 255, far more than the chunk has left.
    longText[4 + 2 + 2 + 24] = 0xFF;
    auto mark = Load(28, longText);
    EXPECT_EQ(mark->GetU16(MarkBlock::Position), 384);
    EXPECT_EQ(static_cast<TCvMark&>(*mark).Text(), "");
    EXPECT_EQ(static_cast<TCvMark&>(*mark).Term(), nullptr);

    // older writer: only the block section
    std::vector<uint8_t> old = bytes;
    // Byte 4 is the low byte of the word after the chunk size, 6 in a current file. With 1 there
    // the text must be left alone, although its bytes are still in the chunk.
    old[4] = 1;
    mark = Load(28, old);
    EXPECT_EQ(mark->GetU16(MarkBlock::Position), 384);
    EXPECT_EQ(static_cast<TCvMark&>(*mark).Text(), "");
}

} // namespace MarkTestCases
