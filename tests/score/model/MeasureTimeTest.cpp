/*
 * Checks how a measure keeps its voices in time while gaps are filled with rests, ranges cleared,
 * time inserted or removed, tuplets laid out and rests merged. Voices are built through the
 * fixture from short strings and, after calls on the measure, compared in the same notation. N, R,
 * r and S are a note, a rest, a hidden rest and a slash item, followed by start and written
 * length, then the ticks really taken where they differ: N43:64/42 starts at 43, is written 64 and
 * lasts 42. Edits may leave holes in a voice; FillGap and FillWithRests close them.
 */
#include "MeasureFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace MeasureTimeTestCases {

namespace {

// The high byte holds the beats, the low byte the denominator, and a whole note has 512 ticks:
// 0x0608 gives 6 * 512 / 8 = 384 ticks and 0x0304 gives 3 * 128 = 384, while 0x0404 and 0x0202
// both give 512.
constexpr uint16_t Time44 = 0x0404, Time34 = 0x0304, Time68 = 0x0608, Time22 = 0x0202;
// The widths add up to exactly 128, so the places start at 0, 43 and 85 and the tuplet ends on the
// next quarter. Three equal widths could not do that.
const std::vector<uint16_t> Triplet{43, 42, 43}; // three eighths in the time of two

// Measure repeats and tuplets do not show in a voice's string, so they are counted by kind over
// the whole measure.
int CountKind(const TCvMeasure& m, uint8_t kind)
{
    return static_cast<int>(
        std::count_if(m.Items().begin(), m.Items().end(), [kind](const TCvItem* i) { return i->Kind() == kind; }));
}

} // namespace

// FillGap ---------------------------------------------------------------------

struct TFillGapCase {
    const char* Name;
    uint16_t Signature;
    // Beat 0 lets FillGap take the beat from the signature. To may lie past the end of the
    // measure.
    int From, To, Beat;
    const char* Expected;
};

class FillGapTest : public testing::TestWithParam<TFillGapCase> {};

TEST_P(FillGapTest, RestsFollowTheBeatGrid)
{
    const TFillGapCase& c = GetParam();
    TMeasureFixture f(1, 1, c.Signature);
    f.M->FillGap(0, c.From, c.To, -1, c.Beat);
    EXPECT_EQ(f.Voice(0), c.Expected);
}

// In OffBeatIn44 the next beat is 32 away from 96, so the first rest is 32; at 128 there are 384
// ticks left, which give 256 and then 128. With the measure length as beat, the way from 96 is 416
// = 256 + 128 + 32, and its smallest part comes first: 32, then 128, then 256. A single tick gets
// no rest, so a gap from 0 to 3 ends after a rest of 2.
INSTANTIATE_TEST_SUITE_P(Cases, FillGapTest,
                         testing::Values(
                             // Up to the next beat by a power of two dividing the way, then the largest that fits.
                             TFillGapCase{"OffBeatIn44", Time44, 96, 512, 0, "R96:32 R128:256 R384:128"},
                             TFillGapCase{"WholeMeasure", Time44, 0, 512, 0, "R0:512"},
                             TFillGapCase{"EndLimitedToTheMeasure", Time34, 0, 512, 0, "R0:256 R256:128"},
                             TFillGapCase{"SixEight", Time68, 32, 384, 0, "R32:32 R64:256 R320:64"},
                             TFillGapCase{"MeasureLengthAsBeat", Time44, 96, 512, 512, "R96:32 R128:128 R256:256"},
                             TFillGapCase{"ZeroDenominatorIsFourFour", 0x0400, 96, 512, 0, "R96:32 R128:256 R384:128"},
                             TFillGapCase{"ZeroSignatureIsFourFour", 0x0000, 0, 512, 0, "R0:512"},
                             TFillGapCase{"OneTickLeftEndsTheLoop", Time44, 0, 3, 128, "R0:2"}),
                         [](const testing::TestParamInfo<TFillGapCase>& i) { return i.param.Name; });

