// Handles of the selected elements: the three handle patterns per element
// kind, the search order over the selection, the pointer shape per handle,
// and the start of a drawing-object drag.

#include "InputFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace WindowHandlesTestCases {

namespace {

// A laid-out page at zoom 800, where one eighth of a layout unit is one
// pixel: element boxes are given as pixel offsets from the page's origin.
struct THandleScore : TViewedLayout {
    // The fixture owns what the view merely points at: an element holds its item by plain pointer,
    // so both lists keep their entries until the fixture goes. Being declared after Items,
    // Elements is destroyed first, so no element outlives the item it refers to.
    std::vector<std::unique_ptr<TCvItem>> Items;
    std::vector<std::unique_ptr<TCvCalcItem>> Elements;
    // Client position of the page's origin. At() adds it to a case's point, so the tables need not
    // know where the view places the page.
    TPoint O;

    // Lays out one note filling measure 0, which gives the record that the hand-made elements hang
    // on. The origin is then measured with an empty box at (0, 0). The zoom has to be set before
    // that, because the measured position depends on it.
    THandleScore()
    {
        Note(0, 0, 512, 35);
        Lay();
        View.SetZoom(800);
        TCvCalcItem probe;
        probe.Layout = &Record(0);
        O = View.ElementToClientRect(&probe, Rect(0, 0, 0, 0), 0).TopLeft();
    }
    // The view lets go of the elements before they go.
    ~THandleScore()
    {
        // Members of this struct are destroyed before those of its base, so View would otherwise
        // still hold pointers into the freed Elements while it is torn down itself.
        View.FSelection.clear();
        View.FSelectedObjects.clear();
        View.FTextElement = nullptr;
        View.FDragElement = nullptr;
    }

