// Column items, clefs, key and time signatures, barlines.

#include "LayoutFixture.h"

#include <gtest/gtest.h>

namespace ColumnItemsTestCases {

namespace {

// The valid elements of a record that show Item, in pool order.
std::vector<TCvCalcItem*> Placements(const TCvMeasureLayout& r, const TCvItem* item)
{
    std::vector<TCvCalcItem*> found;
    for (int k = 0; k < r.CalcCount; ++k)
        if (r.CalcItems[k].Item == item) found.push_back(&r.CalcItems[k]);
    return found;
}

// The room of a key's or a cancellation's signs as the painter sets them:
// 40 eighths from one to the next, the last glyph's own width (fixed
// metrics: 96 eighths a character at the key's size), and 16 after it.
int SignsRoom(int Signs) { return (Signs - 1) * 40 + 96 + 16; }

} // namespace

TEST(ColumnItems, KeyChangeCancelsTheOldKeysSteps)
{
    // Three sharps, then two flats in measure 4 (the fifth). F, C and G
    // are not altered by two flats: three naturals.
    const int naturals = SignsRoom(3), key = SignsRoom(2);
    enum TBefore { Nothing, EndRepeat, FinalBar };
    for (TBefore before : {Nothing, EndRepeat, FinalBar}) {
        TLayoutScore t;
        TCvMark* sharps = t.Mark(0, 3, 0, 3);
        TCvMark* flats = t.Mark(4, 3, 0, 12);
        if (before != Nothing) t.ColumnMark(3, before == EndRepeat ? 156 : 158, 512);
        t.FormatMeasures();
        const TCvMeasureLayout& q = t.Record(3);
        const TCvMeasureLayout& r = t.Record(4);
        const TCvCalcItem* old = t.Record(3).Parts[0].KeyPlacement;
        ASSERT_EQ(old, sharps->Placement());
        const auto atEnd = Placements(q, flats);
        const auto here = Placements(r, flats);
        EXPECT_EQ(r.Parts[0].KeyPlacement, flats->Placement());
        EXPECT_EQ(r.Parts[0].KeyNonEmpty, 1);
        EXPECT_EQ(flats->Channel, t.Part()->Channel());
        switch (before) {
        case Nothing: // the naturals close measure 3, before its barline
            ASSERT_EQ(atEnd.size(), 1u) << t.Dump(3);
            EXPECT_EQ(atEnd[0]->Flags, pfCancelAtEnd);
            EXPECT_EQ(atEnd[0]->Refs(), std::vector<TCvCalcItem*>{const_cast<TCvCalcItem*>(old)});
            EXPECT_EQ(atEnd[0]->Box, (TRect{0, -120, naturals, 192}));
            EXPECT_EQ(q.CancelWidth, 16 + naturals);
            ASSERT_EQ(here.size(), 1u);
            EXPECT_EQ(here[0]->Box, (TRect{0, -120, key, 192}));
            EXPECT_EQ(r.KeyWidth, 16 + key);
            break;
        case EndRepeat: // after a repeat the naturals open measure 4
            EXPECT_TRUE(atEnd.empty());
            EXPECT_EQ(q.CancelWidth, 0);
            ASSERT_EQ(here.size(), 2u) << t.Dump(4);
            EXPECT_EQ(here[0]->Box, (TRect{0, -120, naturals, 192}));
            EXPECT_EQ(here[0]->Refs().size(), 1u);
            EXPECT_EQ(here[1]->Box, (TRect{naturals, -120, key, 192}));
            EXPECT_TRUE(here[1]->Refs().empty());
            EXPECT_EQ(here[1]->Next, here[0]);
            EXPECT_EQ(r.KeyWidth, 16 + naturals + key);
            break;
        case FinalBar: // a final barline ends the old key without naturals
            EXPECT_TRUE(atEnd.empty());
            ASSERT_EQ(here.size(), 1u);
            EXPECT_EQ(r.KeyWidth, 16 + key);
            break;
        }
    }
}

// At a scale other than 100 every width scales once: the naturals of a key
// change, the new key after their full width, the clef at its size and the
// time signature at its size, so nothing stands on its neighbour.
TEST(ColumnItems, SignsKeepTheirWidthsAtEveryScale)
{
    // Fixed metrics: a character is half the em; the treble clef is measured
    // at size 18 scaled, the 4 of 3/4 in bold text at 80 scaled.
    struct TCase {
        int Scale, ClefPixels, TimeWidth;
    };
    for (const TCase& c : {TCase{50, 6, 26}, TCase{100, 12, 53}, TCase{200, 24, 106}}) {
        SCOPED_TRACE("scale " + std::to_string(c.Scale));
        for (const bool repeat : {true, false}) {
            TLayoutScore t;
            t.Score.SetScale(c.Scale);
            TCvMark* clef = t.Mark(0, 2, 0, 1);
            TCvMark* time = t.ColumnMark(0, 4, 0, 0, 0x0304);
            t.Mark(0, 3, 0, 3);
            TCvMark* flats = t.Mark(4, 3, 0, 12);
            if (repeat) t.ColumnMark(3, 156, 512);
            t.FormatMeasures();
            const int after = t.Score.OffsetAfterTone();
            const int naturals = SignsRoom(3) * c.Scale / 100, key = SignsRoom(2) * c.Scale / 100;
            const auto atEnd = Placements(t.Record(3), flats);
            const auto here = Placements(t.Record(4), flats);
            if (repeat) {
                // Naturals and the new key open measure 4, one after the other.
                ASSERT_EQ(here.size(), 2u) << t.Dump(4);
                EXPECT_EQ(here[0]->Box.Left, 0);
                EXPECT_EQ(here[0]->Box.Right, naturals);
                EXPECT_EQ(here[1]->Box.Left, naturals);
                EXPECT_EQ(here[1]->Box.Right, key);
                EXPECT_EQ(t.Record(4).KeyWidth, after + naturals + key);
            } else {
                ASSERT_EQ(atEnd.size(), 1u) << t.Dump(3);
                EXPECT_EQ(atEnd[0]->Box.Right, naturals);
                EXPECT_EQ(t.Record(3).CancelWidth, after + naturals);
                ASSERT_EQ(here.size(), 1u) << t.Dump(4);
                EXPECT_EQ(here[0]->Box, (TRect{0, -120 * c.Scale / 100, key, 192 * c.Scale / 100}));
                EXPECT_EQ(t.Record(4).KeyWidth, after + key);
            }
            EXPECT_EQ(clef->Placement()->Box, (TRect{0, -96 * c.Scale / 100, c.ClefPixels * 8, 96 * c.Scale / 100}));
            EXPECT_EQ(t.Record(0).ClefWidth, t.Score.OffsetAfterClef() + c.ClefPixels * 8);
            EXPECT_EQ(time->Placement()->Box.Right, c.TimeWidth);
            EXPECT_EQ(t.Record(0).TimeWidth, c.TimeWidth);
        }
        // Offsets, as the pointer drags them, scale with the signs.
        TLayoutScore t;
        t.Score.SetScale(c.Scale);
        TCvMark* clef = t.Mark(0, 2, 0, 1);
        TCvMark* time = t.ColumnMark(0, 4, 0, 0, 0x0304);
        for (TCvMark* m : {clef, time}) {
            m->PutI16(MarkBlock::OffsetX, 40);
            m->PutI16(MarkBlock::OffsetY, -80);
        }
        t.FormatMeasures();
        const int x = 40 * c.Scale / 100, y = -80 * c.Scale / 100;
        EXPECT_EQ(clef->Placement()->Box, (TRect{x, y - 96 * c.Scale / 100, c.ClefPixels * 8, y + 96 * c.Scale / 100}));
        EXPECT_EQ(time->Placement()->Box, (TRect{x, y, c.TimeWidth, y}));
    }
}

TEST(ColumnItems, KeyCancellationsAreMadeOnceWhateverTheFormattings)
{
    TLayoutScore t;
    t.Mark(0, 3, 0, 3);
    TCvMark* flats = t.Mark(1, 3, 0, 12);
    t.FormatMeasures();
    const int before = t.Record(0).CalcCount;
    // Measure 1 formatted again on its own, as when a later page recalculates.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(t.Score.FormatMeasure(0, 1));
    EXPECT_EQ(t.Record(0).CalcCount, before);
    EXPECT_EQ(Placements(t.Record(0), flats).size(), 1u);
}

TEST(ColumnItems, AKeyWithoutAccidentalsShowsTheOldKeysNaturals)
{
    TLayoutScore t(2);
    t.Mark(0, 3, 0, 3);
    TCvMark* none = t.Mark(1, 3, 0, 0);
    t.Staff(1)->SetTablature(true); // no key on a tablature staff
    t.FormatMeasures();
    const auto here = Placements(t.Record(1), none);
    ASSERT_EQ(here.size(), 1u);
    EXPECT_EQ(here[0]->Box.Right, SignsRoom(3)); // the three sharps' naturals
    EXPECT_EQ(here[0]->Reach, 0);                // the staff within its part
    EXPECT_EQ(t.Record(1).KeyWidth, 16 + SignsRoom(3));
    EXPECT_EQ(t.Record(1).Parts[0].KeyNonEmpty, 0);
    EXPECT_TRUE(Placements(t.Record(0), none).empty());
}

TEST(ColumnItems, ClefWidthsAndExtentsByType)
{
    // Pixels at size 18 (fixed metrics: 12 a character) and the vertical
    // extent in eighths, by clef type.
    struct TCase {
        int Type, Pixels, Top, Bottom;
    };
    const TCase cases[] = {
        {1, 12, -96, 96}, {2, 13, 0, 0},     {3, 15, 0, 0},   {4, 16, -96, 96}, {5, 16, -96, 96},   {6, 17, 0, 0},
        {7, 15, 48, 48},  {8, 15, -48, -48}, {9, 15, 96, 96}, {10, 15, 48, 48}, {11, 15, -96, -96}, {12, 18, -96, 96},
        {13, 9, -24, 24}, {14, 8, 0, 0},     {15, 6, 0, 0},   {0, 0, 0, 0},     {99, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        TCvMark* clef = t.Mark(0, 2, 0, c.Type);
        clef->PutU8(MarkBlock::FontIndex, 9); // no such symbol font: the first
        t.FormatMeasures();
        EXPECT_EQ(clef->Placement()->Box, (TRect{0, c.Top, c.Pixels * 8, c.Bottom})) << "type " << c.Type;
        EXPECT_EQ(t.Record(0).ClefWidth, 16 + c.Pixels * 8) << "type " << c.Type;
        EXPECT_EQ(t.Record(0).Parts[0].Staves[0].ClefAtStart, 1);
        EXPECT_EQ(t.Record(0).Parts[0].Staves[0].ClefPlacement, clef->Placement());
    }
}

TEST(ColumnItems, RehearsalMarksCountLettersFromA)
{
    TLayoutScore t;
    TCvMark* c = t.ColumnMark(0, 28, 0, 0, 3);
    TCvMark* d = t.ColumnMark(1, 28, 0, 0, 0);
    TCvMark* number = t.ColumnMark(2, 28, 0, 0, 0);
    number->PutI16(MarkBlock::Flags, -128); // shown as a number
    TCvMark* framed = t.ColumnMark(3, 28, 0, 0, 0);
    framed->PutU8(MarkBlock::Flags, 0x08);
    TCodeMetricsScope metrics;
    t.FormatMeasures();
    // Size 80 is an em of 107 pixels.
    EXPECT_EQ(c->Placement()->Box.Right, 107 + 'C');
    EXPECT_EQ(d->Placement()->Box.Right, 107 + 'D');
    EXPECT_EQ(number->Placement()->Box.Right, 107 + '5');
    EXPECT_EQ(framed->Placement()->Box.Right, 107 + 'F' + 64);
    EXPECT_EQ(d->Placement()->Box, (TRect{-(107 + 'D') / 2, -144, 107 + 'D', 0}));
    EXPECT_EQ(t.Record(3).Rehearsal, 6);
    EXPECT_EQ(t.Record(1).RehearsalItem, d);
}

TEST(ColumnItems, BarlinesAreClampedAndJoinTheirStaffGroups)
{
    TLayoutScore t(3);
    t.Staff(2)->Block()[TCvStaff::TSettings::Interval] = 7; // a group of its own
    TCvMark* end = t.ColumnMark(0, 156, 512);
    end->PutI16(MarkBlock::OffsetX, 3000);
    t.FormatMeasures();
    EXPECT_EQ(end->GetI16(MarkBlock::OffsetX), 1000);
    const auto segments = Placements(t.Record(0), end);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0]->Box, (TRect{1000, 0, 64, 0}));
    EXPECT_EQ(segments[0]->FirstRow, 0);
    EXPECT_EQ(segments[0]->LastRow, 1);
    EXPECT_EQ(segments[1]->FirstRow, 2);
    EXPECT_EQ(segments[1]->LastRow, 2);
    EXPECT_EQ(end->Placement(), segments[1]);
    EXPECT_EQ(segments[1]->Next, segments[0]);
    EXPECT_EQ(t.Record(0).RepeatEndWidth, 48);
    // The column's barline ends the measure: no segments of its own.
    EXPECT_TRUE(t.Roles(0, prBarline).empty());
}

