/*
 * Checks what items share whatever their class: registration in an owner's list, the way up to the
 * measure, bounded access to the block, and reading of item lists. TOwningItem is item and owner
 * in one, which lets a test build nested owners. The list tests write a chunk by hand and read it
 * under a guard, then look at what comes after it. An item joins its owner's list when it is made
 * and leaves it when deleted, so owners have to outlive their items.
 */
#include "score/model/Item.h"

#include "score/model/file/Chunk.h"
#include "score/model/ItemList.h"
#include "score/model/items/ItemFactory.h"
#include "TestOwner.h"

#include <gtest/gtest.h>

namespace ItemTestCases {

namespace {

// An item that owns items, standing for a note, rest or grace group.
class TOwningItem : public TCvItem, public TTestOwner {
public:
    TOwningItem(TCvItemOwner* owner, uint8_t kind) : TCvItem(owner) { SetKind(kind); }
    // The owned items go while the list they unregister from still exists; the base classes are
    // destroyed only after this body.
    ~TOwningItem() override { Clear(); }
    // Gives GetMeasure the step from an owner to the item behind it, and from there to that item's
    // own owner.
    TCvItem* AsItem() override { return this; }
    const TCvItem* AsItem() const override { return this; }
};

} // namespace

TEST(Item, EntersAndLeavesItsOwnersList)
{
    TTestOwner owner;
    auto* a = new TCvItem(&owner);
    auto* b = new TCvItem(&owner);
    EXPECT_EQ(owner.Items, (std::vector<TCvItem*>{a, b}));
    EXPECT_EQ(b->IndexInOwner(), 1);
    // Deleting an item takes it out of the owner's list, and the items behind it move up: b goes
    // from index 1 to 0.
    delete a;
    EXPECT_EQ(owner.Items, (std::vector<TCvItem*>{b}));
    EXPECT_EQ(b->IndexInOwner(), 0);
    TCvItem orphan(nullptr);
    EXPECT_EQ(orphan.IndexInOwner(), -1);
    EXPECT_EQ(orphan.GetMeasure(), nullptr);
}

TEST(Item, GetMeasureFollowsNotesRestsAndGraceGroups)
{
    TTestOwner measure(true);
    TTestOwner column; // not a measure
    auto* note = new TOwningItem(&measure, ikNote);
    auto* group = new TOwningItem(&measure, ikGraceGroup);
    auto* graceNote = new TOwningItem(group, ikNote);
    auto* rest = new TOwningItem(&measure, ikPause);
    auto* mark = new TOwningItem(&measure, 117);
    TCvMeasure* m = measure.AsMeasure();

    struct Case {
        const char* what;
        TCvItemOwner* owner;
        TCvMeasure* expect;
    };
    // A grace note is the longest way: from the item to the note, to the grace group, to the
    // measure. The search goes up through notes, rests and grace groups but not through marks, so
    // an item on mark 117 has no measure even though the mark stands in one.
    const Case cases[] = {{"in the measure", &measure, m},
                          {"on a note", note, m},
                          {"on a rest", rest, m},
                          {"in a grace group", group, m},
                          {"on a grace note", graceNote, m},
                          {"on a mark", mark, nullptr},
                          {"in a column", &column, nullptr}};
    for (const Case& c : cases) {
        // The item lives for one round of the loop, so it has left the owner's list before the
        // next case.
        TCvItem item(c.owner);
        EXPECT_EQ(item.GetMeasure(), c.expect) << c.what;
    }
}

TEST(Item, BlockAccessorsStayInsideTheBlock)
{
    class TSized : public TCvItem {
    public:
        TSized() : TCvItem(nullptr) { SetBlockSize(4); }
    } item;
    // Two bytes at offset 2 just fill the 4-byte block, low byte first: 0xEF, 0xBE.
    item.PutU16(2, 0xBEEF);
    item.PutU32(2, 0x12345678); // would cross the end: ignored
    // Offset 4 is the first byte behind the block, so this write is ignored too.
    item.PutU8(4, 1);
    EXPECT_EQ(item.Block(), (std::vector<uint8_t>{0, 0, 0xEF, 0xBE}));
    EXPECT_EQ(item.GetU16(2), 0xBEEF);
    // The same bits read as signed: 48879 - 65536 = -16657.
    EXPECT_EQ(item.GetI16(2), -16657);
    // Four bytes from offset 1 would need bytes 1 to 4, and the block ends at 3. The whole read
    // gives 0 instead of a partial value.
    EXPECT_EQ(item.GetU32(1), 0u);
    EXPECT_EQ(item.GetU8(100), 0);
}

TEST(Item, FactoryMakesNothingForCodesOutsideTheTable)
{
    TTestOwner owner;
    // Chiefly the codes next to the ranges of known kinds, such as 109 before 110 and 126 after
    // 125, where a range one too wide would show.
    for (int code : {0,   5,   7,   9,   19,  23,  29,  38,  43,  44,  46,  49,  51,  69,  73,  84,  86, 109,
                     126, 129, 134, 140, 144, 148, 152, 162, 168, 174, 199, 208, 214, 216, 219, 221, 255}) {
        EXPECT_EQ(CvEditor::CreateItem(static_cast<uint8_t>(code), &owner), nullptr) << code;
    }
    EXPECT_TRUE(owner.Items.empty());
}

TEST(Item, AssignFromAnotherClassRaises)
{
    TCvItem plain(nullptr);
    TOwningItem other(nullptr, ikNote);
    // Being items both is not enough: the source's class differs from the target's, and Assign
    // raises.
    EXPECT_THROW(plain.Assign(other), Exception);
}

TEST(Item, ListSkipsUnknownKindsByTheirChunkLength)
{
    // u16 count 2: kind 5 with a 6-byte chunk, kind 0 with an empty chunk; then a marker
    TMemoryStream s;
    {
        TCvChunkWriter w(s, 2);
        w.WriteBlock({1});
        s.WriteU16(2);
        // An entry is a kind byte, a 32-bit length and that many bytes. The length alone is enough
        // to step over a kind that no class stands for.
        s.WriteU8(5);
        s.WriteI32(6);
        s.WriteBuffer("\x01\x00\x02\x00\xAA\xBB", 6);
        s.WriteU8(0);
        s.WriteI32(0);
        s.WriteU16(0x4242); // a later section
        w.Finish();
    }
    s.SetPosition(0);
    TTestOwner owner;
    uint16_t later = 0;
    TCvChunkReader chunk(s);
    std::vector<uint8_t> block(1);
    chunk.Guard([&] {
        chunk.ReadBlock(block);
        ReadItemList(chunk.Stream(), &owner);
        // Reads 0x4242 only if both entries were skipped by their exact lengths, 6 and 0.
        later = chunk.Stream().ReadU16();
    });
    EXPECT_FALSE(chunk.Failed());
    EXPECT_EQ(later, 0x4242);
    EXPECT_TRUE(owner.Items.empty());
}

TEST(Item, UnknownKindWithALyingLengthAbandonsTheList)
{
    TMemoryStream s;
    {
        TCvChunkWriter w(s, 2);
        w.WriteBlock({});
        s.WriteU16(1);
        s.WriteU8(5);
        // The entry claims 1000 bytes where the chunk ends right after the length. Following it
        // would leave the chunk, so the list is given up and the chunk marked as failed, while the
        // marker behind it can still be read.
        s.WriteI32(1000);
        w.Finish();
    }
    s.WriteU8(0x77);
    s.SetPosition(0);
    TTestOwner owner;
    TCvChunkReader chunk(s);
    std::vector<uint8_t> block;
    chunk.Guard([&] {
        chunk.ReadBlock(block);
        ReadItemList(chunk.Stream(), &owner, "Error reading measure items");
    });
    EXPECT_TRUE(chunk.Failed());
    EXPECT_EQ(s.ReadU8(), 0x77);
}

TEST(Item, ItemListKeepsOrderAndFreesItsItems)
{
    TTestOwner owner; // the items register here too; the list below is a second home
    TCvItemList list;
    auto* a = new TCvItem(&owner);
    auto* b = new TCvItem(&owner);
    auto* c = new TCvItem(&owner);
    list.Add(b);
    // An index below 0 inserts at the front and one past the end appends: -4 puts a before b, and
    // 99 puts c last.
    list.Insert(-4, a);
    list.Insert(99, c);
    // A null pointer is not added; the three items remain the whole list.
    list.Add(nullptr);
    EXPECT_EQ(list.Items(), (std::vector<TCvItem*>{a, b, c}));
    EXPECT_EQ(list.IndexOf(c), 2);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_TRUE(list.Remove(b));
    EXPECT_FALSE(list.Remove(b));
    // Remove only takes the item out of the list and does not free it, so b is deleted here. Clear
    // deletes the two that are left.
    delete b;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(owner.Items.empty()); // every item unregistered on its way out
}

} // namespace ItemTestCases
