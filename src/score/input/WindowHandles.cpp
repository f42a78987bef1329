// Handles of the selected elements, the pointer shape over them, and the start
// of a drawing-object drag.

#include "score/layout/PlacedItems.h"
#include "score/model/CalcItem.h"
#include "score/model/Item.h"
#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <cmath>
#include <initializer_list>

namespace {

// Integer division: an odd HandleSize of 7 would give 3, so squares built from Half would be 6
// wide while those built from HandleSize stay 7.
constexpr int Half = TCvWindow::HandleSize / 2;

// A handle square centred on (X, Y).
TRect Square(int X, int Y) { return Rect(X - Half, Y - Half, X + Half, Y + Half); }

int Middle(int A, int B) { return (A + B) / 2; }

// The eight handles inside a box, codes 1..8 clockwise from the top-left corner.
int BoxHandle(const TRect& R, TPoint P)
{
    constexpr int S = TCvWindow::HandleSize;
    const int mx = Middle(R.Left, R.Right), my = Middle(R.Top, R.Bottom);
    const TRect squares[8] = {
        Rect(R.Left, R.Top, R.Left + S, R.Top + S),         Rect(mx - Half, R.Top, mx + Half, R.Top + S),
        Rect(R.Right - S, R.Top, R.Right, R.Top + S),       Rect(R.Right - S, my - Half, R.Right, my + Half),
        Rect(R.Right - S, R.Bottom - S, R.Right, R.Bottom), Rect(mx - Half, R.Bottom - S, mx + Half, R.Bottom),
        Rect(R.Left, R.Bottom - S, R.Left + S, R.Bottom),   Rect(R.Left, my - Half, R.Left + S, my + Half),
    };
    // The first match wins. In a box too small to keep its squares apart, a point in both the
    // top-left and the top-centre square gives code 1.
    for (int i = 0; i < 8; ++i)
        if (squares[i].Contains(P)) return i + 1;
    return 0;
}

// Squares on the two corner points of R: First at left-top, Second at right-bottom.
int PointHandles(const TRect& R, TPoint P, int First, int Second)
{
    // When both corners lie close together First wins, so a very short line is grabbed by its
    // first point.
    if (Square(R.Left, R.Top).Contains(P)) return First;
    if (Square(R.Right, R.Bottom).Contains(P)) return Second;
    return 0;
}

// The bottom-centre square of the accolade, staff-group barline and the
// vertically dragged marks.
int BottomCentre(const TRect& R, TPoint P) { return Square(Middle(R.Left, R.Right), R.Bottom).Contains(P) ? 2 : 0; }

bool OneOf(int Kind, std::initializer_list<int> Kinds)
{
    for (int k : Kinds)
        if (k == Kind) return true;
    return false;
}

// Nearest integer, halves to even, of an extended-precision value.
int Nearest(long double V) { return static_cast<int>(std::nearbyintl(V)); }

} // namespace

// Setting both points to the same place starts the drag with a zero offset, and they are set
// before the feedback call. The dragged element is not set here.
void TCvWindow::BeginObjectDrag(uint8_t AKind, int X, int Y)
{
    FDragKind = AKind;
    FDragStart = FDragPoint = {X, Y};
    DrawDragFeedback(false);
}

TPoint TCvWindow::SlurDragStart(PCvCalcItem Note, uint8_t Style) const
{
    const TRect r = ElementToClientRect(Note, Note->Box, ElementPage(Note));
    const int x = Middle(r.Left, r.Right);
    // Four percent of the scale in whole units: scale 150 gives 6, scale 20 gives 0. Without a
    // score there is no lift.
    const int lift = FScore ? FScore->Scale() * 4 / 100 : 0;
    // This bit is tested first and overrides 0x01: the slur then starts right at the top edge,
    // without the lift.
    if (Style & 0x08) return {x, r.Top};
    return Style & 0x01 ? TPoint{x, r.Bottom + lift} : TPoint{x, r.Top - lift};
}

