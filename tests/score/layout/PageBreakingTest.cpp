// Measures into systems, systems into pages: the greedy breaking, page and
// system breaks, empty pages, auto-filled pages, joined and separated pieces.

#include "LayoutFixture.h"
#include "score/layout/PageLayouter.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace PageBreakingTestCases {

namespace {

// Measures 0..n-1 of the fixture's part, each with a whole rest.
void Rests(TLayoutScore& t, int n, int p = 0)
{
    for (int m = 0; m < n; ++m) t.Rest(m, 0, 512, 0, p);
}

void PageBreak(TLayoutScore& t, int m, int count)
{
    Bytes::PutU16(&t.Column(m)->Block()[TCvColumn::TSettings::PageBreak], static_cast<uint16_t>(count));
}

// Pages as "page: [first-last measure of each system] ...", "-" for an empty page.
std::string Shape(TCvScore& Score)
{
    std::ostringstream s;
    for (int p = 0; p < Score.PageCount; ++p) {
        const TCvLayoutPage& page = *Score.PageRecords()[p];
        s << (p ? " " : "") << p << ":";
        if (page.Empty) s << "-";
        for (int k = 0; k < page.SystemCount; ++k) {
            const TCvLayoutSystem& system = *page.Systems[k];
            if (system.Piece && system.Piece->SeparatedStaves()) s << "S";
            s << "[" << system.FirstMeasure;
            if (system.MeasureCount > 1) s << "-" << system.FirstMeasure + system.MeasureCount - 1;
            s << "]";
        }
    }
    return s.str();
}

} // namespace

TEST(PageBreaking, MeasuresGoIntoSystemsWhileTheyFit)
{
    struct TCase {
        const char* What;
        uint8_t Align;
        int DefaultWidth;
        int Measures;
        const char* Shape;
    };
    const TCase cases[] = {
        // 448 units a measure and 2419 in the system: five fit (the fifth
        // ends before the limit), three systems to a page of 80 mm.
        {"by width", 1, 448, 17, "0:[0-4][5-9][10-14] 1:[15-16]"},
        {"three per system", 103, 448, 10, "0:[0-2][3-5][6-8] 1:[9]"},
        // However wide, the first measure of a system is placed.
        {"too wide", 1, 3000, 4, "0:[0][1][2] 1:[3]"},
        // Counted measures take no least width: the user's space widens them.
        {"three, but width first", 103, 800, 7, "0:[0-1][2-3][4-5] 1:[6]"},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        Rests(t, c.Measures);
        if (c.Align > 100)
            for (int m = 0; m < c.Measures; ++m) t.Column(m)->DoleOffsets = {static_cast<int16_t>(c.DefaultWidth)};
        t.Score.SetDefaultWidth(static_cast<int16_t>(c.DefaultWidth));
        t.Score.SetAlign(c.Align);
        t.Format();
        EXPECT_EQ(Shape(t.Score), c.Shape) << c.What;
    }
    // The too-wide measure is squeezed into its system: nothing is printed
    // past the page.
    TLayoutScore t;
    Rests(t, 1);
    t.Score.SetDefaultWidth(3000);
    t.Format();
    const TCvLayoutSystem& system = *t.Score.PageRecords()[0]->Systems[0];
    EXPECT_EQ(t.Record(0).Left, system.Left);
    EXPECT_EQ(t.Record(0).Right, system.Right);
}

TEST(PageBreaking, BreaksAndEmptyPages)
{
    struct TCase {
        const char* What;
        int Break;  // page-break count on measure 1
        int Before; // EmptyPagesBefore
        int MinPages;
        bool SystemBreak; // on measure 0
        const char* Shape;
    };
    const TCase cases[] = {
        {"nothing", 0, 0, 0, false, "0:[0-3]"},
        {"break after measure 1", 1, 0, 0, false, "0:[0-1] 1:[2-3]"},
        {"two empty pages follow", 3, 0, 0, false, "0:[0-1] 1:- 2:- 3:[2-3]"},
        {"two empty pages first", 0, 2, 0, false, "0:- 1:- 2:[0-3]"},
        {"at least four pages", 0, 0, 4, false, "0:[0-3] 1:- 2:- 3:-"},
        {"system break", 0, 0, 0, true, "0:[0][1-3]"},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        Rests(t, 4);
        PageBreak(t, 1, c.Break);
        t.Column(0)->Block()[TCvColumn::TSettings::StaffBreak] = c.SystemBreak;
        t.Score.SetEmptyPagesBefore(static_cast<int16_t>(c.Before));
        t.Score.SetMinPageCount(c.MinPages);
        t.Format();
        EXPECT_EQ(Shape(t.Score), c.Shape) << c.What;
    }
}

