/*
 * Tests the colour layout and the lookup that turns system colours into plain RGB values. That
 * lookup reads a table shared by the whole program, which SetSysColor changes.
 */
#include "platform/Colors.h"

#include <gtest/gtest.h>

namespace ColorsTestCases {

TEST(Colors, WindowsColourValues)
{
    // Red sits in the lowest byte and blue in the third, the reverse of the usual hexadecimal web
    // notation.
    static_assert(RGB(0x12, 0x34, 0x56) == 0x563412);
    EXPECT_EQ(GetRValue(0x563412), 0x12);
    EXPECT_EQ(GetGValue(0x563412), 0x34);
    EXPECT_EQ(GetBValue(0x563412), 0x56);
    EXPECT_EQ(clRed, RGB(255, 0, 0));
    EXPECT_EQ(clNavy, RGB(0, 0, 128));
    EXPECT_EQ(clSkyBlue, RGB(166, 202, 240));
    // The top bit marks a system colour and the low byte is its index: 0x0F is entry 15.
    EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0x8000000Fu);
    EXPECT_EQ(static_cast<uint32_t>(clInfoBk), 0x80000018u);
}

TEST(Colors, ColorToRGBResolvesSystemColours)
{
    struct Case {
        TColor color;
        TColor rgb;
    };
    // Plain colours and clNone pass through unchanged; a system index without an entry, such as
    // 200, gives black.
    const Case cases[] = {
        {clBtnFace, RGB(212, 208, 200)},
        {clWindow, clWhite},
        {clWindowText, clBlack},
        {clHighlight, RGB(10, 36, 106)},
        {clInfoBk, RGB(255, 255, 225)},
        {cl3DDkShadow, RGB(64, 64, 64)},
        {clBtnShadow, clGray},
        {clRed, clRed},
        {clNone, clNone},
        {SystemColor(200), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;

    SetSysColor(15, RGB(1, 2, 3));
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(1, 2, 3));
    // Puts back the value the table above expects, so that the change does not leak into other
    // tests.
    SetSysColor(15, RGB(212, 208, 200));
}

} // namespace ColorsTestCases
