// Rests and grace groups as owners of their attached items and grace notes.

#include "ElementSamples.h"
#include "platform/Bytes.h"
#include "SavedBytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/file/FileVersion.h"
#include "score/model/items/Note.h"
#include "score/model/items/UserSymbol.h"
#include "TestOwner.h"

#include <gtest/gtest.h>

namespace ElementOwnerTestCases {

namespace {

// An item chunk of a kind no class has: length, then arbitrary bytes.
std::vector<uint8_t> UnknownEntry(uint8_t kind, int32_t length, size_t bytes)
{
    // The header is five bytes, the kind at offset 0 and the length as an i32 at offsets 1 to 4,
    // so PutI32 starts at &e[1]. length and bytes are separate arguments, so an entry can announce
    // a size other than the one it carries; with 12 and 12 the result is 17 bytes.
    std::vector<uint8_t> e = {kind, 0, 0, 0, 0};
    Bytes::PutI32(&e[1], length);
    e.insert(e.end(), bytes, 0x5A);
    return e;
}

} // namespace

// Creating an item with the rest as owner puts it in the list, and deleting it takes it out again.
// Indices outside the list, here 2 and -1 with two items, give nullptr.
TEST(ElementOwner, RestListOperationsAndLock)
{
    TTestOwner measure(true);
    auto* rest = new TCvPause(&measure);
    auto* dot = CvEditor::CreateItem(45, rest);
    auto* fermata = CvEditor::CreateItem(116, rest);
    EXPECT_EQ(rest->ItemCount(), 2);
    EXPECT_EQ(fermata->IndexInOwner(), 1);
    EXPECT_EQ(fermata->GetMeasure(), measure.AsMeasure());
    EXPECT_EQ(rest->GetItem(2), nullptr);
    EXPECT_EQ(rest->GetItem(-1), nullptr);

    rest->Lock = true;
    // Under Lock the new item is not entered in the list, so its index is -1 until InsertItem
    // places it. Inserting at 0 moves dot and fermata to 1 and 2.
    TCvItem* pending = CvEditor::CreateItem(117, rest);
    EXPECT_EQ(rest->IndexOfItem(pending), -1);
    rest->InsertItem(0, pending); // a locking caller places the item itself
    rest->Lock = false;
    EXPECT_EQ(rest->Items(), (std::vector<TCvItem*>{pending, dot, fermata}));

    delete dot; // leaves the list
    EXPECT_EQ(rest->Items(), (std::vector<TCvItem*>{pending, fermata}));
    rest->ClearItems();
    EXPECT_EQ(rest->ItemCount(), 0);
    CvEditor::CreateItem(45, rest);
    delete rest; // frees what it holds
    EXPECT_TRUE(measure.Items.empty());
}

TEST(ElementOwner, GraceGroupNotes)
{
    TTestOwner measure(true);
    auto* group = new TCvVorschlag(&measure);
    auto* a = CvEditor::CreateItem(ikNote, group);
    auto* b = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
    // The accidental belongs to the note, the note to the group and the group to the measure, so
    // GetMeasure has to climb through all of them.
    auto* accidental = CvEditor::CreateItem(ikAccidental, b);
    EXPECT_EQ(group->NoteCount(), 2);
    EXPECT_EQ(group->IndexOfNote(b), 1);
    EXPECT_EQ(accidental->GetMeasure(), measure.AsMeasure());

    group->DeleteNote(0); // out of the group, not freed
    EXPECT_EQ(group->Notes(), (std::vector<TCvItem*>{b}));
    delete a;
    EXPECT_EQ(group->NoteCount(), 1);

    group->Lock = true;
    // Created under Lock, this note does not enter the group, so the group will not free it and
    // the test has to.
    TCvItem* ignored = CvEditor::CreateItem(ikNote, group);
    EXPECT_EQ(group->NoteCount(), 1);
    delete ignored;
    group->Lock = false;
    // RemoveNote takes the pointer where DeleteNote takes an index. It too only detaches, so b is
    // still alive and is deleted after the check on the empty group.
    group->RemoveNote(b);
    EXPECT_EQ(group->GetNote(0), nullptr);
    delete b;
    delete group;
}

// Assign adds copies behind what the target already holds. The source rest has three items and the
// target one, so the target ends with 1 + 3 = 4 and the copy of item i sits at index i + 1.
TEST(ElementOwner, AssignAppendsIndependentCopies)
{
    std::mt19937 rng(2);
    TTestOwner owner;
    TCvPause* source = ElementSample::MakePause(&owner, rng);
    auto* target = new TCvPause(&owner);
    CvEditor::CreateItem(45, target); // kept: Assign appends
    target->Assign(*source);
    ASSERT_EQ(target->ItemCount(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(target->GetItem(i + 1), source->GetItem(i));
        EXPECT_EQ(target->GetItem(i + 1)->Owner(), target);
        EXPECT_EQ(Saved(*target->GetItem(i + 1)), Saved(*source->GetItem(i)));
    }
    delete source; // the copy does not depend on it
    EXPECT_EQ(target->GetItem(1)->Kind(), 34);
    // Four items double to eight, so index 5 is the copy of index 1. A loop that ran to the live
    // end of the list would never stop here, because each copy lengthens it.
    target->Assign(*target); // self: each item once more, no invalid iteration
    EXPECT_EQ(target->ItemCount(), 8);
    EXPECT_EQ(Saved(*target->GetItem(5)), Saved(*target->GetItem(1)));

    TCvVorschlag* group = ElementSample::MakeGraceGroup(&owner, rng, {ikNote, ikNote});
    auto* groupCopy = new TCvVorschlag(&owner);
    groupCopy->Assign(*group);
    EXPECT_EQ(Saved(*groupCopy), Saved(*group));
    EXPECT_NE(groupCopy->GetNote(0), group->GetNote(0));
    groupCopy->Assign(*groupCopy);
    EXPECT_EQ(groupCopy->NoteCount(), 4);

    TCvLiga slur(nullptr);
    EXPECT_THROW(slur.Assign(*group), Exception);
}

namespace {

// An item that notes when it is freed.
class TLoggedItem : public TCvItem {
public:
    // Passing owner to TCvItem enters the item in that owner's list, so the test need not keep the
    // pointer. log is held by reference and written in the destructor, so it must outlive the
    // item.
    TLoggedItem(TCvItemOwner* owner, std::vector<int>& log, int id) : TCvItem(owner), FLog(log), FId(id) {}
    ~TLoggedItem() override { FLog.push_back(FId); }

private:
    std::vector<int>& FLog;
    int FId;
};

} // namespace

// Each case wraps one owner class in three functions so that the same steps run on all four. The
// casts in clear and count hold because make in the same row built that class.
TEST(ElementOwner, OwnersFreeTheirItemsFromTheLastToTheFirst)
{
    TTestOwner measure(true);
    struct Case {
        const char* owner;
        std::function<TCvItemOwner*()> make;
        std::function<void(TCvItemOwner*)> clear;
        std::function<int(TCvItemOwner*)> count;
    };
    const Case cases[] = {
        {"rest", [&] { return new TCvPause(&measure); },
         [](TCvItemOwner* o) { static_cast<TCvPause*>(o)->ClearItems(); },
         [](TCvItemOwner* o) { return static_cast<TCvPause*>(o)->ItemCount(); }},
        {"grace group", [&] { return new TCvVorschlag(&measure); },
         [](TCvItemOwner* o) { static_cast<TCvVorschlag*>(o)->ClearNotes(); },
         [](TCvItemOwner* o) { return static_cast<TCvVorschlag*>(o)->NoteCount(); }},
        {"note", [&] { return new TCvNote(&measure); }, [](TCvItemOwner* o) { static_cast<TCvNote*>(o)->ClearItems(); },
         [](TCvItemOwner* o) { return static_cast<TCvNote*>(o)->ItemCount(); }},
        {"user symbol", [] { return new TCvUserSymbol(); },
         [](TCvItemOwner* o) { static_cast<TCvUserSymbol*>(o)->Clear(); },
         [](TCvItemOwner* o) { return static_cast<TCvUserSymbol*>(o)->ItemCount(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        TCvItemOwner* owner = c.make();
        std::vector<int> log;
        // Ids follow the order of creation, so clearing from the back logs 3, 2, 1, 0, while
        // clearing from the front would log 0, 1, 2, 3.
        for (int id = 0; id < 4; ++id) new TLoggedItem(owner, log, id);
        ASSERT_EQ(c.count(owner), 4);
        c.clear(owner);
        EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 0}));
        EXPECT_EQ(c.count(owner), 0);
        if (TCvItem* item = owner->AsItem())
            delete item;
        else
            delete owner;
    }
}

TEST(ElementOwner, UnknownKindsAreSkippedByTheirChunkLength)
{
    std::mt19937 rng(9);
    for (uint8_t ownerKind : {ikPause, ikGraceGroup}) {
        SCOPED_TRACE(int(ownerKind));
        TTestOwner owner;
        // a list of: note, unknown kind 250 (12 bytes), note
        TCvItem* model = ownerKind == ikPause ? static_cast<TCvItem*>(ElementSample::MakePause(&owner, rng))
                                              : ElementSample::MakeGraceGroup(&owner, rng, {ikNote, ikNote});
        std::vector<uint8_t> chunk = Saved(*model);
        // The list comes after the i32 chunk length, the u16 section count, the u16 block size and
        // the block itself, that is 4 + 2 + 2 = 8 bytes plus the block.
        const size_t listAt = 8 + model->BlockSize();
        uint16_t count = Bytes::GetU16(&chunk[listAt]);
        // Skips the u16 item count, the first entry's kind byte and i32 length, then as many bytes
        // as that length says. The length sits at listAt + 3, after two bytes of count and one of
        // kind.
        size_t firstEnd = listAt + 2 + 1 + 4 + Bytes::GetU32(&chunk[listAt + 3]);
        std::vector<uint8_t> unknown = UnknownEntry(250, 12, 12);
        chunk.insert(chunk.begin() + static_cast<long>(firstEnd), unknown.begin(), unknown.end());
        // The insertion adds one entry and 17 bytes, so the item count and the chunk length must
        // both follow. The length leaves out its own four bytes, hence size() - 4.
        Bytes::PutU16(&chunk[listAt], static_cast<uint16_t>(count + 1));
        Bytes::PutI32(&chunk[0], static_cast<int32_t>(chunk.size() - 4));

        TMemoryStream s(chunk);
        s.Seek(0, soEnd);
        // A marker byte right behind the chunk: reading it next proves that the load stopped
        // exactly at the chunk's end.
        s.WriteU8(0xC3);
        s.SetPosition(0);
        TCvItem* copy = CvEditor::CreateItem(ownerKind, &owner);
        copy->LoadFromStream(s);
        EXPECT_EQ(s.ReadU8(), 0xC3);
        EXPECT_EQ(Saved(*copy), Saved(*model)); // every known item read, the unknown one dropped

        // An unknown entry whose length runs past its parent ends the parent's reading only.
        std::vector<uint8_t> damaged = chunk;
        // The unknown entry now begins at firstEnd, so firstEnd + 1 is its length field. The
        // parent's own length stays right, which lets the load still end at the marker, and the
        // block comes before the list and so is read in full.
        Bytes::PutI32(&damaged[firstEnd + 1], 100000);
        TMemoryStream d(damaged);
        d.Seek(0, soEnd);
        d.WriteU8(0xC3);
        d.SetPosition(0);
        auto* partial = CvEditor::CreateItem(ownerKind, &owner);
        partial->LoadFromStream(d);
        EXPECT_EQ(d.ReadU8(), 0xC3);
        EXPECT_EQ(partial->Block(), model->Block());
        owner.Clear();
    }
}

// For versions 1024 and 1025 the stored position is replaced by the sum of the durations before
// the note: 0, then 64, then 64 + 32 = 96. For 1026 and 1027 the stored value is kept; 999 is no
// such sum, so the two outcomes cannot be confused.
TEST(ElementOwner, OldFilesRebuildGraceNotePositions)
{
    TTestOwner owner;
    auto* group = new TCvVorschlag(&owner);
    const uint16_t lengths[] = {64, 32, 96};
    for (uint16_t length : lengths) {
        TCvItem* note = CvEditor::CreateItem(ikNote, group);
        note->PutU16(NoteBlock::Position, 999);
        note->PutU16(NoteBlock::Duration, length);
    }
    const std::vector<uint8_t> chunk = Saved(*group);
    struct Case {
        uint16_t version;
        std::vector<uint16_t> positions;
    };
    const Case cases[] = {{1025, {0, 64, 96}}, {1024, {0, 64, 96}}, {1026, {999, 999, 999}}, {1027, {999, 999, 999}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Sets the version the loader sees, so it must still be alive when LoadFromStream runs.
        // Its end restores the former version, which the last check of the test confirms.
        CvEditor::TCvFileVersionScope version(c.version);
        TMemoryStream s(chunk);
        auto* copy = static_cast<TCvVorschlag*>(CvEditor::CreateItem(ikGraceGroup, &owner));
        copy->LoadFromStream(s);
        ASSERT_EQ(copy->NoteCount(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(copy->GetNote(i)->GetU16(NoteBlock::Position), c.positions[size_t(i)]);
    }
    EXPECT_EQ(CvEditor::ReadingFileVersion(), CvEditor::CurrentFileVersion);
}

} // namespace ElementOwnerTestCases