TEST(MeasureFill, FillGapWithoutRecordFillsUpToItsEnd)
{
    TMeasureFixture f;
    // Without the record there is no signature to give a beat or a measure end, so To alone limits
    // the gap.
    f.M->Layout = nullptr;
    f.M->FillGap(0, 64, 320, -1, 0);
    EXPECT_EQ(f.Voice(0), "R64:256"); // the way to the end is the beat
}

TEST(MeasureFill, FillGapInsideTupletTakesItsPlaces)
{
    TMeasureFixture f;
    f.Tuplet(0, 128, 3, 64, Triplet);
    // Each rest is written as 64 but lasts as long as its place: 128 + 43 = 171, 171 + 42 = 213,
    // 213 + 43 = 256.
    f.M->FillGap(0, 128, 256, -1, 0);
    EXPECT_EQ(f.Voice(0), "R128:64/43 R171:64/42 R213:64/43");

    // A gap that starts inside a place takes the rest of it, halved until it fits.
    TMeasureFixture g;
    g.Tuplet(0, 0, 3, 64, Triplet);
    // The third place starts at 85 and is 43 wide, but only 22 ticks are free. One halving gives
    // 43 / 2 = 21 ticks and a written length of 32; the tick from 106 to 107 stays empty.
    g.M->FillGap(0, 85, 107, -1, 0);
    EXPECT_EQ(g.Voice(0), "R85:32/21");
}

TEST(MeasureFill, FillGapSkipsAnEmptySecondaryVoiceAndOffsetsRests)
{
    TMeasureFixture f(1, 2);
    // Only voice 0 is marked for this staff, so FillWithRests passes over voice 1 as long as it is
    // empty. The direct call of FillGap below fills it all the same.
    f.M->StaffVoices[0] = 0x01;
    f.Note(0, 0, 256);
    f.M->FillWithRests(false, 0, false, -1);
    EXPECT_EQ(f.Voice(1), "");
    EXPECT_EQ(f.Voice(0), "N0:256 R256:256");
    // With two voices in the staff the rests are moved apart, by -96 in the first voice and by 96
    // in the second.
    EXPECT_EQ(f.M->GetItem(1)->GetI16(PauseBlock::Offset), -96);
    f.M->FillGap(1, 256, 512, -1, 0);
    EXPECT_EQ(f.Voice(1), "r256:256"); // hidden: no note of its own follows
    EXPECT_EQ(f.M->GetItem(f.M->ItemCount() - 1)->GetI16(PauseBlock::Offset), 96);
}

TEST(MeasureFill, NewRestsTakeTheScoreColourAndFont)
{
    TMeasureFixture f;
    f.Score.TextColor = 0x00123456;
    f.Score.SymbolFontIndex = 1;
    f.M->FillGap(0, 0, 128, -1, 0);
    ASSERT_EQ(f.M->ItemCount(), 1);
    EXPECT_EQ(f.M->GetItem(0)->GetU32(PauseBlock::Color), 0x00123456u);
    EXPECT_EQ(f.M->GetItem(0)->GetU8(PauseBlock::FontIndex), 1);
}

// FillWithRests and ShowRests ----------------------------------------------------

TEST(MeasureFill, FillWithRestsDividesTheWayToTheMeasureEnd)
{
    TMeasureFixture f;
    f.Note(0, 0, 64, 96);
    // The gap is split by the way to the measure's end, not by the beat: from 96 this gives 32,
    // 128, 256, where FillGap with beat 0 gives 32, 256, 128.
    f.M->FillWithRests(false, 0, false, -1);
    EXPECT_EQ(f.Voice(0), "N0:64/96 R96:32 R128:128 R256:256");
}

