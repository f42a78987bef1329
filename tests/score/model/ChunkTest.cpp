#include "score/model/file/Chunk.h"

#include "score/model/Routins.h"

#include <gtest/gtest.h>

namespace ChunkTestCases {

namespace {

std::vector<uint8_t> Filled(size_t n, uint8_t from)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(from + i);
    return v;
}

// A chunk with the given block and sections 2.. as strings "s2", "s3" ...
void WriteTestChunk(TStream& s, const std::vector<uint8_t>& block, uint16_t sections)
{
    TCvChunkWriter chunk(s, sections);
    chunk.WriteBlock(block);
    for (uint16_t k = 2; k <= sections; ++k) CvRoutins::WriteString(s, "s" + std::to_string(k));
    chunk.Finish();
}

} // namespace

TEST(Chunk, WriterLayoutIsLengthCountBlockSections)
{
    TMemoryStream s;
    s.WriteU8(0xEE); // chunks are written wherever the stream is
    WriteTestChunk(s, {1, 2, 3}, 2);
    const std::vector<uint8_t> expect = {0xEE, 11, 0, 0, 0, 2, 0, 3, 0, 1, 2, 3, 2, 0, 's', '2'};
    EXPECT_EQ(s.Bytes(), expect);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST(Chunk, BlockAndSectionSkew)
{
    struct Case {
        size_t stored;
        uint16_t sections;
    };
    const Case cases[] = {{36, 2}, {40, 2}, {30, 2}, {36, 1}, {36, 4}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " sections " << c.sections);
        TMemoryStream s;
        WriteTestChunk(s, Filled(c.stored, 1), c.sections);
        s.WriteU16(0xBEEF); // what follows the chunk
        s.SetPosition(0);

        std::vector<uint8_t> own(36, 0xAA);
        std::string second = "default";
        TCvChunkReader chunk(s);
        chunk.Guard([&] {
            chunk.ReadBlock(own);
            if (chunk.Has(2)) CvRoutins::ReadString(chunk.Stream(), second);
        });
        for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(own[i], i < c.stored ? uint8_t(1 + i) : 0xAA) << i;
        EXPECT_EQ(second, c.sections >= 2 ? "s2" : "default");
        EXPECT_FALSE(chunk.Failed());
        EXPECT_EQ(s.ReadU16(), 0xBEEF); // extra sections skipped, nothing more read
    }
}

TEST(Chunk, DamagedLengthsAreCutToTheEnclosingData)
{
    // outer chunk holding an inner chunk whose length lies; then a sibling word
    for (int32_t innerLength : {-5, 1000, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(innerLength);
        TMemoryStream s;
        {
            TCvChunkWriter outer(s, 2);
            outer.WriteBlock({9});
            int64_t at = s.GetPosition();
            WriteTestChunk(s, {7, 7}, 2);
            s.SetPosition(at);
            s.WriteI32(innerLength);
            s.Seek(0, soEnd);
            outer.Finish();
        }
        s.WriteU16(0x1234);
        s.SetPosition(0);

        TCvChunkReader outer(s);
        std::vector<uint8_t> block(1);
        outer.Guard([&] {
            outer.ReadBlock(block);
            TCvChunkReader inner(outer.Stream());
            EXPECT_TRUE(inner.Damaged());
            EXPECT_EQ(inner.EndPosition(), outer.EndPosition());
            std::vector<uint8_t> innerBlock(2);
            inner.Guard([&] {
                inner.ReadBlock(innerBlock);
                std::string rest;
                CvRoutins::ReadString(inner.Stream(), rest);
                uint8_t b[1];
                EXPECT_EQ(inner.Stream().Read(b, 1), 0); // nothing past the parent's end
                inner.Stream().ReadU8();                 // raises, swallowed by the guard
            });
            EXPECT_TRUE(inner.Failed());
            EXPECT_EQ(innerBlock, (std::vector<uint8_t>{7, 7}));
        });
        EXPECT_EQ(s.ReadU16(), 0x1234);
    }
}

TEST(Chunk, TruncatedStreamAndFailuresEndAtTheChunkEnd)
{
    TMemoryStream s;
    WriteTestChunk(s, Filled(10, 0), 3);
    std::vector<uint8_t> bytes = s.Bytes();
    bytes.resize(bytes.size() - 3);
    TMemoryStream cut(bytes);
    TCvChunkReader chunk(cut);
    EXPECT_TRUE(chunk.Damaged());
    std::string s2, s3 = "keep";
    std::vector<uint8_t> block(10);
    chunk.Guard([&] {
        chunk.ReadBlock(block);
        CvRoutins::ReadString(chunk.Stream(), s2);
        CvRoutins::ReadString(chunk.Stream(), s3);
    });
    EXPECT_TRUE(chunk.Failed());
    EXPECT_EQ(s2, "s2");
    EXPECT_EQ(s3, "keep");
    EXPECT_EQ(cut.GetPosition(), cut.GetSize());

    TMemoryStream tiny(std::vector<uint8_t>{1, 0});
    EXPECT_THROW(TCvChunkReader{tiny}, EReadError);
}

TEST(Chunk, CountsBeyondTheDataRaiseTheListMessage)
{
    // A count is read as long as the rest of the chunk can hold its entries;
    // the writer's largest count reads back.
    struct Case {
        uint16_t count;
        int64_t entryBytes;
        size_t dataBytes;
        bool fits;
    } cases[] = {{10001, ChunkEntryBytes, 40004, true}, {10001, ChunkEntryBytes, 40003, false},
                 {65535, ItemEntryBytes, 327675, true}, {65535, ItemEntryBytes, 327674, false},
                 {0, ChunkEntryBytes, 0, true},         {1, ItemEntryBytes, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TMemoryStream s;
        {
            TCvChunkWriter w(s, 3);
            w.WriteBlock({1});
            CvRoutins::WriteString(s, "read");
            s.WriteU16(c.count);
            s.WriteBytes(std::vector<uint8_t>(c.dataBytes, 0));
            w.Finish();
        }
        s.WriteU8(0x55);
        s.SetPosition(0);
        std::vector<uint8_t> block(1);
        std::string text;
        std::string message;
        int read = -1;
        TCvChunkReader chunk(s);
        chunk.Guard([&] {
            chunk.ReadBlock(block);
            CvRoutins::ReadString(chunk.Stream(), text);
            try {
                read = chunk.ReadCount(c.entryBytes, "Error reading staffs");
            } catch (const Exception& e) {
                message = e.Message();
                throw;
            }
        });
        EXPECT_EQ(read, c.fits ? c.count : -1);
        EXPECT_EQ(message, c.fits ? "" : "Error reading staffs");
        EXPECT_EQ(text, "read");
        EXPECT_EQ(s.ReadU8(), 0x55);
    }
}

TEST(Chunk, ViewIsReadOnlyAndEndsAtTheChunk)
{
    TMemoryStream s;
    WriteTestChunk(s, {1, 2}, 1);
    s.WriteU32(0xFFFFFFFF);
    s.SetPosition(0);
    TCvChunkReader chunk(s);
    EXPECT_EQ(chunk.Stream().GetSize(), chunk.EndPosition());
    EXPECT_THROW(chunk.Stream().WriteU8(1), EWriteError);
    EXPECT_THROW(chunk.Stream().Skip(100), EReadError);
    chunk.End();
    EXPECT_EQ(s.ReadU32(), 0xFFFFFFFFu);
}

} // namespace ChunkTestCases
