// Slurs and ties, note marks, one-character marks and the form marks.

#include "PainterFixture.h"
#include "platform/Bytes.h"
#include "score/model/items/Line.h"
#include "score/model/items/MarkFlags.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/items/Vorschlag.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace MarkPainterTestCases {

namespace {

// Boxes hold eighths of a pixel at 100 %, so 1600 / 8 = 200 and 848 / 8 = 106. Expected calls are
// in whole device pixels.
const TRect Box{1600, 800, 1760, 848}; // device (200, 100)-(220, 106)

// Picks the calls made with a red pen, which is how selection handles and guide strokes are told
// from the music. The pointers are those Find returned, so the canvas has to outlive the list.
std::vector<const TCanvasCall*> Red(const TRecordingCanvas& Canvas, const char* Name)
{
    std::vector<const TCanvasCall*> calls;
    for (const TCanvasCall* c : Canvas.Find(Name))
        if (c->Pen.Color == clRed) calls.push_back(c);
    return calls;
}

// A slur from device (200, 100) to (300, 100) with its control points 10
// pixels in and up from each end, unless given.
struct TSlur {
    TPainterFixture t;
    TCvItem* Slur;
    PCvCalcItem E;

    // Style 0 paints the filled crescent and 1 a dashed curve. C1X is the first control point's
    // horizontal distance from the start in eighths of a pixel, so the default 80 is 10 pixels.
    explicit TSlur(int Style = 0, int Flags = 0, int C1X = 80)
    {
        TCvNote* n = t.Note(128, 4);
        Slur = t.Make(30, n);
        Slur->PutU8(3, static_cast<uint8_t>(Flags));
        // Bytes 12 and 14 are measured from the start, 16 and 18 from the end: (200 + 10, 100 -
        // 10) = (210, 90) and (300 - 10, 100 - 10) = (290, 90).
        Slur->PutI16(12, static_cast<int16_t>(C1X));
        Slur->PutI16(14, -80);
        Slur->PutI16(16, -80);
        Slur->PutI16(18, -80);
        Slur->PutU8(24, static_cast<uint8_t>(Style));
        E = t.Place(Slur, {1600, 720, 2400, 800});
        // Box2 carries the two end points of the curve, (200, 100) and (300, 100), hence its zero
        // height, while Box reaches up to the control points at y = 90.
        E->Box2 = {1600, 800, 2400, 800};
    }
};

} // namespace

// With smoothing on, the slur's style decides which canvas call is recorded: style 0 ends in one
// FillPath and no PolyBezier, style 1 the other way round.
TEST(SlurPainter, SolidSlursAreFilledCrescentsAndStyledOnesOneLine)
{
    {
        TSlur s;
        const auto canvas = s.t.Paint();
        const auto fills = canvas->Find("FillPath");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_TRUE(canvas->Find("PolyBezier").empty());
        EXPECT_TRUE(fills[0]->Antialias);
        // Bending upward: back from the end u(1.5) higher, the ends u(0.5) out.
        TCanvasPath path;
        path.MoveTo(200, 100);
        path.BezierTo(210, 90, 290, 90, 300, 100);
        path.LineTo(300, 100);
        // The way back has its control points at y = 88 instead of 90, which makes the crescent
        // thick in the middle and pointed at the ends. Both LineTo calls go to the point already
        // reached, but they belong to the compared text and must stay.
        path.BezierTo(290, 88, 210, 88, 200, 100);
        path.LineTo(200, 100);
        path.CloseFigure();
        EXPECT_EQ(fills[0]->Text, path.ToString());
    }
    {
        TSlur s(1);
        const auto canvas = s.t.Paint();
        EXPECT_TRUE(canvas->Find("FillPath").empty());
        const auto curves = canvas->Find("PolyBezier");
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0]->Points, (std::vector<TPoint>{{200, 100}, {210, 90}, {290, 90}, {300, 100}}));
        EXPECT_EQ(curves[0]->Pen.Style, psDash);
    }
}

// In plain drawing the first control point at 200 + 125 = 325 lies past the end at 300 and comes
// back to 233, a third of the 100-pixel span from the start. Its height of 90 stays, and so does
// the second point, which lies inside the span.
TEST(SlurPainter, WithoutSmoothingControlPointsBeyondTheEndArePulledBack)
{
    TSlur s(0, 0, 1000); // the first control point 125 pixels right of the start
    const auto canvas = s.t.PaintPlain();
    const auto curves = canvas->Find("PolyBezier");
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->Points, (std::vector<TPoint>{{200, 100}, {233, 90}, {290, 90}, {300, 100}}));
    // Style 1 is needed here, because a smoothed solid slur records FillPath and there would be no
    // PolyBezier to index.
    TSlur smooth(1, 0, 1000);
    const auto kept = smooth.t.Paint();
    EXPECT_EQ(kept->Find("PolyBezier")[0]->Points[1], (TPoint{325, 90}));
}