TEST(MeasureFill, FillWithRestsFillsEveryGapOfEveryVoiceInItsStaves)
{
    // Voice keys go up by sixteen per staff: 0 and 1 belong to the first staff, 16 and 17 to the
    // second. The last argument of FillWithRests picks the staff, so voice 17 stays empty until
    // the call with 1.
    TMeasureFixture f(2, 2);
    f.Score.AutoFillMeasure = fmAll;
    f.Build(0, "N128:128");
    f.Build(1, "N0:64 N256:64");
    f.Build(16, "N0:512");
    f.M->FillWithRests(false, 0, false, 0);
    EXPECT_EQ(f.Voice(0), "R0:128 N128:128 R256:256");
    EXPECT_EQ(f.Voice(1), "N0:64 R64:64 R128:128 N256:64 R320:64 R384:128");
    EXPECT_EQ(f.Voice(17), "");
    f.M->FillWithRests(false, 0, false, 1);
    EXPECT_EQ(f.Voice(17), "R0:512");
}

TEST(MeasureFill, HiddenRestsAfterTheLastNoteAndShowRests)
{
    TMeasureFixture f;
    // With fmNone the rest before the last note is still visible. The one after it is created too,
    // but hidden, so the voice covers the measure either way.
    f.Score.AutoFillMeasure = fmNone;
    f.Note(0, 128, 128);
    f.M->FillWithRests(false, 0, false, -1);
    EXPECT_EQ(f.Voice(0), "R0:128 N128:128 r256:256");

    // The flags are overwritten by hand to check that ShowRests works visibility out anew: shown
    // before the last note, hidden after it.
    f.M->GetItem(0)->PutU8(PauseBlock::Flags, 0x80);
    f.M->ShowRests(0);
    EXPECT_EQ(f.Voice(0), "R0:128 N128:128 r256:256");
}

TEST(MeasureFill, FirstVoiceOnlyFillsVisiblyWithFmFirst)
{
    TMeasureFixture f(1, 2);
    // Both voices get the same rests at the same places; fmFirst only decides that those of the
    // second voice are hidden.
    f.Score.AutoFillMeasure = fmFirst;
    f.Build(0, "N0:128");
    f.Build(1, "N0:128");
    f.M->FillWithRests(false, 0, false, -1);
    EXPECT_EQ(f.Voice(0), "N0:128 R128:128 R256:256");
    EXPECT_EQ(f.Voice(1), "N0:128 r128:128 r256:256");
}

TEST(MeasureFill, ClearEmptyVoice)
{
    // Without WholeRest a cleared voice stays empty, unless the same voice has a note in a later
    // measure; then it gets its whole rest anyway. That rest is written as 512 in three four too,
    // but lasts only 384.
    struct TCase {
        uint16_t Signature;
        bool WholeRest;
        bool LaterNote;
        const char* Expected;
    } cases[] = {
        {Time44, true, false, "R0:512"},
        {Time44, false, false, ""},
        {Time44, false, true, "R0:512"},
        // The whole rest of an empty measure takes no more time than the measure.
        {Time34, true, false, "R0:512/384"},
    };
    for (const TCase& c : cases) {
        TMeasureFixture f(1, 1, c.Signature, 2);
        f.Build(0, "R0:128 R128:128 R256:256");
        if (c.LaterNote) f.Note(0, 0, 128, -1, 35, f.Part->GetMeasure(1));
        // True as the first argument removes the rests of a voice that holds nothing else.
        f.M->FillWithRests(true, 0, c.WholeRest, -1);
        EXPECT_EQ(f.Voice(0), c.Expected) << c.Expected;
    }

    // A voice beside notes of another voice of its staff only loses its rests.
    TMeasureFixture g(1, 2);
    g.Build(0, "N0:512");
    g.Build(1, "R0:512");
    g.M->FillWithRests(true, 0, true, -1);
    EXPECT_EQ(g.Voice(1), "");
    EXPECT_EQ(g.Voice(0), "N0:512");
}

TEST(MeasureFill, WithoutRecordNothingIsFilled)
{
    TMeasureFixture f;
    f.M->Layout = nullptr;
    // The second argument is the length to fill when there is no record: 0 leaves nothing to do,
    // 256 gives one rest of 256.
    f.M->FillWithRests(false, 0, false, -1);
    EXPECT_EQ(f.M->ItemCount(), 0);
    f.M->FillWithRests(false, 256, false, -1);
    EXPECT_EQ(f.Voice(0), "R0:256");
}

