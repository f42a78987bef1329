// The score position under a point of a laid-out score, the clef offsets, the
// points of score places, and client against layout coordinates.

#include "InputFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace WindowPointerTestCases {

namespace {

// One part of two staves (the lower one under clef code 2 from measure 1 on),
// four measures; measure 0 has events at 0, 128 and 384 on the upper staff.
struct TPointerScore : TViewedLayout {
    TPointerScore() : TViewedLayout(2)
    {
        Note(0, 0, 128, 35);
        Note(0, 128, 256, 37);
        Note(0, 384, 128, 39);
        Rest(0, 0, 512, 0x10);
        for (int m = 1; m < 4; ++m) {
            Rest(m, 0, 512);
            Rest(m, 0, 512, 0x10);
        }
        Mark(1, 2, 0, 2, 0x10);
        Lay();
    }
};

struct TPointerCase {
    const char* Name;
    std::function<TPoint(TPointerScore&)> Point;
    int Staff, Measure, Step, Time, Barline;
};

const TPointerCase PointerCases[] = {
    {"bottom line", [](TPointerScore& t) { return t.At(0, 0, t.Row(0, 0), 62); }, 0, 0, 62, 0, -1},
    {"top line", [](TPointerScore& t) { return t.At(0, 128, t.Row(0, 0), 70); }, 0, 0, 70, 128, -1},
    {"a pixel right of event 128 takes 128",
     [](TPointerScore& t) {
         TPoint p = t.At(0, 128, t.Row(0, 0), 66);
         ++p.X;
         return p;
     },
     0, 0, 66, 128, -1},
    {"a pixel left of event 384 takes 384",
     [](TPointerScore& t) {
         TPoint p = t.At(0, 384, t.Row(0, 0), 66);
         --p.X;
         return p;
     },
     0, 0, 66, 384, -1},
    {"5 units left of measure 1's barline",
     [](TPointerScore& t) {
         TPoint p = t.At(1, 0, t.Row(0, 0), 66);
         p.X += t.View.Model8ToScreen(t.Record(1).Right - t.Record(1).Left - t.Record(1).Slots[0]) - 5;
         return p;
     },
     0, 1, 66, 0, 1},
    {"5 units right of measure 1's left edge",
     [](TPointerScore& t) {
         TPoint p = t.At(1, 0, t.Row(0, 0), 66);
         p.X -= t.View.Model8ToScreen(t.Record(1).Slots[0]) - 5;
         return p;
     },
     0, 1, 66, 0, 0},
    {"the system's first left edge reports no barline",
     [](TPointerScore& t) {
         TPoint p = t.At(0, 0, t.Row(0, 0), 66);
         p.X -= t.View.Model8ToScreen(t.Record(0).Slots[0]) - 5;
         return p;
     },
     0, 0, 66, 0, -1},
    {"below the lower staff: the clef at the pointer limits the step",
     [](TPointerScore& t) { return t.At(2, 0, t.Row(0, 1), 47); }, 1, 2, 49, 0, -1},
    {"between the staves: the band of the upper staff",
     [](TPointerScore& t) {
         const TCvLayoutRow& r = t.Row(0, 0);
         TPoint p = t.At(0, 0, r, 62);
         p.Y += t.View.Model8ToScreen(r.LowerBound - r.BottomLine) - 1;
         return p;
     },
     0, 0, -1, 0, -1},
};

TEST(PositionAtPoint, ClientPointsGiveTheirScorePlace)
{
    for (const TPointerCase& c : PointerCases) {
        TPointerScore t;
        t.View.PositionAtPoint(c.Point(t), false);
        ASSERT_NE(t.View.FPointerRow, nullptr) << c.Name;
        EXPECT_EQ(t.View.FPointerRow, &t.Row(0, c.Staff)) << c.Name;
        EXPECT_EQ(std::make_tuple(t.View.FPointerPage, t.View.FPointerPiece, t.View.FPointerPart, t.View.FPointerStaff,
                                  t.View.FPointerMeasure, t.View.FPointerTime, t.View.FPointerBarline),
                  std::make_tuple(0, 0, 0, c.Staff, c.Measure, c.Time, c.Barline))
            << c.Name;
        if (c.Step >= 0) {
            EXPECT_EQ(t.View.FPointerStep, c.Step) << c.Name;
        }
        EXPECT_EQ(t.View.FPointerMeasureRec, &t.Record(c.Measure)) << c.Name;
    }
}

TEST(PositionAtPoint, OffTheLinesWithAToolArmedTheNearestStaffIsTaken)
{
    TPointerScore t;
    t.View.SetInsertKind(1);
    const TCvLayoutRow& lower = t.Row(0, 1);
    t.View.PositionAtPoint(t.At(0, 0, lower, 66), false);
    ASSERT_EQ(t.View.FPointerRow, &lower);
    // In the upper staff's band, beyond the margin of its lines: the mark
    // goes to the staff nearest the point, not to the row found before.
    const TCvLayoutRow& upper = t.Row(0, 0);
    TPoint p = t.At(0, 0, upper, 62);
    p.Y += t.View.Model8ToScreen(upper.LowerBound - upper.BottomLine) - 2;
    t.View.PositionAtPoint(p, false);
    EXPECT_EQ(t.View.FPointerRow, &upper);
    // Without a tool the bands decide.
    t.View.SetInsertKind(0);
    t.View.PositionAtPoint(p, false);
    EXPECT_EQ(t.View.FPointerRow, &upper);
    // Off every page with no row remembered: only the measure record and the barline change.
    t.View.FPointerRow = nullptr;
    const int measure = t.View.FPointerMeasure;
    t.View.PositionAtPoint({5000, 5000}, false);
    EXPECT_EQ(t.View.FPointerRow, nullptr);
    EXPECT_EQ(t.View.FPointerMeasure, measure);
    EXPECT_EQ(t.View.FPointerMeasureRec, nullptr);
    EXPECT_EQ(t.View.FPointerBarline, -1);
}

TEST(PositionAtPoint, VerticalOffsetsBelowTheSystemPartAndStaffTopLines)
{
    TPointerScore t;
    t.Score.SetScale(50);
    t.Format();
    const TCvLayoutRow& lower = t.Row(0, 1);
    const TCvLayoutRow& upper = t.Row(0, 0);
    TPoint p = t.At(0, 0, lower, 70);
    p.Y += 3;
    t.View.PositionAtPoint(p, false);
    EXPECT_EQ(t.View.FPointerStaffY, t.View.ScreenToModel8(3) * 2);
    const int toUpper = t.View.Model8ToScreen(lower.TopLine) - t.View.Model8ToScreen(upper.TopLine) + 3;
    EXPECT_EQ(t.View.FPointerSystemY, t.View.ScreenToModel8(toUpper) * 2);
    EXPECT_EQ(t.View.FPointerPartY, t.View.FPointerSystemY);
}

TEST(ClefOffset, TheClefInForceAtAPlace)
{
    TPointerScore t;
    struct {
        int Part, Staff, Measure, Time, Offset;
    } const cases[] = {
        {0, 0, -1, -1, 0},   // the upper staff at the cursor
        {0, 1, 0, 0, 0},     // the lower staff before its clef
        {0, 1, 1, 0, -12},   // from the clef on
        {0, 1, 3, 100, -12}, // carried into later measures
        {1, 0, 1, 0, 0},     // an explicit part equal to the part count
        {0, 1, 9, 0, 0},     // a measure past the piece
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.View.ClefOffset(c.Part, c.Staff, c.Measure, c.Time), c.Offset)
            << c.Part << "," << c.Staff << "," << c.Measure << "," << c.Time;
}

TEST(PositionPoint, PlacesAndEventsBackToClientPoints)
{
    TPointerScore t;
    // A place: the tick's x, half line spaces below the top line.
    EXPECT_EQ(t.View.PositionPoint(0, 0, 0, 0, 128, 8, -1), t.At(0, 128, t.Row(0, 0), 62));
    EXPECT_EQ(t.View.PositionPoint(0, 0, 1, 0, 0, 0, -1), t.At(0, 0, t.Row(0, 1), 70));
    // An event: the centre of the second note or rest at time 0 (the rest of the lower staff).
    const auto rests = t.Elements(0, ikPause);
    ASSERT_EQ(rests.size(), 1u);
    const TRect b = rests[0]->Box;
    const TRect area = t.View.GetPageArea();
    EXPECT_EQ(t.View.PositionPoint(0, 0, 0, 0, 0, 0, 1),
              (TPoint{t.View.Model8ToScreen(b.Left + b.Right) / 2 + area.Left,
                      t.View.Model8ToScreen(b.Top + b.Bottom) / 2 + area.Top}));
    EXPECT_EQ(t.View.PositionPoint(0, 0, 0, 0, 0, 0, 2), (TPoint{0, 0}));
    EXPECT_EQ(t.View.PositionPoint(3, 0, 0, 0, 0, 0, -1), (TPoint{0, 0}));
    EXPECT_EQ(t.View.PagePoint(0), (TPoint{area.Left, area.Top}));
    EXPECT_EQ(t.View.PagePoint(t.Score.PageCount), (TPoint{0, 0}));
}

TEST(ClientCoordinates, ClientPixelsAndLayoutEighthsOfAPage)
{
    TPointerScore t;
    t.View.Rule().SetWidth(20);
    // Ruler 20, no scrolling, page 0 at the page area's origin.
    EXPECT_EQ(t.View.ClientToModel({130, 60}, 0), (TPoint{880, 320}));
    EXPECT_EQ(t.View.ElementPointToClient(nullptr, {880, 320}, 0), (TPoint{130, 60}));
    EXPECT_EQ(t.View.ClientRectToModel(Rect(20, 20, 130, 60), 0), Rect(0, 0, 880, 320));
    EXPECT_EQ(t.View.ElementToClientRect(nullptr, Rect(0, 0, 880, 320), 0), Rect(20, 20, 130, 60));
    EXPECT_EQ(t.View.ModelXToClient(0, 0), 20);
    // No ruler and an invalid page: the scroll positions alone.
    t.View.Rule().SetVisible(false);
    int pos = 40;
    t.View.ScrollBarScroll(t.View.VertScrollBar(), scPosition, pos);
    const int sy = t.View.VertScrollBar().Position();
    EXPECT_EQ(t.View.ClientToModel({10, 10}, -1), (TPoint{80, t.View.ScreenToModel8(10 + sy)}));
    EXPECT_EQ(t.View.ClientToView({10, 10}), (TPoint{10, 10 + sy}));
    EXPECT_EQ(t.View.CursorPageOffset({10, 10}), (TPoint{10, 10}));
    // A row-scaled element follows its row as the painter draws it.
    const auto notes = t.Elements(0, ikNote);
    ASSERT_FALSE(notes.empty());
    const TRect r = t.View.ElementToScreenRect(notes[0], notes[0]->Box);
    EXPECT_EQ(t.View.ElementToClientRect(notes[0], notes[0]->Box, 0), Rect(r.Left, r.Top - sy, r.Right, r.Bottom - sy));
}

} // namespace

