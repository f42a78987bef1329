// Hairpins, arpeggios, trill and vibrato waves and strum arrows.

#include "LineFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace LinePainterTestCases {

namespace {

// Arrowheads are filled, so they are recognized by brush colour, where Segs goes by pen colour.
std::vector<const TCanvasCall*> Arrowheads(const TRecordingCanvas& Canvas)
{
    std::vector<const TCanvasCall*> found;
    for (const TCanvasCall* c : Canvas.Find("Polygon"))
        if (c->Brush.Color == Ink) found.push_back(c);
    return found;
}

} // namespace

// The shift keeps the opening square to the hairpin's axis. For K = 50 the open ends lie at 105 +
// 50 - 4 = 151 and 105 + 50 + 4 = 159, and the lower one moves left from 299 to 295. The step
// between them, (-4, 8), is then perpendicular to the axis (100, 50): -400 + 400 = 0.
TEST(HairpinPainter, SmoothedLegsAreShortenedOnTheSideTheSlopeOpens)
{
    // Device (200, 100)-(300, 110), y0 = 105, w = 1, a = 4, n = 100: 2Ka/n = 4 for |K| = 50.
    struct TCase {
        // K is in eighths of a pixel, as in the mark's block, so 400 means 50 pixels. Sub 50 has
        // its tip at the left and 51 at the right.
        int Sub, K;
        TPoint P1, Tip, P2;
    };
    const TCase cases[] = {
        {50, 400, {299, 151}, {201, 105}, {295, 159}}, // slopes down: the lower leg is shorter
        {50, -400, {295, 51}, {201, 105}, {299, 59}},  // slopes up: the upper leg
        {51, 400, {205, 101}, {299, 155}, {201, 109}},
        {51, -400, {201, 101}, {299, 55}, {205, 109}},
    };
    for (const TCase& c : cases) {
        TLine l(110, c.Sub, {1600, 800, 2400, 880}, 840, c.K);
        const auto canvas = l.t.Paint();
        EXPECT_EQ(Segs(*canvas), (std::vector<TSeg>{{c.P1, c.Tip, 1}, {c.Tip, c.P2, 1}})) << c.Sub << " " << c.K;
        EXPECT_TRUE(canvas->Find("LineTo")[0]->Antialias);
    }
}

TEST(HairpinPainter, OpeningFollowsTheZoomAndZeroWidthHasNoCorrection)
{
    {
        // Opening byte 0 is 4 pixels at 100 %, 8 at 200 %; K = 100, n = 200: 2Ka/n = 8.
        TLine l(110, 50, {1600, 800, 2400, 880}, 840, 400);
        const auto canvas = l.t.Paint(200);
        EXPECT_EQ(Segs(*canvas), (std::vector<TSeg>{{{598, 302}, {402, 210}, 2}, {{402, 210}, {590, 318}, 2}}));
    }
    {
        // With no width, n is 0 and the shift 2Ka/n would divide by zero, so both open ends stay
        // at x = 199. The flags byte 6 is the opening: 155 - 6 = 149 and 155 + 6 = 161.
        TLine l(110, 50, {1600, 800, 1600, 880}, 840, 400, 6);
        const auto canvas = l.t.Paint();
        EXPECT_EQ(Segs(*canvas), (std::vector<TSeg>{{{199, 149}, {201, 105}, 1}, {{201, 105}, {199, 161}, 1}}));
    }
}

// Without smoothing the slope is ignored: K is 400 here too, but the upper leg stays level at 105
// and the lower one ends 2a = 8 pixels further down, at 113. The ends lie on 200 and 300 exactly,
// without the inset of one pen width.
TEST(HairpinPainter, PlainHairpinsSpanTheRectangle)
{
    for (const int sub : {50, 51}) {
        TLine l(110, sub, {1600, 800, 2400, 880}, 840, 400);
        const auto canvas = l.t.PaintPlain();
        const int open = sub == 50 ? 300 : 200, tip = sub == 50 ? 200 : 300;
        EXPECT_EQ(Segs(*canvas), (std::vector<TSeg>{{{open, 105}, {tip, 105}, 1}, {{tip, 105}, {open, 113}, 1}}));
    }
}