// One measure a system and three systems a page: a page the music filled
// before a break is followed by one the break still ends, with or without
// empty pages after it.
TEST(PageBreaking, ABreakEndsItsPageAfterAPageTheMusicFilled)
{
    struct TCase {
        const char* What;
        int Measures;
        std::vector<std::pair<int, int>> Breaks; // measure, page-break count
        const char* Shape;
    };
    const TCase cases[] = {
        {"after the fifth", 10, {{4, 1}}, "0:[0][1][2] 1:[3][4] 2:[5][6][7] 3:[8][9]"},
        {"after the fifth and the seventh", 10, {{4, 1}, {6, 1}}, "0:[0][1][2] 1:[3][4] 2:[5][6] 3:[7][8][9]"},
        {"after the fifth, an empty page after it", 10, {{4, 2}}, "0:[0][1][2] 1:[3][4] 2:- 3:[5][6][7] 4:[8][9]"},
        {"at the end of a full page", 8, {{2, 1}}, "0:[0][1][2] 1:[3][4][5] 2:[6][7]"},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        Rests(t, c.Measures);
        for (int m = 0; m < c.Measures; ++m) t.Column(m)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
        for (const auto& [m, count] : c.Breaks) PageBreak(t, m, count);
        t.Format();
        EXPECT_EQ(Shape(t.Score), c.Shape) << c.What;
    }
}

// One measure a system, three systems a page. A score whose own breaks end
// its systems and pages, as an imported file's do, keeps a system on the
// page its break closes while the gaps give the room; a score that only
// breaks a page fills its pages by the estimate and moves a system whose ink
// passes the bottom margin on, its break ending the page after its measure
// all the same.
TEST(PageBreaking, OnlyAPieceThatBreaksItsSystemsAndPagesKeepsItsSystemsOnItsPages)
{
    struct TCase {
        const char* What;
        double Height; // mm
        int Measures;
        int Low; // the measure with a note far below its staff, -1 for none
        std::pair<int, int> Break;
        const char* Native; // one measure a system by the spacing alone
        const char* Own;    // a system break after every measure
    };
    const TCase cases[] = {
        {"the last system",
         80,
         10,
         -1,
         {2, 1},
         "0:[0][1][2] 1:[3][4][5] 2:[6][7][8] 3:[9]",
         "0:[0][1][2] 1:[3][4][5] 2:[6][7][8][9]"},
        {"the system the break closes",
         80,
         8,
         -1,
         {6, 1},
         "0:[0][1][2] 1:[3][4][5] 2:[6] 3:[7]",
         "0:[0][1][2] 1:[3][4][5][6] 2:[7]"},
        {"ink past the margin", 88, 5, 2, {3, 1}, "0:[0][1] 1:[2][3] 2:[4]", "0:[0][1][2][3] 1:[4]"},
    };
    for (const TCase& c : cases)
        for (const bool own : {false, true}) {
            TLayoutScore t;
            t.Score.Page()->SetDimension(TCvPage::diHeight, c.Height);
            for (int m = 0; m < c.Measures; ++m) {
                if (m == c.Low)
                    t.Note(m, 0, 512, 14);
                else
                    t.Rest(m, 0, 512);
                t.Column(m)->Block()[TCvColumn::TSettings::StaffBreak] = own;
            }
            if (!own) t.Score.SetAlign(101);
            PageBreak(t, c.Break.first, c.Break.second);
            t.Format();
            EXPECT_EQ(Shape(t.Score), own ? c.Own : c.Native) << c.What << (own ? ", own systems" : ", native");
        }
    // Five measures of 448 units fit a system. After a page break the
    // measures go into systems by their widths, unless the piece breaks its
    // own systems: then its system takes what the next break ends while the
    // measures fit at their least widths.
    for (const bool own : {false, true}) {
        TLayoutScore t;
        Rests(t, 12);
        t.Score.SetDefaultWidth(448);
        PageBreak(t, 1, 1);
        if (own) t.Column(0)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
        t.Format();
        EXPECT_EQ(Shape(t.Score), own ? "0:[0][1] 1:[2-11]" : "0:[0-1] 1:[2-6][7-11]") << own;
    }
}