// The start is dragged up by 4 pixels, 100 - 4 = 96. With bit 0x10 in the slur's flags the end
// follows to 96, without it the end stays at 100. The drag offset counts device pixels, not
// eighths.
TEST(SlurPainter, DraggingATieEndMovesBothEnds)
{
    for (const auto& [flags, endY] : {std::pair{0x10, 96}, {0x00, 100}}) {
        TSlur s(1, flags);
        s.E->Flags = 2;
        s.E->SetDragOffset({0, -4});
        const auto canvas = s.t.Paint();
        const auto& p = canvas->Find("PolyBezier")[0]->Points;
        EXPECT_EQ(p[0], (TPoint{200, 96}));
        EXPECT_EQ(p[3].Y, endY);
    }
}

// Flag 8 turns the slur into a two-point Polyline, which leaves no control points to grab. A
// selected straight slur therefore shows two handles, a curved one four, plus two red guide
// strokes.
TEST(SlurPainter, StraightSlursShowEndHandlesOnly)
{
    TSlur s(0, 8);
    s.t.Select(s.E);
    const auto canvas = s.t.Paint();
    EXPECT_EQ(canvas->Find("Polyline").front()->Points, (std::vector<TPoint>{{200, 100}, {300, 100}}));
    EXPECT_EQ(Red(*canvas, "Rectangle").size(), 2u);
    EXPECT_TRUE(Red(*canvas, "LineTo").empty());
    TSlur curved;
    curved.t.Select(curved.E);
    const auto both = curved.t.Paint();
    EXPECT_EQ(Red(*both, "Rectangle").size(), 4u);
    EXPECT_EQ(Red(*both, "LineTo").size(), 2u);
}

// Both marks use the same box, so a dot drawn for the hidden rest would show up as a second
// ellipse. Flag 0x80 on the rest is what suppresses its dots.
TEST(NoteMarkPainter, DotsCountFromOneAndHiddenRestsHaveNone)
{
    TPainterFixture t;
    TCvNote* n = t.Note(128, 4);
    TCvMark* dots = t.Mark(45, 0, n);
    t.Place(dots, Box);
    TCvItem* rest = t.Make(ikPause, t.Measure());
    rest->PutU8(PauseBlock::Flags, 0x80);
    t.Place(t.Mark(45, 0, static_cast<TCvPause*>(rest)), Box);
    const auto canvas = t.Paint();
    const auto ellipses = canvas->Find("Ellipse");
    ASSERT_EQ(ellipses.size(), 1u);
    // x = L + u(2), y = mid; from x - u(1) to x + u(2).
    EXPECT_EQ(ellipses[0]->Args, (std::vector<int>{201, 102, 204, 105}));
    // The Length field holds the number of dots less one: 0 gave one dot, 1 gives two. The second
    // stands 5 pixels further right, at 206 instead of 201.
    dots->PutU16(MarkBlock::Length, 1);
    const auto two = t.Paint();
    ASSERT_EQ(two->Find("Ellipse").size(), 2u);
    EXPECT_EQ(two->Find("Ellipse")[1]->Args[0], 206);
}

