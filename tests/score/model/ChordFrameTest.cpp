// Chord symbols and chord frames: chord data, text records, string and fret arrays.

#include "ElementSamples.h"
#include "platform/Bytes.h"
#include "SavedBytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/Routins.h"
#include "TestOwner.h"

#include <gtest/gtest.h>

namespace ChordFrameTestCases {

namespace {

// A chord chunk with the given sections after an empty block, followed by a marker byte.
TMemoryStream ChordStream(uint16_t sections, const std::vector<uint8_t>& body)
{
    TMemoryStream s;
    {
        TCvChunkWriter chunk(s, sections);
        chunk.WriteBlock(std::vector<uint8_t>(ChordBlock::Size, 0));
        s.WriteBytes(body);
        chunk.Finish();
    }
    s.WriteU8(0xC3);
    s.SetPosition(0);
    return s;
}

} // namespace

TEST(ChordFrame, FrameArraysFollowTheirCounts)
{
    TCvFrame frame(nullptr);
    EXPECT_EQ(frame.FretCount(), 5);
    EXPECT_EQ(frame.GetStringMark(0), (TCvFrame::TStringMark{0, 0, 0})); // no strings: zeros
    frame.SetFretFlag(4, 0x21);
    frame.SetFretFlag(5, 0x99); // past the rows: ignored
    EXPECT_EQ(frame.FretFlags(), (std::vector<uint8_t>{0, 0, 0, 0, 0x21}));
    frame.SetFretFlag(0, 0x07);
    EXPECT_EQ(frame.GetFretFlag(9), 0x07); // past the rows: the first row's

    frame.SetStringCount(6);
    for (int i = 0; i < 6; ++i) frame.SetStringMark(i, {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)});
    frame.SetStringMark(6, {9, 9, 9}); // ignored
    TCvFrame copy(nullptr);
    TMemoryStream s(Saved(frame));
    copy.LoadFromStream(s);
    EXPECT_EQ(copy.StringCount(), 6);
    EXPECT_EQ(copy.GetStringMark(7), (TCvFrame::TStringMark{0, 1, 2})); // string 0's record
    EXPECT_EQ(copy.GetStringMark(5), (TCvFrame::TStringMark{5, 6, 7}));

    frame.SetFretCount(2);
    EXPECT_EQ(frame.FretFlags(), (std::vector<uint8_t>{0x07, 0}));

    // A block changed behind the setters' back still writes what its counts say.
    frame.PutU8(FrameBlock::StringCount, 1);
    TCvFrame fromBlock(nullptr);
    TMemoryStream b(Saved(frame));
    fromBlock.LoadFromStream(b);
    EXPECT_EQ(b.GetPosition(), b.GetSize());
    EXPECT_EQ(fromBlock.StringMarks(), (std::vector<TCvFrame::TStringMark>{{0, 1, 2}}));
}

TEST(ChordFrame, AssignGivesIndependentCopies)
{
    std::mt19937 rng(1);
    TTestOwner owner;
    TCvChord* chord = ElementSample::MakeChord(&owner, rng);
    TCvChord chordCopy(nullptr);
    chordCopy.Assign(*chord);
    const std::vector<uint8_t> before = Saved(chordCopy);
    EXPECT_EQ(before, Saved(*chord));
    chord->ClearRecords();
    chord->SetDataSize(0);
    chord->SetText("");
    EXPECT_EQ(Saved(chordCopy), before);

    TCvFrame* frame = ElementSample::MakeFrame(&owner, rng);
    TCvFrame frameCopy(nullptr);
    frameCopy.Assign(*frame);
    const std::vector<uint8_t> frameBefore = Saved(frameCopy);
    EXPECT_EQ(frameBefore, Saved(*frame));
    frame->SetStringCount(2);
    frame->SetFretFlag(0, 0xEE);
    EXPECT_EQ(Saved(frameCopy), frameBefore);
    EXPECT_EQ(frameCopy.StringMarks().size(), 6u);
}