TEST(ColumnItems, DefaultBarlineSegmentsRunOverStavesOfOneGroupWord)
{
    struct TCase {
        std::vector<int> Parts;     // staves per part
        std::vector<int16_t> Words; // barline group word of each staff
        std::string Segments;
    };
    const TCase cases[] = {
        {{3}, {0, 0, 0}, "0-2 "},
        {{2, 1}, {4, 4, 4}, "0-2 "}, // across parts
        {{5}, {0, 0, 5, 5, 0}, "0-1 2-3 4-4 "},
        {{1, 1}, {1, 2}, "0-0 1-1 "},
    };
    for (const TCase& c : cases) {
        TLayoutScore t(c.Parts[0]);
        for (size_t p = 1; p < c.Parts.size(); ++p) t.AddPart(c.Parts[p]);
        size_t k = 0;
        for (size_t p = 0; p < c.Parts.size(); ++p)
            for (int s = 0; s < c.Parts[p]; ++s, ++k) {
                TCvStaff* staff = t.Staff(s, static_cast<int>(p));
                staff->Block()[TCvStaff::TSettings::Interval] = static_cast<uint8_t>(c.Words[k]);
                staff->Block()[TCvStaff::TSettings::Interval + 1] = 0;
            }
        t.Measure(0);
        t.FormatMeasures();
        std::string segments;
        for (const TCvCalcItem* e : t.Roles(0, prBarline)) {
            segments += std::to_string(e->FirstRow) + "-" + std::to_string(e->LastRow) + " ";
            EXPECT_EQ(e->Item, nullptr);
            EXPECT_EQ(e->Staff->RowIndex, e->FirstRow);
            EXPECT_EQ(e->Box, (TRect{-20, 0, 16, 0}));
        }
        EXPECT_EQ(segments, c.Segments) << t.Dump(0);
    }
}