TEST(MeasureFill, AllVoicesAsOneFillOnceForVoiceZero)
{
    TMeasureFixture f(2, 1);
    // With this flag the two staves count as one voice: the notes at 0 and 128 together cover the
    // first 256 ticks, so one rest at 256 is enough, and it goes into voice 0. Taken alone, voice
    // 0 would need a rest at 128 and voice 16 one at 0.
    f.M->Block()[TCvMeasure::TSettings::Flags] = TCvMeasure::mfAllVoices;
    f.Build(0, "N0:128");
    f.Build(16, "N128:128");
    f.M->FillWithRests(false, 0, false, -1);
    EXPECT_EQ(f.Voice(0), "N0:128 R256:256");
    EXPECT_EQ(f.Voice(16), "N128:128");
}

// ClearRange --------------------------------------------------------------------

TEST(MeasureTime, ClearRange)
{
    TMeasureFixture f;
    f.Build(0, "N0:128 N128:128 R256:128 S384:128");
    f.Build(1, "N0:512");
    // No item of the voice reaches past 512, so nothing is freed and the result is -1.
    EXPECT_EQ(f.M->ClearRange(0, 512, 64, nullptr), -1);

    std::vector<TCvItem*> selection{f.M->GetItem(0), f.M->GetItem(1), f.M->GetItem(2)};
    // Two items start at 0 and may be listed in either order, so the one of voice 1 is found by
    // its key. It must stay selected, since only voice 0 is cleared.
    TCvItem* kept = selection[0]->GetU8(NoteBlock::VoiceKey) == 1 ? selection[0] : selection[1];
    auto* repeat = static_cast<TCvMark*>(CvEditor::CreateItem(41, f.M));
    repeat->PutU16(MarkBlock::Position, 500);
    // The range from 100 to 150 touches the notes at 0 and at 128. Both go whole, none is cut, and
    // the result is the end of the last one, 256, so the caller learns how far the hole really
    // reaches. Freed items also leave the selection, which would otherwise keep dangling pointers.
    EXPECT_EQ(f.M->ClearRange(0, 100, 50, &selection), 256);
    EXPECT_EQ(f.Voice(0), "R256:128 S384:128");
    EXPECT_EQ(f.Voice(1), "N0:512");
    EXPECT_EQ(CountKind(*f.M, 41), 0); // measure repeats go wherever they stand
    EXPECT_EQ(selection, std::vector<TCvItem*>{kept});

    // From 300 to 400 the range touches the rest that ends at 384 and the slash item that ends at
    // 512, hence 512.
    EXPECT_EQ(f.M->ClearRange(0, 300, 100, nullptr), 512);
    EXPECT_EQ(f.Voice(0), "");
}

// InsertTime and RemoveTime ---------------------------------------------------------

struct TInsertCase {
    const char* Name;
    const char* Before;
    int Position, Amount;
    const char* After;
};

class InsertTimeTest : public testing::TestWithParam<TInsertCase> {};

TEST_P(InsertTimeTest, KeepsTheVoiceInsideTheMeasure)
{
    const TInsertCase& c = GetParam();
    TMeasureFixture f;
    f.Build(0, c.Before);
    EXPECT_EQ(f.M->InsertTime(0, c.Position, c.Amount, nullptr), -1);
    EXPECT_EQ(f.Voice(0), c.After);
}

