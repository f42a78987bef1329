/*
 * Draws the feedback for inserting an element at the pointer, in XOR mode, and turns the pointer's
 * height into a pitch step. The row, measure record, page and time slot under the pointer must be
 * set beforehand; the drawing combines them with FDragPoint. The note tool gets a box on a
 * tablature string or a short line with ledger lines, while the anchored kinds get a dotted arrow.
 * The staff position then becomes a step from middle C, kept in FInsertStep, and only a change of
 * that step goes on to the hint and to the sounding of a dragged note.
 */
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "score/input/MeasureRecord.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using CvRender::Nearest;

namespace {

// Semitones of the diatonic steps above C.
constexpr int StepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// Kinds the marker points to an anchor for.
enum : uint8_t {
    // The one kind that marks a position on the staff itself instead of pointing to an anchor.
    // MouseMove selects it by its plain number 1, so the value must not change.
    insNoteTool = 1,
    insOnNote = 2,
    insOnEvent = 3,
    insAtTime = 4,
    insAtBarline = 5,
    insPartAtTime = 6,
    insPartStart = 7,
    insSystemAtTime = 8,
    insMeasureStart = 9,
    insMeasureEnd = 10,
    insMeasureMiddle = 11,
    insBetweenSystems = 12,
};

// The smaller of the stored count and the vector's size bounds the index, so a count ahead of the
// vector cannot read past its end. An index outside gives null, which callers treat as no anchor.
const TCvLayoutRow* RowAt(const TCvLayoutPage& Page, int Index)
{
    const int rows = std::min<int>(Page.RowCount, static_cast<int>(Page.Rows.size()));
    return Index >= 0 && Index < rows ? Page.Rows[Index].get() : nullptr;
}

} // namespace

