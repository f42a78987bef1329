// Marks at the cursor: the equal mark re-used or replaced, repeat signs that
// take the voice's time, signs over a barline.

#include "EntryFixture.h"
#include "score/model/items/Bend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MarkEntryTestCases {

namespace {

// The marks of a kind in a measure: "sub-code/value@position".
std::string Marks(TEntryScore& T, int M, uint8_t Kind)
{
    // The first number is the Value byte and the second the Length word, so "7/0@128" is Value 7
    // and Length 0 at position 128. Marks are listed in the order the measure holds them, which
    // the expected strings rely on, and a measure without the kind gives an empty string.
    std::string s;
    for (const TCvItem* item : T.Part()->GetMeasure(M)->Items())
        if (item->Kind() == Kind) {
            if (!s.empty()) s += ' ';
            s += std::to_string(item->GetU8(MarkBlock::Value)) + '/' + std::to_string(item->GetU16(MarkBlock::Length)) +
                '@' + std::to_string(item->GetU16(MarkBlock::Position));
        }
    return s;
}

TEST(MarkEntry, EqualMarksAreReusedReplacedOrJoined)
{
    // A dynamic takes the place of a dynamic and a crescendo that of a diminuendo at the same
    // position, but a dynamic and a crescendo stand side by side although both are kind 110.
    // Fingerings are added each time.
    struct {
        const char* Name;
        uint8_t Kind, FirstSub, SecondSub;
        const char* Want;
    } cases[] = {
        {"the same dynamic twice", 110, 5, 5, "5/0@128"},
        {"forte over piano", 110, 3, 7, "7/0@128"},
        {"crescendo beside a forte", 110, 7, 50, "7/0@128 50/0@128"},
        {"crescendo over a diminuendo", 110, 51, 50, "50/0@128"},
        {"fingering twice", 122, 1, 1, "1/0@128 1/0@128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t;
        t.At(0, 128);
        TCvMark* first = t.Score.InsertMark(c.Kind, c.FirstSub, 0, 0, 40, 2);
        ASSERT_NE(first, nullptr);
        // A shift the second call must not carry over: whether the mark is kept or made anew, its
        // OffsetX has to be 0 and its OffsetY the -8 passed in.
        first->PutI16(MarkBlock::OffsetX, 12);
        TCvMark* second = t.Score.InsertMark(c.Kind, c.SecondSub, 0, 0, -8, 2);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(Marks(t, 0, c.Kind), c.Want);
        EXPECT_EQ(second->GetI16(MarkBlock::OffsetX), 0);
        EXPECT_EQ(second->GetI16(MarkBlock::OffsetY), -8);
        EXPECT_EQ(t.Score.GetUndoCount(), 2);
    }
}

TEST(MarkEntry, RepeatBeatTakesItsLengthOfTheVoice)
{
    TEntryScore t(0);
    t.Note(0, 0, 128, C4);
    t.Rest(0, 128, 128);
    t.Rest(0, 256, 256);
    t.Lay();
    t.At(0, 0);
    ASSERT_NE(t.Score.InsertMark(40, 2, 0, 0, 0, 2), nullptr);
    // The sign takes 64 units at time 0 where a note of 128 stood, and a rest of 64 fills the
    // remainder. The later rests stay, and the lengths still add up to 512.
    EXPECT_EQ(t.Dump(0), "S0:64/64 R64:64/64 R128:128/128 R256:256/256");
    // The same sign again changes nothing but the step it opened, which the
    // score's listeners hear of as of any other.
    const std::vector<uint8_t> before = t.Saved();
    const int steps = t.Score.GetUndoCount();
    std::string events;
    t.Score.OnRecalculate = [&](TObject*) { events += 'R'; };
    t.Score.OnChanged = [&](TObject*) { events += 'C'; };
    t.Score.InsertMark(40, 2, 0, 0, 0, 2);
    EXPECT_EQ(t.Saved(), before);
    EXPECT_EQ(t.Score.GetUndoCount(), steps + 1);
    // The recalculation has to come before the change notice, once each.
    EXPECT_EQ(events, "RC");
}

TEST(MarkEntry, MeasureRepeatOverABarlineClearsBothMeasuresAndIsReused)
{
    TEntryScore t(0);
    t.Note(0, 0, 512, C4);
    t.Note(1, 0, 512, C4);
    t.Lay();
    t.At(0, 0);
    // Puts the sign over the barline between measures 0 and 1. That sets bit 0x01 of its flags and
    // is why the whole notes of both measures go.
    t.View.FPointerBarline = 0;
    TCvMark* sign = t.Score.InsertMark(41, 0, 0, 0, 0, 2);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetU8(MarkBlock::Flags) & 0x01, 0x01);
    EXPECT_EQ(t.Dump(0), "");
    EXPECT_EQ(t.Dump(1), "");
    EXPECT_EQ(t.Score.InsertMark(41, 0, 0, 0, 0, 2), sign);
    EXPECT_EQ(Marks(t, 0, 41), "0/0@0");
}

TEST(MarkEntry, BendsRaiseTheirPointsByTypeAndAreReusedOnTheirStaff)
{
    // P1, P2 and P3 are the expected BendWidth, HoldWidth and ReleaseWidth. A raised point is 80
    // and a flat one 0; type 3, for example, raises the first two. The height is 160 for every
    // type.
    struct {
        uint8_t Type;
        int16_t P1, P2, P3;
    } cases[] = {{0, 0, 0, 0}, {1, 80, 0, 0}, {2, 0, 80, 0}, {3, 80, 80, 0}, {4, 0, 80, 80}, {5, 80, 80, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        TEntryScore t;
        t.At(0, 128);
        TCvBend* bend = t.Score.InsertBend(119, c.Type, 30);
        ASSERT_NE(bend, nullptr);
        EXPECT_EQ(bend->GetU16(BendBlock::Position), 128);
        EXPECT_EQ(bend->GetI16(BendBlock::BendWidth), c.P1);
        EXPECT_EQ(bend->GetI16(BendBlock::HoldWidth), c.P2);
        EXPECT_EQ(bend->GetI16(BendBlock::ReleaseWidth), c.P3);
        EXPECT_EQ(bend->GetI16(BendBlock::Height), 160);
        EXPECT_EQ(bend->GetU16(BendBlock::Value), 30);
        EXPECT_EQ(t.Score.GetUndoCount(), 1);
    }

    // Type 5 over a type-1 bend at the same time and staff keeps the bend and
    // raises all three points; the same type again changes nothing.
    TEntryScore t;
    t.At(0, 128);
    TCvBend* first = t.Score.InsertBend(119, 1, 30);
    TCvBend* second = t.Score.InsertBend(119, 5, 40);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetI16(BendBlock::ReleaseWidth), 80);
    EXPECT_EQ(first->GetU16(BendBlock::Value), 40);
    // The value 50 is dropped along with the call: with the type unchanged the bend keeps 40 and
    // no third step is recorded.
    EXPECT_EQ(t.Score.InsertBend(119, 5, 50), first);
    EXPECT_EQ(first->GetU16(BendBlock::Value), 40);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
}

} // namespace

} // namespace MarkEntryTestCases
