/*
 * Checks the page settings of a score: conversion, storage, bounds and notification. The eight
 * main lengths are kept as tenths of a millimetre, as ten-byte extended values inside one 132-byte
 * block, and are converted to the page's current unit when set or read through the unit-based
 * accessors. Saving writes that block as the first section of a chunk, and loading brings damaged
 * lengths back into range. Changes tell the score what to redo, which the tests observe through a
 * view, an event log and an update bracket left open.
 */
#include "score/model/Page.h"

#include "platform/Extended.h"
#include "score/model/Score.h"
#include "ScoreFileSamples.h"
#include "ScoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace PageTestCases {

namespace {

// Reads a length straight from the stored block, past the accessors, so that a test can show that
// the block and the value reported by Tenths agree.
double Stored(const TCvPage& page, size_t offset) { return Extended::ToDouble(&page.Block()[offset]); }

// A score shown in a view; the bracket stays open so that the view records
// which repaints were asked for.
struct TPageFixture {
    TCvScore Score;
    TCountingHost Host;
    TCvWindow View;
    TEventLog Log{Score};
    // Log and Page are bound to Score while the members are initialized, so Score has to stay
    // declared before them.
    TCvPage& Page = *Score.Page();

    TPageFixture()
    {
        View.SetHost(&Host);
        View.SetScore(&Score);
        Score.BeginUpdate();
        // Attaching the view can itself log events and ask for a layout. Both traces are wiped
        // here, so whatever a test finds later comes from its own change; -1 means that no page
        // waits for recalculation.
        Log.Clear();
        Score.PendingPage = -1;
    }
    // Detaches the view in the destructor's body, while the score, the host and the log all still
    // exist.
    ~TPageFixture() { View.SetScore(nullptr); }
};

} // namespace

TEST(PageUnits, ConvertBothWays)
{
    // 254 tenths of a millimetre are 25.4 mm or one inch, and pixels are counted at 96 per inch:
    // 15.875 * 96 / 254 = 6.
    struct TCase {
        TCvMetrix Unit;
        double Tenths, Shown;
    } cases[] = {
        {rmMM, 254, 25.4},    {rmMM, 15.875, 1.5875},  {rmInches, 254, 1.0},
        {rmInches, 127, 0.5}, {rmPixels, 15.875, 6.0}, {rmPixels, 2100, 2100 * 96 / 254.0},
    };
    for (const TCase& c : cases) {
        EXPECT_NEAR(CvEditor::UnitsToMetrix(c.Unit, c.Tenths), c.Shown, 1e-9) << int(c.Unit) << " " << c.Tenths;
        EXPECT_NEAR(CvEditor::MetrixToUnits(c.Unit, c.Shown), c.Tenths, 1e-9) << int(c.Unit) << " " << c.Shown;
    }
}

TEST(Page, DefaultsAndStoredChunk)
{
    TCvScore score;
    const TCvPage& page = *score.Page();
    EXPECT_EQ(page.Color(), clWhite);
    // In tenths and in the order of the dimension indices: width, height, left, top, right and
    // bottom margin, interval, line space. The width of 1000 is therefore 100 mm.
    const double defaults[] = {1000, 800, 100, 100, 100, 100, 120, 15.875};
    for (int i = 0; i < TCvPage::DimensionCount; ++i) EXPECT_EQ(page.Tenths(i), defaults[i]) << i;
    EXPECT_EQ(Stored(page, TCvPage::TBlock::TopMargin), 100);
    EXPECT_EQ(page.PaperSize(), Custom);
    EXPECT_EQ(page.Orientation(), poPortrait);
    EXPECT_EQ(page.Metrix(), rmMM);
    EXPECT_EQ(page.Width(), 100.0); // millimetres
    // The valid indices are 0 to 7; one on either side of them reads as 0 instead of reaching
    // outside the block.
    EXPECT_EQ(page.GetDimension(8), 0);
    EXPECT_EQ(page.GetDimension(-1), 0);

    TMemoryStream s;
    page.SaveToStream(s);
    const std::vector<uint8_t>& b = s.Bytes();
    // The chunk is a four-byte length, a two-byte section count, a two-byte block size and the
    // 132-byte block, 140 bytes together. The length does not count itself, hence 136.
    ASSERT_EQ(b.size(), 140u);
    EXPECT_EQ(Bytes::GetI32(&b[0]), 136);
    EXPECT_EQ(Bytes::GetU16(&b[4]), 1);
    EXPECT_EQ(Bytes::GetU16(&b[6]), 132);
    EXPECT_TRUE(std::equal(page.Block().begin(), page.Block().end(), b.begin() + 8));
    // A width takes ten bytes, and the gap up to the height is padding that has to be written as
    // zeros.
    for (size_t filler = TCvPage::TBlock::Width + 10; filler < TCvPage::TBlock::Height; ++filler)
        EXPECT_EQ(b[8 + filler], 0) << filler;
}

