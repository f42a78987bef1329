// What a handle drag shows: the grabbed element reshaped by the painter from
// the drag state and offsets stored in it, some drags snapped to the score,
// and two XOR overlays.

#include "platform/Canvas.h"
#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Line.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Rectangle.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

using CvRender::Nearest;

namespace {

// The smallest rectangle holding the points.
TRect Bounding(std::initializer_list<TPoint> Points)
{
    // The first point seeds all four edges, so the list must not be empty. Seeding with zeros
    // instead would pull every box out to the client origin.
    TRect r{Points.begin()->X, Points.begin()->Y, Points.begin()->X, Points.begin()->Y};
    for (const TPoint& p : Points) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

// Puts the edges back in order after a drag has carried one side past its opposite: {10, 0, 4, 8}
// becomes {4, 0, 10, 8}. Growing an inverted rectangle without this would shrink it.
TRect Normalized(const TRect& R)
{
    return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right), std::max(R.Top, R.Bottom)};
}

TPoint Moved(TPoint P, TPoint D) { return {P.X + D.X, P.Y + D.Y}; }

bool IsExtenderLine(int Kind) { return HasFamily(static_cast<uint8_t>(Kind), kfExtenderLine); }

// Page objects whose box is (x, y, width, height) in the first four words.
bool IsBlockBox(int Kind) { return Kind == ikOleObject || (Kind >= ikText && Kind <= ikSegment && Kind != ikLine); }

bool IsArc(int Kind) { return HasFamily(static_cast<uint8_t>(Kind), kfArcShape); }

// The system's last row, within the page's valid rows.
int LastRowOf(const TCvLayoutSystem& System, const TCvLayoutPage& Page)
{
    // Takes the smallest of three limits, so a loop up to this row stays inside Rows: LastRow 5 on
    // a page with RowCount 4 and four stored rows gives 3. A page without rows gives -1 at most,
    // and callers must cope with a result below FirstRow.
    return std::min<int>({System.LastRow, Page.RowCount - 1, static_cast<int>(Page.Rows.size()) - 1});
}

} // namespace