TEST(HairpinPainter, LargeSlopesAndOpeningsAtHighZoomDoNotOverflow)
{
    // At 5000 %: K = 204793, a = 12750, n = 50; 2Ka exceeds 32 bits.
    TLine l(110, 50, {1600, 800, 1608, 880}, 840, 32767, 255);
    const auto canvas = l.t.PaintMeasure(5000, true);
    const auto segs = Segs(*canvas);
    ASSERT_EQ(segs.size(), 2u);
    // K is 32767 * 50 / 8 rounded down, and a is 255 * 50. The product 2Ka is 5222221500, while
    // the quotient by n = 50, 104444430, fits in 32 bits again; only the intermediate value needs
    // the wider type.
    const int w = 50, y0 = 5250, K = 204793, a = 12750;
    EXPECT_EQ(segs[0].A, (TPoint{10050 - w, y0 + K - a}));
    EXPECT_EQ(segs[1].B, (TPoint{10050 - w - 104444430, y0 + K + a}));
}

// The first grip sits at the right edge and at the end height, 105 + 80 / 8 = 115; the second lies
// 8 pixels to its left.
TEST(HairpinPainter, SelectionGripsAtTheRightEnd)
{
    TLine l(110, 51, {1600, 800, 2400, 880}, 840, 80);
    l.t.Select(l.E);
    const auto canvas = l.t.Paint();
    EXPECT_EQ(GripCentres(*canvas), (std::vector<TPoint>{{300, 115}, {292, 115}}));
}

TEST(ArpeggioPainter, WavesRunFromTheArrowlessEnd)
{
    // At 200 %: x = 400, top 200, bottom 300; h 1, w 2, O 4, G 6, N 8, f 12, step 16.
    struct TCase {
        // Flags and Count go into the mark's block, while Mode and DragY describe a drag in
        // progress and go onto the placement.
        int Flags, Count, Mode, DragY;
        size_t Thick, Thin;
        TSeg FirstThick, LastThin;
        std::vector<TPoint> Arrow;
    };
    // Count waves give Count thick strokes and one more thin one. The arrow flag 2 mirrors the
    // wave between top and bottom, so 220 becomes 300 - 20 = 280, whereas 3 moves only the arrow
    // down. The dragged row has Count 0 and still expects the same strokes as Count 2.
    const TCase cases[] = {
        {0, 2, 0, 0, 2, 3, {{401, 220}, {405, 212}, 4}, {{406, 211}, {403, 205}, 2}, {}},
        {1,
         2,
         0,
         0,
         2,
         3,
         {{401, 220}, {405, 212}, 4},
         {{406, 211}, {403, 205}, 2},
         {{404, 200}, {408, 208}, {400, 208}}},
        {2,
         2,
         0,
         0,
         2,
         3,
         {{401, 280}, {405, 288}, 4},
         {{406, 289}, {403, 295}, 2},
         {{404, 300}, {408, 292}, {400, 292}}},
        {3,
         2,
         0,
         0,
         2,
         3,
         {{401, 220}, {405, 212}, 4},
         {{406, 211}, {403, 205}, 2},
         {{404, 300}, {408, 292}, {400, 292}}},
        // Count 0: one thin stroke from the middle of the wave.
        {1, 0, 0, 0, 0, 1, {}, {{403, 203}, {403, 205}, 2}, {{404, 200}, {408, 208}, {400, 208}}},
        // Dragging the end down adds a wave per scaled eighth.
        {0, 0, 3, 8, 2, 3, {{401, 220}, {405, 212}, 4}, {{406, 211}, {403, 205}, 2}, {}},
    };
    for (const TCase& c : cases) {
        TLine l(111, 0, {1600, 800, 1680, 1200}, 840, 0, c.Flags, c.Count);
        l.E->Flags = static_cast<uint8_t>(c.Mode);
        l.E->SetDragOffset({0, c.DragY});
        const auto canvas = l.t.Paint(200);
        const auto segs = Segs(*canvas);
        ASSERT_EQ(segs.size(), c.Thick + c.Thin) << c.Flags << " " << c.Count;
        // Without thick strokes FirstThick is left empty in the table, and the first segment is
        // the thin one checked below.
        if (c.Thick) {
            EXPECT_EQ(segs.front(), c.FirstThick);
        }
        EXPECT_EQ(segs.back(), c.LastThin);
        const auto polygons = Arrowheads(*canvas);
        ASSERT_EQ(polygons.size(), c.Arrow.empty() ? 0u : 1u);
        if (!c.Arrow.empty()) {
            EXPECT_EQ(polygons[0]->Points, c.Arrow);
        }
    }
}

