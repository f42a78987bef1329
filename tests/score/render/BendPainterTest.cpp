// String bends: segments, arrowheads, half signs and the shared drag.

#include "PainterFixture.h"
#include "score/model/items/Bend.h"
#include "score/render/ItemPaint.h"

#include <gtest/gtest.h>

namespace BendPainterTestCases {

namespace {

// A bend from the note at device (200, 112) up to the top at y 100; bend 20,
// second segment 10 and release 15 pixels wide.
struct TBend {
    TPainterFixture t;
    TCvItem* Bend;
    PCvCalcItem E;

    explicit TBend(int Form)
    {
        Bend = t.Make(119, t.Measure());
        Bend->PutU8(BendBlock::Form, static_cast<uint8_t>(Form));
        Bend->PutU16(BendBlock::BendWidth, 160);
        Bend->PutU16(BendBlock::HoldWidth, 80);
        Bend->PutU16(BendBlock::ReleaseWidth, 120);
        Bend->PutU32(BendBlock::Color, clBlue);
        E = t.Place(Bend, {1568, 736, 2176, 896});
        E->Box2 = {1600, 800, 1960, 896};
    }
};

std::vector<int> Line(const TCanvasCall& C) { return {C.PenPos.X, C.PenPos.Y, C.Args[0], C.Args[1]}; }

std::vector<std::vector<int>> BlueLines(const TRecordingCanvas& Canvas)
{
    std::vector<std::vector<int>> lines;
    for (const TCanvasCall* c : Canvas.Find("LineTo"))
        if (c->Pen.Color == clBlue) lines.push_back(Line(*c));
    return lines;
}

std::vector<std::pair<std::string, TPoint>> Labels(const TRecordingCanvas& Canvas)
{
    std::vector<std::pair<std::string, TPoint>> labels;
    for (const TCanvasCall* c : Canvas.Find("TextOut")) labels.push_back({c->Text, {c->Args[0], c->Args[1]}});
    return labels;
}

} // namespace

TEST(BendPainter, ArrowHeadsPointAlongTheirSegment)
{
    TPainterFixture t;
    TRecordingCanvas canvas(nullptr, TSize{400, 400});
    PageDrawContext c;
    c.Window = &t.View;
    c.Canvas = &canvas;
    TCvCalcItem e;
    struct TCase {
        int Zoom, X0, Y0, X1, Y1, Extra, StaffScale;
        std::vector<TPoint> Head;
    } cases[] = {
        {10000, 0, 10, 10, 0, 0, 100, {{10, 0}, {6, 3}, {7, 4}}},      // up and right
        {10000, 0, 0, 10, 10, 0, 100, {{10, 10}, {6, 7}, {7, 6}}},     // down and right
        {10000, 10, 10, 10, 0, 0, 100, {{10, 0}, {11, 5}, {9, 5}}},    // straight up
        {10000, 0, 0, 15, 10, -15, 100, {{15, 10}, {16, 5}, {14, 5}}}, // the extra makes it vertical
        {10000, 0, 12, 20, 0, -15, 100, {{20, 0}, {17, 4}, {19, 5}}},  // a curve's steeper direction
        {20000, 0, 0, 20, 0, 0, 100, {{20, 0}, {10, -2}, {10, 2}}},    // twice the zoom, twice the size
        {20000, 0, 0, 20, 0, 0, 50, {{20, 0}, {10, -2}, {10, 2}}},     // the staff size does not enter
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.X1 * 100 + k.Extra);
        c.ScaleZoom = k.Zoom;
        e.StaffScale = static_cast<uint8_t>(k.StaffScale);
        canvas.Clear();
        CvPaint::TItemPaint I(c, e);
        CvPaint::DrawArrowHead(I, k.X0, k.Y0, k.X1, k.Y1, k.Extra);
        ASSERT_EQ(canvas.Find("Polygon").size(), 1u);
        EXPECT_EQ(canvas.Find("Polygon")[0]->Points, k.Head);
    }
}