// An item moves if it ends after Position, even when it starts before: at 500 the note from 496 to
// 504 moves, the one that ends at 496 does not. An item that then runs past the measure is halved,
// in written length and ticks alike: 256/384 moved to 256 would end at 640, so it becomes 128/192
// and ends at 448. An item whose start reaches the measure's end goes. Halving can leave a hole at
// the end, as these cases show before any filling.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertTimeTest,
    testing::Values(
        TInsertCase{"QuarterFreesTheLastQuarter", "N0:128 N128:128 N256:128 N384:128", 0, 128,
                    "N128:128 N256:128 N384:128"},
        TInsertCase{"EighthHalvesTheLastQuarter", "N0:128 N128:128 N256:128 N384:128", 0, 64,
                    "N64:128 N192:128 N320:128 N448:64"},
        TInsertCase{"DottedHalfHalvedBoth", "N0:128 N128:256/384", 0, 128, "N128:128 N256:128/192"},
        TInsertCase{"OnlyLaterItemsMove", "N0:128 N128:128 R256:256", 128, 64, "N0:128 N192:128 R320:128"},
        TInsertCase{"SlashItemHalved", "S0:512", 0, 128, "S128:256"},
        TInsertCase{"RestHalved", "R0:256 R256:256", 256, 128, "R0:256 R384:128"},
        // A 64th that still ends past the measure after the last halving goes.
        TInsertCase{"ShortestNoteFreedWhenItStillEndsPast", "N0:256 N256:128 N384:64 N448:32 N480:16 N496:8 N504:8",
                    500, 4, "N0:256 N256:128 N384:64 N448:32 N480:16 N500:8"},
        TInsertCase{"HalvedOnceFitsOffTheGrid", "N0:256 N256:128 N384:128", 400, 6, "N0:256 N256:128 N390:64"}),
    [](const testing::TestParamInfo<TInsertCase>& i) { return i.param.Name; });

TEST(MeasureTime, InsertTimeFreesMeasureRepeatsAndMovesTuplets)
{
    TMeasureFixture f;
    f.Build(0, "N0:128 N128:64/43 N171:64/42 N213:64/43 N256:256");
    TCvMark* tuplet = f.Tuplet(0, 128, 3, 64, Triplet);
    auto* repeat = static_cast<TCvMark*>(CvEditor::CreateItem(41, f.M));
    repeat->PutU8(MarkBlock::VoiceKey, 0);
    // The tuplet mark and its members move by the same 64, from 128 to 192 and from 171 to 235, so
    // the members stay on their places. The last note would end at 320 + 256 = 576 and is halved
    // to 128.
    f.M->InsertTime(0, 0, 64, nullptr);
    EXPECT_EQ(f.Voice(0), "N64:128 N192:64/43 N235:64/42 N277:64/43 N320:128");
    EXPECT_EQ(tuplet->GetU16(MarkBlock::Position), 192);
    EXPECT_EQ(CountKind(*f.M, 41), 0);
}

TEST(MeasureTime, InsertTimeFreesATupletPushedPastTheEnd)
{
    TMeasureFixture f;
    f.Build(0, "N0:128 N128:128 N256:128 N384:64/43 N427:64/42 N469:64/43");
    f.Tuplet(0, 384, 3, 64, Triplet);
    std::vector<TCvItem*> list(f.M->Items().begin(), f.M->Items().end());
    // Moved to 448, the tuplet would end at 576. It is not halved like a plain note: the mark and
    // its three members go together, and these four also leave the list of seven.
    f.M->InsertTime(0, 0, 64, &list);
    EXPECT_EQ(f.Voice(0), "N64:128 N192:128 N320:128");
    EXPECT_EQ(CountKind(*f.M, ikTuplet), 0);
    EXPECT_EQ(list.size(), 3u);
}

TEST(MeasureTime, InsertTimeFreesEveryTupletPushedPastTheEnd)
{
    // The first tuplet reaches the end exactly and stays; the second passes it.
    TMeasureFixture f(1, 1, Time34);
    f.Build(0, "N0:128 N128:64/43 N171:64/42 N213:64/43 N256:64/43 N299:64/42 N341:64/43");
    TCvMark* kept = f.Tuplet(0, 128, 3, 64, Triplet);
    f.Tuplet(0, 256, 3, 64, Triplet);
    f.M->InsertTime(0, 0, 128, nullptr);
    EXPECT_EQ(f.Voice(0), "N128:128 N256:64/43 N299:64/42 N341:64/43");
    EXPECT_EQ(CountKind(*f.M, ikTuplet), 1);
    EXPECT_EQ(kept->GetU16(MarkBlock::Position), 256);
}