// Tests the music selection first, then the selected page objects, and returns the first handle
// code hit. FDragElement is set together with a non-zero code; a miss returns 0 and leaves it as
// it was. The codes have to agree with those DrawHandleFeedback tests and SetHandleCursor maps.
int TCvWindow::HitTestHandle(TPoint P)
{
    // Compared by item, so the elements that show the item being edited as text offer no handles.
    const TCvItem* edited = FTextElement ? FTextElement->Item : nullptr;
    auto client = [&](PCvCalcItem E, const TRect& R) { return ElementToClientRect(E, R, ElementPage(E)); };

    // Music: stems, staff-group barlines and the handled item kinds.
    auto music = [&](PCvCalcItem E) -> int {
        // The target sits on the stem's free end and is widened by 2 on both sides, since a stem
        // is too thin to hit easily.
        if (E->Role == prStem && E->Item) {
            const TRect r = client(E, E->Box);
            const int y = E->Item->GetU8(NoteBlock::Flags) & nfStemDown ? r.Bottom : r.Top;
            return Rect(r.Left - 2, y - Half, r.Right + 2, y + Half).Contains(P) ? 2 : 0;
        }
        if (E->Role == prBarline) return BottomCentre(client(E, E->Box), P);
        if (E->Role != prItem || !E->Item || E->Item == edited) return 0;
        const TCvItem& item = *E->Item;
        const int k = item.Kind();
        const int sub = item.GetU8(0);
        if (k == ikSlur) {
            if (const int code = PointHandles(client(E, E->Box2), P, 1, 3)) return code;
            // The same stretch and scale as for the slur in DrawHandleFeedback. If one changes,
            // the other must follow, or the handles would no longer lie on the dragged curve's
            // control points. The end points are tested before this and win where they overlap a
            // control point.
            const long double f = E->RefWidth() == 0
                ? 1.0L
                : std::sqrt(std::fabs(static_cast<long double>(E->Box2.Right - E->Box2.Left) / E->RefWidth()));
            const long double scale = FScore ? FScore->Scale() : 100;
            auto offset = [&](size_t Word) { return Nearest(CvPlaced::SlurControl(*E, Word) * scale * f / 100); };
            const TRect controls = Rect(E->Box2.Left + offset(12), E->Box2.Top + offset(14), E->Box2.Right + offset(16),
                                        E->Box2.Bottom + offset(18));
            return PointHandles(client(E, controls), P, 9, 10);
        }
        if (k == ikAccolade || OneOf(k, {ikArpeggio, ikCornerHook, ikChordBracket}))
            return BottomCentre(client(E, E->Box), P);
        if (HasFamily(k, kfLyric)) return BoxHandle(client(E, E->Box), P);
        if (k == ikTuplet) {
            const TRect r = client(E, E->Box2);
            return Rect(r.Right - 6, r.Bottom - Half, r.Right, r.Bottom + Half).Contains(P) ? 6 : 0;
        }
        if ((k == ikDynamic && (sub == 50 || sub == 51)) ||
            OneOf(k, {ikTrill, ikBracket, ikVibrato, ikStringNumber, ikMuting, ikOctaveLine, ikBarre, ikHarmonic})) {
            const TRect r = client(E, E->Box);
            // The handles sit at the height given by Box2.Top plus a stored offset, not at an edge
            // of the box. A rectangle of zero height carries that one value through the
            // conversion.
            const int level = E->Box2.Top + item.GetI16(12);
            const int y = client(E, Rect(E->Box.Left, level, E->Box.Right, level)).Top;
            if (Rect(r.Right - Half, y - Half, r.Right + Half, y + Half).Contains(P)) return 4;
            // Code 4 changes the length at the right end; code 6, just to its left, moves the mark
            // vertically. Where the two areas overlap 4 wins, being tested first. Trills, vibratos
            // and mutings with sub 2 have no second handle.
            const bool mover = !(k == ikTrill || k == ikVibrato || (k == ikMuting && sub == 2));
            return mover && Rect(r.Right - 9, y - Half, r.Right - 5, y + Half).Contains(P) ? 6 : 0;
        }
        if (k == ikBend) {
            const TRect r = client(E, E->Box);
            return Square(r.Right, r.Top).Contains(P) ? 3 : 0;
        }
        if (k == ikStrum) {
            const TRect r = client(E, E->Box);
            return Square(Middle(r.Left, r.Right), sub == 0 ? r.Bottom : r.Top).Contains(P) ? 2 : 0;
        }
        if (k == ikVolta) {
            const TRect r = client(E, E->Box);
            return Rect(r.Right - 5, r.Top - 1, r.Right + 1, r.Top + 5).Contains(P) ? 4 : 0;
        }
        return 0;
    };

    // Page objects: lines, boxes and the arc family.
    auto object = [&](PCvCalcItem E) -> int {
        if (E->Role != prItem || !E->Item || E->Item == edited) return 0;
        const TCvItem& item = *E->Item;
        const int k = item.Kind();
        // The two end points are passed as corners and may be out of order. PointHandles looks at
        // just the two corners, so each square still sits on its own end.
        if (k == ikLine)
            return PointHandles(client(E, Rect(item.GetI16(0), item.GetI16(2), item.GetI16(4), item.GetI16(6))), P, 1,
                                3);
        if (OneOf(k, {ikOleObject, ikText, ikImage, ikRectangle, ikEllipse})) return BoxHandle(client(E, E->Box), P);
        if (k >= ikArc && k <= ikSegment) {
            // The eight box handles come before the start and end points, so a point lying under a
            // box handle cannot be grabbed there.
            if (const int code = BoxHandle(client(E, E->Box2), P)) return code;
            return PointHandles(client(E, Rect(item.GetI16(8), item.GetI16(10), item.GetI16(12), item.GetI16(14))), P,
                                9, 10);
        }
        return 0;
    };

    // A measure may have no list, which is skipped. These elements go through the music test
    // alone, and the page objects below through theirs.
    for (const auto& sel : FSelection)
        for (const auto& list : sel->Measures)
            if (list)
                for (PCvCalcItem e : *list)
                    if (const int code = music(e)) {
                        FDragElement = e;
                        return code;
                    }
    for (PCvCalcItem e : FSelectedObjects)
        if (const int code = object(e)) {
            FDragElement = e;
            return code;
        }
    return 0;
}

// Opposite handles share a shape, since the codes run clockwise round a box: 1 and 5 are the two
// ends of one diagonal. Codes 9 and 10 borrow the diagonal shapes.
void TCvWindow::SetHandleCursor(int Code)
{
    switch (Code) {
    case 1:
    case 5:
    case 9: SetPointerShape(crSizeNWSE); break;
    case 2:
    case 6: SetPointerShape(crSizeNS); break;
    case 3:
    case 7:
    case 10: SetPointerShape(crSizeNESW); break;
    case 4:
    case 8: SetPointerShape(crSizeWE); break;
    default:
        // Resets the pointer just when it shows one of the sizing shapes set here, so a shape
        // chosen elsewhere survives moving over an area without handles.
        if (FPointerShape == crSizeNWSE || FPointerShape == crSizeNS || FPointerShape == crSizeNESW ||
            FPointerShape == crSizeWE)
            SetPointerShape(crDefault);
        break;
    }
}
