// The page renderer: staff lines and measure start lines of the systems of a
// hand-made layout, the values it writes back into the rows, and which
// systems a printed page leaves out.

#include "platform/Bytes.h"
#include "platform/RecordingCanvas.h"
#include "score/layout/LayoutFixture.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/PlayEntry.h"
#include "score/render/Window.h"
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace PageRendererTestCases {

namespace {

struct TLine {
    int X1, Y1, X2, Y2;
    TColor Color;
    int Width;
    bool Antialias;

    friend bool operator==(const TLine&, const TLine&) = default;
};

std::ostream& operator<<(std::ostream& os, const TLine& l)
{
    return os << "(" << l.X1 << "," << l.Y1 << ")-(" << l.X2 << "," << l.Y2 << ") color " << std::hex << l.Color
              << std::dec << " width " << l.Width << (l.Antialias ? " smooth" : "");
}

// The lines drawn, in order: each LineTo, and each straight figure of a
// stroked path ("M x,y L x,y ..."), as a printed page gathers them.
std::vector<TLine> Lines(const TRecordingCanvas& canvas)
{
    std::vector<TLine> lines;
    for (const TCanvasCall& c : canvas.Calls()) {
        if (c.Name == "LineTo") {
            lines.push_back({c.PenPos.X, c.PenPos.Y, c.Args[0], c.Args[1], c.Pen.Color, c.Pen.Width, c.Antialias});
        } else if (c.Name == "StrokePath") {
            std::istringstream path(c.Text);
            std::string op;
            double x = 0, y = 0, px = 0, py = 0;
            char comma = 0;
            while (path >> op >> x >> comma >> y) {
                if (op == "L")
                    lines.push_back({static_cast<int>(px), static_cast<int>(py), static_cast<int>(x),
                                     static_cast<int>(y), c.Pen.Color, c.Pen.Width, c.Antialias});
                px = x;
                py = y;
            }
        }
    }
    return lines;
}

constexpr TColor Grey = 0x808080;
constexpr TColor LightGrey = 0xD9D9D9;

struct TStaffCase {
    const char* Name;
    TStaffSpec Staff;
    int Spacing; // device pixels at 100 %
    int Margin;  // from the row's top line to its first line
    int Width;
};

class StaffLines : public ::testing::TestWithParam<TStaffCase> {};

TEST_P(StaffLines, SpacingMarginAndPenFollowTheStaff)
{
    const TStaffCase& c = GetParam();
    // A five-line staff above the one under test, two measures side by side.
    TLaidOutScore t({{}, c.Staff}, 2);
    t.AddSystem(0, 0, 2, 800, 4800, 800);
    t.Show();
    TRecordingCanvas canvas;
    t.View.PaintPage(0, canvas, 100, 100, 0, 0);

    std::vector<TLine> expected;
    for (int m = 0; m < 2; ++m) {
        const int x1 = m == 0 ? 100 : 350, x2 = m == 0 ? 350 : 600;
        for (int l = 0; l < 5; ++l) expected.push_back({x1, 100 + 6 * l, x2, 100 + 6 * l, Grey, 1, true});
        const int y = 160 + c.Margin; // second row's top line: 800 + 480 eighths
        for (int l = 0; l < c.Staff.Lines; ++l)
            expected.push_back({x1, y + c.Spacing * l, x2, y + c.Spacing * l, Grey, c.Width, true});
        if (m == 0) // the measure start line of the system, plain
            expected.push_back({x1, 100, x1, y + c.Spacing * (c.Staff.Lines - 1), Grey, 1, false});
    }
    EXPECT_EQ(Lines(canvas), expected);

    const TCvLayoutRow& row = *t.Page(0).Rows[1];
    EXPECT_EQ(row.PaintedLineSpace, c.Spacing);
    // The drawn last line against the layout's (4 spaces of 48 below the top line).
    EXPECT_EQ(row.PaintedOffset, 160 + c.Margin + c.Spacing * (c.Staff.Lines - 1) - (1280 + 192) / 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaffLines,
                         ::testing::Values(TStaffCase{"OneLineTwoSpacesDown", {1, false, 100}, 6, 12, 1},
                                           TStaffCase{"TwoLinesOneSpaceDown", {2, false, 100}, 6, 6, 1},
                                           TStaffCase{"FourLinesHalfASpaceDown", {4, false, 100}, 6, 3, 1},
                                           TStaffCase{"TablatureLinesFurtherApart", {6, true, 100}, 8, 0, 1}, // 7.8
                                           TStaffCase{
                                               "SmallStaffRoundsHalfToEven", {5, false, 75}, 4, 0, 1}, // 4.5, pen 0.75
                                           TStaffCase{"LargeStaffHasAThickerPen", {5, false, 150}, 9, 0, 2}), // pen 1.5
                         [](const auto& info) { return std::string(info.param.Name); });

// A staff with nothing in time in a measure of the music shows a whole-measure
// rest, a block hanging from its second line in the middle of the measure; a
// staff with a note does not, nor the measures after the music, nor any staff
// when measures are not to be filled.
TEST(PageRenderer, EmptyStavesOfTheMusicShowWholeRests)
{
    TLaidOutScore t({{}, {}}, 2);
    t.AddSystem(0, 0, 2, 800, 4800, 800);
    t.Score.RealMeasures = 1; // the second measure follows the music
    t.Show();
    auto blocks = [&] {
        TRecordingCanvas canvas;
        t.View.PaintPage(0, canvas, 100, 100, 0, 0);
        std::vector<std::string> found;
        for (const TCanvasCall* c : canvas.Find("FillRect"))
            if (c->Brush.Color == clBlack && c->Brush.Style == bsSolid)
                found.push_back(
                    std::to_string(c->Args[0] + c->Offset.X) + "," + std::to_string(c->Args[1] + c->Offset.Y) + " " +
                    std::to_string(c->Args[2] - c->Args[0]) + "x" + std::to_string(c->Args[3] - c->Args[1]));
        return found;
    };
    // Measure 0 runs from x 100 to 350; lines 6 apart from y 100 and 160: a
    // whole rest a line space wide and half one high, as the rest painter draws it.
    // The measure after the music rests too on screen; on paper it is left out.
    EXPECT_EQ(blocks(), (std::vector<std::string>{"222,106 6x3", "222,166 6x3", "472,106 6x3", "472,166 6x3"}));
    t.View.FStyle = wsPrint;
    EXPECT_EQ(blocks(), (std::vector<std::string>{"222,106 6x3", "222,166 6x3"}));
    t.Score.Settings()[TCvScore::TSettings::PrintEmptyMeasures] = 1;
    EXPECT_EQ(blocks().size(), 4u);
    t.Score.Settings()[TCvScore::TSettings::PrintEmptyMeasures] = 0;
    t.View.FStyle = wsNormal;
    TCvMeasureLayout& record = *t.Piece->MeasureLayouts[0];
    TCvItem* note = CvEditor::CreateItem(ikNote, t.Piece->GetPart(0)->GetMeasure(0));
    TCvCalcItem* e = record.TakeElement();
    e->Role = prItem;
    e->Item = note;
    e->Row = t.Page(0).Rows[0].get();
    EXPECT_EQ(blocks(), (std::vector<std::string>{"222,166 6x3", "472,106 6x3", "472,166 6x3"}));
    t.Score.AutoFillMeasure = fmNone;
    EXPECT_TRUE(blocks().empty());
    // A note whose stem alone stands on the second staff is music there too.
    t.Score.AutoFillMeasure = fmFirst;
    TCvCalcItem* stem = record.TakeElement();
    stem->Role = prStem;
    stem->Item = CvEditor::CreateItem(ikNote, t.Piece->GetPart(1)->GetMeasure(0));
    stem->Row = t.Page(0).Rows[1].get();
    const auto withStem = blocks();
    EXPECT_EQ(std::count(withStem.begin(), withStem.end(), "222,166 6x3"), 0);
}

// The whole rests of empty staves are ink only: painting a laid-out score on
// screen and on paper leaves its bytes, its play order and its export as they were.
TEST(PageRenderer, WholeRestsOfEmptyStavesLeaveTheScoreAsItWas)
{
    TLayoutScore t(2);
    for (int m = 0; m < 3; ++m) t.Measure(m);
    t.Note(0, 0, 256, 37);
    t.Note(0, 256, 256, 39);
    t.Note(2, 0, 512, 37);
    t.Format();
    auto state = [&] {
        TMemoryStream s;
        t.Piece->SaveToStream(s);
        std::string plays;
        for (int k = 0; k < t.Piece->PlayCount; ++k)
            plays += std::to_string(t.Piece->PlayOrder[k].Measure) + "@" +
                std::to_string(t.Piece->PlayOrder[k].StartTime) + " ";
        TMemoryStream xml;
        t.Score.WriteMusicXML(xml);
        const std::vector<uint8_t> settings(t.Score.Settings().begin(), t.Score.Settings().end());
        return std::make_tuple(s.TakeBytes(), settings, plays, xml.TakeBytes());
    };
    const auto before = state();
    TCvWindow view;
    view.SetScore(&t.Score);
    for (const TCvWindowStyle style : {wsNormal, wsPrint}) {
        view.FStyle = style;
        TRecordingCanvas canvas;
        view.PaintPage(0, canvas, 100, 100, 0, 0);
        int blocks = 0;
        for (const TCanvasCall* c : canvas.Find("FillRect"))
            if (c->Brush.Color == clBlack && c->Brush.Style == bsSolid &&
                c->Args[2] - c->Args[0] > c->Args[3] - c->Args[1])
                ++blocks; // wider than high: not a stem
        // The second staff of the first and the last measure, both of the middle one.
        EXPECT_EQ(blocks, 4) << style;
        EXPECT_TRUE(state() == before) << style;
    }
    view.SetScore(nullptr);
}

TEST(PageRenderer, AutoFillMeasuresAreLightAndGapsStartANewLine)
{
    TLaidOutScore t({{}}, 3);
    t.AddSystem(0, 0, 3, 800, 3200, 800);
    t.Piece->MeasureLayouts[2]->Flags = 0;  // after the piece's end
    t.Piece->MeasureLayouts[2]->Left += 80; // 10 pixels of gap
    t.Show();
    TRecordingCanvas canvas;
    t.View.PaintPage(0, canvas, 100, 100, 0, 0);
    std::vector<TLine> starts, light;
    for (const TLine& l : Lines(canvas)) {
        if (l.X1 == l.X2)
            starts.push_back(l);
        else if (l.Color == LightGrey)
            light.push_back(l);
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], (TLine{100, 100, 100, 124, Grey, 1, false}));
    EXPECT_EQ(starts[1], (TLine{310, 100, 310, 124, LightGrey, 1, false}));
    ASSERT_EQ(light.size(), 5u);
    EXPECT_EQ(light[0].X1, 310);
    EXPECT_EQ(light[0].X2, 400);
}

// On paper a staff line runs on across measures side by side as one line;
// the system's first measure, which its start line follows, and a measure
// after a gap begin new lines. The screen draws each measure's own.
TEST(PageRenderer, PrintedStaffLinesRunOnAcrossMeasures)
{
    TLaidOutScore t({{}, {}}, 4);
    t.AddSystem(0, 0, 4, 800, 4000, 800);   // measures of 100 pixels from 100
    t.Piece->MeasureLayouts[3]->Left += 80; // 10 pixels of gap
    t.Show();
    TRecordingCanvas screen;
    t.View.PaintPage(0, screen, 100, 100, 0, 0);
    t.View.FStyle = wsPrint;
    TRecordingCanvas paper;
    t.View.PaintPage(0, paper, 100, 100, 0, 0);

    std::vector<TLine> screenLines, expected;
    for (const TLine& l : Lines(screen))
        if (l.Y1 == l.Y2) screenLines.push_back(l);
    ASSERT_EQ(screenLines.size(), 4u * 10);
    auto run = [&](int first, int last) { // the measures' lines as the printer's
        for (int k = 0; k < 10; ++k) {
            const TLine &a = screenLines[first * 10 + k], &b = screenLines[last * 10 + k];
            expected.push_back({a.X1, a.Y1, b.X2, b.Y2, clBlack, a.Width, true});
        }
    };
    run(0, 0);
    expected.push_back({100, 100, 100, screenLines[9].Y1, clBlack, 1, false}); // the system's start line
    run(1, 2);
    run(3, 3);
    expected.push_back({410, 100, 410, screenLines[9].Y1, clBlack, 1, false}); // after the gap
    EXPECT_EQ(Lines(paper), expected);
}

TEST(PageRenderer, ScalesOfTheDevice)
{
    TLaidOutScore t({{}}, 1);
    t.AddSystem(0, 0, 1, 800, 1600, 800);
    t.Show();
    // Zoom 400: u(1) is 4 pixels, the lines 24 apart.
    TRecordingCanvas canvas;
    t.View.PaintPage(0, canvas, 400, 400, 0, 0);
    std::vector<TLine> lines = Lines(canvas);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], (TLine{400, 400, 800, 400, Grey, 4, true}));
    EXPECT_EQ(lines[4].Y1, 400 + 4 * 24);
    EXPECT_EQ(lines[5].Width, 4);

    // A printer of different resolutions: x and pen from the horizontal
    // scale, y and spacing from the vertical; the lines are black, and the
    // offset compares with the layout's last line at the vertical scale.
    t.View.FStyle = wsPrint;
    canvas.Clear();
    t.View.PaintPage(0, canvas, 300, 600, 0, 0);
    lines = Lines(canvas);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], (TLine{300, 600, 600, 600, clBlack, 3, true}));
    EXPECT_EQ(lines[4].Y1, 600 + 4 * 36);
    const TCvLayoutRow& row = *t.Page(0).Rows[0];
    EXPECT_EQ(row.PaintedLineSpace, 36);
    EXPECT_EQ(row.PaintedOffset, 600 + 4 * 36 - (992 * 600 / 100 >> 3));

    // The score's scale enters the spacing and the units.
    t.View.FStyle = wsNormal;
    Bytes::PutI32(&t.Score.Settings()[TCvScore::TSettings::Scale], 80);
    canvas.Clear();
    t.View.PaintPage(0, canvas, 100, 100, 0, 0);
    lines = Lines(canvas);
    EXPECT_EQ(lines[1].Y1 - lines[0].Y1, 5); // 4.8
    EXPECT_EQ(lines[0].Width, 1);            // 0.8
}

