/*
 * Checks a canvas that keeps a list of the calls made on it, each with the drawing state in force
 * at that moment. This canvas and the measuring one first go through the shared canvas contract;
 * the other tests look at the recording one alone. They draw first and compare afterwards, either
 * with Log, which gives the calls as text, or with Find, which gives the call records of one name.
 */
#include "platform/RecordingCanvas.h"
#include "platform/MeasuringCanvas.h"

#include "CanvasContract.h"
#include "platform/FixedFontMetrics.h"

#include <gtest/gtest.h>

namespace RecordingCanvasTestCases {

INSTANTIATE_TEST_SUITE_P(
    Recording, CanvasContract,
    ::testing::Values(TCanvasFactory{"Recording",
                                     [] {
                                         // The metrics provider is null here, so the contract has
                                         // to hold without one.
                                         return std::make_unique<TRecordingCanvas>(nullptr, TSize{200, 200});
                                     }},
                      TCanvasFactory{"Measuring",
                                     [] {
                                         return std::make_unique<TMeasuringCanvas>(nullptr, TSize{200, 200});
                                     }}),
    CanvasFactoryName);
// GoogleTest reports a parameterized suite that is never instantiated as a failure, so the
// omission has to be declared.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RasterCanvasContract); // it draws no pixels

TEST(RecordingCanvas, ListsCallsInOrderWithReadableArguments)
{
    TRecordingCanvas c;
    // Pen, brush and font setters list the whole object, not just the property that changed, so
    // this call also shows the default width, style and mode.
    c.SetPenColor(0x0000FF);
    c.SetBrushStyle(bsClear);
    c.MoveTo(1, 2);
    c.LineTo(10, 2);
    c.Rectangle(Rect(0, 0, 5, 6));
    c.Polygon({{0, 0}, {4, 0}, {4, 4}});
    c.Arc(0, 0, 10, 10, 10, 5, 0, 5);
    // The name and the style each give a SetFont line of their own; successive changes are not
    // merged.
    c.SetFontName("Arial");
    c.SetFontStyle(fsBold | fsUnderline);
    c.TextOut(3, 4, "a \"b\"");
    // A polygon in a path is listed as a move to its first point, a line to each further point and
    // a closing Z.
    TCanvasPath p;
    p.AddPolygon({{0, 0}, {1, 1}, {2, 0}});
    c.FillPath(p);
    // Only the eight signature bytes and two zeros: the data is told to be PNG by how it starts,
    // with no complete image needed.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    EXPECT_TRUE(c.StretchDraw(Rect(0, 0, 8, 8), png));
    // The result is false for this data, yet the call is still listed, as WMF with its size.
    EXPECT_FALSE(c.StretchDraw(Rect(0, 0, 8, 8), std::vector<uint8_t>{0xD7, 0xCD, 0xC6, 0x9A, 0}));
    EXPECT_EQ(
        c.Log(),
        "SetPen(color=$0000FF width=1 style=psSolid mode=pmCopy)\n"
        "SetBrush(color=$FFFFFF style=bsClear)\n"
        "MoveTo(1, 2)\n"
        "LineTo(10, 2)\n"
        "Rectangle(0, 0, 5, 6)\n"
        "Polygon([0,0 4,0 4,4])\n"
        "Arc(0, 0, 10, 10, 10, 5, 0, 5)\n"
        "SetFont(name=\"Arial\" height=-11 style=[] color=$80000008 escapement=0 quality=0 ppi=96)\n"
        "SetFont(name=\"Arial\" height=-11 style=[fsBold+fsUnderline] color=$80000008 escapement=0 quality=0 ppi=96)\n"
        "TextOut(3, 4, \"a \\\"b\\\"\")\n"
        "FillPath(M 0,0 L 1,1 L 2,0 Z)\n"
        "StretchDraw(0, 0, 8, 8, PNG 10 bytes)\n"
        "StretchDraw(0, 0, 8, 8, WMF 5 bytes)\n");
}

TEST(RecordingCanvas, DrawingCallsCarryTheStateInForce)
{
    TRecordingCanvas c;
    c.SetPenColor(0x00FF00);
    c.SetPenMode(pmXor);
    // The clip rectangle that follows is given relative to this origin but recorded in device
    // coordinates: 0,0,20,20 becomes 100,50,120,70.
    c.SetViewportOrg({100, 50});
    c.IntersectClipRect({0, 0, 20, 20});
    c.SetTextAlign(taCenter | taBaseline);
    c.MoveTo(1, 1);
    c.SaveDC();
    // This colour lasts only until RestoreDC, so the line below must be recorded with the lime pen
    // set before SaveDC.
    c.SetPenColor(0);
    c.RestoreDC(-1);
    c.LineTo(5, 1);

    const auto lines = c.Find("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    const TCanvasCall& line = *lines[0];
    EXPECT_EQ(line.Args, (std::vector<int>{5, 1}));
    // The recorded pen position is where the line starts, before LineTo moves it, and it does not
    // include the viewport offset.
    EXPECT_EQ(line.PenPos, (TPoint{1, 1}));
    EXPECT_EQ(line.Pen.Color, clLime);
    EXPECT_EQ(line.Pen.Mode, pmXor);
    EXPECT_EQ(line.Offset, (TPoint{100, 50}));
    EXPECT_EQ(line.Clip, (TRect{100, 50, 120, 70}));
    EXPECT_EQ(line.TextAlign, taCenter | taBaseline);
    EXPECT_EQ(c.Log("RestoreDC"), (std::vector<std::string>{"RestoreDC(-1)"}));
    EXPECT_EQ(c.Log("SetTextAlign"), (std::vector<std::string>{"SetTextAlign(30)"}));
}

TEST(RecordingCanvas, MeasuresThroughItsProviderAndRemembersPixels)
{
    TFixedFontMetrics metrics(60);
    TRecordingCanvas c(&metrics);
    // With 60 and a height of -10 each character comes out 6 wide, so four give 24 and two give
    // 12.
    c.SetFontHeight(-10);
    EXPECT_EQ(c.TextWidth("abcd"), 24);
    EXPECT_EQ(c.TextExtent("ab"), (TSize{12, 12}));
    EXPECT_TRUE(c.Find("TextWidth").empty()); // queries are not listed

    c.SetViewportOrg({10, 10});
    // With the origin at 10,10 this sets device pixel 11,12, which is where it is found once the
    // origin is back at 0,0.
    c.SetPixel(1, 2, 0x123456);
    EXPECT_EQ(c.GetPixel(1, 2), TColor(0x123456));
    c.SetViewportOrg({0, 0});
    EXPECT_EQ(c.GetPixel(11, 12), TColor(0x123456)); // pixels belong to the device
    EXPECT_EQ(c.GetPixel(1, 2), clrInvalid);
    c.IntersectClipRect({0, 0, 5, 5});
    c.SetPixel(6, 6, 0xFF); // clipped away
    EXPECT_EQ(c.GetPixel(6, 6), clrInvalid);
    // The log shows the coordinates as they were passed, and lists the clipped pixel too although
    // it was not kept.
    EXPECT_EQ(c.Log("SetPixel"), (std::vector<std::string>{"SetPixel(1, 2, $123456)", "SetPixel(6, 6, $0000FF)"}));
}

} // namespace RecordingCanvasTestCases
