/*
 * Draws the temporary shapes that follow the pointer during a drag: outlines of new objects,
 * handle feedback, slur arches and the insert marker. DrawDragFeedback picks the shape from the
 * drag state and hands it to DrawOnWindow, which finds the canvas and restores its state
 * afterwards. Object and handle shapes use an XOR pen, so drawing one again with unchanged drag
 * state removes it; the state may therefore change only between the erasing and the next drawing.
 * A slur arch is split at system ends by means of the page layout records.
 */
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Score.h"
#include "score/render/Nearest.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <cmath>

using CvRender::Nearest;

namespace {

// Drag kinds of the objects created by dragging.
enum : int { dkSlur = 30, dkLine = 202, dkRectangle = 203, dkEllipse = 204, dkArc = 205, dkPie = 206, dkSegment = 207 };

// The horizontal step of an arch over L pixels.
int ArchStep(int L)
{
    // The width is cut into 2 or 4 to 20 steps: 60 pixels give 2 steps of 30, 100 give 4 of 25,
    // 400 give 10 of 40, and 1000 give 20 of 50. As n is at least 2, the division cannot fail.
    int n = L / 40;
    if (n < 2)
        n = 2;
    else if (n < 4)
        n = 4;
    else if (n > 20)
        n = 20;
    return L / n;
}

// The x of a tick of a measure record in eighths of its page; false when the
// record has no slot there.
bool SlotX(const TCvMeasureLayout* M, int Tick, int& X)
{
    // The tick must lie within both the measure's length and its slot table. On failure X is left
    // as it was.
    if (!M || Tick < 0 || Tick >= std::min<int>(M->Length, M->SlotCapacity())) return false;
    X = M->Left + M->Slots[Tick];
    return true;
}

// A shown row of a page by index; nil outside its rows.
const TCvLayoutRow* RowOf(const TCvLayoutPage& Page, int Index)
{
    // The smaller of the stored count and the real vector size, so that a mismatch cannot lead
    // past the end.
    const int rows = std::min<int>(Page.RowCount, static_cast<int>(Page.Rows.size()));
    return Index >= 0 && Index < rows ? Page.Rows[Index].get() : nullptr;
}

} // namespace

// While a paint is under way its canvas is used, otherwise the host supplies one; with neither,
// nothing is drawn. The canvas state is restored even if Draw throws.
void TCvWindow::DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw)
{
    if (FPaintCanvas) {
        const int saved = FPaintCanvas->SaveDC();
        TryFinally([&] { Draw(*FPaintCanvas); }, [&] { FPaintCanvas->RestoreDC(saved); });
    } else if (FHost) {
        FHost->DrawOnWindow(Changed, [&](TCanvas& C) {
            const int saved = C.SaveDC();
            TryFinally([&] { Draw(C); }, [&] { C.RestoreDC(saved); });
        });
    }
}

void TCvWindow::DrawDragFeedback(bool Show)
{
    if (!FDragFeedbackShown) return;
    const TRect area = GetPageArea();
    // Object and handle drags: a dotted XOR pen inside the page area.
    auto clipped = [&](const std::function<void(TCanvas&)>& Draw) {
        DrawOnWindow(area, [&](TCanvas& C) {
            C.IntersectClipRect(area);
            // Smoothed edges would be blended rather than fully inverted, and a second drawing
            // could not restore them.
            C.SetAntialias(false);
            C.SetPen(TPen{clWhite, 1, psDot, pmXor});
            C.SetBrush(TBrush{clWhite, bsClear});
            Draw(C);
            C.SetBrushStyle(bsSolid);
        });
    };
    // An object being created takes precedence over a handle, and a handle over the insert marker.
    if (FDragKind != 0)
        clipped([this](TCanvas& C) { DrawObjectOutline(C); });
    else if (FDragHandle != 0)
        clipped([this, Show](TCanvas& C) { DrawHandleFeedback(C, Show); });
    else if (FScore && FInsertKind != 0) {
        // The ruler's width is kept free at the left and at the top alike, or nothing when the
        // ruler is hidden.
        const int rw = FRule.Visible() ? FRule.Width() : 0;
        DrawOnWindow(Rect(rw, rw, ClientWidth() - FVertScrollBar.Width(), ClientHeight() - FHorzScrollBar.Height()),
                     [this](TCanvas& C) {
                         C.SetAntialias(false);
                         C.SetPen(TPen{});
                         C.SetBrush(TBrush{});
                         DrawInsertMarker(C);
                     });
    }
}

void TCvWindow::DrawObjectOutline(TCanvas& Canvas)
{
    const TPoint s = FDragStart, p = FDragPoint;
    // The drag may go in any direction: from (50, 80) to (20, 100) the box is 20, 80, 50, 100. A
    // line uses the two points as they are, since its slope would be lost in the box.
    const TRect box = Rect(std::min(s.X, p.X), std::min(s.Y, p.Y), std::max(s.X, p.X), std::max(s.Y, p.Y));
    switch (FDragKind) {
    case dkRectangle: Canvas.Rectangle(box); break;
    case dkEllipse: Canvas.Ellipse(box); break;
    case dkLine: Canvas.Polyline({s, p}); break;
    // Arc, pie and segment take the top left and bottom right corners as radial points, so the
    // dividing line runs through the centre and halves the ellipse.
    case dkArc: Canvas.Arc(box.Left, box.Top, box.Right, box.Bottom, box.Left, box.Top, box.Right, box.Bottom); break;
    case dkPie: Canvas.Pie(box.Left, box.Top, box.Right, box.Bottom, box.Left, box.Top, box.Right, box.Bottom); break;
    case dkSegment:
        Canvas.Chord(box.Left, box.Top, box.Right, box.Bottom, box.Left, box.Top, box.Right, box.Bottom);
        break;
    case dkSlur:
        DrawInsertMarker(Canvas);
        DrawSlurArch(Canvas);
        break;
    default: break;
    }
}