// The mark's variant, 3, is the number printed. Its gap of S = 6 pixels is centred in the
// 100-pixel bracket: (100 - 6) / 2 = 47, which leaves 47 to 53 free.
TEST(NoteMarkPainter, TupletsLeaveAGapForTheirNumber)
{
    TPainterFixture t;
    TCvMark* tuplet = t.Mark(85, 3);
    PCvCalcItem e = t.Place(tuplet, Box);
    e->Box2 = {1600, 800, 2400, 800}; // (200, 100) to (300, 100)
    const auto canvas = t.Paint();
    const auto texts = canvas->Find("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text, "3");
    // F(7): 9-pixel em, 4-pixel digit; S = 6, g1 = 47, g2 = 53; N = u(4).
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{248, 96}));
    const auto halves = canvas->Find("Polyline");
    ASSERT_EQ(halves.size(), 2u);
    // Each half starts at the foot of its hook, 4 pixels below the line, and runs inwards to the
    // edge of the gap: 200 + 47 = 247 from the left, 200 + 53 = 253 from the right.
    EXPECT_EQ(halves[0]->Points, (std::vector<TPoint>{{200, 104}, {200, 100}, {247, 100}}));
    EXPECT_EQ(halves[1]->Points, (std::vector<TPoint>{{300, 104}, {300, 100}, {253, 100}}));
    // Without smoothing each half is a band u(1) thick along the same points.
    const auto plain = t.PaintPlain();
    const auto bands = plain->Find("Polygon");
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0]->Points,
              (std::vector<TPoint>{{200, 104}, {200, 100}, {247, 100}, {247, 101}, {201, 101}, {201, 104}}));
    EXPECT_EQ(bands[1]->Points,
              (std::vector<TPoint>{{300, 104}, {300, 100}, {253, 100}, {253, 101}, {299, 101}, {299, 104}}));
    // The band gets its thickness from the polygon itself, so an outline pen would make it wider
    // than the one pixel expected.
    EXPECT_EQ(bands[0]->Pen.Style, psClear);

    // Flag 0x20 drops the bracket but keeps the number.
    tuplet->PutU8(MarkBlock::Flags, 0x20);
    const auto numberOnly = t.Paint();
    EXPECT_TRUE(numberOnly->Find("Polyline").empty());
    EXPECT_EQ(numberOnly->Find("TextOut").size(), 1u);

    // A tuplet whose ends coincide draws nothing, not even handles when it is selected. Flag 0x20
    // still holds from the step above, so the missing number and handles are the telling checks
    // here.
    e->Box2.Right = e->Box2.Left;
    t.Select(e);
    const auto nothing = t.Paint();
    EXPECT_TRUE(nothing->Find("TextOut").empty());
    EXPECT_TRUE(nothing->Find("Polyline").empty());
    EXPECT_TRUE(nothing->Find("Rectangle").empty());
}

// An accidental of a grace note is drawn at F(14), of any other note at
// F(18); its bracket pair stands at L - page u(3) and at R, page u(6) + page
// u(1) above its baseline, in the text font at page F(8).
TEST(NoteMarkPainter, AccidentalsOfGraceNotesAreSmallerAndBracketed)
{
    TPainterFixture t;
    // The size depends on the parent chain: this note hangs under a grace group, the later one
    // does not. The grace note's mark is placed first and so gives glyphs[0].
    auto* group = t.Make(ikGraceGroup, t.Measure());
    auto* grace = t.Make<TCvNote>(ikNote, static_cast<TCvVorschlag*>(group));
    t.Place(t.Mark(50, 0, grace), Box);
    TCvNote* n = t.Note(128, 4);
    TCvMark* flat = t.Mark(50, 0, n);
    t.Place(flat, Box);
    const auto canvas = t.Paint();
    const auto glyphs = Glyphs(*canvas);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].Call->Font.Size(), 14);
    EXPECT_EQ(glyphs[1].Call->Font.Size(), 18);
    EXPECT_EQ(Texts(*canvas).size(), 2u); // no brackets without the bits

    // The two bits form one choice: 0x04 alone is round, 0x08 alone square, and both together,
    // 0x0C, curly.
    const struct {
        int Flags;
        const char *Open, *Close;
    } pairs[] = {{0x04, "(", ")"}, {0x08, "[", "]"}, {0x0C, "{", "}"}};
    for (const auto& pair : pairs) {
        flat->PutU8(MarkBlock::Flags, static_cast<uint8_t>(pair.Flags));
        const auto bracketed = t.Paint();
        const auto signs = Glyphs(*bracketed);
        // The accidentals are themselves text calls, so they are taken out by comparing call
        // addresses. What remains is the bracket pair, in the order opening, closing.
        std::vector<const TCanvasCall*> texts;
        for (const TCanvasCall* c : bracketed->Find("TextOut"))
            if (std::none_of(signs.begin(), signs.end(), [&](const TGlyphCall& g) { return g.Call == c; }))
                texts.push_back(c);
        ASSERT_EQ(texts.size(), 2u) << pair.Open;
        // The flat's baseline T + 2h = 112; the brackets' top 112 - 6 - 1.
        EXPECT_EQ(texts[0]->Text, pair.Open);
        EXPECT_EQ(texts[0]->Args, (std::vector<int>{197, 105}));
        EXPECT_EQ(texts[1]->Text, pair.Close);
        EXPECT_EQ(texts[1]->Args, (std::vector<int>{220, 105}));
        EXPECT_EQ(texts[1]->Font.Name, t.Score.TextFont);
        EXPECT_EQ(texts[1]->Font.Size(), 8);
    }
}