// XOR drawing disappears when it is repeated exactly, so erasing means calling this again with the
// same FDragPoint, pointer fields and insert kind as when the marker was drawn.
void TCvWindow::DrawInsertMarker(TCanvas& Canvas)
{
    if (!FPointerRow || !FScore || !FPointerMeasureRec || FPointerPage >= FPageCount ||
        FPointerPage >= static_cast<int>(FPageRects.size()))
        return;
    const TCvLayoutRow& row = *FPointerRow;
    const TCvStaff* staff = row.Staff;
    const TCvLayoutSystem* system = row.System;
    const TCvLayoutPage* page = row.Page;
    const TCvMeasureLayout& measure = *FPointerMeasureRec;
    // Slots is indexed by time below, so a time at or past the measure's length or its slot
    // capacity draws nothing.
    if (FPointerTime >= std::min<int>(measure.Length, measure.SlotCapacity())) return;
    const TRect area = GetPageArea();
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    // Both the pointer and the anchors are held in scrolled coordinates, with the page's left and
    // top included; the viewport origin set in the drawing helper takes the scroll off again.
    const int ptX = FDragPoint.X - area.Left + h, ptY = FDragPoint.Y - area.Top + v;
    const TCvPageRect& pr = FPageRects[FPointerPage];
    auto X = [&](int X8) { return Model8ToScreen(X8) + pr.Left; };
    auto Y = [&](int Y8) { return Model8ToScreen(Y8) + pr.Top; };
    const int x = X(measure.Left + measure.Slots[FPointerTime]);
    const int rowTop = Y(row.TopLine);

    // The line distance of the pointer's staff; a tablature's strings lie 1.3 times as far apart.
    const bool tablature = staff && staff->Tablature();
    const double staffScale = staff && staff->Scale() ? staff->Scale() : 100;
    // Three percentages (score, staff, zoom) and 254 units to the inch give the divisor 254 * 100
    // * 100 * 100. At 96 pixels per inch, a line space of 20 and 100 percent throughout, that is
    // 96 * 20 / 254, about 7.6 pixels, or 9.8 for a tablature.
    const double size =
        FPixelsPerInch * FScore->Page()->Tenths(TCvPage::diLineSpace) * FScore->Scale() * staffScale * FZoom;
    const int f = tablature ? Nearest(size * 13 / 2540000000.0) : Nearest(size / 254000000.0);
    // The pointer's height is divided by f further down, so a zoom that shrinks the line distance
    // to nothing ends here.
    if (f <= 0) return;

    const int rw = FRule.Visible() ? FRule.Width() : 0;
    auto prepared = [&](const std::function<void()>& Draw) {
        const int saved = Canvas.SaveDC();
        // The canvas state is restored even when the drawing throws, so the clipping, origin and
        // XOR pen do not leak into later painting.
        TryFinally(
            [&] {
                // The clip rectangle is in client coordinates and therefore has to be set before
                // the origin moves. It keeps the marker off the rulers and scroll bars.
                Canvas.IntersectClipRect(
                    Rect(rw, rw, ClientWidth() - FVertScrollBar.Width(), ClientHeight() - FHorzScrollBar.Height() - 1));
                Canvas.SetViewportOrg({rw - h, rw - v});
                TPen pen = Canvas.Pen();
                pen.Width = 1;
                pen.Mode = pmXor;
                pen.Color = clWhite;
                Canvas.SetPen(pen);
                Draw();
                Canvas.SetPenMode(pmCopy);
            },
            [&] { Canvas.RestoreDC(saved); });
    };

    int step = 0;
    int markerY = 0;
    if (tablature && FInsertKind == insNoteTool) {
        const int n = staff->LineCount();
        // The height of string 0, the lowest one. Staves of one, two or four strings get it
        // shifted down.
        int base = rowTop + (n - 1) * f;
        if (n == 1)
            base += 2 * f;
        else if (n == 2)
            base += f;
        else if (n == 4)
            base += f / 2;
        // Counts strings upwards from the lowest: with six strings, f = 10 and rowTop = 100, base
        // is 150 and a pointer at 128 gives 2.2, so string 2 at height 130. The inner max keeps
        // the upper bound from falling below 0, which std::clamp does not allow.
        step = std::clamp(Nearest(static_cast<double>(base - ptY) / f), 0, std::max(n - 1, 0));
        markerY = base - step * f;
        const int half = f / 2;
        prepared([&] {
            Canvas.SetBrushStyle(bsClear);
            Canvas.Rectangle(x - half, markerY - half, x + half, markerY + half);
            Canvas.SetBrushStyle(bsSolid);
        });
    } else {
        const int J = rowTop + 5 * f;
        // J lies one line distance below a five-line staff, and each step is half a line distance.
        // With f = 8 and rowTop = 100, J is 140; a pointer at 121 gives 4.75, so step 5 with the
        // marker at 120.
        step = Nearest(2.0 * (J - ptY) / f);
        markerY = J - (f * step) / 2;
        if (FInsertKind == insNoteTool) {
            const int Q = ClefOffset(FPointerPart, FPointerStaff, FPointerMeasure, FPointerTime);
            prepared([&] {
                // Ledger lines below the staff, at even steps from 0 down, stopping short of the
                // marker's own step because the marker draws that line: step -3 gets lines at 0
                // and -2. Q moves the limit so that it applies to the step from middle C, not to
                // the staff position.
                for (int i = 0, y = J; i > step && i > -24 - Q; i -= 2, y += f) {
                    Canvas.MoveTo(x - 4, y);
                    Canvas.LineTo(x + 4, y);
                }
                // The same above the staff, where the first ledger line is step 12: step 15 gets
                // lines at 12 and 14.
                for (int i = 12, y = rowTop - f; i < step && i < 30 - Q; i += 2, y -= f) {
                    Canvas.MoveTo(x - 4, y);
                    Canvas.LineTo(x + 4, y);
                }
                Canvas.MoveTo(x - 6, markerY);
                Canvas.LineTo(x + 6, markerY);
            });
        } else {
            // The anchor the element would take: its x and the extent [c, b] of heights.
            bool found = true;
            int ax = x, c = 0, b = 0;
            const TCvLayoutRow* systemFirst = system && page ? RowAt(*page, system->FirstRow) : nullptr;
            const TCvLayoutRow* systemLast = system && page ? RowAt(*page, system->LastRow) : nullptr;
            auto systemExtent = [&] {
                found = systemFirst && systemLast;
                if (found) {
                    c = Y(systemFirst->TopLine);
                    b = Y(systemLast->BottomLine);
                }
            };
            const TCvLayoutSystemPart* part =
                system && FPointerPart < system->Parts.size() ? system->Parts[FPointerPart].get() : nullptr;
            const TCvLayoutRow* partFirst = part && page ? RowAt(*page, part->FirstRow) : nullptr;
            const TCvLayoutRow* partLast = part && page ? RowAt(*page, part->LastRow) : nullptr;
            switch (FInsertKind) {
            case insOnNote:
            case insOnEvent: {
                const TPoint p8 = ClientToModel(FDragPoint, FPointerPage);
                // Also the search limit: an element whose distance is 100000 or more is not found,
                // and without any match no arrow is drawn. On equal distances the first element
                // stays.
                int best = 100000;
                const TCvCalcItem* nearest = nullptr;
                const int count = std::min<int>(measure.CalcCount, static_cast<int>(measure.CalcItems.size()));
                for (int k = 0; k < count; ++k) {
                    const TCvCalcItem* e = &measure.CalcItems[k];
                    if (e->Role != prItem || !e->Item ||
                        !(e->Item->Kind() == ikNote || (FInsertKind == insOnEvent && e->Item->Kind() == ikPause)))
                        continue;
                    // Horizontal plus vertical distance between the pointer and the centre of the
                    // box, both in model coordinates.
                    const int d = std::abs((e->Box.Left + e->Box.Right) / 2 - p8.X) +
                        std::abs((e->Box.Top + e->Box.Bottom) / 2 - p8.Y);
                    if (d < best) {
                        best = d;
                        nearest = e;
                    }
                }
                found = nearest != nullptr;
                if (found) {
                    const int cx = (nearest->Box.Left + nearest->Box.Right) / 2;
                    // A rectangle of no width at the centre of the box, so that its converted left
                    // edge is the centre on screen.
                    const TRect r = ElementToScreenRect(const_cast<TCvCalcItem*>(nearest),
                                                        Rect(cx, nearest->Box.Top, cx, nearest->Box.Bottom));
                    ax = r.Left + pr.Left;
                    c = r.Top + pr.Top;
                    b = r.Bottom + pr.Top;
                }
                break;
            }
            case insAtTime:
            case insAtBarline:
                // Without a bar line under the pointer, or without a record for its measure, the
                // anchor stays at the time slot's x.
                if (FInsertKind == insAtBarline && FPointerBarline >= 0 && system && system->Piece)
                    if (const TCvMeasureLayout* m = CvInput::MeasureRecord(*system->Piece, FPointerBarline))
                        ax = X(m->Right);
                c = rowTop;
                b = Y(row.BottomLine);
                break;
            case insPartAtTime:
            case insPartStart:
                found = partFirst && partLast;
                if (!found) break;
                c = Y(partFirst->TopLine);
                b = Y(partLast->BottomLine);
                if (FInsertKind == insPartStart) {
                    ax = X(partFirst->Left);
                    // The start of a part is a single point, halfway down its left edge, so the
                    // arrow ends there wherever the pointer is.
                    c = b = (c + b) / 2;
                }
                break;
            case insSystemAtTime: systemExtent(); break;
            case insMeasureStart:
                ax = X(measure.Left);
                systemExtent();
                break;
            case insMeasureEnd:
                ax = X(measure.Right);
                systemExtent();
                break;
            case insMeasureMiddle:
                ax = X((measure.Left + measure.Right) / 2);
                systemExtent();
                break;
            case insBetweenSystems: {
                found = systemFirst && systemLast;
                if (!found) break;
                ax = X(systemFirst->Left + 56);
                // Halfway to the next system from the first one of a page, else from the previous one.
                const int systems = std::min<int>(page->SystemCount, static_cast<int>(page->Systems.size()));
                int i = 0;
                while (i < systems && page->Systems[i].get() != system) ++i;
                // These values stand when the page has just one system or the system is not among
                // the page's: with no lower neighbour the anchor falls on the system's own last
                // line.
                const TCvLayoutSystem* upper = system;
                const TCvLayoutSystem* lower = nullptr;
                if (i == 0 && systems > 1)
                    lower = page->Systems[1].get();
                else if (i > 0 && i < systems) {
                    upper = page->Systems[i - 1].get();
                    lower = system;
                }
                const TCvLayoutRow* upperLast = RowAt(*page, upper->LastRow);
                const TCvLayoutRow* lowerFirst = lower ? RowAt(*page, lower->FirstRow) : nullptr;
                c = b = upperLast && lowerFirst ? (Y(upperLast->BottomLine) + Y(lowerFirst->TopLine)) / 2
                                                : Y(systemLast->BottomLine);
                break;
            }
            default: break;
            }
            if (found)
                prepared([&] {
                    Canvas.SetPenStyle(psDot);
                    Canvas.SetBrushStyle(bsClear);
                    // The arrow ends at the near edge of the extent, or at its middle when the
                    // pointer is inside: for 100 to 180, a pointer at 90 ends at 100 and one at
                    // 150 ends at 140.
                    const int ey = ptY < c ? c : ptY > b ? b : (c + b) / 2;
                    Canvas.MoveTo(ptX, ptY);
                    Canvas.LineTo(ax, ey);
                    // The arrowhead at the anchor, pointing away from the pointer.
                    Canvas.SetPenStyle(psSolid);
                    Canvas.Polygon(PageDraw::ArrowHead({ax, ey}, ax - ptX, ey - ptY, 6, 1));
                });
        }
    }

    // The clef in force turns the staff position into a step from middle C;
    // beyond the pitch range the step stays at its end.
    if (system && system->Piece)
        step += CvInput::ClefOffsetAt(*system->Piece, FPointerPart, FPointerStaff, FPointerMeasure, FPointerTime);
    step = std::clamp(step, MinInsertStep, MaxInsertStep);
    FPointerRowOffset = static_cast<int16_t>(step);
    // A repeated call, such as the one that erases the marker, ends here, so neither hint nor
    // sound is repeated for the same step.
    if (step == FInsertStep) return;
    // Stored before the hint is shown, because ShowInsertHint reads the step from this field.
    FInsertStep = step;
    if (FShowInsertHint && FInsertKind == insNoteTool && FHost) {
        const TPoint mouse = FHost->PointerPosition();
        if (PtInRect(area, mouse)) {
            TPoint at{x + rw - h, markerY + rw - v};
            if (mouse.X >= at.X && mouse.X < at.X + 32 && mouse.Y >= at.Y && mouse.Y < at.Y + 32) at.X -= 16;
            ShowInsertHint(at, tablature);
        } else
            FHost->ShowHintAt({}, "");
    }
    const TCvItem* note = FLastSelected ? FLastSelected->Item : nullptr;
    if (FMoveArmed && note && note->Kind() == ikNote && OnPlayNote) {
        const auto& n = static_cast<const TCvNote&>(*note);
        const TCvMeasure* m = n.GetMeasure();
        const TCvPart* part = m ? m->Part() : staff ? staff->Part() : nullptr;
        // Adding 35 steps, five octaves, keeps the division and remainder from going negative down
        // to step -35. Step 0 gives 12 * 5 + 0 = 60, middle C, and step 5 gives 60 + 9 = 69; the
        // part's transposition is added before the clamp to the MIDI range.
        const int key = 12 * ((step + 35) / 7) + StepSemitones[(step + 35) % 7] + (part ? part->TransportShift() : 0);
        OnPlayNote(this, n.Channel, static_cast<uint8_t>(n.Program), static_cast<uint8_t>(std::clamp(key, 0, 127)), 16,
                   n.GetU8(NoteBlock::Velocity), 0);
    }
}

void TCvWindow::ShowInsertHint(TPoint /*P*/, bool OnTablature)
{
    if (FInsertKind == 0 || !FScore) return;
    // The second remainder makes negative steps wrap into 0 to 6 as well: step -1 gives 6, the
    // seventh degree, and step -36 does too.
    const size_t index = static_cast<size_t>(((FInsertStep + 35) % 7 + 7) % 7);
    if (OnTablature)
        FHint = std::to_string(FCursorFret);
    else
        FHint = index < FScore->NoteNames.size() ? Text::AnsiToUtf8(FScore->NoteNames.substr(index, 1)) : "";
    if (!FHost) return;
    FHost->ShowHintAt({}, "");
    FHost->SetShowHint(true);
    FHost->ShowHintAt(FHost->PointerPosition(), FHint);
}