TEST(MeasureTime, InsertTimeInsideATupletStaysInIt)
{
    TMeasureFixture f;
    f.Build(0, "N0:64/43 N43:64/42 N85:64/43 N128:128 N256:256");
    f.Tuplet(0, 0, 3, 64, Triplet);
    // Only members of the tuplet move. The one at 43 goes to 85; the last would go to 127 and end
    // at 170, past the tuplet's end at 128, so it is freed. The moved note keeps its 42 ticks
    // although the place at 85 is 43 wide: the places are dealt out again only by ApplyTuplet.
    f.M->InsertTime(0, 43, 42, nullptr);
    EXPECT_EQ(f.Voice(0), "N0:64/43 N85:64/42 N128:128 N256:256");
}

TEST(MeasureTime, RemoveTime)
{
    TMeasureFixture f;
    f.Build(0, "N0:128 N256:128 N384:128");
    // Later items are pulled forward by 128, and the last quarter of the measure is left open for
    // rests.
    f.M->RemoveTime(0, 128, 128);
    EXPECT_EQ(f.Voice(0), "N0:128 N128:128 N256:128");

    // Positions never run below the point the time is taken out at.
    TMeasureFixture g;
    g.Build(0, "N64:64");
    g.M->RemoveTime(0, 0, 128);
    EXPECT_EQ(g.Voice(0), "N0:64");

    // Inside a tuplet the tuplet is laid out again.
    TMeasureFixture t;
    t.Build(0, "N0:64/40 N50:64/40 N90:64/38");
    TCvMark* tuplet = t.Tuplet(0, 0, 3, 64, Triplet);
    // Taking out 5 ticks does not shift the members by 5: they land on the exact places 0, 43 and
    // 85, and the tuplet itself stays at 0.
    t.M->RemoveTime(0, 10, 5);
    EXPECT_EQ(t.Voice(0), "N0:64/43 N43:64/42 N85:64/43");
    EXPECT_EQ(tuplet->GetU16(MarkBlock::Position), 0);
}

// ApplyTuplet -------------------------------------------------------------------------

struct TTupletCase {
    const char* Name;
    int Number;
    std::vector<uint16_t> Widths;
    const char* Before;
    const char* After;
};

class ApplyTupletTest : public testing::TestWithParam<TTupletCase> {};

TEST_P(ApplyTupletTest, LaysTheNotesOutByTheTable)
{
    const TTupletCase& c = GetParam();
    TMeasureFixture f;
    f.Build(0, c.Before);
    f.M->ApplyTuplet(f.Tuplet(0, 0, c.Number, 64, c.Widths));
    EXPECT_EQ(f.Voice(0), c.After);
}