// The tip is Points[0]. Its height is 1000000 * 50 / 8 = 6250000, but multiplying by the zoom of
// 5000 first gives 5000000000. Its x lies u(2) = 100 pixels right of the box's left edge at 10000.
TEST(ArpeggioPainter, FarDownThePageAtHighZoomTheArrowStaysInPlace)
{
    // 1 000 000 eighths at 5000 %: 6 250 000 pixels; the product exceeds 32 bits.
    TLine l(111, 0, {1600, 999000, 1680, 1000000}, 999000, 0, 2, 0);
    const auto canvas = l.t.PaintMeasure(5000, false);
    const auto polygons = Arrowheads(*canvas);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0]->Points[0], (TPoint{10000 + 100, 6250000}));
}

TEST(WavePainter, TrillWaveStartsAfterItsGlyphAndReturns)
{
    // 100 %: L 200, R 260, y0 105; h 0, w 1, O 2, G 3, s 6.
    TLine l(113, 1, {1600, 800, 2080, 880}, 840, 0, 0, 1);
    const auto canvas = l.t.Paint();
    const auto glyphs = Glyphs(*canvas);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].Code, 157);
    EXPECT_EQ(glyphs[0].Baseline, 112);
    // Measures the glyph with the very font the painter used, so the expected start x0 does not
    // depend on a fixed glyph width.
    TRecordingCanvas measure;
    measure.SetFont(glyphs[0].Call->Font);
    const int x0 = 200 + measure.TextWidth(SymbolFont::SymbolText(157)) + 1;
    const auto segs = Segs(*canvas);
    ASSERT_FALSE(segs.empty());
    EXPECT_EQ(segs.front(), (TSeg{{x0, 105}, {x0 + 3, 107}, 2}));
    int forward = 0;
    for (const TSeg& s : segs) forward += s.Width == 2;
    // Forward strokes start every 6 pixels from x0 while they are left of 260 - 6 = 254, and
    // adding 5 rounds the division up. If x0 were 220, they would start at 220, 226 and so on to
    // 250: (34 + 5) / 6 = 6.
    EXPECT_EQ(forward, (254 - x0 + 5) / 6);
    // The way back is drawn in thin strokes that join the forward ones, plus one more that leads
    // into x0.
    EXPECT_EQ(static_cast<int>(segs.size()), 2 * forward + 1);
    EXPECT_EQ(segs.back(), (TSeg{{x0 - 3, 106}, {x0, 105}, 1}));
}

// A drag counts towards the wave even when the stored count is 0: 2 to the right brings out lines,
// while -2 leaves the glyph alone.
TEST(WavePainter, TrillWithoutCountOrDragShowsOnlyItsGlyph)
{
    for (const auto& [mode, dx, lines] : {std::tuple{0, 0, false}, {2, -2, false}, {2, 2, true}}) {
        TLine l(113, 2, {1600, 800, 2400, 880});
        l.E->Flags = static_cast<uint8_t>(mode);
        l.E->SetDragOffset({dx, 0});
        const auto canvas = l.t.Paint();
        EXPECT_EQ(Glyphs(*canvas).size(), 1u);
        EXPECT_EQ(!Segs(*canvas).empty(), lines) << mode << " " << dx;
    }
}