TEST(PageBreaking, ThePartViewHasNoEmptyPagesBeforeAndItsOwnBreaks)
{
    TLayoutScore t;
    Rests(t, 4);
    PageBreak(t, 2, 1); // the column's break is the score's
    TCvMeasure* own = t.Measure(0);
    own->Block()[TCvMeasure::TSettings::StaffBreak] = 1;
    TCvWindow view;
    view.SetScore(&t.Score);
    t.Score.SetEmptyPagesBefore(2);
    t.Score.SetViewStyle(vsPart);
    t.Format();
    EXPECT_EQ(Shape(t.Score), "0:[0][1-3]");
    Bytes::PutI32(&t.Part()->Block()[TCvPart::TSettings::MinPageCount], 2);
    t.Format();
    EXPECT_EQ(Shape(t.Score), "0:[0][1-3] 1:-");
    view.SetScore(nullptr);
}

TEST(PageBreaking, AutoFillPageFillsTheLastPageWithEmptyMeasures)
{
    TLayoutScore t;
    Rests(t, 3);
    t.Score.SetHorzAlign(false);
    t.Score.SetAutoFillPage(true);
    t.Format();
    // Three systems of five filler measures each on the 80 mm page.
    EXPECT_EQ(Shape(t.Score), "0:[0-4][5-9][10-14]");
    EXPECT_EQ(t.Piece->MeasureCount, 15);
    EXPECT_EQ(t.Score.LaidOutMeasures, 15);
    EXPECT_EQ(t.Score.RealMeasures, 3);
    // A filler measure is its clef and key widths plus the default width.
    const TCvMeasureLayout& filler = t.Record(7);
    EXPECT_EQ(filler.PlacedWidth, filler.ClefWidth + filler.KeyWidth + 448);
}

TEST(PageBreaking, JoinedPiecesShareAPageAndNumberOn)
{
    TLayoutScore t;
    Rests(t, 2);
    TCvPiece* second = t.Score.AddPiece();
    TCvPart* part = second->AddPart();
    part->AddStaff()->AddVoice();
    part->AddMeasure();
    part->AddMeasure();
    t.Format();
    const TCvLayoutPage& page = *t.Score.PageRecords()[0];
    ASSERT_EQ(page.SystemCount, 2);
    const TCvLayoutSystem& s0 = *page.Systems[0];
    const TCvLayoutSystem& s1 = *page.Systems[1];
    EXPECT_EQ(s0.Piece, t.Piece);
    EXPECT_EQ(s1.Piece, second);
    EXPECT_EQ(s1.SystemNumber, 0);
    EXPECT_EQ(page.Rows[s1.FirstRow]->RowNumber, 0);
    EXPECT_EQ(second->MeasureNumberOffset, 2);
    EXPECT_EQ(page.PieceIndex, 1);
    EXPECT_EQ(page.LastMeasure, 1);
    EXPECT_EQ(page.AllMeasures, 4);
}

