// The first pass of the item painter: stems, flags, beams, barlines through
// staff groups and ledger lines.

#include "PainterFixture.h"

#include <gtest/gtest.h>

namespace StemBeamPainterTestCases {

namespace {

// An up stem of a note at device x X (one pixel wide), from y 50 (or Top) to 100.
TRect UpStem(int X, int Top = 400) { return {8 * X, Top, 8 * X + 8, 800}; }

struct TBeamed {
    TPainterFixture t;
    std::vector<PCvCalcItem> Stems;

    // Up-stemmed notes of a beam group, at device x 200, 300, 400 ..., with
    // their extra-beam counts.
    explicit TBeamed(const std::vector<int>& ExtraBeams, const std::vector<int>& Tops = {})
    {
        PCvCalcItem beam = nullptr;
        for (size_t i = 0; i < ExtraBeams.size(); ++i) {
            TCvNote* n = t.Note(ExtraBeams[i] ? 32 : 64, 4);
            n->BeamGroup = 1;
            n->PutU8(NoteBlock::Beam, static_cast<uint8_t>(ExtraBeams[i] << 4));
            Stems.push_back(
                t.Place(n, UpStem(200 + 100 * static_cast<int>(i), i < Tops.size() ? Tops[i] : 400), 0, prStem));
            if (!beam) beam = t.Place(n, {}, 0, prBeam);
        }
        beam->EditRefs() = Stems;
    }
};

std::vector<std::vector<TPoint>> Polygons(const TRecordingCanvas& Canvas)
{
    std::vector<std::vector<TPoint>> polygons;
    for (const TCanvasCall* c : Canvas.Find("Polygon")) polygons.push_back(c->Points);
    return polygons;
}

} // namespace

TEST(StemPainter, QuarterStemsStandAloneAndBeamedEighthsLeaveTheirStemToTheBeam)
{
    TPainterFixture t;
    TCvNote* quarter = t.Note(128, 4);
    quarter->BeamGroup = 1;
    TCvNote* eighth = t.Note(64, 4);
    eighth->BeamGroup = 1;
    t.Place(quarter, UpStem(200), 0, prStem);
    t.Place(eighth, UpStem(300), 0, prStem);
    const auto canvas = t.Paint();
    const auto stems = canvas->Find("FillRect");
    ASSERT_EQ(stems.size(), 1u);
    // Up: one pixel at the right edge, shortened by page u(1) at the head.
    EXPECT_EQ(stems[0]->Args, (std::vector<int>{200, 50, 201, 99}));
    EXPECT_TRUE(Glyphs(*canvas).empty());
}

TEST(StemPainter, DownStemsKeepTheLeftEdgeAndCrossHeadsTheirFullLength)
{
    TPainterFixture t;
    TCvNote* plain = t.Note(128, 4, nfStemDown);
    TCvNote* cross = t.Note(128, 4, nfStemDown);
    cross->PutU8(NoteBlock::HeadStyle, 3);
    t.Place(plain, {1600, 800, 1640, 1200}, 0, prStem);
    t.Place(cross, {2400, 800, 2440, 1200}, 0, prStem);
    const auto canvas = t.Paint();
    const auto stems = canvas->Find("FillRect");
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(stems[0]->Args, (std::vector<int>{200, 101, 201, 150}));
    EXPECT_EQ(stems[1]->Args, (std::vector<int>{300, 100, 301, 150}));
}

TEST(StemPainter, HiddenStemsHideFlagsAndBeams)
{
    TBeamed b({0, 0});
    TCvNote* single = b.t.Note(64, 4);
    b.t.Place(single, UpStem(600), 0, prStem);
    b.t.Staves[0]->Block()[TCvStaff::TSettings::ShowDuration] = 0; // without the relayout a setter makes
    const auto canvas = b.t.Paint();
    EXPECT_TRUE(canvas->Find("Polygon").empty());
    EXPECT_TRUE(canvas->Find("FillRect").empty());
    EXPECT_TRUE(Glyphs(*canvas).empty());
}

TEST(BeamPainter, LevelBeamsAreDrawnPlainAndSlopedOnesSmooth)
{
    {
        TBeamed b({0, 0});
        const auto canvas = b.t.Paint();
        const auto polygons = canvas->Find("Polygon");
        ASSERT_EQ(polygons.size(), 3u);
        // The stems, shortened at the head, then the beam from x0 + P to x1 - Y, u(3) thick.
        EXPECT_EQ(polygons[0]->Points, (std::vector<TPoint>{{200, 51}, {201, 51}, {201, 99}, {200, 99}}));
        EXPECT_EQ(polygons[2]->Points, (std::vector<TPoint>{{200, 50}, {301, 50}, {301, 53}, {200, 53}}));
        EXPECT_FALSE(polygons[2]->Antialias);
        EXPECT_EQ(polygons[2]->Pen.Style, psClear);
    }
    {
        TBeamed b({0, 0}, {400, 360});
        const auto canvas = b.t.Paint();
        const auto polygons = canvas->Find("Polygon");
        ASSERT_EQ(polygons.size(), 3u);
        // The stem ends follow the slope; the beam stops a pixel short.
        EXPECT_EQ(polygons[0]->Points, (std::vector<TPoint>{{200, 52}, {201, 51}, {201, 99}, {200, 99}}));
        EXPECT_EQ(polygons[2]->Points, (std::vector<TPoint>{{200, 50}, {300, 45}, {300, 48}, {200, 53}}));
        EXPECT_TRUE(polygons[2]->Antialias);
    }
}

TEST(BeamPainter, PartialBeamsPointIntoTheGroupAtItsEnds)
{
    {
        // A sixteenth before two eighths: u(6) to the right of its stem.
        TBeamed b({1, 0, 0});
        const auto canvas = b.t.Paint();
        const auto polygons = Polygons(*canvas);
        ASSERT_EQ(polygons.size(), 5u);
        EXPECT_EQ(polygons[4], (std::vector<TPoint>{{200, 54}, {205, 54}, {205, 57}, {200, 57}}));
    }
    {
        // The group's last stem: u(6) to the left.
        TBeamed b({0, 0, 1});
        const auto canvas = b.t.Paint();
        const auto polygons = Polygons(*canvas);
        ASSERT_EQ(polygons.size(), 5u);
        EXPECT_EQ(polygons[4], (std::vector<TPoint>{{395, 54}, {400, 54}, {400, 57}, {395, 57}}));
    }
    {
        // Two sixteenths share a whole second beam.
        TBeamed b({1, 1, 0});
        const auto canvas = b.t.Paint();
        const auto polygons = Polygons(*canvas);
        ASSERT_EQ(polygons.size(), 5u);
        EXPECT_EQ(polygons[4], (std::vector<TPoint>{{200, 54}, {300, 54}, {300, 57}, {200, 57}}));
    }
}

TEST(BeamPainter, WithoutSmoothingSmallZoomsOutlineTheBeam)
{
    TBeamed b({0, 0});
    const auto canvas = b.t.PaintPlain();
    const auto polygons = canvas->Find("Polygon");
    ASSERT_EQ(polygons.size(), 3u);
    EXPECT_EQ(polygons[2]->Points, (std::vector<TPoint>{{200, 50}, {301, 50}, {301, 53}, {200, 53}}));
    EXPECT_EQ(polygons[2]->Pen.Style, psClear);
}

TEST(GroupBarline, OneLineGroupsReachALineDistanceAboveAndBelow)
{
    TPainterFixture t({{1, false, 100}});
    PCvCalcItem e = t.Place(nullptr, {1600, 800, 1600, 800}, 0, prBarline);
    e->Staff = t.Staves[0];
    const auto canvas = t.Paint();
    const auto lines = canvas->Find("LineTo");
    ASSERT_FALSE(lines.empty());
    const TCanvasCall& line = *lines.back();
    const int offset = t.Row()->PaintedOffset;
    EXPECT_EQ(line.PenPos, (TPoint{202, 106 + offset}));
    EXPECT_EQ(line.Args, (std::vector<int>{202, 94}));
    e->RowFlags = 0x01;
    const auto hidden = t.Paint();
    EXPECT_EQ(hidden->Find("LineTo").size(), lines.size() - 1);
}

TEST(LedgerLines, OnlyOutsideTheStaffAndItsOuterSpaces)
{
    struct TCase {
        int Position;
        std::vector<int> Ys;
    };
    for (const TCase& c : std::vector<TCase>{
             {-1, {}}, {9, {}}, {-2, {94}}, {-3, {94}}, {-4, {94, 88}}, {10, {130}}, {11, {130}}, {13, {130, 136}}}) {
        TPainterFixture t;
        t.Place(t.Note(128, c.Position), {1600, 800, 1760, 848});
        const auto canvas = t.Paint();
        std::vector<int> ys;
        for (const TCanvasCall* l : canvas->Find("LineTo"))
            if (l->PenPos.X == 198) {
                ys.push_back(l->Args[1]);
                EXPECT_EQ(l->Args[0], 222);
            }
        EXPECT_EQ(ys, c.Ys) << "position " << c.Position;
    }
}

} // namespace StemBeamPainterTestCases