// Sub 0 dips by 2 pixels and 1 by 4, both with thick forward strokes; 2 also dips by 4 but is thin
// throughout and has no closing stroke at the right end. Strokes start at 202 and 208, and the
// next would be at 214 = 220 - 6, where the wave stops. At a right edge of 208 the mark is 8
// pixels long, just u(6) + u(2), so a single short line remains.
TEST(WavePainter, VibratoStrokesBySubKind)
{
    // 100 %: L 200, y0 105; h 0, w 1, O 2, G 3, s 6; x starts at 202.
    struct TCase {
        int Sub, Right;
        std::vector<TSeg> Segs;
    };
    const TCase cases[] = {
        {0,
         1760,
         {{{202, 105}, {205, 107}, 2},
          {{208, 105}, {211, 107}, 2},
          {{211, 107}, {213, 106}, 1},
          {{205, 107}, {208, 105}, 1},
          {{199, 106}, {202, 105}, 1}}},
        {1,
         1760,
         {{{202, 105}, {205, 109}, 2},
          {{208, 105}, {211, 109}, 2},
          {{211, 109}, {213, 107}, 1},
          {{205, 109}, {208, 105}, 1},
          {{199, 107}, {202, 105}, 1}}},
        {2,
         1760,
         {{{202, 105}, {205, 109}, 1},
          {{208, 105}, {211, 109}, 1},
          {{205, 109}, {208, 105}, 1},
          {{199, 109}, {202, 105}, 1}}},
        // Not longer than u(6) + u(2): no forward strokes.
        {0, 1664, {{{199, 106}, {201, 106}, 1}}},
    };
    for (const TCase& c : cases) {
        TLine l(120, c.Sub, {1600, 800, c.Right, 880});
        const auto canvas = l.t.Paint();
        EXPECT_EQ(Segs(*canvas), c.Segs) << c.Sub << " " << c.Right;
    }
}

// A step of 0 would never reach the right end, so the painting would not finish. The box is 8000 /
// 8 = 1000 pixels wide at 100 % and 80 at 8 %, which allows at most 80 strokes in each direction.
TEST(WavePainter, WavesAdvanceWhenTheirStepRoundsToNothing)
{
    // At 8 % u(6) rounds to 0; the waves step by one pixel and end.
    for (const int kind : {113, 120}) {
        TLine l(kind, 0, {0, 800, 8000, 880}, 840, 0, 0, 1);
        const auto canvas = l.t.PaintMeasure(8, false);
        const auto segs = Segs(*canvas);
        ASSERT_GE(segs.size(), 2u) << kind;
        EXPECT_EQ(segs[1].A.X - segs[0].A.X, 1) << kind;
        EXPECT_LE(static_cast<int>(segs.size()), 2 * 80) << kind;
    }
}

// The arrowhead stays at the box's edge, 150 for sub 1 and 100 for sub 0, while the opposite end
// follows the drag and carries the grip: 100 becomes 101, and 150 becomes 151. The head is two
// lines rather than a polygon, running 4 pixels back to the box's sides, so Segs returns it
// together with the shaft.
TEST(StrumArrowPainter, ArrowheadAtTheEndItPointsTo)
{
    // Device (200, 100)-(210, 150); x = 205, N = 4; a drag of 8 eighths moves the pointed end 1 pixel.
    struct TCase {
        int Sub;
        std::vector<TSeg> Segs;
        TPoint Grip;
    };
    const TCase cases[] = {
        {1, {{{205, 101}, {205, 150}, 1}, {{200, 146}, {205, 150}, 1}, {{205, 150}, {210, 146}, 1}}, {205, 101}},
        {0, {{{205, 100}, {205, 151}, 1}, {{200, 104}, {205, 100}, 1}, {{205, 100}, {210, 104}, 1}}, {205, 151}},
    };
    for (const TCase& c : cases) {
        TLine l(149, c.Sub, {1600, 800, 1680, 1200});
        l.E->Flags = 3;
        // In layout units this offset would be an eighth of a pixel; the expected shift of a whole
        // pixel shows that the drag is counted in pixels here.
        l.E->SetDragOffset({0, 1});
        l.t.Select(l.E);
        const auto canvas = l.t.Paint();
        EXPECT_EQ(Segs(*canvas), c.Segs) << c.Sub;
        EXPECT_EQ(GripCentres(*canvas), std::vector<TPoint>{c.Grip}) << c.Sub;
    }
}

} // namespace LinePainterTestCases