TEST(PageBreaking, SeparatedPiecesStandAtTheirPlaceOnTheirPages)
{
    for (int separatedPage : {0, 2}) {
        TLayoutScore t;
        Rests(t, 4);
        PageBreak(t, 1, 2); // pages 0, 1 (empty) and 2
        TCvPiece* aside = t.Score.AddPiece();
        TCvPart* part = aside->AddPart();
        part->AddStaff()->AddVoice();
        part->AddMeasure();
        aside->SetSeparatedStaves(1);
        Bytes::PutU16(&aside->Block()[TCvPiece::TSettings::SeparatedPage], static_cast<uint16_t>(separatedPage));
        Bytes::PutI16(&aside->Block()[TCvPiece::TSettings::SeparatedX], 400);
        Bytes::PutI16(&aside->Block()[TCvPiece::TSettings::SeparatedY], 1000);
        t.Format();
        EXPECT_EQ(Shape(t.Score), separatedPage == 0 ? "0:[0-1]S[0] 1:-S[0] 2:[2-3]S[0]" : "0:[0-1] 1:-S[0] 2:[2-3]")
            << separatedPage;
        const TCvLayoutPage& page = *t.Score.PageRecords()[1];
        const TCvLayoutSystem& system = *page.Systems[0];
        const TCvLayoutRow& row = *page.Rows[system.FirstRow];
        EXPECT_EQ(system.Left, 400);
        EXPECT_EQ(row.TopLine, 1000);
        EXPECT_EQ(row.LineSpace, 0);
        EXPECT_TRUE(row.Flags & lrShown);
        EXPECT_EQ(system.Right, row.Right);
        EXPECT_EQ(system.Top, 1000 - 181);
        EXPECT_EQ(system.Bottom, row.BottomLine + 181);
    }
}

TEST(PageBreaking, ImportingGrowsTheFirstPageUntilEverythingFits)
{
    TLayoutScore t;
    Rests(t, 30); // six systems: two pages of 80 mm
    t.Format();
    ASSERT_EQ(t.Score.PageCount, 2);
    const double width = t.Score.Page()->Tenths(TCvPage::diWidth);
    const double height = t.Score.Page()->Tenths(TCvPage::diHeight);
    t.Score.Importing = true;
    t.Format();
    t.Score.Importing = false;
    EXPECT_EQ(t.Score.PageCount, 1);
    EXPECT_EQ(t.Score.PageRecords()[0]->AllMeasures, 30);
    const double grownHeight = t.Score.Page()->Tenths(TCvPage::diHeight);
    EXPECT_GT(grownHeight, height);
    // The width grows in proportion (of the page's pixel sizes), so that
    // more measures go into a system.
    EXPECT_LT(t.Score.PageRecords()[0]->SystemCount, 6);
    EXPECT_NEAR(t.Score.Page()->Tenths(TCvPage::diWidth) / grownHeight, width / height, 0.01);
}

TEST(PageBreaking, SystemsFillThePageDownToTheBottomMargin)
{
    // One measure a system, each a staff of 63.5 tenths and an interval of
    // 120: the third begins at 587 and its lines end at 650.5, above the
    // bottom margin of a page of 80 mm (700); the gap after it need not fit.
    // A note far below the third staff (ink to about 833) takes it to the
    // next page of a page of 88 mm (780), where its lines would fit.
    struct TCase {
        const char* What;
        double Height; // mm
        int Low;       // a note's diatonic value in the third measure, -1 for a rest
        const char* Shape;
    };
    const TCase cases[] = {
        {"the third system's lines end above the margin", 80, -1, "0:[0][1][2] 1:[3]"},
        {"ink past the margin takes the system to the next page", 88, 14, "0:[0][1] 1:[2][3]"},
        {"the same ink on a page that holds it", 100, 14, "0:[0][1][2] 1:[3]"},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        t.Score.Page()->SetDimension(TCvPage::diHeight, c.Height);
        for (int m = 0; m < 4; ++m) {
            if (m == 2 && c.Low >= 0)
                t.Note(m, 0, 512, c.Low);
            else
                t.Rest(m, 0, 512);
            t.Column(m)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
        }
        t.Format();
        EXPECT_EQ(Shape(t.Score), c.Shape) << c.What;
        // Nothing of a page's music reaches past its bottom margin, and a
        // system moved on is laid out on its new page as on any other.
        const int bottom = TCvPageLayouter::ToEighths(c.Height * 10 - 100);
        for (int p = 0; p < t.Score.PageCount; ++p)
            for (const auto& record : t.Piece->MeasureLayouts) {
                if (!record->System || record->System->Page != t.Score.PageRecords()[p].get()) continue;
                for (int k = 0; k < record->CalcCount; ++k)
                    if (record->CalcItems[k].Row) EXPECT_LE(record->CalcItems[k].Box.Bottom, bottom) << c.What;
            }
        const TCvLayoutPage& last = *t.Score.PageRecords()[t.Score.PageCount - 1];
        EXPECT_EQ(last.Systems[0]->Measures[0]->System, last.Systems[0].get()) << c.What;
        EXPECT_EQ(last.Rows[0]->TopLine, 665) << c.What;
    }
}

