// Random mutations of stored items: reading must never crash or leave its chunk,
// and whatever was read must save and read again.

#include "ElementSamples.h"
#include "SampleItems.h"
#include "TestOwner.h"
#include "TestSupport.h"

#include "score/model/file/Chunk.h"

#include <gtest/gtest.h>

namespace ItemFuzzTestCases {

namespace {

std::vector<std::vector<uint8_t>> LoadSeeds()
{
    std::vector<std::vector<uint8_t>> seeds = Sample::Seeds();
    for (auto& seed : ElementSample::Seeds()) seeds.push_back(std::move(seed));
    return seeds;
}

// Applies one to four edits in place, each at a random position of what the edits before it left.
// An edit can empty the vector, and the loop then ends, because a position modulo zero would be
// undefined.
void Mutate(std::vector<uint8_t>& bytes, std::mt19937& rng)
{
    static const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x14, 0x32, 0x55};
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        size_t at = rng() % bytes.size();
        switch (rng() % 6) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: bytes[at] = interesting[rng() % std::size(interesting)]; break;
        case 2: bytes.resize(at); break; // truncate
        case 3: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
        case 4: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
        default: // a length or count word made huge or negative
            // The edit needs two bytes from the chosen position on; at the last byte it changes
            // nothing.
            if (at + 2 <= bytes.size()) bytes[at] = bytes[at + 1] = 0xFF;
            break;
        }
    }
}

} // namespace

TEST(ItemFuzz, MutatedItemsNeverCrashAndStayReadable)
{
    std::vector<std::vector<uint8_t>> seeds = LoadSeeds();
    ASSERT_FALSE(seeds.empty());
    // A constant seed makes each run produce the same mutations, so a reported iteration number
    // can be run again.
    std::mt19937 rng(20261212);
    const int iterations = CvTest::Rounds(25000);
    int read = 0;
    for (int i = 0; i < iterations; ++i) {
        std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
        Mutate(bytes, rng);
        // the entry inside a list of an enclosing chunk, then a sentinel after it
        TMemoryStream s;
        {
            TCvChunkWriter outer(s, 2);
            outer.WriteBlock({});
            s.WriteU16(1);
            s.WriteBytes(bytes);
            outer.Finish();
        }
        s.WriteU8(0xC3);
        s.SetPosition(0);
        TTestOwner owner;
        TCvChunkReader chunk(s);
        // Errors raised while reading stay within the guard, and the stream moves on to the end of
        // the outer chunk, where the sentinel is checked.
        chunk.Guard([&] {
            std::vector<uint8_t> block;
            chunk.ReadBlock(block);
            ReadItemList(chunk.Stream(), &owner);
        });
        ASSERT_EQ(s.ReadU8(), 0xC3) << "iteration " << i;
        // A mutation can turn the entry into an unknown kind or break it off, which leaves no item
        // to compare.
        if (owner.Items.empty()) continue;
        ++read;
        TCvItem* item = owner.Items[0];

        std::vector<uint8_t> saved = Sample::ListEntry(*item);
        TMemoryStream again(saved);
        TTestOwner owner2;
        TCvItem* copy = Sample::ReadEntry(again, &owner2);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(again.GetPosition(), again.GetSize());
        // The comparison is with the first saved form and not with the mutated input, since
        // reading may correct values. From then on saving and reading must change nothing.
        ASSERT_EQ(Sample::ListEntry(*copy), saved) << "iteration " << i;
    }
    // More than a quarter of the rounds must yield an item; otherwise the save-and-read half of
    // the test would hardly run.
    EXPECT_GT(read, iterations / 4);
}

} // namespace ItemFuzzTestCases
