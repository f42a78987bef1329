/*
 * Checks the reading and writing of bytes and fixed-size integers on memory and file streams.
 * Reading and writing share one position, so a test writes, sets the position back and reads. Read
 * reports how many bytes it got, while ReadBuffer, ReadBytes and the typed reads throw EReadError
 * when the data runs short.
 */
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace StreamTestCases {

TEST(Stream, TypedValuesAreLittleEndianAndRoundTrip)
{
    TMemoryStream s;
    s.WriteU8(0xAB);
    s.WriteI8(-2);
    s.WriteU16(0x1234);
    s.WriteI16(-3);
    s.WriteU32(0xDEADBEEF);
    s.WriteI32(-100000);
    // Low byte first, negatives in two's complement: -100000 is 0xFFFE7960 and is stored as 60 79
    // FE FF.
    const std::vector<uint8_t> expect = {0xAB, 0xFE, 0x34, 0x12, 0xFD, 0xFF, 0xEF,
                                         0xBE, 0xAD, 0xDE, 0x60, 0x79, 0xFE, 0xFF};
    EXPECT_EQ(s.Bytes(), expect);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadU8(), 0xAB);
    EXPECT_EQ(s.ReadI8(), -2);
    EXPECT_EQ(s.ReadU16(), 0x1234);
    EXPECT_EQ(s.ReadI16(), -3);
    EXPECT_EQ(s.ReadU32(), 0xDEADBEEFu);
    EXPECT_EQ(s.ReadI32(), -100000);
    EXPECT_THROW(s.ReadU8(), EReadError);
}

TEST(Stream, ShortReadsAndPositionsPastTheEnd)
{
    TMemoryStream s(std::vector<uint8_t>{1, 2, 3});
    uint8_t buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 3);
    s.SetPosition(1);
    // From position 1 only two of the three bytes are left.
    EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
    s.SetPosition(10); // allowed; the next read fails
    EXPECT_EQ(s.GetPosition(), 10);
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_THROW(s.ReadU16(), EReadError);
    EXPECT_EQ(s.Remaining(), 0);
    s.WriteU8(9); // writing there grows the stream, zero-filled
    // One byte written at position 10 makes the size 11; bytes 3 to 9 were never written and read
    // as zero.
    EXPECT_EQ(s.GetSize(), 11);
    EXPECT_EQ(s.Bytes()[5], 0);
    // A seek to before the start stops at 0. Seek returns the new position, so one back from the
    // end of 11 bytes is 10.
    EXPECT_EQ(s.Seek(-100, soCurrent), 0);
    EXPECT_EQ(s.Seek(-1, soEnd), 10);
}

TEST(Stream, SkipAndReadBytesAreBoundedByTheDataAtHand)
{
    struct TCase {
        const char* Name;
        int64_t From;
        int64_t Count;
        bool Fits;
    };
    // The huge count must raise the stream's own error, so it has to be checked against the
    // remaining data before a buffer of that size is asked for.
    const TCase cases[] = {
        {"nothing", 1, 0, true},    {"up to the end", 1, 4, true},      {"one past the end", 1, 5, false},
        {"negative", 2, -1, false}, {"from past the end", 9, 1, false}, {"a huge count", 0, INT64_MAX, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream s(std::vector<uint8_t>{1, 2, 3, 4, 5});
        s.SetPosition(c.From);
        if (c.Fits) {
            s.Skip(c.Count);
            EXPECT_EQ(s.GetPosition(), c.From + c.Count);
            s.SetPosition(c.From);
            const std::vector<uint8_t> bytes = s.ReadBytes(c.Count);
            EXPECT_EQ(bytes, std::vector<uint8_t>(s.Bytes().begin() + c.From, s.Bytes().begin() + c.From + c.Count));
            EXPECT_EQ(s.GetPosition(), c.From + c.Count);
        } else {
            EXPECT_THROW(s.Skip(c.Count), EReadError);
            EXPECT_THROW(s.ReadBytes(c.Count), EReadError);
            EXPECT_EQ(s.GetPosition(), c.From); // nothing moved
        }
    }
    // Caught by hand because EXPECT_THROW checks the type only, and the message matters here too.
    try {
        TMemoryStream().ReadBytes(1);
        ADD_FAILURE() << "nothing raised";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
}

TEST(Stream, FileStreamModes)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::path(CV_TEST_OUTPUT_DIR) / "stream";
    fs::create_directories(dir);
    std::string name = (dir / "a.bin").string();
    // Exclusive creation below succeeds only if no file of that name is left from an earlier run.
    fs::remove(name);

    EXPECT_THROW(TFileStream(name, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.string(), fmOpenRead), EFOpenError); // a folder is no file
    {
        // The block closes the file before it is opened again; the second exclusive creation must
        // then fail because the file exists.
        TFileStream f(name, fmCreateExclusive);
        f.WriteU32(42);
        f.Flush();
    }
    EXPECT_THROW(TFileStream(name, fmCreateExclusive), EFCreateError);
    {
        TFileStream f(name, fmOpenRead);
        EXPECT_EQ(f.GetSize(), 4);
        EXPECT_EQ(f.ReadU32(), 42u);
        EXPECT_THROW(f.ReadU8(), EReadError);
        // Writing to a stream opened for reading reports 0 bytes written and does not throw.
        EXPECT_EQ(f.Write("x", 1), 0); // read-only
    }
    TMemoryStream m;
    m.LoadFromFile(name);
    EXPECT_EQ(m.GetSize(), 4);
    // TakeBytes hands the contents over and leaves the stream empty.
    std::vector<uint8_t> taken = m.TakeBytes();
    EXPECT_EQ(taken.size(), 4u);
    EXPECT_EQ(m.GetSize(), 0);
}

} // namespace StreamTestCases