// Works through the dragged element's role, then its kind; the branch that matches picks a state
// and an offset, stores both in the element and invalidates the old and new areas so that the
// painter shows the change. With Show false nothing is stored in the element; just the barline
// outline and the slur connector are drawn, because a second XOR pass over the same shape removes
// it.
void TCvWindow::DrawHandleFeedback(TCanvas& Canvas, bool Show)
{
    const PCvCalcItem e = FDragElement;
    if (!e || !FScore) return;
    // The whole distance since the drag began, not the step since the last pointer move. That is
    // why the stored offset is replaced below and not added to.
    const TPoint d{FDragPoint.X - FDragStart.X, FDragPoint.Y - FDragStart.Y};
    // Read before anything is stored, since the area covered by the previous shape can be worked
    // out just from the previous offset.
    const TPoint old = e->DragOffset();
    const int page = FCursorPage;
    auto client = [&](const TRect& R) { return ElementToClientRect(e, R, page); };
    auto plain = [&](const TRect& R) { return ElementToClientRect(nullptr, R, page); };
    // The repaint pattern: the state, then the old shape's area, the new
    // offsets and the new shape's area.
    auto repaint = [&](uint8_t State, TPoint Now, const auto& Area) {
        // ORing keeps the other bits of Flags, but it also merges with a state that is already
        // there: 2 | 4 would give 6. Area must depend on nothing but the offset passed in, or the
        // first call would miss part of the shape left on screen.
        e->Flags |= State;
        Invalidate(Area(old), true);
        e->SetDragOffset(Now);
        Invalidate(Area(Now), true);
    };
    // Each pointer is null when the one before it is, so a non-null layoutPage also proves that
    // system and measure are set. Branches below rely on this when they test layoutPage alone and
    // then dereference system.
    const TCvMeasureLayout* measure = e->Layout;
    const TCvLayoutSystem* system = measure ? measure->System : nullptr;
    const TCvLayoutPage* layoutPage = system ? system->Page : nullptr;

    if (e->Role == prStem) {
        const auto* note = dynamic_cast<const TCvNote*>(e->Item);
        if (!Show || !note) return;
        const TRect r = client(e->Box);
        TRect span = r;
        // Group 0 counts as unbeamed. For a beamed note the area runs from the first to the last
        // element the beam refers to and takes in their full height, because the repaint has to
        // reach the beam and its other stems, not just the one being dragged.
        if (note->BeamGroup != 0) {
            const TCvMeasure* m = note->GetMeasure();
            const TCvCalcItem* beam =
                m && note->BeamGroup < m->BeamGroups.size() ? m->BeamGroups[note->BeamGroup].Beam : nullptr;
            if (beam && !beam->Refs().empty()) {
                const PCvCalcItem a = beam->Refs().front(), b = beam->Refs().back();
                const TRect first = ElementToClientRect(a, a->Box, page), last = ElementToClientRect(b, b->Box, page);
                span = {first.Left, std::min({r.Top, first.Top, last.Top}), last.Right,
                        std::max({r.Bottom, first.Bottom, last.Bottom})};
            }
        }
        TRect base = InflateRect(span, 4, 4);
        if (note->GetU16(NoteBlock::Length) <= 64) base.Right += ModelToScreen(16);
        // The free end is the bottom edge of a stem-down note and the top edge of the others, so
        // the offset is applied to that edge alone.
        const bool down = (note->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
        e->Flags |= 1;
        TRect before = base;
        (down ? before.Bottom : before.Top) += old.Y;
        Invalidate(before, true);
        // A stem is dragged vertically, so X keeps the value already stored. The old area is
        // invalidated before this line and the new one after it.
        e->SetDragOffset({e->DragOffset().X, d.Y});
        TRect after = base;
        (down ? after.Bottom : after.Top) = (down ? r.Bottom : r.Top) + d.Y;
        Invalidate(after, true);
        return;
    }

    if (e->Role == prBarline) {
        // The row the pointer chooses, outlined on both calls.
        if (!system || !layoutPage) return;
        const TRect r = client(e->Box);
        const int last = LastRowOf(*system, *layoutPage);
        auto rowRect = [&](int i) {
            const TCvLayoutRow& row = *layoutPage->Rows[i];
            return plain({row.Left, row.TopLine, row.Right, row.BottomLine});
        };
        // Goes down the system's rows until the pointer is above the midpoint of the gap to the
        // next row. With a row bottom at 100 and the next top at 140 the limit is 120: Y 119 stays
        // on this row, 120 moves on. The last row is taken without a test. FDragTargetStaff is
        // written on each pass, so it ends up holding the staff of the chosen row.
        int chosen = -1;
        for (int i = system->FirstRow; i <= last; ++i) {
            FDragTargetStaff = layoutPage->Rows[i]->Staff;
            chosen = i;
            if (i < last && FDragPoint.Y < (rowRect(i).Bottom + rowRect(i + 1).Top) / 2) break;
        }
        // Reached when the system has no valid row; FDragTargetStaff then keeps its earlier value.
        if (chosen < 0) return;
        // The outline depends on FDragPoint, so the erasing call must come before FDragPoint
        // changes; otherwise it would draw a second outline and leave the first.
        Canvas.Rectangle(r.Left, r.Top, r.Right, rowRect(chosen).Bottom);
        return;
    }

    if (e->Role != prItem || !e->Item) return;
    const TCvItem& item = *e->Item;
    const int kind = item.Kind();
    const int handle = FDragHandle;

    if (IsBlockBox(kind) || (HasFamily(kind, kfLyric))) {
        if (!Show) return;
        TRect box;
        // Kinds up to ikInstrumentName use the box kept in the element. The others build it from
        // the item's own position and size, except that a text takes its size from the layouter in
        // place of the stored width and height.
        if (kind <= ikInstrumentName) {
            box = client(e->Box2);
        } else {
            const int x = item.GetI16(RectangleBlock::X), y = item.GetI16(RectangleBlock::Y);
            const TSize size = kind == ikText
                ? TCvPageLayouter::PlacedTextSize(*e)
                : TSize{item.GetU16(RectangleBlock::Width), item.GetU16(RectangleBlock::Height)};
            box = client({x, y, x + size.cx, y + size.cy});
        }
        TPoint start{}, end{};
        if (IsArc(kind)) {
            start = ElementPointToClient(e, {item.GetI16(ArcBlock::StartX), item.GetI16(ArcBlock::StartY)}, page);
            end = ElementPointToClient(e, {item.GetI16(ArcBlock::EndX), item.GetI16(ArcBlock::EndY)}, page);
        }
        // Handles 1 to 8 become states 2 to 9, so the bottom-right handle 5 gives state 6.
        // ApplyDrag gets the same state for both areas, and its result is normalized because a
        // side may have been dragged across the opposite one.
        if (handle >= 1 && handle <= 8) {
            const uint8_t state = static_cast<uint8_t>(handle + 1);
            repaint(state, d, [&](TPoint D) {
                TRect a = box;
                PageDraw::ApplyDrag(a, state, D);
                a = InflateRect(Normalized(a), 16, 16);
                if (IsArc(kind)) {
                    a.Left = std::min(a.Left, start.X - 16);
                    a.Top = std::min(a.Top, start.Y - 16);
                    a.Right = std::max(a.Right, end.X + 16);
                    a.Bottom = std::max(a.Bottom, end.Y + 16);
                }
                return a;
            });
        } else if (IsArc(kind) && (handle == 9 || handle == 10)) {
            // Handles 9 and 10 move the arc's start or end point and become states 10 and 11. The
            // box itself stays put, so the area is that box extended to wherever the moved point
            // lies.
            const TPoint radial = handle == 9 ? start : end;
            const TPoint centre{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
            repaint(static_cast<uint8_t>(handle + 1), d, [&](TPoint D) {
                const TRect b = Normalized(box);
                return InflateRect(Bounding({b.TopLeft(), b.BottomRight(), centre, Moved(radial, D)}), 32, 32);
            });
        }
        return;
    }

    if (kind == ikLine) {
        // HitTestHandle gives a line just these two codes, one for each end.
        if (!Show || (handle != 1 && handle != 3)) return;
        const TPoint p1 = ElementPointToClient(e, {item.GetI16(LineBlock::X1), item.GetI16(LineBlock::Y1)}, page);
        const TPoint p2 = ElementPointToClient(e, {item.GetI16(LineBlock::X2), item.GetI16(LineBlock::Y2)}, page);
        // Handle 1 moves the first point with state 2, handle 3 the second with state 3. The other
        // point stays fixed in the bounds, so the area spans the full line even when the dragged
        // end crosses over it.
        repaint(handle == 1 ? 2 : 3, d, [&](TPoint D) {
            return InflateRect(handle == 1 ? Bounding({Moved(p1, D), p2}) : Bounding({p1, Moved(p2, D)}), 32, 32);
        });
        return;
    }

    if (kind == ikSlur) {
        // A slur has its own mapping: handle 3 becomes state 4 here, while a line turns it into 3.
        // Other handles leave before anything is stored.
        uint8_t state = 0;
        switch (handle) {
        case 1: state = 2; break;
        case 3: state = 4; break;
        case 9: state = 10; break;
        case 10: state = 11; break;
        default: return;
        }
        const TRect ends = client(e->Box2);
        const int scale = FScore->Scale();
        // The control points stretch with the square root of the width change, so a widened slur
        // grows flatter in proportion. A width of 400 against a reference of 100 gives f = 2, and
        // at scale 100 a control offset of 30 becomes 60. A reference width of 0 would divide by
        // zero and therefore counts as no stretch.
        const double f = e->RefWidth() == 0
            ? 1.0
            : std::sqrt(std::fabs(static_cast<double>(e->Box2.Right - e->Box2.Left) / e->RefWidth()));
        auto offset = [&](size_t Word) { return Nearest(CvPlaced::SlurControl(*e, Word) * scale * f / 100); };
        // The first control point is measured from the slur's start, the second from its end. The
        // rectangle just carries the two points through the conversion: its corners are the points
        // and need not be in order.
        const TRect controls =
            client({e->Box2.Left + offset(LigaBlock::Control1X), e->Box2.Top + offset(LigaBlock::Control1Y),
                    e->Box2.Right + offset(LigaBlock::Control2X), e->Box2.Bottom + offset(LigaBlock::Control2Y)});
        const bool level = (item.GetU8(LigaBlock::Flags) & lfTie) != 0;
        // Start, first control, second control and end point, dragged by D.
        struct TShape {
            TPoint S, C1, C2, E;
        };
        // An end takes its nearer control point along, so the curve keeps its form there. For a
        // tie the vertical part also goes to the other end, which keeps the height difference
        // between the ends. Dragging a tie's start by (10, -6) moves S and C1 by (10, -6), and E
        // and C2 by (0, -6).
        auto shape = [&](TPoint D) {
            TShape s{ends.TopLeft(), controls.TopLeft(), controls.BottomRight(), ends.BottomRight()};
            const TPoint v{0, D.Y};
            switch (state) {
            case 2:
                s.S = Moved(s.S, D), s.C1 = Moved(s.C1, D);
                if (level) s.E = Moved(s.E, v), s.C2 = Moved(s.C2, v);
                break;
            case 4:
                s.E = Moved(s.E, D), s.C2 = Moved(s.C2, D);
                if (level) s.S = Moved(s.S, v), s.C1 = Moved(s.C1, v);
                break;
            case 10: s.C1 = Moved(s.C1, D); break;
            default: s.C2 = Moved(s.C2, D); break;
            }
            return s;
        };
        if (Show)
            repaint(state, d, [&](TPoint D) {
                const TShape s = shape(D);
                return InflateRect(Bounding({s.S, s.C1, s.C2, s.E}), 4, 4);
            });
        // Just the start handle has a connector. This point is reached with Show false as well, so
        // that the line can be erased.
        if (handle != 1 || !measure) return;
        // The connector from the dragged start to the note the slur belongs to.
        const TCvItem* owner = item.Owner() ? item.Owner()->AsItem() : nullptr;
        PCvCalcItem head = nullptr;
        // Limited by both the count and the vector's size, so the search stays within the stored
        // elements.
        const int count = std::min<int>(measure->CalcCount, static_cast<int>(measure->CalcItems.size()));
        for (int i = 0; i < count && owner && !head; ++i) {
            const PCvCalcItem c = &measure->CalcItems[i];
            if (c->Role == prItem && c->Item == owner) head = c;
        }
        if (!head) return;
        const TRect n = ElementToClientRect(head, head->Box, layoutPage ? layoutPage->PageIndex : -1);
        // Uses the stored offset, not d. On a showing call repaint has just set it to d; on a
        // hiding call it is still the value of the last drawing, so the XOR hits the same pixels
        // even if the pointer has moved since.
        const TShape s = shape(e->DragOffset());
        // A note wholly above the slur's start is reached at its bottom-left corner, otherwise at
        // its top-left. With the start at Y 200 and a note from 100 to 150, the line goes from the
        // start up to Y 150. For a note below the slur's end, the line leaves from the end's
        // height at the start's X.
        TPoint from, to;
        if (n.Bottom < s.S.Y)
            from = s.S, to = {n.Left, n.Bottom};
        else if (n.Top > s.E.Y)
            from = {s.S.X, s.E.Y}, to = {n.Left, n.Top};
        else if (n.Left != s.S.X)
            from = s.S, to = {n.Left, n.Top};
        else
            from = {s.S.X, s.E.Y}, to = {n.Left, n.Top};
        Canvas.Polyline({from, to});
        // The line is drawn with the pen the canvas came with. Only the arrow head is solid, and
        // the saved pen goes back afterwards so that later drawing, including the erasing pass,
        // uses the same one.
        const TPen dotted = Canvas.Pen();
        TPen solid = dotted;
        solid.Style = psSolid;
        Canvas.SetPen(solid);
        Canvas.Polygon(PageDraw::ArrowHead(to, to.X - from.X, to.Y - from.Y, 6, 1));
        Canvas.SetPen(dotted);
        return;
    }

    // The remaining kinds have no overlay, so a hiding call has nothing to do.
    if (!Show) return;
    const TRect r = client(e->Box);

    if (kind == ikAccolade) {
        // The bottom snaps to the last row of the part group the pointer is over.
        const TCvMeasure* m = item.GetMeasure();
        const TCvPart* part = m ? m->Part() : nullptr;
        if (!part || !layoutPage) return;
        const int last = LastRowOf(*system, *layoutPage);
        auto rowPart = [&](int i) {
            const TCvStaff* staff = layoutPage->Rows[i]->Staff;
            return staff ? staff->Part() : nullptr;
        };
        auto rowRect = [&](int i) {
            const TCvLayoutRow& row = *layoutPage->Rows[i];
            return plain({row.Left, row.TopLine, row.Right, row.BottomLine});
        };
        // The search begins at the first row of the accolade's own part, so the bottom cannot snap
        // to a part above it. If the system does not show that part, nothing changes.
        int i = system->FirstRow;
        while (i <= last && rowPart(i) != part) ++i;
        if (i > last) return;
        TCvPart* target = nullptr;
        int bottom = r.Bottom;
        // Treats neighbouring rows with the same part as one group and steps from group to group.
        // For parts A, A, B the first group ends at row 1; a pointer below the midpoint between
        // rows 1 and 2 moves on to B, whose row is the last and ends the loop.
        while (i <= last) {
            TCvPart* groupPart = rowPart(i);
            int j = i;
            while (j < last && rowPart(j + 1) == groupPart) ++j;
            target = groupPart;
            bottom = rowRect(j).Bottom;
            if (j == last || FDragPoint.Y < (bottom + rowRect(j + 1).Top) / 2) break;
            i = j + 1;
        }
        FDragTargetPart = target;
        // The vertical offset is the distance to the snapped row, not the pointer's movement: a
        // box bottom at 300 and a row bottom at 420 give 120.
        repaint(3, {old.X, bottom - r.Bottom},
                [&](TPoint D) { return Rect(r.Left, r.Top, r.Right, r.Bottom + D.Y + 16); });
        return;
    }

    if ((kind == ikVolta && handle == 4) || (IsExtenderLine(kind) && handle == 4)) {
        // The right end snaps to a measure end (volta) or to a note or rest.
        if (!measure) return;
        // These defaults hold when the pointer is over no measure: one measure for a volta, the
        // present length for a mark. The right edge then stays at r.Right, which makes the
        // horizontal offset 0.
        FDragTargetValue = kind == ikVolta ? 1 : item.GetU16(MarkBlock::Length);
        int right = r.Right;
        const TCvMeasureLayout* over = nullptr;
        const int measures =
            system ? std::min<int>(system->MeasureCount, static_cast<int>(system->Measures.size())) : 0;
        for (int i = 0; i < measures; ++i) {
            const TCvMeasureLayout* m = system->Measures[i];
            const TRect mr = plain({m->Left, m->TopY, m->Right, m->BottomY});
            // Just the horizontal position counts, and both comparisons are strict, so a pointer
            // exactly on a measure's edge does not match that measure.
            if (mr.Left < FDragPoint.X && FDragPoint.X < mr.Right) {
                over = m;
                if (kind == ikVolta) {
                    right = mr.Right;
                    // Counts both the first and the last measure: a volta in measure 5 dragged
                    // over measure 7 gets 3.
                    FDragTargetValue = m->Index - measure->Index + 1;
                }
                break;
            }
        }
        if (kind != ikVolta && over) {
            // The distance from the mark's position to the start of the measure under the pointer.
            // If the duration comes to 128 and the mark's Position is 32, this is 96, and a note
            // at position 64 in that measure gives a length of 160.
            const int before =
                FScore->ActivePieceDuration(measure->Index, over->Index - 1) - item.GetU16(MarkBlock::Position);
            int distance = 10000;
            const TCvCalcItem* nearest = nullptr;
            const int count = std::min<int>(over->CalcCount, static_cast<int>(over->CalcItems.size()));
            for (int i = 0; i < count; ++i) {
                const PCvCalcItem c = &over->CalcItems[i];
                if (c->Role != prItem || !c->Item || (c->Item->Kind() != ikNote && c->Item->Kind() != ikPause))
                    continue;
                const TRect cr = ElementToClientRect(c, c->Box, page);
                // Compares horizontal centres and ignores height. The strict test below keeps the
                // first of several equally near elements. The mark then ends at the right edge of
                // the chosen one, not at its centre.
                const int gap = std::abs((cr.Left + cr.Right) / 2 - FDragPoint.X);
                if (gap < distance) {
                    distance = gap;
                    nearest = c;
                    right = cr.Right;
                }
            }
            if (nearest) {
                const TCvItem& at = *nearest->Item;
                FDragTargetValue =
                    before + (at.Kind() == ikNote ? at.GetU16(NoteBlock::Position) : at.GetU16(PauseBlock::Position));
            } else {
                // A measure without a note or rest ends the mark at its first time slot. Slots is
                // indexed by tick, hence the capacity check; without time slots tick 0 is used.
                const int tick = over->TimeSlots.empty() ? 0 : over->TimeSlots.front().Position;
                const int x = tick < over->SlotCapacity() ? over->Slots[tick] : 0;
                right = ElementPointToClient(e, {over->Left + x, 0}, page).X;
                FDragTargetValue = before;
            }
        }
        // The offset is taken from r.Right, which this method does not write, so it can be worked
        // out afresh on each move. Y stays as stored because the drag is horizontal.
        if (kind == ikVolta)
            repaint(2, {right - r.Right, old.Y},
                    [&](TPoint D) { return Rect(r.Left - 16, r.Top, r.Right + D.X + 16, r.Bottom); });
        else
            repaint(2, {right - r.Right, old.Y},
                    [&](TPoint D) { return Rect(r.Left - 4, r.Top - 4, r.Right + D.X + 8, r.Bottom + 4); });
        return;
    }

    if (IsExtenderLine(kind) || kind == ikTuplet) {
        const int extra = kind == ikTuplet ? 4 : 8;
        // The area covers both the undragged and the shifted place, growing upwards or downwards
        // with the sign. A mark from 100 to 120 moved by -30 gives 66 to 124, moved by 30 it gives
        // 96 to 154.
        repaint(3, {old.X, d.Y}, [&](TPoint D) {
            return D.Y < 0 ? Rect(r.Left - 4, r.Top + D.Y - 4, r.Right + extra, r.Bottom + 4)
                           : Rect(r.Left - 4, r.Top - 4, r.Right + extra, r.Bottom + D.Y + 4);
        });
        return;
    }

    if (kind == ikArpeggio || kind == ikCornerHook || kind == ikChordBracket || kind == ikStrum) {
        // A strum with a non-zero value is stretched at its top edge; the others in this group are
        // stretched at the bottom.
        const bool up = kind == ikStrum && item.GetU8(MarkBlock::Value) != 0;
        repaint(3, {old.X, d.Y}, [&](TPoint D) {
            return up ? Rect(r.Left - 4, r.Top + D.Y - 8, r.Right + 4, r.Bottom + 4)
                      : Rect(r.Left - 4, r.Top - 4, r.Right + 4, r.Bottom + D.Y + 8);
        });
        return;
    }

    // The dragged point is the top-right corner, where HitTestHandle places the bend's square, so
    // D moves the right and top edges. Kinds that match no branch are left unchanged.
    if (kind == ikBend)
        repaint(4, d, [&](TPoint D) { return Rect(r.Left - 4, r.Top + D.Y - 8, r.Right + D.X + 8, r.Bottom + 4); });
}