TEST(Page, ChunkOfAnotherBlockSize)
{
    // A larger block: the first 132 bytes are taken, the rest skipped; a smaller
    // one leaves the remaining bytes as they were.
    for (uint16_t stored : {uint16_t(140), uint16_t(100)}) {
        TCvPage page(nullptr);
        // A unit other than the default makes the difference visible: the zeros of a block that
        // reaches the unit field turn it into rmMM, while a block that ends earlier leaves
        // rmPixels.
        page.SetMetrix(rmPixels);
        TMemoryStream s;
        // The length covers the section count, the block size and the block, but neither itself
        // nor the marker byte below.
        s.WriteI32(2 + 2 + stored);
        s.WriteU16(1);
        s.WriteU16(stored);
        std::vector<uint8_t> block(stored, 0);
        Extended::FromDouble(2970, &block[TCvPage::TBlock::Width]);
        s.WriteBytes(block);
        // A marker directly behind the chunk. Reading it back after the load proves that the
        // reader stopped exactly at the chunk's end, whatever the block size was.
        s.WriteU8(0xAB);
        s.SetPosition(0);
        page.LoadFromStream(s);
        EXPECT_EQ(s.ReadU8(), 0xAB) << stored;
        EXPECT_EQ(page.Tenths(TCvPage::diWidth), 2970);
        EXPECT_EQ(page.Metrix(), stored > TCvPage::TBlock::Metrix ? rmMM : rmPixels) << stored;
        EXPECT_EQ(page.Tenths(TCvPage::diLineSpace), stored > TCvPage::TBlock::LineSpace ? 0 : 15.875);
    }
}

TEST(Page, SystemIntervalInASecondSection)
{
    // Set: the chunk gets a second section with the extended value, which the
    // reader takes back; a reader of one section stops at the block and the
    // chunk's end still takes it past the value.
    TCvPage page(nullptr);
    page.SetSystemInterval(215.5);
    EXPECT_EQ(page.SystemInterval(), 215.5);
    TMemoryStream s;
    page.SaveToStream(s);
    s.WriteU8(0xAB);
    const std::vector<uint8_t>& b = s.Bytes();
    // 140 bytes as for a page without the interval, ten for the extended value and one for the
    // marker. The second section has no size field of its own, so the value starts at offset 140
    // and the length grows from 136 to 146.
    ASSERT_EQ(b.size(), 151u);
    EXPECT_EQ(Bytes::GetI32(&b[0]), 146);
    EXPECT_EQ(Bytes::GetU16(&b[4]), 2);
    EXPECT_EQ(Extended::ToDouble(&b[140]), 215.5);
    TCvPage back(nullptr);
    s.SetPosition(0);
    back.LoadFromStream(s);
    EXPECT_EQ(back.SystemInterval(), 215.5);
    EXPECT_EQ(s.ReadU8(), 0xAB);
    // Read over a page that had one, a chunk without the section clears it.
    TMemoryStream one;
    TCvPage(nullptr).SaveToStream(one);
    one.SetPosition(0);
    back.LoadFromStream(one);
    EXPECT_EQ(back.SystemInterval(), 0);
    // Damaged values are no distance; Assign copies it.
    for (double bad : {-5.0, std::numeric_limits<double>::quiet_NaN(), 1e12}) {
        page.SetSystemInterval(bad);
        EXPECT_GE(page.SystemInterval(), 0) << bad;
        EXPECT_LE(page.SystemInterval(), TCvPage::MaxDimension) << bad;
    }
    page.SetSystemInterval(300);
    back.Assign(page);
    EXPECT_EQ(back.SystemInterval(), 300);
}

