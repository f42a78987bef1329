// Pictures of whole rests painted headless with the real fonts: the rest the
// page draws on a staff with nothing in a measure against a whole rest of the
// music, at several zooms, score scales and staff sizes; and the rests of every
// empty measure of a new score, on screen and in print.

#include "PagePictures.h"
#include "score/layout/LayoutFixture.h"
#include "score/layout/PlacedItems.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/render/PageDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace WholeRestPicturesQtTestCases {

namespace {

// The ink of a staff's rests in one measure: dark pixels off the staff's
// lines, as a box relative to the staff's top line and the measure's start,
// and their count.
struct TRestInk {
    TRect Box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int Pixels = 0;
};

TRestInk RestInk(const QImage& Image, const TCvMeasureLayout& Record, const TCvLayoutRow& Row, int Zoom)
{
    const int top = PageDraw::ToDevice(Row.TopLine, Zoom), space = Row.PaintedLineSpace;
    const int x0 = PageDraw::ToDevice(Record.Left + Record.ClefWidth + Record.KeyWidth + Record.TimeWidth, Zoom) + 2;
    const int x1 = std::min(PageDraw::ToDevice(Record.Right, Zoom) - 2, Image.width());
    TRestInk ink;
    for (int y = std::max(top - 2 * space, 0); y < std::min(top + 6 * space, Image.height()); ++y) {
        int dark = 0;
        for (int x = x0; x < x1; ++x) dark += qGray(Image.pixel(x, y)) < 128;
        if (dark * 5 >= (x1 - x0) * 4) continue; // a staff line
        for (int x = x0; x < x1; ++x) {
            if (qGray(Image.pixel(x, y)) >= 128) continue;
            ++ink.Pixels;
            ink.Box = {std::min(ink.Box.Left, x - x0), std::min(ink.Box.Top, y - top),
                       std::max(ink.Box.Right, x - x0 + 1), std::max(ink.Box.Bottom, y - top + 1)};
        }
    }
    return ink;
}

} // namespace