// On paper the system that holds the music's last measure ends there: its staff
// lines stop at the last barline instead of running on over the measures after
// the music; the screen shows those measures.
TEST(PageRenderer, PrintedLinesEndWithTheMusic)
{
    TLaidOutScore t({{}}, 3);
    t.Score.RealMeasures = 2;
    t.AddSystem(0, 0, 3, 800, 3200, 800); // measures of 300 eighths: x 100, 200, 300, 400
    t.Show();
    auto rightmost = [&](TCvWindowStyle Style) {
        t.View.FStyle = Style;
        TRecordingCanvas canvas;
        t.View.PaintPage(0, canvas, 100, 100, 0, 0);
        int right = 0;
        for (const TLine& l : Lines(canvas))
            if (l.Y1 == l.Y2) right = std::max({right, l.X1, l.X2});
        return right;
    };
    EXPECT_EQ(rightmost(wsPrint), 300);
    EXPECT_EQ(rightmost(wsExport), 300);
    EXPECT_EQ(rightmost(wsNormal), 400);
    t.Score.RealMeasures = 3;
    EXPECT_EQ(rightmost(wsPrint), 400);
}

struct TEmptyCase {
    const char* Name;
    TCvWindowStyle Style;
    bool PrintEmptyLines;
    bool PrintEmptyMeasures;
    bool EmptyPage;
    bool Drawn;     // the system after the music
    bool StartLine; // and its measure start line
};