    // What a case says about its element. Kind 0 means an element without an item, as the
    // staff-group barline has. Words maps a byte offset in the item to the 16-bit value stored
    // there; negative values such as -40 are stored as their 16-bit pattern.
    struct TShape {
        int Kind = 0;
        int Sub = 0;
        uint8_t Role = prItem;
        TRect Box, Box2;
        std::map<size_t, int> Words;
        // The width at which a slur's control offsets were recorded. They are scaled by the width
        // of Box2 over this value, and 0 leaves them unscaled.
        uint16_t RefWidth = 0;
        uint8_t NoteFlags = 0;
    };
    // Builds an element on record 0 without selecting it, so the hit test cannot find it until
    // Music or Object adds it. The fixture keeps ownership and the caller gets a plain pointer,
    // valid as long as the fixture lives.
    PCvCalcItem Make(const TShape& S)
    {
        auto e = std::make_unique<TCvCalcItem>();
        e->Layout = &Record(0);
        e->Role = S.Role;
        e->Box = S.Box;
        e->Box2 = S.Box2;
        e->SetRefWidth(S.RefWidth);
        if (S.Kind) {
            TCvItem* item = CvEditor::CreateItem(static_cast<uint8_t>(S.Kind), nullptr);
            // Byte 0 takes the sub-kind before the words are written. The order matters for a
            // line, whose word at offset 0 is a coordinate: written later, the sub-kind would
            // overwrite half of it.
            item->PutU8(0, static_cast<uint8_t>(S.Sub));
            item->PutU8(NoteBlock::Flags, S.NoteFlags);
            for (const auto& [offset, value] : S.Words) item->PutU16(offset, static_cast<uint16_t>(value));
            e->Item = item;
            Items.emplace_back(item);
        }
        // Growing the vector moves the owning pointers but not the elements, so pointers returned
        // by earlier calls stay good.
        return Elements.emplace_back(std::move(e)).get();
    }
    // Selects the element as a music element. All of them share the first selection piece, which
    // is made on demand, so the call also works after a test has cleared the selection. Measure
    // picks the list within the piece, and the order of calls gives the order within a list.
    PCvCalcItem Music(const TShape& S, int Measure = 0)
    {
        PCvCalcItem e = Make(S);
        if (View.FSelection.empty()) View.FSelection.push_back(std::make_unique<TCvSelPiece>());
        View.FSelection[0]->MeasureList(Measure).push_back(e);
        return e;
    }
    // Selects the element as a page object. These sit in a list of their own, separate from the
    // pieces filled by Music.
    PCvCalcItem Object(const TShape& S)
    {
        PCvCalcItem e = Make(S);
        View.FSelectedObjects.push_back(e);
        return e;
    }
    // Takes a point in page pixels and returns the handle code there, 0 for none. On a hit the
    // view also records the element in FDragElement, which the tests read afterwards.
    int At(int X, int Y) { return View.HitTestHandle({O.X + X, O.Y + Y}); }
};

// The box is 80 by 40. A square of 6 around the top middle starts at 240 - 3 = 237 and ends before
// 243; one inside the right edge starts at 280 - 6 = 274.
const TRect B = Rect(200, 300, 280, 340); // mx 240, my 320

struct THandleCase {
    const char* Name;
    THandleScore::TShape Shape;
    bool PageObject;
    TPoint P;
    // Codes 1 to 8 run clockwise around the box from its top-left corner, so odd codes are corners
    // and even ones are edge middles. 9 and 10 are the two extra points of slurs and arcs, and 0
    // is a miss.
    int Code;
};

// Cases often come in pairs, one point just inside a handle and one on its excluded right or
// bottom edge. For slurs, the first control point is offset from the start and the second from the
// end: unscaled, 400 + 165 = 565 and 500 + 161 = 661, then 480 - 40 = 440 and 460 - 80 = 380. At
// factor 1/2 the first lies at 400 + 82 = 482, so its square starts at 479; rounding 82.5 up would
// start it at 480 and the case would miss.
const THandleCase HandleCases[] = {
    // Box handles of a lyric: squares of 6 inside the box; right and bottom edges miss.
    {"box top-left", {33, 0, prItem, B}, false, {200, 300}, 1},
    {"box top-left: square's right edge", {33, 0, prItem, B}, false, {206, 300}, 0},
    {"box top-left: square's bottom edge", {33, 0, prItem, B}, false, {200, 306}, 0},
    {"box left of the box", {33, 0, prItem, B}, false, {199, 300}, 0},
    {"box top middle", {33, 0, prItem, B}, false, {237, 305}, 2},
    {"box top middle: right edge", {33, 0, prItem, B}, false, {243, 300}, 0},
    {"box top-right", {33, 0, prItem, B}, false, {279, 300}, 3},
    {"box right edge of the box", {33, 0, prItem, B}, false, {280, 300}, 0},
    {"box right middle", {33, 0, prItem, B}, false, {274, 317}, 4},
    {"box bottom-right", {33, 0, prItem, B}, false, {279, 339}, 5},
    {"box bottom middle", {33, 0, prItem, B}, false, {240, 339}, 6},
    {"box bottom-left", {33, 0, prItem, B}, false, {200, 339}, 7},
    {"box left middle", {33, 0, prItem, B}, false, {205, 322}, 8},
    {"box centre", {33, 0, prItem, B}, false, {240, 320}, 0},
    // Stems: a bar widened by 2 on each side at the stem's end.
    {"stem up: bar at the top", {20, 0, prStem, Rect(200, 300, 202, 340)}, false, {198, 297}, 2},
    {"stem up: widened bar's right edge", {20, 0, prStem, Rect(200, 300, 202, 340)}, false, {204, 300}, 0},
    {"stem up: no bar at the bottom", {20, 0, prStem, Rect(200, 300, 202, 340)}, false, {200, 339}, 0},
    {"stem down: bar at the bottom",
     {20, 0, prStem, Rect(200, 300, 202, 340), {}, {}, 0, nfStemDown},
     false,
     {203, 342},
     2},
    {"stem down: no bar at the top",
     {20, 0, prStem, Rect(200, 300, 202, 340), {}, {}, 0, nfStemDown},
     false,
     {200, 300},
     0},
    // Bottom-centre squares.
    {"staff-group barline", {0, 0, prBarline, Rect(200, 300, 204, 400)}, false, {199, 397}, 2},
    {"staff-group barline: right edge", {0, 0, prBarline, Rect(200, 300, 204, 400)}, false, {205, 400}, 0},
    {"accolade", {1, 0, prItem, B}, false, {237, 337}, 2},
    {"accolade: square's right edge", {1, 0, prItem, B}, false, {243, 340}, 0},
    {"accolade: no handle at the top", {1, 0, prItem, B}, false, {240, 300}, 0},
    {"mark 111", {111, 0, prItem, B}, false, {240, 342}, 2},
    {"mark 173", {173, 0, prItem, B}, false, {240, 340}, 2},
    // Slur end points (Box2 from start to end) and control points.
    {"slur start", {30, 0, prItem, B, Rect(400, 500, 480, 460)}, false, {397, 497}, 1},
    {"slur end", {30, 0, prItem, B, Rect(400, 500, 480, 460)}, false, {482, 462}, 3},
    {"slur end: square's right edge", {30, 0, prItem, B, Rect(400, 500, 480, 460)}, false, {483, 460}, 0},
    {"slur control points at factor 1 when RefWidth is 0",
     {30, 0, prItem, B, Rect(400, 500, 480, 460), {{12, 165}, {14, 161}, {16, -40}, {18, -80}}},
     false,
     {565, 661},
     9},
    {"slur second control point, RefWidth 0",
     {30, 0, prItem, B, Rect(400, 500, 480, 460), {{12, 165}, {14, 161}, {16, -40}, {18, -80}}},
     false,
     {440, 380},
     10},
    // Width 80 at RefWidth 320: factor 1/2, 82.5 and 80.5 round to the even 82 and 80.
    {"slur control point scaled by the width, halves to even",
     {30, 0, prItem, B, Rect(400, 500, 480, 460), {{12, 165}, {14, 161}, {16, -40}, {18, -80}}, 320},
     false,
     {479, 577},
     9},
    {"slur second control point scaled by the width",
     {30, 0, prItem, B, Rect(400, 500, 480, 460), {{12, 165}, {14, 161}, {16, -40}, {18, -80}}, 320},
     false,
     {460, 420},
     10},
    {"slur: the unscaled place is no handle when RefWidth is set",
     {30, 0, prItem, B, Rect(400, 500, 480, 460), {{12, 165}, {14, 161}, {16, -40}, {18, -80}}, 320},
     false,
     {565, 661},
     0},
    // Extender lines: the end at the right edge, the mover left of it, at
    // Box2.Top plus the vertical offset of word 12.
    {"hairpin end", {110, 50, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {277, 317}, 4},
    {"hairpin end: square's right edge", {110, 51, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {283, 320}, 0},
    {"hairpin mover", {110, 51, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {271, 317}, 6},
    {"hairpin mover: right edge", {110, 50, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {275, 320}, 0},
    {"dynamic letter: no end", {110, 3, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {280, 320}, 0},
    {"dynamic letter: no mover", {110, 3, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {272, 320}, 0},
    {"kind 120 end", {120, 0, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {280, 320}, 4},
    {"kind 120 has no mover", {120, 0, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {272, 320}, 0},
    {"kind 113 has no mover", {113, 0, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {272, 320}, 0},
    {"kind 130 sub-kind 2 has no mover", {130, 2, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {272, 320}, 0},
    {"kind 130 mover", {130, 0, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {272, 320}, 6},
    {"kind 169 mover", {169, 0, prItem, B, Rect(0, 310, 0, 0), {{12, 10}}}, false, {272, 320}, 6},
    // Tuplet bracket, bend, mark 149, volta.
    {"tuplet", {85, 3, prItem, B, Rect(400, 460, 480, 500)}, false, {474, 497}, 6},
    {"tuplet: right edge", {85, 3, prItem, B, Rect(400, 460, 480, 500)}, false, {480, 500}, 0},
    {"tuplet: left of the square", {85, 3, prItem, B, Rect(400, 460, 480, 500)}, false, {473, 500}, 0},
    {"bend", {119, 0, prItem, B}, false, {277, 297}, 3},
    {"bend: square's right edge", {119, 0, prItem, B}, false, {283, 300}, 0},
    {"mark 149 below", {149, 0, prItem, B}, false, {240, 340}, 2},
    {"mark 149 below: nothing on top", {149, 0, prItem, B}, false, {240, 300}, 0},
    {"mark 149 above", {149, 1, prItem, B}, false, {237, 297}, 2},
    {"volta", {171, 0, prItem, B}, false, {275, 299}, 4},
    {"volta: right edge", {171, 0, prItem, B}, false, {281, 300}, 0},
    {"volta: above the bottom edge", {171, 0, prItem, B}, false, {280, 304}, 4},
    {"volta: bottom edge", {171, 0, prItem, B}, false, {280, 305}, 0},
    {"a note has no handles", {20, 0, prItem, B}, false, {200, 300}, 0},
    // Page objects.
    {"line first point", {202, 0, prItem, B, {}, {{0, 100}, {2, 120}, {4, 300}, {6, 200}}}, true, {97, 117}, 1},
    {"line second point", {202, 0, prItem, B, {}, {{0, 100}, {2, 120}, {4, 300}, {6, 200}}}, true, {302, 202}, 3},
    {"line middle", {202, 0, prItem, B, {}, {{0, 100}, {2, 120}, {4, 300}, {6, 200}}}, true, {200, 160}, 0},
    {"line: not the box's corner",
     {202, 0, prItem, B, {}, {{0, 100}, {2, 120}, {4, 300}, {6, 200}}},
     true,
     {200, 300},
     0},
    {"text box", {200, 0, prItem, B}, true, {279, 339}, 5},
    {"ellipse box", {204, 0, prItem, B}, true, {200, 300}, 1},
    {"picture box", {201, 0, prItem, B}, true, {205, 322}, 8},
    {"arc box from Box2", {205, 0, prItem, B, Rect(400, 460, 480, 500)}, true, {400, 460}, 1},
    {"arc: not Box's corner", {205, 0, prItem, B, Rect(400, 460, 480, 500)}, true, {200, 300}, 0},
    {"arc start radial point",
     {206, 0, prItem, B, Rect(400, 460, 480, 500), {{8, 600}, {10, 600}, {12, 700}, {14, 650}}},
     true,
     {600, 600},
     9},
    {"segment end radial point",
     {207, 0, prItem, B, Rect(400, 460, 480, 500), {{8, 600}, {10, 600}, {12, 700}, {14, 650}}},
     true,
     {702, 652},
     10},
    {"page mark has no handles", {215, 0, prItem, B}, true, {200, 300}, 0},
};

TEST(HitTestHandle, PatternsPerKind)
{
    for (const THandleCase& c : HandleCases) {
        // A new fixture for each case keeps the selection down to the one element under test, so
        // an earlier shape cannot answer for it.
        THandleScore t;
        const PCvCalcItem e = c.PageObject ? t.Object(c.Shape) : t.Music(c.Shape);
        // Starting from null makes the check after the hit test meaningful: a hit has to store the
        // element, and a miss has to leave the field as it was.
        t.View.FDragElement = nullptr;
        EXPECT_EQ(t.At(c.P.X, c.P.Y), c.Code) << c.Name;
        EXPECT_EQ(t.View.FDragElement, c.Code ? e : nullptr) << c.Name;
    }
}

TEST(HitTestHandle, SearchOrder)
{
    THandleScore t;
    TCvCalcItem keep;
    // A pointer other than null tells a field that was left alone from one that was cleared.
    t.View.FDragElement = &keep;
    // Nothing selected: no handle, and the last element stays.
    EXPECT_EQ(t.At(200, 300), 0);
    EXPECT_EQ(t.View.FDragElement, &keep);

    // Page objects come after every music element; measure lists go by index,
    // each list in its order.
    const PCvCalcItem text = t.Object({200, 0, prItem, B});
    // The elements share one box, so each of them could answer at the same point and the result
    // shows the order alone. They are added against the expected order, the page object first and
    // list 2 before list 1, so a search by time of adding would fail.
    t.Music({33, 0, prItem, B}, 2);
    const PCvCalcItem first = t.Music({34, 0, prItem, B}, 1);
    const PCvCalcItem second = t.Music({35, 0, prItem, B}, 1);
    EXPECT_EQ(t.At(200, 300), 1);
    EXPECT_EQ(t.View.FDragElement, first);
    // The text or lyric being edited has no handles; the next one keeps its own.
    t.View.FTextElement = first;
    EXPECT_EQ(t.At(279, 339), 5);
    EXPECT_EQ(t.View.FDragElement, second);
    // With the music elements gone from the selection, the page object added at the start is
    // finally reached.
    t.View.FSelection.clear();
    t.View.FTextElement = nullptr;
    EXPECT_EQ(t.At(200, 339), 7);
    EXPECT_EQ(t.View.FDragElement, text);
    // A selected text object being edited: its neighbour keeps its handles.
    const PCvCalcItem other = t.Object({200, 0, prItem, B});
    // The text was selected before its neighbour and would win the search, so getting the
    // neighbour proves that the edited one is passed over.
    t.View.FTextElement = text;
    EXPECT_EQ(t.At(200, 339), 7);
    EXPECT_EQ(t.View.FDragElement, other);
    t.View.FTextElement = nullptr;
}

TEST(HitTestHandle, PointerShapePerCode)
{
    THandleScore t;
    // Indexed by code - 1. Opposite handles share a shape: corners 1 and 5 lie on one diagonal, 3
    // and 7 on the other, and 2 with 6 and 4 with 8 size along one axis.
    const TCursor shapes[] = {crSizeNWSE, crSizeNS,   crSizeNESW, crSizeWE,   crSizeNWSE,
                              crSizeNS,   crSizeNESW, crSizeWE,   crSizeNWSE, crSizeNESW};
    for (int code = 1; code <= 10; ++code) {
        t.View.SetHandleCursor(code);
        EXPECT_EQ(t.View.PointerShape(), shapes[code - 1]) << code;
        // The view's own record and the shape handed to the host are checked separately, since
        // either could change without the other.
        EXPECT_EQ(t.Host.PointerShape, shapes[code - 1]) << code;
        // No handle: a sizing shape gives way to the default one.
        t.View.SetHandleCursor(0);
        EXPECT_EQ(t.Host.PointerShape, crDefault) << code;
    }
    // Any other shape stays.
    t.View.SetPointerShape(crHandPoint);
    t.View.SetHandleCursor(0);
    EXPECT_EQ(t.View.PointerShape(), crHandPoint);
}

TEST(BeginObjectDrag, ArmsTheKindAtThePoint)
{
    THandleScore t;
    // The start and the current point both begin at the given place, so the drag has no extent
    // until the pointer moves.
    t.View.BeginObjectDrag(204, 120, 80);
    EXPECT_EQ(t.View.FDragKind, 204);
    EXPECT_EQ(t.View.FDragStart, (TPoint{120, 80}));
    EXPECT_EQ(t.View.FDragPoint, (TPoint{120, 80}));
}

TEST(SlurDragStart, MiddleOfTheNoteAboveBelowOrAtTheTop)
{
    THandleScore t;
    t.Score.SetScale(150);
    // The note is made but not selected: the method gets its element as an argument and needs no
    // selection.
    const PCvCalcItem note = t.Make({20, 0, prItem, B});
    // The expected points come from the converted box, taken after the scale is set. Its middle is
    // 40 pixels from the left, half of the 80 units at one pixel each. Styles 0 and 1 keep a gap
    // of 6 above or below the box, while 8 starts right on its top edge.
    const TRect r = t.View.ElementToClientRect(note, B, 0);
    EXPECT_EQ(t.View.SlurDragStart(note, 0), (TPoint{r.Left + 40, r.Top - 6}));
    EXPECT_EQ(t.View.SlurDragStart(note, 1), (TPoint{r.Left + 40, r.Bottom + 6}));
    EXPECT_EQ(t.View.SlurDragStart(note, 8), (TPoint{r.Left + 40, r.Top}));
}

} // namespace

} // namespace WindowHandlesTestCases
