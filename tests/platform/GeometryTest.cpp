/*
 * Checks the integer rectangle helpers and MulDiv against exact results. Rectangles are given as
 * left, top, right, bottom, and the right and bottom edges lie outside the area, which is why
 * touching rectangles do not intersect. The tests share no state.
 */
#include "platform/Geometry.h"

#include <gtest/gtest.h>

namespace GeometryTestCases {

TEST(Geometry, RectanglesAreHalfOpen)
{
    const TRect r = Rect(10, 20, 30, 25);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 5);
    EXPECT_TRUE(PtInRect(r, Point(10, 20)));
    EXPECT_TRUE(PtInRect(r, Point(29, 24)));
    EXPECT_FALSE(PtInRect(r, Point(30, 24)));
    EXPECT_FALSE(PtInRect(r, Point(29, 25)));
    // No width is empty, and so is a right edge left of the left one.
    EXPECT_TRUE(Rect(5, 5, 5, 9).IsEmpty());
    EXPECT_TRUE(Rect(5, 5, 4, 9).IsEmpty());
    EXPECT_EQ(Bounds(1, 2, 3, 4), Rect(1, 2, 4, 6));
    EXPECT_EQ(OffsetRect(r, -10, 5), Rect(0, 25, 20, 30));
    EXPECT_EQ(InflateRect(r, 1, 2), Rect(9, 18, 31, 27));
}

TEST(Geometry, IntersectAndUnion)
{
    EXPECT_EQ(IntersectRect(Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)), Rect(5, 5, 10, 10));
    EXPECT_EQ(IntersectRect(Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)), TRect{}); // touching: nothing in common
    EXPECT_EQ(UnionRect(Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)), Rect(0, 0, 20, 20));
    EXPECT_EQ(UnionRect(Rect(3, 3, 3, 3), Rect(5, 5, 20, 20)), Rect(5, 5, 20, 20)); // empty operand ignored
}

TEST(Geometry, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    };
    // 8 * 96 / 72 is 10.67 and gives 11; -5 * 3 / 2 is -7.5 and gives -8. Failure returns -1,
    // which a caller cannot tell from a true result of -1.
    const Case cases[] = {
        {18, 96, 72, 24},       {8, 96, 72, 11}, {9, 96, 72, 12}, {10, 96, 72, 13}, // 13.33
        {5, 3, 2, 8},           {-5, 3, 2, -8},  {5, -3, 2, -8},  {-5, 3, -2, 8},   // exact halves
        {7, 1, 3, 2},           {-7, 1, 3, -2},  {1, 1, 0, -1},                     // c = 0 fails
        {2000000000, 3, 2, -1},                                                     // overflow fails
        {-24, 72, 96, -18},
    };
    for (const Case& t : cases) EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.expected) << t.a << "*" << t.b << "/" << t.c;
}

} // namespace GeometryTestCases