TEST(Page, PaperSizeTable)
{
    struct TCase {
        TCvPaperSize Size;
        double W, H;
    } cases[] = {
        {Letter, 215.9, 279.4},  {LetterSmall, 215.9, 279.4}, {Tabloid, 279.4, 431.8}, {Ledger, 431.8, 279.4},
        {Ligal, 215.9, 355.6},   {Statement, 139.7, 215.9},   {Executive, 190.5, 254}, {A3, 297, 420},
        {A4, 210, 297},          {A4Small, 210, 297},         {A5, 148, 210},          {B4, 250, 354},
        {B5, 182, 257},          {Folio, 215.9, 330.2},       {Quarto, 215, 275},      {qr10X14, 254, 355.6},
        {qr11X17, 279.4, 431.8}, {Note, 215.9, 279},          {Env9, 98.43, 225.4},    {Env10, 104.8, 241.3},
        {Env11, 114.3, 263.5},   {Env12, 101.6, 279.4},       {Env14, 127, 292.1},     {CSheet, 100, 100},
        {DSheet, 100, 100},      {ESheet, 100, 100},
    };
    // Ties the table to the enumeration: a paper size added before Custom fails here until it gets
    // a row.
    ASSERT_EQ(std::size(cases), size_t(Custom - 1));
    for (const TCase& c : cases) {
        for (TPrinterOrientation o : {poPortrait, poLandscape}) {
            TCvPage page(nullptr);
            // The orientation is set first, so SetPaperSize itself has to swap the sides: A4 in
            // landscape becomes 2970 wide and 2100 high.
            page.SetOrientation(o);
            page.SetPaperSize(c.Size);
            const double w = o == poPortrait ? c.W : c.H, h = o == poPortrait ? c.H : c.W;
            EXPECT_NEAR(page.Tenths(TCvPage::diWidth), w * 10, 1e-9) << int(c.Size) << " " << int(o);
            EXPECT_NEAR(page.Tenths(TCvPage::diHeight), h * 10, 1e-9) << int(c.Size) << " " << int(o);
        }
    }
    // Default and Custom keep what the page holds.
    for (TCvPaperSize s : {Default, Custom}) {
        TCvPage page(nullptr);
        page.SetPaperSize(A5);
        page.SetPaperSize(s);
        EXPECT_NEAR(page.Tenths(TCvPage::diWidth), 1480, 1e-9);
    }
    double w, h;
    // 200 is no paper size, so the lookup reports failure instead of delivering a width and
    // height.
    EXPECT_FALSE(CvEditor::PaperSizeMM(static_cast<TCvPaperSize>(200), w, h));
}