// For a tremolo, Length is the number of strokes itself, so 3 means three, unlike the dots, which
// count from zero. The same test checks that the active-voice view leaves the dot of a voice 0
// mark in its own colour.
TEST(NoteMarkPainter, TremoloStrokesAndOnlyVoiceTestsForStaccato)
{
    TPainterFixture t;
    t.View.SetDataStyle(dsActiveVoice);
    TCvMark* tremolo = t.Mark(143, 0);
    tremolo->PutI16(MarkBlock::Length, 3);
    t.Place(tremolo, Box);
    // Staccato and tenuto on the part's second staff, voice 0, stay coloured.
    TCvMark* staccato = t.Mark(141, 0);
    // The high half of the key is the staff and the low half the voice, so 0x10 is voice 0 on
    // staff 1. Comparing the whole byte with a voice number would wrongly grey this mark.
    staccato->PutU8(MarkBlock::VoiceKey, 0x10);
    staccato->PutU32(MarkBlock::Color, 0x0000AA);
    t.Place(staccato, Box);
    const auto canvas = t.Paint();
    std::vector<std::vector<int>> strokes;
    // The pen width of 2 separates the tremolo strokes from other LineTo calls. Each stroke rises
    // 3 pixels across the box, from 104 to 101, and the next lies 3 pixels lower.
    for (const TCanvasCall* c : canvas->Find("LineTo"))
        if (c->Pen.Width == 2) strokes.push_back({c->PenPos.X, c->PenPos.Y, c->Args[0], c->Args[1]});
    EXPECT_EQ(strokes,
              (std::vector<std::vector<int>>{{200, 104, 220, 101}, {200, 107, 220, 104}, {200, 110, 220, 107}}));
    ASSERT_EQ(canvas->Find("Ellipse").size(), 1u);
    EXPECT_EQ(canvas->Find("Ellipse")[0]->Brush.Color, 0x0000AAu);
}

// Variant 2 of this kind has no glyph, yet the element can still be selected: four red Polylines
// mark its box.
TEST(GlyphMarkPainter, PedalVariantsWithoutASignStillShowTheirSelection)
{
    TPainterFixture t;
    t.Select(t.Place(t.Mark(121, 2), Box));
    const auto canvas = t.Paint();
    EXPECT_TRUE(Glyphs(*canvas).empty());
    EXPECT_EQ(Red(*canvas, "Polyline").size(), 4u);
}

// Both marks have the same voice key and colour, so only the kind can cause the difference: 150
// keeps its colour while 110 turns grey. Glyphs come in the order of placing.
TEST(GlyphMarkPainter, SegnoKeepsItsColourUnderTheActiveVoice)
{
    TPainterFixture t;
    t.View.SetDataStyle(dsActiveVoice);
    for (const int kind : {150, 110}) {
        TCvMark* m = t.Mark(static_cast<uint8_t>(kind), 0);
        m->PutU8(MarkBlock::VoiceKey, 0x03);
        m->PutU32(MarkBlock::Color, 0x0000AA);
        t.Place(m, Box);
    }
    const auto canvas = t.Paint();
    const auto glyphs = Glyphs(*canvas);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].Call->Font.Color, 0x0000AAu);
    EXPECT_EQ(glyphs[1].Call->Font.Color, clGray);
}

// The three marks share one box, so differences in position come from the painter. Variant 3
// prints the digit at the box's top, 100; variant 11 prints the letter p in another font 4 pixels
// higher, at 96.
TEST(GlyphMarkPainter, RightHandFingersSitHigherInTheirOwnFont)
{
    TPainterFixture t;
    t.Place(t.Mark(122, 3), Box);
    t.Place(t.Mark(122, 11), Box);
    t.Place(t.Mark(124, 1), Box);
    const auto canvas = t.Paint();
    const auto texts = canvas->Find("TextOut");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->Text, "3");
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{200, 100}));
    EXPECT_EQ(texts[0]->Font.Name, "Arial");
    EXPECT_EQ(texts[0]->Font.Size(), 7);
    EXPECT_EQ(texts[1]->Text, "p");
    EXPECT_EQ(texts[1]->Args, (std::vector<int>{200, 96}));
    EXPECT_EQ(texts[1]->Font.Name, "Monotype Corsiva");
    EXPECT_EQ(texts[1]->Font.Size(), 9);
    EXPECT_EQ(texts[2]->Text, "P");
    EXPECT_EQ(texts[2]->Font.Size(), 8);
}