// A whole rest of the music on the first staff; the second holds nothing in
// the measure and shows the whole rest the page draws for it: the same ink
// in the same place of its staff.
TEST(WholeRestPictures, EmptyStaffRestLooksLikeAWholeRest)
{
    struct {
        const char* Name;
        int Zoom, Scale, StaffSize;
    } const cases[] = {
        {"whole-rests-100", 100, 100, 100},
        {"whole-rests-200", 200, 100, 100},
        {"whole-rests-scale-130", 150, 130, 100},
        {"whole-rests-staff-75", 200, 100, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayoutScore t(2);
        t.Score.BeginUpdate();
        t.Score.SetScale(c.Scale);
        for (int s = 0; s < 2; ++s) t.Staff(s)->SetScale(static_cast<uint8_t>(c.StaffSize));
        t.Mark(0, 2, 0, 1);       // treble clef
        t.Mark(0, 2, 0, 2, 0x10); // bass clef
        t.ColumnMark(0, 4, 0, 0, 0x0404);
        t.Rest(0, 0, 512);
        t.Note(1, 0, 512, 39);
        t.Note(1, 0, 512, 25, 0x10);
        t.Score.EndUpdate();
        t.Format();
        const QImage page = PaintPages(t.Score, c.Name, c.Zoom);
        const TCvMeasureLayout& record = t.Record(0);
        ASSERT_TRUE(record.System);
        const TCvLayoutPage& layout = *record.System->Page;
        const TRestInk music = RestInk(page, record, *layout.Rows[record.System->FirstRow], c.Zoom);
        const TRestInk empty = RestInk(page, record, *layout.Rows[record.System->FirstRow + 1], c.Zoom);
        ASSERT_GT(music.Pixels, 0);
        EXPECT_EQ(empty.Box.Left, music.Box.Left);
        EXPECT_EQ(empty.Box.Right, music.Box.Right);
        EXPECT_NEAR(empty.Box.Top, music.Box.Top, 1);
        EXPECT_NEAR(empty.Box.Bottom, music.Box.Bottom, 1);
        EXPECT_NEAR(empty.Pixels, music.Pixels, music.Box.Width());
    }
}

// A score as a new one starts: one measure of a two-staff part with its
// clefs and metre, the pages filled with measures after it. Every measure
// drawn, on each system of every page, at more than one zoom, on screen and
// in print, shows a whole rest in the middle of each staff; with measures
// not filled, none.
TEST(WholeRestPictures, EveryEmptyMeasureOfANewScoreRests)
{
    struct {
        const char* Name;
        int Measures, Zoom;
        TCvWindowStyle Style;
        TCvAutoFillMeasure Fill;
        bool PrintEmpty;
    } const cases[] = {
        {"new-score-screen-100", 1, 100, wsNormal, fmFirst, false},
        {"new-score-screen-150", 1, 150, wsNormal, fmFirst, false},
        {"new-score-fill-all", 1, 100, wsNormal, fmAll, false},
        {"new-score-print", 40, 100, wsPrint, fmFirst, false},
        {"new-score-print-empty-measures", 1, 200, wsPrint, fmFirst, true},
        {"new-score-not-filled", 1, 100, wsNormal, fmNone, false},
        {"new-score-print-not-filled", 40, 100, wsPrint, fmNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayoutScore t(2);
        t.Score.BeginUpdate();
        t.Score.AutoFillMeasure = c.Fill;
        t.Score.SetAutoFillPage(true);
        t.Score.SetMinPageCount(3);
        t.Score.Settings()[TCvScore::TSettings::PrintEmptyLines] = c.PrintEmpty;
        t.Score.Settings()[TCvScore::TSettings::PrintEmptyMeasures] = c.PrintEmpty;
        t.Mark(0, 2, 0, 1);
        t.Mark(0, 2, 0, 2, 0x10);
        t.ColumnMark(0, 4, 0, 0, 0x0404);
        for (int m = 1; m < c.Measures; ++m) t.Measure(m);
        t.Score.EndUpdate();
        t.Format();
        ASSERT_GE(t.Score.PageCount, 2);
        const std::vector<QImage> images = PaintPageImages(t.Score, c.Name, c.Zoom, c.Style);
        ASSERT_EQ(static_cast<int>(images.size()), t.Score.PageCount);
        int drawn = 0, resting = 0, systems = 0;
        for (int p = 0; p < t.Score.PageCount; ++p) {
            const TCvLayoutPage& page = *t.Score.PageRecords()[static_cast<size_t>(p)];
            for (int k = 0; k < page.SystemCount; ++k) {
                const TCvLayoutSystem& system = *page.Systems[static_cast<size_t>(k)];
                ++systems;
                for (int m = 0; m < system.MeasureCount; ++m) {
                    const TCvMeasureLayout& record = *system.Measures[static_cast<size_t>(m)];
                    if (c.Style != wsNormal && record.Index >= c.Measures && !c.PrintEmpty) continue;
                    for (int r = system.FirstRow; r <= system.LastRow; ++r) {
                        SCOPED_TRACE("page " + std::to_string(p + 1) + " measure " + std::to_string(record.Index + 1) +
                                     " row " + std::to_string(r));
                        const TCvLayoutRow& row = *page.Rows[static_cast<size_t>(r)];
                        ASSERT_TRUE(row.Flags & lrShown);
                        // The block hangs from the second line, between it and the third,
                        // in the middle of the measure's room.
                        const int top = PageDraw::ToDevice(row.TopLine, c.Zoom), space = row.PaintedLineSpace;
                        const int middle = PageDraw::ToDevice(CvPlaced::MeasureRestX(record), c.Zoom);
                        const TRect block{middle - space / 2, top + space + 1, middle + space / 2 + 1,
                                          top + space + space / 2};
                        ASSERT_GT(space, 4);
                        const bool ink = HasInk(images[static_cast<size_t>(p)], block, 128);
                        ++drawn;
                        EXPECT_EQ(ink, c.Fill != fmNone);
                        resting += ink;
                    }
                }
            }
        }
        EXPECT_GE(systems, 3);
        EXPECT_GE(drawn, 2 * c.Measures);
        EXPECT_EQ(resting, c.Fill == fmNone ? 0 : drawn);
    }
}

} // namespace WholeRestPicturesQtTestCases