TEST(Page, DimensionsFollowTheUnitAndThePaper)
{
    TCvPage page(nullptr);
    page.SetPaperSize(A4);
    page.SetDimension(TCvPage::diWidth, 50); // fixed by the paper size
    EXPECT_EQ(page.Tenths(TCvPage::diWidth), 2100);

    // Custom keeps the A4 lengths, so the swap that follows starts from 2100 by 2970.
    page.SetPaperSize(Custom);
    page.SetOrientation(poLandscape); // swaps even a custom size
    EXPECT_EQ(page.Tenths(TCvPage::diWidth), 2970);
    EXPECT_EQ(page.Tenths(TCvPage::diHeight), 2100);

    page.SetMetrix(rmInches);
    // The value is taken in the current unit and stored in tenths: 1.0 inch becomes 254, and 0.5
    // inch becomes 127.
    page.SetDimension(TCvPage::diLeftMargin, 1.0);
    EXPECT_EQ(page.LeftMargin(), 1.0);
    page.SetDimension(TCvPage::diLeftMargin, 0.5);
    EXPECT_EQ(page.Tenths(TCvPage::diLeftMargin), 127);
    EXPECT_EQ(Stored(page, TCvPage::TBlock::LeftMargin), 127);

    page.SetMetrix(rmPixels);
    EXPECT_DOUBLE_EQ(page.LineSpace(), 6.0);

    // Out of range and not a number: bounded, ignored.
    page.SetMetrix(rmMM);
    // The bound applies to the stored tenths. The not-a-number value that follows must leave this
    // bounded length alone rather than reset it.
    page.SetDimension(TCvPage::diInterval, 1e12);
    EXPECT_EQ(page.Tenths(TCvPage::diInterval), TCvPage::MaxDimension);
    page.SetDimension(TCvPage::diInterval, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(page.Tenths(TCvPage::diInterval), TCvPage::MaxDimension);
    // Index 8 is one past the last dimension; the call only has to return.
    page.SetDimension(8, 10);
}

TEST(Page, PixelSizes)
{
    TCvPage page(nullptr);
    page.SetPaperSize(A4);
    // Pixels are rounded to the nearest whole number: 2100 * 96 / 254 = 793.7 gives 794, and 2970
    // gives 1122.5 and so 1123.
    EXPECT_EQ(page.PixelWidth(), 794);
    EXPECT_EQ(page.PixelHeight(), 1123);
    EXPECT_EQ(page.PixelLeftMargin(), 38); // 10 mm
    page.SetBook(true);
    // A book shows half the sheet's width, while the stored width stays that of the whole sheet.
    EXPECT_EQ(page.PixelWidth(), 397);
    // A damaged stored value never makes an undefined conversion.
    Extended::FromDouble(std::numeric_limits<double>::infinity(), &page.Block()[TCvPage::TBlock::Height]);
    EXPECT_EQ(page.PixelHeight(), 0);
    Extended::FromDouble(1e300, &page.Block()[TCvPage::TBlock::TopMargin]);
    EXPECT_EQ(page.PixelTopMargin(), std::numeric_limits<int>::max());
}

TEST(Page, PushAndPopMetrix)
{
    TCvPage page(nullptr);
    page.SetMetrix(rmInches);
    page.PushMetrix(rmPixels);
    EXPECT_EQ(page.Metrix(), rmPixels);
    page.PushMetrix(rmMM); // one level: this push saves rmPixels
    page.PopMetrix();
    // The first push saved rmInches, but the second one overwrote it, so pushes cannot be nested.
    EXPECT_EQ(page.Metrix(), rmPixels);
}

TEST(Page, SettersFollowTheRule)
{
    // What each change asks of the score: recalculation, ruler repaint, OnChanged.
    struct TCase {
        const char* Name;
        std::function<void(TCvPage&)> Change;
        // What a change must cause: a pending recalculation from page 0, invalid rulers, one
        // Changed event sent by the score, and invalid pages. A new unit touches the rulers alone,
        // because the stored tenths stay the same. Assign recalculates and repaints but sends no
        // Changed event.
        bool Recalc, Rules, Changed, Repaint;
    } cases[] = {
        {"Color", [](TCvPage& p) { p.SetColor(0x123456); }, false, false, true, true},
        {"Brush",
         [](TCvPage& p) {
             p.SetBrush({0x10, bsCross});
         },
         false, false, true, true},
        {"Picture",
         [](TCvPage& p) {
             p.SetPicture({1, 2, 3});
         },
         false, false, true, true},
        {"Orientation", [](TCvPage& p) { p.SetOrientation(poLandscape); }, true, true, true, true},
        {"PaperSize", [](TCvPage& p) { p.SetPaperSize(A4); }, true, true, true, true},
        {"Metrix", [](TCvPage& p) { p.SetMetrix(rmInches); }, false, true, false, false},
        {"Book", [](TCvPage& p) { p.SetBook(true); }, true, false, true, true},
        {"Dimension", [](TCvPage& p) { p.SetDimension(TCvPage::diInterval, 20); }, true, false, true, true},
        {"SystemInterval", [](TCvPage& p) { p.SetSystemInterval(200); }, true, false, true, true},
        {"Assign",
         [](TCvPage& p) {
             TCvPage other(nullptr);
             p.Assign(other);
         },
         true, true, false, true},
    };
    for (const TCase& c : cases) {
        // Each row gets a fresh fixture, because the open update bracket lets the flags pile up
        // from one change to the next.
        TPageFixture f;
        c.Change(f.Page);
        EXPECT_EQ(f.Score.PendingPage == 0, c.Recalc) << c.Name;
        EXPECT_EQ(f.View.FRulesInvalid, c.Rules) << c.Name;
        EXPECT_EQ(f.Log.Count("Changed", &f.Score), c.Changed ? 1 : 0) << c.Name;
        EXPECT_EQ(f.View.FPagesInvalid, c.Repaint) << c.Name;

        // The same value again changes nothing.
        TPageFixture g;
        // The first call brings the page to the new value. The traces are then cleared by hand, so
        // that only the repeated call can leave any.
        c.Change(g.Page);
        g.Score.PendingPage = -1;
        g.View.FRulesInvalid = g.View.FPagesInvalid = false;
        g.Log.Clear();
        // Assign is not held to this rule; the other rows have to recognise an equal value and
        // stay silent.
        if (std::string(c.Name) != "Assign") {
            c.Change(g.Page);
            EXPECT_EQ(g.Score.PendingPage, -1) << c.Name;
            EXPECT_FALSE(g.View.FPagesInvalid) << c.Name;
            EXPECT_TRUE(g.Log.Events.empty()) << c.Name;
        }
    }
}

TEST(Page, ScoreAssignsPageSettings)
{
    TCvScore a, b;
    a.Page()->SetPaperSize(A3);
    a.Page()->SetBrush({0x00FF00, bsDiagCross});
    b.SetPage(*a.Page());
    EXPECT_EQ(b.Page()->Block(), a.Page()->Block());
    EXPECT_EQ(b.Page()->Brush(), a.Page()->Brush());
    TCvScore c;
    c.Assign(a);
    EXPECT_EQ(c.Page()->PaperSize(), A3);
}

// A score file whose page lengths are out of range or no number: the page
// takes the nearest length the editor keeps (a new page's for no number), and
// the layout of every open stays defined.
TEST(Page, LengthsOutOfRangeAreBoundedWhenTheFileIsRead)
{
    TCvScore sample;
    FileSample::BuildScore(sample, 11);
    const std::vector<uint8_t> saved = FileSample::Save(sample);
    // The page block is the only place that holds the default line space.
    uint8_t lineSpace[Extended::kSize];
    Extended::FromDouble(15.875, lineSpace);
    const auto found = std::search(saved.begin(), saved.end(), lineSpace, lineSpace + Extended::kSize);
    ASSERT_NE(found, saved.end());
    // The search hit is the position of the line space in the file. Taking off its offset within
    // the block gives the block's start, from which the other lengths can be reached.
    const size_t block = static_cast<size_t>(found - saved.begin()) - TCvPage::TBlock::LineSpace;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Finite values move to the nearest bound: 0 to MaxLineSpace for the line space, and
    // MaxDimension in either direction for the others, so a negative interval may remain.
    // Infinities count as no number, like nan, and give a new page's length, such as 1000 for the
    // width.
    const struct {
        int Index;
        double Stored, Read;
    } cases[] = {
        {TCvPage::diLineSpace, 1e6, TCvPage::MaxLineSpace},
        {TCvPage::diLineSpace, -3, 0},
        {TCvPage::diLineSpace, nan, 15.875},
        {TCvPage::diLineSpace, 2e9, TCvPage::MaxLineSpace},
        {TCvPage::diWidth, 1e300, TCvPage::MaxDimension},
        {TCvPage::diWidth, -inf, 1000},
        {TCvPage::diHeight, inf, 800},
        {TCvPage::diInterval, -1e9, -TCvPage::MaxDimension},
        {TCvPage::diTopMargin, nan, 100},
        {TCvPage::diLineSpace, 40, 40}, // in range: as stored
    };
    // Block offsets in the order of the dimension indices, since a case uses its Index both here
    // and for Tenths.
    const size_t offsets[] = {TCvPage::TBlock::Width,     TCvPage::TBlock::Height,      TCvPage::TBlock::LeftMargin,
                              TCvPage::TBlock::TopMargin, TCvPage::TBlock::RightMargin, TCvPage::TBlock::BottomMargin,
                              TCvPage::TBlock::Interval,  TCvPage::TBlock::LineSpace};
    for (const auto& c : cases) {
        // Every case damages a new copy of the saved bytes, so exactly one length is wrong at a
        // time.
        std::vector<uint8_t> bytes = saved;
        Extended::FromDouble(c.Stored, &bytes[block + offsets[c.Index]]);
        TCvScore score;
        TCvWindow view; // the layout runs as the file opens
        view.SetScore(&score);
        FileSample::Load(score, bytes);
        EXPECT_EQ(score.Page()->Tenths(c.Index), c.Read) << c.Index << " " << c.Stored;
        // The corrected length has to be in the block as well, or the next save would write the
        // damaged one again.
        EXPECT_EQ(Stored(*score.Page(), offsets[c.Index]), c.Read) << c.Index << " " << c.Stored;
        EXPECT_GT(score.PageCount, 0);
        view.SetScore(nullptr);
    }
}

} // namespace PageTestCases