TEST(BendPainter, SegmentsByForm)
{
    const TPoint up1{216, 90}, up2{220, 94}; // half sign 6 pixels over the bend's top
    struct TCase {
        int Form;
        std::vector<std::vector<int>> Lines, Arcs;
        std::vector<std::vector<TPoint>> Heads;
        std::vector<std::pair<std::string, TPoint>> Labels;
    } cases[] = {
        {0,
         {{200, 112, 220, 100}, {218, 96, 222, 92}},
         {},
         {{{220, 100}, {215, 102}, {216, 103}}},
         {{"1", up1}, {"2", up2}}},
        {1,
         {{218, 96, 222, 92}},
         {{180, 112, 220, 88, 200, 112, 220, 100}},
         {{{220, 100}, {217, 104}, {219, 105}}},
         {{"1", up1}, {"2", up2}}},
        // The release falls 10 pixels to the right; its half sign u(2) under the note.
        {3,
         {{228, 116, 232, 112}},
         {{180, 112, 220, 88, 200, 112, 220, 100}, {210, 124, 230, 100, 230, 112, 220, 100}},
         {{{220, 100}, {217, 104}, {219, 105}}, {{230, 112}, {228, 107}, {230, 107}}},
         {{"1", {226, 110}}, {"2", {230, 114}}}},
        {4,
         {{200, 112, 220, 100}, {220, 100, 230, 100}, {243, 116, 247, 112}},
         {{215, 124, 245, 100, 245, 112, 230, 100}},
         {{{220, 100}, {215, 102}, {216, 103}}, {{245, 112}, {242, 108}, {244, 107}}},
         {{"1", {241, 110}}, {"2", {245, 114}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Form);
        TBend b(c.Form);
        const auto canvas = b.t.PaintPlain();
        EXPECT_EQ(BlueLines(*canvas), c.Lines);
        std::vector<std::vector<int>> arcs;
        for (const TCanvasCall* a : canvas->Find("Arc")) arcs.push_back(a->Args);
        EXPECT_EQ(arcs, c.Arcs);
        std::vector<std::vector<TPoint>> heads;
        for (const TCanvasCall* p : canvas->Find("Polygon")) {
            heads.push_back(p->Points);
            EXPECT_EQ(p->Brush.Color, clBlue);
            EXPECT_EQ(p->Brush.Style, bsSolid);
        }
        EXPECT_EQ(heads, c.Heads);
        EXPECT_EQ(Labels(*canvas), c.Labels);
        for (const TCanvasCall* text : canvas->Find("TextOut")) {
            EXPECT_EQ(text->Font.Name, "Arial");
            EXPECT_EQ(text->Font.Size(), 4);
            EXPECT_EQ(text->Font.Color, clBlue);
            EXPECT_EQ(text->Brush.Style, bsClear);
        }
    }
}

TEST(BendPainter, DragModeFourSharesTheHorizontalDragAmongTheSegments)
{
    // dx = 9, dy = -2: the top moves up to 98.
    struct TCase {
        int Form;
        std::vector<int> Ends; // where each segment ends
    } cases[] = {
        {0, {229}},
        {2, {225, 239}},      // the release gets 9 div 2
        {5, {223, 236, 254}}, // hold and release get 9 div 3 each
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Form);
        TBend b(c.Form);
        b.E->Flags = 4;
        b.E->SetDragOffset({9, -2});
        b.t.Select(b.E);
        const auto canvas = b.t.PaintPlain();
        std::vector<int> ends;
        const auto arcs = canvas->Find("Arc");
        if (c.Form & 1) ends.push_back(arcs[0]->Args[6]);
        for (const auto& line : BlueLines(*canvas))
            if (line[3] == 98) ends.push_back(line[2]);
        if (c.Form >= 2) ends.push_back(arcs.back()->Args[4]);
        EXPECT_EQ(ends, c.Ends);
        // The selection box: Box with dx on its right and dy on its top; the grip at its top right.
        std::vector<std::vector<TPoint>> corners;
        for (const TCanvasCall* p : canvas->Find("Polyline")) corners.push_back(p->Points);
        ASSERT_EQ(corners.size(), 4u);
        EXPECT_EQ(corners[0], (std::vector<TPoint>{{196, 92}, {196, 90}, {198, 90}}));
        EXPECT_EQ(corners[2], (std::vector<TPoint>{{281, 110}, {281, 112}, {279, 112}}));
        const auto grip = canvas->Find("Rectangle");
        ASSERT_EQ(grip.size(), 1u);
        EXPECT_EQ((grip[0]->Args[0] + grip[0]->Args[2]) / 2, 281);
        EXPECT_EQ((grip[0]->Args[1] + grip[0]->Args[3]) / 2, 90);
    }
}

TEST(BendPainter, SegmentsFollowTheScoreScaleAndStaffSizeAsTheirBox)
{
    // Bend 160, hold 80 and release 120 eighths: at score scale 50 (or a
    // staff of size 50) half as wide, as the layout sizes the bend's box.
    struct TCase {
        int Scale, Size;
        std::vector<int> Widths; // of the bend, the hold and the release
    } cases[] = {
        {100, 100, {20, 10, 15}},
        {50, 100, {10, 5, 7}},
        {100, 50, {10, 5, 7}},
        {200, 100, {40, 20, 30}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Scale << " " << c.Size);
        TBend b(4);
        b.t.Score.SetScale(c.Scale);
        b.E->StaffScale = static_cast<uint8_t>(c.Size);
        const auto canvas = b.t.PaintPlain();
        const auto lines = BlueLines(*canvas);
        ASSERT_GE(lines.size(), 2u);
        const auto arcs = canvas->Find("Arc");
        ASSERT_EQ(arcs.size(), 1u);
        // The bend starts at the note (the line's first point), the hold
        // ends where the release's box ends.
        const int start = lines[0][0], top = lines[0][2], hold = lines[1][2], release = arcs[0]->Args[4];
        EXPECT_EQ((std::vector<int>{top - start, hold - top, release - hold}), c.Widths);
    }
}

TEST(BendPainter, ColourTestsVoicePartAndPieceOnly)
{
    for (const auto& [key, expected] : {std::pair{0x10, clBlue}, {0x01, clGray}}) {
        TBend b(0);
        b.t.View.SetDataStyle(dsActiveVoice);
        b.Bend->PutU8(BendBlock::VoiceKey, static_cast<uint8_t>(key));
        const auto canvas = b.t.PaintPlain();
        const auto head = canvas->Find("Polygon");
        ASSERT_EQ(head.size(), 1u);
        EXPECT_EQ(head[0]->Brush.Color, expected);
        EXPECT_EQ(head[0]->Pen.Color, expected);
        EXPECT_EQ(canvas->Find("TextOut")[0]->Font.Color, expected);
    }
}

} // namespace BendPainterTestCases