// Three rows with the middle one hidden leave two shown staves, and two dots on each make the four
// ellipses.
TEST(FormMarkPainter, RepeatDotsStandOnEveryShownStaffOfTheSystem)
{
    TPainterFixture t({{}, {}, {}});
    t.Row(1)->Flags = 0; // hidden
    TCvMark* repeat = t.Mark(155, 0);
    repeat->PutU32(MarkBlock::Color, 0x0000AA);
    t.View.SetDataStyle(dsActiveVoice);
    // The cursor stands in another part than the mark, which would grey an ordinary mark in this
    // view; the repeat has to keep its own colour.
    t.View.FCursorPart = 2;
    t.Place(repeat, {1600, 800, 1680, 992});
    const auto canvas = t.Paint();
    const auto ellipses = canvas->Find("Ellipse");
    ASSERT_EQ(ellipses.size(), 4u);
    // x = L + u(6) + w, in the second and third spaces of rows 0 and 2.
    EXPECT_EQ(ellipses[0]->Args, (std::vector<int>{206, 108, 208, 110}));
    // The staff is 24 pixels high, so a space is 6. The second space runs from 106 to 112 with its
    // middle at 109, the third from 112 to 118 with its middle at 115, and each dot reaches one
    // pixel either way.
    EXPECT_EQ(ellipses[1]->Args, (std::vector<int>{206, 114, 208, 116}));
    EXPECT_EQ(ellipses[2]->Args[1], 108 + 120);
    EXPECT_EQ(ellipses[0]->Brush.Color, 0x0000AAu);
    // The thick and the thin bar from the top to the bottom line.
    std::vector<std::vector<int>> bars;
    // The column range keeps out fills elsewhere on the page. The bars span just the mark's box,
    // 800 / 8 = 100 to 992 / 8 = 124, whereas the dots go on to the other staves.
    for (const TCanvasCall* c : InColumns(*canvas, "FillRect", 100, 300)) bars.push_back(c->Args);
    EXPECT_EQ(bars, (std::vector<std::vector<int>>{{200, 100, 202, 124}, {204, 100, 205, 124}}));
}

// Of the offset (2, 5) just the 2 takes effect. The box ends at 1680 / 8 = 210, so the thick bar's
// right edge moves to 212, while top and bottom stay at 100 and 124.
TEST(FormMarkPainter, BarlineMarksDragSideways)
{
    TPainterFixture t;
    PCvCalcItem e = t.Place(t.Mark(158, 0), {1600, 800, 1680, 992});
    e->Flags = 1;
    e->SetDragOffset({2, 5});
    const auto canvas = t.Paint();
    std::vector<std::vector<int>> bars;
    for (const TCanvasCall* c : InColumns(*canvas, "FillRect", 100, 300)) bars.push_back(c->Args);
    EXPECT_EQ(bars, (std::vector<std::vector<int>>{{207, 100, 208, 124}, {210, 100, 212, 124}}));
}

TEST(FormMarkPainter, VoltasAreAtLeastPageUnitsEightWideAndNumbered)
{
    TPainterFixture t;
    TCvMark* volta = t.Mark(171, 2);
    t.Place(volta, {1600, 640, 1620, 720}); // 2 pixels wide: widened to the left
    const auto canvas = t.Paint();
    const auto texts = canvas->Find("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text, "2.");
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{197, 81}));
    // The points run from the foot of the left hook up, across and down the right hook. The left
    // edge has moved out to 195 so that the bracket does not collapse onto its number.
    EXPECT_EQ(canvas->Find("Polyline")[0]->Points, (std::vector<TPoint>{{195, 88}, {195, 81}, {201, 81}, {201, 90}}));
    // A pass list replaces the text made from the variant and is printed as given, without an
    // added full stop.
    volta->SetPassList("1-3");
    const auto listed = t.Paint();
    EXPECT_EQ(listed->Find("TextOut")[0]->Text, "1-3");
    // An open volta (a last ending) has no hook at its end.
    volta->PutU8(MarkBlock::Flags, MarkBlock::VoltaOpen);
    const auto open = t.Paint();
    EXPECT_EQ(open->Find("Polyline")[0]->Points, (std::vector<TPoint>{{195, 88}, {195, 81}, {201, 81}}));
}