TEST(LessonPoints, ScrollArrowsRulerMarkersAndThePageChooser)
{
    TPointerScore t;
    const TScrollBar& hb = t.View.HorzScrollBar();
    const TScrollBar& vb = t.View.VertScrollBar();
    ASSERT_GT(hb.Width(), hb.Height());
    ASSERT_GT(vb.Height(), vb.Width());
    const struct {
        bool Horizontal;
        int Which;
        TPoint Expected;
    } arrows[] = {
        {true, 0, {hb.Left() + hb.Height() / 2, hb.Top() + hb.Height() / 2}},
        {true, 1, {hb.Left() + hb.Width() - hb.Height() / 2, hb.Top() + hb.Height() / 2}},
        {false, 0, {vb.Left() + vb.Width() / 2, vb.Top() + vb.Width() / 2}},
        {false, 1, {vb.Left() + vb.Width() / 2, vb.Top() + vb.Height() - vb.Width() / 2}},
        {true, 2, {-7, -7}},
        {false, -1, {-7, -7}},
    };
    for (const auto& a : arrows) {
        TPoint p{-7, -7};
        CvEditor::ScrollButtonPoint(t.View, a.Horizontal, a.Which, p);
        EXPECT_EQ(p.X, a.Expected.X) << a.Horizontal << a.Which;
        EXPECT_EQ(p.Y, a.Expected.Y) << a.Horizontal << a.Which;
    }

    t.View.VertScrollBar().SetPosition(40);
    const int v = vb.Position();
    ASSERT_GT(v, 0);
    t.View.FRuleSystemLeft = 100;
    t.View.FRuleSystemRight = 700;
    t.View.FRuleStaffTop = 300;
    t.View.FRuleMeasureOffset = 400;
    t.View.FRuleNoteOffset = 250;
    const int h = hb.Position();
    ASSERT_EQ(t.View.Rule().Width(), 24);
    const struct {
        int Marker;
        TPoint Expected;
    } markers[] = {{1, {100 - h, 8}}, {2, {700 - h, 8}},  {3, {12, 300 - v}}, {4, {400 - h, 16}},
                   {5, {250 - h, 8}}, {6, {16, 300 - v}}, {0, {0, 0}},        {7, {0, 0}}};
    for (const auto& m : markers) {
        TPoint p{-7, -7};
        CvEditor::RuleMarkerPoint(t.View, m.Marker, p);
        EXPECT_EQ(p.X, m.Expected.X) << m.Marker;
        EXPECT_EQ(p.Y, m.Expected.Y) << m.Marker;
    }

    // The chooser is the fourth button: after first, previous and the page label.
    t.View.ArrangePageButtons();
    const TRect& label = t.View.FPageButtonRects[0];
    EXPECT_EQ(t.View.PageCaptionButtonRight(), label.Right + 2 + hb.Height());
}

} // namespace WindowPointerTestCases