// Draws one arch when cursor and pointer are in the same system. Otherwise it draws a piece to the
// end of the cursor's system, one across each system between, and one from the start of the
// pointer's system to the pointer.
void TCvWindow::DrawSlurArch(TCanvas& Canvas)
{
    if (!FPointerRow || !FScore) return;
    const auto& pages = FScore->PageRecords();
    // The lowest of the three counts limits every page index used below.
    const int pageCount = std::min({FPageCount, FScore->PageCount, static_cast<int>(pages.size())});
    if (FCursorPage < 0 || FCursorPage >= pageCount) return;
    const TCvLayoutRow* cursorRow = RowOf(*pages[FCursorPage], CursorRowIndex());
    const TCvLayoutSystem* first = cursorRow ? cursorRow->System : nullptr;
    const TCvLayoutSystem* last = FPointerRow->System;
    if (!first || !last) return;

    // 20 degrees, upward for a slur above the notes.
    const double a = FSlurStyle == 0 ? 0.349065850398866 : -0.349065850398866;
    const double S = std::sin(a), C = std::cos(a);
    const bool slide = FSlurStyle == 8;
    const TPoint s = FDragStart, p = FDragPoint;
    auto clientY = [this](int Y, int Page) { return Model8ToScreen(Y) + PageClientOrigin(Page).Y; };
    // The client x of a tick of a measure on a page.
    auto tickX = [this](const TCvMeasureLayout* M, int Tick, int Page, int& X) {
        int x = 0;
        if (!SlotX(M, Tick, x)) return false;
        X = ModelXToClient(x, Page);
        return true;
    };
    // One segment from (X1, Y1) to (X2, Y2); the first one's control offsets are a tenth as wide.
    auto segment = [&](int X1, int Y1, int X2, int Y2, bool First) {
        if (slide) {
            Canvas.Polyline({{X1, Y1}, {X2, Y2}});
            return;
        }
        // Over 400 pixels w is 40, and at 20 degrees the control points lie 38 pixels inwards, or
        // 3 at the first segment, and 14 above the ends. A negative angle makes dy negative and
        // puts them below.
        const int w = ArchStep(X2 - X1);
        const int dx = First ? Nearest(w * C) / 10 : Nearest(w * C), dy = Nearest(w * S);
        Canvas.PolyBezier({{X1, Y1}, {X1 + dx, Y1 - dy}, {X2 - dx, Y2 - dy}, {X2, Y2}});
    };

    const int saved = Canvas.SaveDC();
    TryFinally(
        [&] {
            int xe = 0;
            if (first == last) {
                // No arch is drawn when the pointer's tick has no slot or lies left of the start.
                if (!tickX(FPointerMeasureRec, FPointerTime, FPointerPage, xe) || xe < s.X) return;
                if (slide) {
                    // A slide stops short of both notes by the same gap, which follows the score's
                    // scale.
                    const int d = ModelToScreen(8) * FScore->Scale() / 100;
                    Canvas.Polyline({{s.X + d, s.Y}, {xe - d, p.Y}});
                } else
                    segment(s.X, s.Y, xe, p.Y, true);
                return;
            }
            xe = ModelXToClient(first->Right, FCursorPage);
            if (xe < s.X) return;
            segment(s.X, s.Y, xe, s.Y, true);
            // The systems in between, in score order, across the whole width.
            int page = FCursorPage;
            int index = 0;
            const auto systemsOf = [&](int Page) {
                return std::min<int>(pages[Page]->SystemCount, static_cast<int>(pages[Page]->Systems.size()));
            };
            while (index < systemsOf(page) && pages[page]->Systems[index].get() != first) ++index;
            if (index >= systemsOf(page)) return;
            for (;;) {
                // Steps to the next system, passing over pages that have none. The step stands in
                // the condition, so the continue below still moves on.
                if (++index >= systemsOf(page)) {
                    index = 0;
                    while (++page < pageCount && systemsOf(page) == 0) {}
                    if (page >= pageCount) return;
                }
                const TCvLayoutSystem* system = pages[page]->Systems[index].get();
                if (system == last) break;
                const TCvLayoutRow* row = RowOf(*pages[page], system->FirstRow);
                const TCvMeasureLayout* m = system->Measures.empty() ? nullptr : system->Measures.front();
                int x1 = 0;
                if (!row || !tickX(m, 0, page, x1)) continue;
                const int y = clientY(FSlurStyle == 1 ? row->BottomLine : row->TopLine, page);
                segment(x1, y, ModelXToClient(system->Right, page), y, false);
            }
            const TCvMeasureLayout* m = last->Measures.empty() ? nullptr : last->Measures.front();
            int x1 = 0, x2 = 0;
            // The pointer's measure record must belong to the last system or a later one; an older
            // record would send the arch backwards.
            if (!m || !tickX(m, 0, FPointerPage, x1) || !FPointerMeasureRec ||
                FPointerMeasureRec->Index < last->FirstMeasure ||
                !tickX(FPointerMeasureRec, FPointerTime, FPointerPage, x2))
                return;
            segment(x1, p.Y, x2, p.Y, false);
        },
        [&] { Canvas.RestoreDC(saved); });
}