TEST(PageBreaking, ASystemTallerThanThePageStillGoesOnAnEmptyPage)
{
    TLayoutScore t(6); // six staves: more than 60 mm
    Rests(t, 2);
    t.Format();
    EXPECT_EQ(Shape(t.Score), "0:[0-1]");
    EXPECT_GT(t.Score.PageRecords()[0]->Rows[5]->BottomLine, 2419);
}

TEST(PageBreaking, ThePageLimitEndsTheLayoutAndSaysSo)
{
    TLayoutScore t;
    Rests(t, 2);
    t.Score.SetEmptyPagesBefore(1200);
    t.Format();
    EXPECT_EQ(t.Score.PageCount, 1001);
    EXPECT_TRUE(t.Score.LayoutTruncated);
    t.Score.SetEmptyPagesBefore(2);
    t.Format();
    EXPECT_FALSE(t.Score.LayoutTruncated);
}

TEST(PageBreaking, ARecalculationFromAPageKeepsThePagesBeforeIt)
{
    TLayoutScore t;
    Rests(t, 45);
    t.Format();
    ASSERT_EQ(t.Score.PageCount, 3);
    const std::string full = DumpPages(t.Score);
    const int left = t.Record(3).Left;
    t.Format(2);
    EXPECT_EQ(DumpPages(t.Score), full);
    EXPECT_EQ(t.Record(3).Left, left);
    // A page past the layout's pages starts at the first page.
    t.Format(9);
    EXPECT_EQ(DumpPages(t.Score), full);
}

TEST(PageBreaking, AFileWithNothingToLayOutPrintsOneEmptyPage)
{
    // A MIDI file of one empty track: one empty part of one measure, one
    // page, not a second empty one after it. (A MusicXML document without
    // parts is refused.)
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "page-breaking";
    std::filesystem::create_directories(dir);
    const std::pair<const char*, std::string> files[] = {
        {"empty.mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xFF\x2F\0", 26)},
    };
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path file = dir / name;
        std::ofstream(file, std::ios::binary) << bytes;
        TCvScore score;
        score.LoadFromFile(file.string());
        EXPECT_EQ(Shape(score), "0:[0]") << name;
    }
    // An empty piece after one with measures adds no page either.
    TLayoutScore t;
    Rests(t, 2);
    t.Score.BeginUpdate();
    t.Score.AddPiece();
    t.Score.EndUpdate();
    t.Format();
    EXPECT_EQ(Shape(t.Score), "0:[0-1]");
}

// A part shown alone has the score's measures: an untouched part (its first
// measure only) and one whose measures end early lay out all thirteen as
// measures of the music, which paper prints, with nothing after them.
TEST(PageBreaking, APartAloneHasTheScoresMeasures)
{
    TLayoutScore t;
    t.AddPart(1);
    t.AddPart(1);
    t.Column(0);
    Rests(t, 13, 0); // the part with the most measures
    t.Measure(0, 1); // untouched
    Rests(t, 9, 2);  // ends at the ninth
    TCvWindow view;
    view.SetScore(&t.Score);
    t.Score.SetViewStyle(vsPart);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE("part " + std::to_string(p));
        view.FCursorPart = p;
        t.Format();
        EXPECT_EQ(t.Piece->MeasureCount, 13);
        EXPECT_EQ(t.Score.RealMeasures, 13);
        EXPECT_EQ(t.Score.LaidOutMeasures, 13);
        EXPECT_EQ(Shape(t.Score), "0:[0-4][5-9][10-12]");
    }
    // A part without staves still lays out nothing.
    t.AddPart(0);
    view.FCursorPart = 3;
    t.Format();
    EXPECT_EQ(t.Piece->MeasureCount, 0);
    view.SetScore(nullptr);
}

} // namespace PageBreakingTestCases