class SystemsAfterTheMusic : public ::testing::TestWithParam<TEmptyCase> {};

TEST_P(SystemsAfterTheMusic, AreLeftOutOfPrintedPages)
{
    const TEmptyCase& c = GetParam();
    TLaidOutScore t({{}}, 4);
    t.Score.RealMeasures = 2;
    t.AddSystem(0, 0, 2, 800, 3200, 800);
    t.AddSystem(0, 2, 2, 800, 3200, 2400); // y from 300
    t.Page(0).Empty = c.EmptyPage;
    t.Score.Settings()[TCvScore::TSettings::PrintEmptyLines] = c.PrintEmptyLines;
    t.Score.Settings()[TCvScore::TSettings::PrintEmptyMeasures] = c.PrintEmptyMeasures;
    t.View.FStyle = c.Style;
    t.Show();
    TRecordingCanvas canvas;
    t.View.PaintPage(0, canvas, 100, 100, 0, 0);
    int staff = 0, start = 0; // the staff lines' length (in pieces or not), the start lines
    for (const TLine& l : Lines(canvas)) {
        if (l.Y1 < 300) continue;
        if (l.X1 == l.X2)
            ++start;
        else
            staff += l.X2 - l.X1;
    }
    EXPECT_EQ(staff, c.Drawn ? 5 * 300 : 0); // five lines across both measures
    EXPECT_EQ(start, c.StartLine ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemsAfterTheMusic,
    ::testing::Values(TEmptyCase{"EditorDrawsThem", wsNormal, false, false, false, true, true},
                      TEmptyCase{"PreviewLeavesThemOut", wsPreview, false, false, false, false, false},
                      TEmptyCase{"PrintLeavesThemOut", wsPrint, false, false, false, false, false},
                      TEmptyCase{"ExportLeavesThemOut", wsExport, false, false, false, false, false},
                      TEmptyCase{"EmptyLinesWithoutStartLines", wsPrint, true, false, false, true, false},
                      TEmptyCase{"EmptyLinesAndMeasures", wsPrint, true, true, false, true, true},
                      TEmptyCase{"OnAnEmptyPage", wsPreview, false, false, true, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PageRenderer, HiddenRowsAndSystemsAndMissingPagesDrawNothing)
{
    TLaidOutScore t({{}, {}}, 2);
    TCvLayoutSystem& first = t.AddSystem(0, 0, 1, 800, 1600, 800);
    TCvLayoutSystem& second = t.AddSystem(1, 1, 1, 800, 1600, 800);
    t.Page(0).Rows[0]->Flags = 0; // the first row hidden
    second.Flags = 0;
    t.Show();
    (void)first;
    TRecordingCanvas canvas;
    t.View.PaintPage(0, canvas, 100, 100, 0, 0);
    const std::vector<TLine> lines = Lines(canvas);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].Y1, 160);                                      // only the second row
    EXPECT_EQ(lines[5], (TLine{100, 160, 100, 184, Grey, 1, false})); // its start line
    canvas.Clear();
    t.View.PaintPage(1, canvas, 100, 100, 0, 0);
    t.View.PaintPage(2, canvas, 100, 100, 0, 0);
    t.View.PaintPage(-1, canvas, 100, 100, 0, 0);
    EXPECT_TRUE(Lines(canvas).empty());
}

TEST(PageRenderer, SetsUpTheCanvasForThePage)
{
    TLaidOutScore t({{}}, 1);
    t.Page(0); // a page without systems
    t.Show();
    TRecordingCanvas canvas;
    TFont font;
    font.PixelsPerInch = 300;
    canvas.SetFont(font);
    t.View.PaintPage(0, canvas, 200, 200, 0, 0);
    // Font sizes are measured as on a 96 dpi screen, but for the printer;
    // the canvas pen is u(1), red, with a clear brush.
    EXPECT_EQ(canvas.Font().PixelsPerInch, 96);
    EXPECT_EQ(canvas.Pen().Width, 2);
    EXPECT_EQ(canvas.Pen().Color, clRed);
    EXPECT_EQ(canvas.Brush().Style, bsClear);
    t.View.FStyle = wsPrint;
    canvas.SetFont(font);
    t.View.PaintPage(0, canvas, 200, 200, 0, 0);
    EXPECT_EQ(canvas.Font().PixelsPerInch, 300);
}

} // namespace

} // namespace PageRendererTestCases
