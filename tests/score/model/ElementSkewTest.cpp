#include "ElementSamples.h"
#include "platform/Bytes.h"
#include "SavedBytes.h"
#include "TestOwner.h"

#include <gtest/gtest.h>

using namespace ElementSample;

namespace ElementSkewTestCases {

namespace {

// A chunk taken apart: section count, block, and the sections after the block.
struct TParts {
    uint16_t Sections;
    std::vector<uint8_t> Block;
    std::vector<uint8_t> Rest;
};

TParts Split(const std::vector<uint8_t>& chunk)
{
    TParts p;
    p.Sections = Bytes::GetU16(&chunk[4]);
    uint16_t size = Bytes::GetU16(&chunk[6]);
    p.Block.assign(chunk.begin() + 8, chunk.begin() + 8 + size);
    p.Rest.assign(chunk.begin() + 8 + size, chunk.end());
    return p;
}

std::vector<uint8_t> Join(const TParts& p)
{
    std::vector<uint8_t> c(8);
    Bytes::PutU16(&c[4], p.Sections);
    Bytes::PutU16(&c[6], static_cast<uint16_t>(p.Block.size()));
    c.insert(c.end(), p.Block.begin(), p.Block.end());
    c.insert(c.end(), p.Rest.begin(), p.Rest.end());
    Bytes::PutI32(&c[0], static_cast<int32_t>(c.size() - 4));
    return c;
}

// Reads a chunk into a new item of the kind, followed in the stream by a marker
// word that must come next.
TCvItem* ReadFollowedByMarker(uint8_t kind, const std::vector<uint8_t>& chunk, TCvItemOwner* owner)
{
    TMemoryStream s(chunk);
    s.Seek(0, soEnd);
    s.WriteU16(0xBEEF);
    s.SetPosition(0);
    TCvItem* item = CvEditor::CreateItem(kind, owner);
    item->LoadFromStream(s);
    EXPECT_EQ(s.ReadU16(), 0xBEEF);
    return item;
}

} // namespace

TEST(ElementSkew, LargerAndSmallerBlocksAndSectionCounts)
{
    std::mt19937 rng(3);
    for (const TSampleKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        TTestOwner owner;
        TCvItem* item = kind.Make(&owner, rng);
        const uint8_t k = item->Kind();
        const std::vector<uint8_t> original = Saved(*item);
        const TParts parts = Split(original);
        // A MIDI event's message length is a block word; an embedded object's
        // data runs to the chunk's end (see GraphicObjectTest).
        const bool lengthInBlock = k == 220;
        const bool dataToChunkEnd = k == 161;
        TCvItem* fresh = CvEditor::CreateItem(k, &owner);
        const std::vector<uint8_t> defaults = fresh->Block();
        // Extras of a new item with the original block (a frame sizes its arrays by the block).
        fresh->Block() = parts.Block;
        if (auto* frame = dynamic_cast<TCvFrame*>(fresh)) {
            frame->SetStringCount(frame->StringCount());
            frame->SetFretCount(frame->FretCount());
        }
        const std::vector<uint8_t> freshRest = Split(Saved(*fresh)).Rest;

        // A newer writer's larger block: the own size is taken, the rest skipped.
        TParts larger = parts;
        larger.Block.insert(larger.Block.end(), {1, 2, 3, 4});
        EXPECT_EQ(Saved(*ReadFollowedByMarker(k, Join(larger), &owner)), original);

        // An older writer's smaller block: the tail keeps the defaults.
        TParts smaller = parts;
        smaller.Block.resize(parts.Block.size() - 3);
        TCvItem* fromSmaller = ReadFollowedByMarker(k, Join(smaller), &owner);
        std::vector<uint8_t> expectBlock = smaller.Block;
        expectBlock.insert(expectBlock.end(), defaults.end() - 3, defaults.end());
        if (!lengthInBlock) {
            EXPECT_EQ(fromSmaller->Block(), expectBlock);
            EXPECT_EQ(Split(Saved(*fromSmaller)).Rest, parts.Rest);
        }

        // More sections than known: skipped.
        TParts more = parts;
        more.Sections = static_cast<uint16_t>(more.Sections + 2);
        more.Rest.insert(more.Rest.end(), {2, 0, 'x', 'y', 0, 0});
        if (!dataToChunkEnd) {
            EXPECT_EQ(Saved(*ReadFollowedByMarker(k, Join(more), &owner)), original);
        }

        // Only the block: the extras keep their defaults.
        TParts fewer = parts;
        fewer.Sections = 1;
        fewer.Rest.clear();
        TCvItem* fromFewer = ReadFollowedByMarker(k, Join(fewer), &owner);
        if (!lengthInBlock) {
            EXPECT_EQ(fromFewer->Block(), parts.Block);
            EXPECT_EQ(Split(Saved(*fromFewer)).Rest, freshRest);
        }
    }
}

TEST(ElementSkew, DamagedChunksEndAtTheirEnd)
{
    std::mt19937 rng(5);
    for (const TSampleKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        TTestOwner owner;
        TCvItem* item = kind.Make(&owner, rng);
        const uint8_t k = item->Kind();
        const std::vector<uint8_t> original = Saved(*item);

        // Every cut of the chunk's sections (length fixed up): no read past the chunk.
        for (size_t cut = 8; cut < original.size(); ++cut) {
            std::vector<uint8_t> chunk(original.begin(), original.begin() + static_cast<long>(cut));
            Bytes::PutI32(&chunk[0], static_cast<int32_t>(cut - 4));
            ReadFollowedByMarker(k, chunk, &owner);
        }
        // A length running past the data, or negative: cut to what is there.
        for (int32_t length : {-1, INT32_MIN, INT32_MAX, static_cast<int32_t>(original.size())}) {
            std::vector<uint8_t> chunk = original;
            Bytes::PutI32(&chunk[0], length);
            TMemoryStream s(chunk);
            TCvItem* copy = CvEditor::CreateItem(k, &owner);
            copy->LoadFromStream(s);
            EXPECT_EQ(s.GetPosition(), s.GetSize());
        }
        owner.Clear();
    }
}

} // namespace ElementSkewTestCases