TEST(ColumnItems, TimeSignaturesStandOnEveryStaff)
{
    struct TCase {
        uint16_t Code;
        uint8_t Style;
        int Width;
    };
    // Size 144 is an em of 192 pixels; bold text at 80 an em of 107.
    const TCase cases[] = {
        {0x0404, 1, 192 + '\''}, {0x0204, 2, 192 + '('},       {0x0404, 2, 192 + '('},
        {0x0304, 1, 107 + '4'},  {0x0C08, 0, 107 + '1' + '2'}, // the wider of the two numbers
    };
    for (const TCase& c : cases) {
        TLayoutScore t(2);
        TCvMark* time = t.ColumnMark(0, 4, 0, 0, c.Code);
        time->PutU8(MarkBlock::Flags, c.Style);
        time->PutI16(MarkBlock::OffsetX, 5);
        TCodeMetricsScope metrics;
        t.FormatMeasures();
        const auto placements = Placements(t.Record(0), time);
        ASSERT_EQ(placements.size(), 2u);
        EXPECT_EQ(placements[1]->Box, (TRect{5, 0, c.Width, 0})) << std::hex << c.Code;
        EXPECT_EQ(placements[1]->FirstRow, 1);
        EXPECT_EQ(time->Placement(), placements[1]);
        EXPECT_EQ(t.Record(0).TimeWidth, c.Width);
    }
}

} // namespace ColumnItemsTestCases