TEST(ChordFrame, ChordDataNeverShorterThanItsCounts)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> stored;
        std::vector<uint8_t> expect;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"consistent", {1, 2, 7, 8, 9}, {1, 2, 7, 8, 9}},
        {"longer than counted: kept", {0, 1, 5, 6}, {0, 1, 5, 6}},
        {"counts beyond the stored size",
         {10, 10, 1, 2},
         [] {
             std::vector<uint8_t> v = {10, 10, 1, 2};
             v.resize(22, 0);
             return v;
         }()},
        {"one byte", {3}, {3, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> body = {0, 0}; // no records
        body.push_back(static_cast<uint8_t>(c.stored.size()));
        body.push_back(0);
        body.insert(body.end(), c.stored.begin(), c.stored.end());
        body.insert(body.end(), {3, 0, 'F', 'o', 'n'});
        TMemoryStream s = ChordStream(4, body);
        TCvChord chord(nullptr);
        chord.LoadFromStream(s);
        EXPECT_EQ(s.ReadU8(), 0xC3);
        EXPECT_EQ(chord.Data(), c.expect);
        EXPECT_EQ(chord.Text(), "Fon"); // reading went on

        // SetData takes the counted bytes only.
        TCvChord set(nullptr);
        set.SetData(c.stored.data(), c.stored.size());
        std::vector<uint8_t> counted = c.expect;
        if (counted.size() >= 2) counted.resize(2 + size_t(counted[0]) + counted[1]);
        EXPECT_EQ(set.Data(), counted);
    }
    TCvChord chord(nullptr);
    const uint8_t data[] = {2, 1, 4, 5, 6};
    chord.SetData(data, sizeof data);
    chord.SetDataSize(3); // never below what the counts say
    EXPECT_EQ(chord.Data(), (std::vector<uint8_t>{2, 1, 4, 0, 0}));
}

TEST(ChordFrame, RecordSizesAndCountsAreBoundedByTheChunk)
{
    // record 1 stored with 9 bytes, record 2 with 3; then the data and the font
    std::vector<uint8_t> body = {2,   0, 9, 0, 1, 2, 3, 4, 5,   6, 7, 8, 9, 2, 0, 'C',
                                 '7', 3, 0, 7, 7, 7, 1, 0, 'm', 2, 0, 0, 0, 1, 0, 'X'};
    TMemoryStream s = ChordStream(4, body);
    TCvChord chord(nullptr);
    chord.LoadFromStream(s);
    EXPECT_EQ(s.ReadU8(), 0xC3);
    ASSERT_EQ(chord.Records().size(), 2u);
    EXPECT_EQ(chord.Records()[0].Settings, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(chord.Records()[0].Text, "C7");
    EXPECT_EQ(chord.Records()[1].Settings, (std::array<uint8_t, 5>{7, 7, 7, 0, 0}));
    EXPECT_EQ(chord.Records()[1].Text, "m");
    EXPECT_EQ(chord.Text(), "X");

    // A count far beyond the data: what was read stays, the chunk ends where it says.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 5, 0, 1, 2, 3, 4, 5, 1, 0, 'A', 5, 0, 1};
    TMemoryStream h = ChordStream(4, huge);
    TCvChord partial(nullptr);
    partial.LoadFromStream(h);
    EXPECT_EQ(h.ReadU8(), 0xC3);
    EXPECT_EQ(partial.Records().size(), 1u);

    // Frame counts from the block with too few bytes behind them.
    TCvFrame frame(nullptr);
    frame.SetStringCount(255);
    frame.SetFretCount(255);
    std::vector<uint8_t> bytes = Saved(frame);
    bytes.resize(bytes.size() - 700);
    Bytes::PutI32(&bytes[0], static_cast<int32_t>(bytes.size() - 4));
    bytes.push_back(0xC3);
    TMemoryStream f(bytes);
    TCvFrame cut(nullptr);
    cut.LoadFromStream(f);
    EXPECT_EQ(f.ReadU8(), 0xC3);
    EXPECT_EQ(cut.StringMarks().size(), 255u);
}

} // namespace ChordFrameTestCases
