/*
 * Checks that items survive being saved and loaded again, and that the bytes they write have the
 * expected layout. Sample items are saved to a byte vector and read into a fresh item of the same
 * kind, which is then compared with its source. One test compares whole chunks, the second looks
 * at the extras value by value, and the third holds new or lightly filled items against chunks
 * written out by hand. A layout change made to reader and writer alike would pass the first two
 * and be caught by the third.
 */
#include "ElementSamples.h"
#include "SavedBytes.h"
#include "TestOwner.h"

#include <gtest/gtest.h>

using namespace ElementSample;

namespace ElementRoundTripTestCases {

namespace {

// Reads a chunk of the given kind through the factory; the whole stream must be taken.
TCvItem* Load(uint8_t kind, const std::vector<uint8_t>& bytes, TCvItemOwner* owner)
{
    TMemoryStream s(bytes);
    TCvItem* item = CvEditor::CreateItem(kind, owner);
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    item->LoadFromStream(s);
    // Bytes left over would mean that the reader lost track of the chunk, even if the item itself
    // looks right.
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    return item;
}

} // namespace

TEST(ElementRoundTrip, SaveLoadSaveGivesIdenticalBytes)
{
    std::mt19937 rng(7);
    for (const TSampleKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        TTestOwner owner;
        TCvItem* item = kind.Make(&owner, rng);
        std::vector<uint8_t> first = Saved(*item);
        TCvItem* copy = Load(item->Kind(), first, &owner);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Kind(), item->Kind());
        EXPECT_EQ(copy->Block(), item->Block()); // reserved bytes included
        EXPECT_EQ(Saved(*copy), first);

        // Assign makes the same chunk; copies of texts and page fields clear words 4 and 6.
        TCvItem* assigned = CvEditor::CreateItem(item->Kind(), &owner);
        assigned->Assign(*item);
        // For these two kinds Assign zeroes block bytes 4 to 7. The test confirms the zeros, then
        // puts the source's value back so that the byte comparison below still covers the rest of
        // the chunk.
        if (item->Kind() == 200 || item->Kind() == 215) {
            EXPECT_EQ(assigned->GetU32(4), 0u);
            assigned->PutU32(4, item->GetU32(4));
        }
        EXPECT_EQ(Saved(*assigned), first);
    }
}

// An extra that was neither written nor read would still give identical bytes on the second save,
// so the values themselves are compared here. The literals repeat what MakeChord and MakeLyric
// fill in and must change with them.
TEST(ElementRoundTrip, ExtrasReadBack)
{
    std::mt19937 rng(11);
    TTestOwner owner;

    TCvChord* chord = MakeChord(&owner, rng);
    auto* chordCopy = static_cast<TCvChord*>(Load(31, Saved(*chord), &owner));
    EXPECT_EQ(chordCopy->Records(), chord->Records());
    EXPECT_EQ(chordCopy->Data(), (std::vector<uint8_t>{2, 3, 10, 11, 20, 21, 22}));
    EXPECT_EQ(chordCopy->Text(), "Times New Roman");

    TCvFrame* frame = MakeFrame(&owner, rng);
    auto* frameCopy = static_cast<TCvFrame*>(Load(36, Saved(*frame), &owner));
    EXPECT_EQ(frameCopy->StringMarks(), frame->StringMarks());
    EXPECT_EQ(frameCopy->FretFlags(), frame->FretFlags());
    EXPECT_EQ(frameCopy->ChordData(), frame->ChordData());

    TCvLyric* term = MakeLyric(&owner, 34, true, rng);
    auto* termCopy = static_cast<TCvLyric*>(Load(34, Saved(*term), &owner));
    EXPECT_EQ(termCopy->Kind(), 34);
    EXPECT_EQ(termCopy->Lines(), term->Lines());
    EXPECT_EQ(termCopy->Text(), "Arial");
    ASSERT_NE(termCopy->Term(), nullptr);
    EXPECT_EQ(*termCopy->Term(), *term->Term());

    TCvPause* pause = MakePause(&owner, rng);
    auto* pauseCopy = static_cast<TCvPause*>(Load(21, Saved(*pause), &owner));
    ASSERT_EQ(pauseCopy->ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pauseCopy->GetItem(i)->Kind(), pause->GetItem(i)->Kind());
        EXPECT_EQ(pauseCopy->GetItem(i)->Owner(), pauseCopy);
    }
}

TEST(ElementRoundTrip, ChunkLayouts)
{
    TTestOwner owner;
    struct Case {
        const char* what;
        std::function<TCvItem*()> make;
        std::vector<uint8_t> expect;
    };
    // Pads the given leading bytes with zeros up to the block size, so a case spells out only the
    // bytes up to its last nonzero one, such as the 64 at byte 6 of an effect.
    auto block = [](std::vector<uint8_t> head, size_t size) {
        head.resize(size, 0);
        return head;
    };
    // i32 length of the rest, then the parts.
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all(4, 0);
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        // Only the low byte of the length is filled in, which is enough for up to 255 bytes after
        // the length field. The frame, the longest case here, has 4 + 16 + 4 + 5 + 15 + 3 = 47.
        all[0] = static_cast<uint8_t>(all.size() - 4);
        return all;
    };
    const Case cases[] = {
        // Effects say two sections but store only the block.
        {"effect", [&] { return CvEditor::CreateItem(22, &owner); },
         cat({{2, 0, 9, 0}, block({0, 0, 0, 0, 0, 0, 64}, 9)})},
        {"slur", [&] { return CvEditor::CreateItem(30, &owner); }, cat({{1, 0, 26, 0}, block({}, 26)})},
        // A lyric without record writes u16 0 in section 4.
        {"lyric without record",
         [&] {
             auto* lyric = static_cast<TCvLyric*>(CvEditor::CreateItem(33, &owner));
             // Lines are stored as a u16 count, then a u16 length and 16-bit characters for the
             // line, while the text set next gets a u16 length and single bytes.
             lyric->Lines() = {"la"};
             lyric->SetText("A");
             return lyric;
         },
         cat({{4, 0, 24, 0}, block({}, 24), {1, 0, 2, 0, 'l', 0, 'a', 0}, {1, 0, 'A'}, {0, 0}})},
        // A chord symbol without data writes two zero counts.
        {"chord without data", [&] { return CvEditor::CreateItem(31, &owner); },
         cat({{4, 0, 20, 0}, block({}, 20), {0, 0}, {2, 0, 0, 0}, {0, 0}})},
        // 6 strings and 5 fret rows: 5 flag bytes and 18 record bytes.
        {"frame",
         [&] {
             auto* frame = static_cast<TCvFrame*>(CvEditor::CreateItem(36, &owner));
             frame->SetStringCount(6);
             frame->SetFretFlag(4, 0x44);
             // Marks take three bytes each, so the last of six starts at 5 * 3 = 15, behind
             // fifteen zeros. The fret count is not set here, so the 5 in the expected block is a
             // new frame's default.
             frame->SetStringMark(5, {7, 8, 9});
             return frame;
         },
         cat({{4, 0, 16, 0},
              block({0, 0, 0, 0, 0, 0, 0, 0, 6, 24, 5}, 16),
              {2, 0, 0, 0},
              {0, 0, 0, 0, 0x44},
              std::vector<uint8_t>(15, 0),
              {7, 8, 9}})},
        {"rest", [&] { return CvEditor::CreateItem(21, &owner); },
         cat({{2, 0, 20, 0}, block({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100}, 20), {0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Saved(*c.make()), c.expect);
    }
}

} // namespace ElementRoundTripTestCases