// Kind selects the wording, 153 for D.C. and 154 for D.S., and the text starts at the top left
// corner of its box.
TEST(FormMarkPainter, JumpsAreItalicTexts)
{
    TPainterFixture t;
    t.Place(t.Mark(153, 0), Box);
    t.Place(t.Mark(154, 0), {2400, 800, 2560, 848});
    const auto canvas = t.Paint();
    const auto texts = canvas->Find("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Text, "D.C.");
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{200, 100}));
    EXPECT_EQ(texts[0]->Font.Style, fsItalic);
    EXPECT_EQ(texts[1]->Text, "D.S.");
}

// Length serves here as the index into the score's symbol list. The list is empty, so even index 0
// is out of range, and the selected mark must not leave selection marks behind.
TEST(FormMarkPainter, UserSymbolsBeyondTheListDrawNothing)
{
    TPainterFixture t;
    TCvMark* symbol = t.Mark(160, 0);
    symbol->PutU16(MarkBlock::Length, 0);
    t.Select(t.Place(symbol, Box));
    const auto canvas = t.Paint();
    EXPECT_TRUE(Red(*canvas, "Polyline").empty());
}

TEST(FormMarkPainter, UserSymbolsDrawTheirPartsOfBothPasses)
{
    // A rectangle behind the music and a line in front: a symbol draws both,
    // the one behind first, whatever flag each part carries.
    TPainterFixture t;
    auto* symbol = new TCvUserSymbol;
    // The line is added before the rectangle on purpose for the check below: painting in the order
    // of the parts would put the line first and fail.
    TCvItem* line = CvEditor::CreateItem(ikLine, symbol);
    line->PutI16(LineBlock::X2, 80);
    line->PutU8(LineBlock::Width, 1);
    line->PutU32(LineBlock::Color, 0x00FF00);
    TCvItem* behind = CvEditor::CreateItem(ikRectangle, symbol);
    behind->PutI16(RectangleBlock::Width, 80);
    behind->PutI16(RectangleBlock::Height, 40);
    behind->PutU8(RectangleBlock::Flags, 1);
    behind->PutU8(RectangleBlock::LineWidth, 1);
    behind->PutU32(RectangleBlock::LineColor, 0xFF0000);
    behind->PutU8(RectangleBlock::FillStyle, 1);
    t.Score.UserSymbols.AddObject("Both", symbol);
    TCvMark* mark = t.Mark(ikUserSymbol, 0);
    // Index 0 picks the symbol just added, the first in the list.
    mark->PutU16(MarkBlock::Length, 0);
    t.Place(mark, Box);
    const auto canvas = t.Paint();
    // These hold the position of the first matching call, or -1 if there was none. The two pen
    // colours identify the parts, and a line may be recorded as either LineTo or Polyline.
    int rectangle = -1, stroke = -1;
    const auto& calls = canvas->Calls();
    for (int k = 0; k < static_cast<int>(calls.size()); ++k) {
        if (calls[k].Name == "Rectangle" && calls[k].Pen.Color == 0xFF0000 && rectangle < 0) rectangle = k;
        if ((calls[k].Name == "LineTo" || calls[k].Name == "Polyline") && calls[k].Pen.Color == 0x00FF00 && stroke < 0)
            stroke = k;
    }
    ASSERT_GE(rectangle, 0);
    ASSERT_GE(stroke, 0);
    EXPECT_LT(rectangle, stroke);
}

TEST(SlurPainter, ThinLinesAtTheScoreScale)
{
    // A score at 500 %: smoothed, the width follows the scale, nearest(3.33) = 3;
    // plain, a staff at 100 % takes the page's u(0.5), nearest(2.5) = 2.
    TSlur s(1);
    // The scale is changed after the slur was built, so painting has to read it from the settings
    // block rather than keep an earlier value.
    Bytes::PutI32(&s.t.Score.Settings()[TCvScore::TSettings::Scale], 500);
    const auto smooth = s.t.Paint();
    EXPECT_EQ(smooth->Find("PolyBezier")[0]->Pen.Width, 3);
    const auto plain = s.t.PaintPlain();
    // A half goes to the even neighbour, so 2.5 becomes 2. Rounding it up would give 3, the same
    // as the smoothed width.
    EXPECT_EQ(plain->Find("PolyBezier")[0]->Pen.Width, 2);
}

} // namespace MarkPainterTestCases