// A place starts at the sum of the widths before it, so the quintuplet's fourth note stands at 26
// + 26 + 25 = 77. Shorter notes share a place: two of 32 in the place of 42 last 21 each and start
// at 43 and 64. Notes with the same start are a chord and use up one place together. The old
// starts serve only for order and for finding chords.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyTupletTest,
    testing::Values(TTupletCase{"Eighths", 3, Triplet, "N0:64 N40:64 N80:64 N128:128",
                                "N0:64/43 N43:64/42 N85:64/43 N128:128"},
                    TTupletCase{"SixteenthsShareAPlace", 3, Triplet, "N0:64 N40:32 N60:32 N80:64",
                                "N0:64/43 N43:32/21 N64:32/21 N85:64/43"},
                    TTupletCase{"RestsToo", 3, Triplet, "R0:64 N40:64 R80:64", "R0:64/43 N43:64/42 R85:64/43"},
                    TTupletCase{"ChordAdvancesOnce", 3, Triplet, "N0:64 N0:64 N40:64 N80:64",
                                "N0:64/43 N0:64/43 N43:64/42 N85:64/43"},
                    TTupletCase{"ThreeNoteChord", 3, Triplet, "N0:64 N40:64 N40:64 N40:64 N80:64",
                                "N0:64/43 N43:64/42 N43:64/42 N43:64/42 N85:64/43"},
                    TTupletCase{"QuintupletOfSixteenths",
                                5,
                                {26, 26, 25, 26, 25},
                                "N0:64 N26:64 N52:64 N78:64 N104:64",
                                "N0:64/26 N26:64/26 N52:64/25 N77:64/26 N103:64/25"},
                    // More notes than places: those past the table keep their times.
                    TTupletCase{"MoreNotesThanPlaces", 3, Triplet, "N0:64 N30:64 N60:64 N90:64",
                                "N0:64/43 N43:64/42 N85:64/43 N90:64"},
                    TTupletCase{"TableShorterThanNumber", 3, {43}, "N0:64 N40:64 N80:64", "N0:64/43 N40:64 N80:64"},
                    TTupletCase{"NumberZero", 0, {}, "N0:64 N40:64", "N0:64 N40:64"}),
    [](const testing::TestParamInfo<TTupletCase>& i) { return i.param.Name; });

TEST(MeasureTime, ApplyTupletIgnoresOtherItems)
{
    TMeasureFixture f;
    f.Build(0, "N0:64 N40:64");
    // Neither null nor an item that is not a tuplet changes anything.
    f.M->ApplyTuplet(nullptr);
    f.M->ApplyTuplet(f.M->GetItem(0));
    EXPECT_EQ(f.Voice(0), "N0:64 N40:64");
}

// MergeRests --------------------------------------------------------------------------

struct TMergeCase {
    const char* Name;
    uint16_t Signature;
    const char* Before;
    int From, To;
    const char* After;
};

class MergeRestsTest : public testing::TestWithParam<TMergeCase> {};

TEST_P(MergeRestsTest, JoinsRunsWithinABeat)
{
    const TMergeCase& c = GetParam();
    TMeasureFixture f(1, 1, c.Signature);
    f.Build(0, c.Before);
    f.M->MergeRests(0, c.From, c.To);
    EXPECT_EQ(f.Voice(0), c.After);
}

// The beat at 128 keeps the rests at 64 and 128 apart. Three rests of 32 make 96, which no plain
// rest can hold, so they become 64 and 32. A dotted rest is not joined, even where 96 + 32 would
// fill the beat. In two two the beat is 256 and takes in 64 + 64 + 128; with denominator 0 it is
// 128, so only the first two join. A rest that starts before From is not joined either.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRestsTest,
    testing::Values(
        TMergeCase{"TwoEighths", Time44, "R0:64 R64:64 N128:384", 0, 512, "R0:128 N128:384"},
        TMergeCase{"AcrossBeatsNothing", Time44, "N0:64 R64:64 R128:64 N192:320", 0, 512,
                   "N0:64 R64:64 R128:64 N192:320"},
        TMergeCase{"ThreeSixteenthsAndAnEighth", Time44, "R0:32 R32:32 R64:32 N96:32 R128:32 R160:32 R192:64", 0, 512,
                   "R0:64 R64:32 N96:32 R128:128"},
        TMergeCase{"DottedRestLeftAlone", Time44, "R0:64/96 R96:32", 0, 512, "R0:64/96 R96:32"},
        TMergeCase{"HalfBeatsInTwoTwo", Time22, "R0:64 R64:64 R128:128 N256:256", 0, 512, "R0:256 N256:256"},
        TMergeCase{"ZeroDenominatorIsAQuarterBeat", 0x0200, "R0:64 R64:64 R128:128", 0, 512, "R0:128 R128:128"},
        TMergeCase{"OutsideFromTo", Time44, "R0:64 R64:64", 64, 512, "R0:64 R64:64"}),
    [](const testing::TestParamInfo<TMergeCase>& i) { return i.param.Name; });

} // namespace MeasureTimeTestCases
