/*
 * Draws the rulers along the window's top and left edges, with cursor markers and bookmark tags,
 * and the page buttons along the bottom. Marker positions are worked out from the cursor's place
 * in the layout and kept in the FRule fields without the scroll position, which is taken off when
 * they are invalidated or drawn. While a marker is dragged, FRuleDrag tells the painting code
 * which one it is and which ruler needs drawing. The buttons share the rectangles in
 * FPageButtonRects, so these must be arranged before the buttons are updated or painted.
 */
#include "platform/Bytes.h"
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/ScreenCanvas.h"
#include "platform/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Nearest.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <string>

using CvRender::Nearest;

namespace {

// Markers are 9 x 9 pixels; shapes 1..4 point up, down, left and right.
struct TMarkerShape {
    // Points are offsets from the marker's top left corner. The tip lies on the middle line, 4
    // pixels in, which is why callers subtract 4 from the position they want to mark.
    TPoint Outline[5];
    TPoint Highlight[3];
};

constexpr TMarkerShape MarkerShapes[4] = {
    {{{0, 8}, {8, 8}, {8, 4}, {4, 0}, {0, 4}}, {{1, 7}, {1, 5}, {4, 2}}},
    {{{0, 0}, {8, 0}, {8, 4}, {4, 8}, {0, 4}}, {{1, 3}, {1, 1}, {7, 1}}},
    {{{0, 4}, {4, 0}, {8, 0}, {8, 8}, {4, 8}}, {{1, 5}, {5, 1}, {7, 1}}},
    {{{0, 0}, {4, 0}, {8, 4}, {4, 8}, {0, 8}}, {{1, 7}, {1, 1}, {3, 1}}},
};

// Rows of the top ruler's markers.
constexpr int UpperMarkerY = 3;
// The upper marker fills rows 3 to 11 and the lower one rows 12 to 20, so the two never overlap.
// The left ruler uses the same two values as columns.
constexpr int LowerMarkerY = 12;

// Red is the low byte: 0x4A is 74, 0x61 is 97 and 0x84 is 132.
constexpr TColor PageGlyphColor = 0x84614A; // RGB 74, 97, 132

// Measures text in a font on a screen canvas.
int MeasureText(const std::string& Face, int Size, const std::string& Text)
{
    // A canvas of its own lets the layout code measure text outside a paint call.
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    TFont font;
    font.Name = Face;
    font.SetSize(Size);
    canvas->SetFont(font);
    return canvas->TextWidth(Text);
}

} // namespace

// Markers ---------------------------------------------------------------------

void TCvWindow::ComputeRuleMarkers()
{
    // The checks up to the row lookup return before a field is written, so with no usable cursor
    // position the markers keep their earlier places.
    const TCvPiece* piece = FScore ? FScore->GetPiece(FCursorPiece) : nullptr;
    if (!piece || FCursorMeasure < 0 || FCursorMeasure >= static_cast<int>(piece->MeasureLayouts.size()) ||
        FCursorMeasure >= piece->MeasureCount)
        return;
    const TCvMeasureLayout& record = *piece->MeasureLayouts[FCursorMeasure];
    const TCvLayoutSystem* system = record.System;
    if (!system || FCursorPart < 0 || FCursorPart >= static_cast<int>(system->Parts.size()) ||
        !system->Parts[FCursorPart])
        return;
    if (FCursorPage < 0 || FCursorPage >= FPageCount || FCursorPage >= static_cast<int>(FScore->PageRecords().size()))
        return;
    const TCvLayoutPage& page = *FScore->PageRecords()[FCursorPage];
    // The page's rows run through all its parts, so the staff number counts from the part's first
    // row: with FirstRow 3, staff 1 is row 4.
    const int rowIndex = system->Parts[FCursorPart]->FirstRow + FCursorStaff;
    if (rowIndex < 0 || rowIndex >= page.RowCount || rowIndex >= static_cast<int>(page.Rows.size()) ||
        !page.Rows[rowIndex])
        return;
    const TCvLayoutRow& row = *page.Rows[rowIndex];
    const TCvPageRect& P = FPageRects[FCursorPage];
    const int rw = FRule.Width();
    // The stored positions include the ruler's width and the page's place in the window, but not
    // scrolling. Code that draws or invalidates them must subtract the scroll bar position.
    FRuleSystemLeft = Model8ToScreen(row.Left) + rw + P.Left;
    FRuleSystemRight = Model8ToScreen(row.Right) + rw + P.Left;
    // Composition style takes the measure offsets from the piece; the other view styles take them
    // from the cursor's part.
    const TCvLayoutArrays* arrays = piece;
    if (FScore->ViewStyle() != vsComposition) {
        const TCvPart* part = piece->GetPart(FCursorPart);
        if (!part) return;
        arrays = part;
    }
    const auto& offsets = arrays->MeasureOffsets;
    // A measure without an entry in the offsets counts as not moved.
    const int extra = FCursorMeasure < static_cast<int>(offsets.size()) ? offsets[FCursorMeasure] : 0;
    FRuleMeasureOffset = Model8ToScreen(record.Right + extra) + rw + P.Left;
    const int tick = FCursorTime;
    // A time outside the measure's slots puts the note marker at the measure's left edge instead
    // of reading past Slots.
    const int x = tick >= 0 && tick < record.SlotCapacity() ? record.Slots[tick] : 0;
    FRuleNoteOffset = Model8ToScreen(record.Left + x) + rw + P.Left;
    // The product is formed in 64 bits so that a large TopLine times the zoom cannot overflow
    // before the division. A TopLine of 800 at zoom 150 gives 800 * 150 / 100 / 8 = 150 pixels.
    FRuleStaffTop = static_cast<int>(static_cast<int64_t>(row.TopLine) * FZoom / 100 / 8) + rw + P.Top;
}

void TCvWindow::UpdateRuleMarkers()
{
    if (!FScore || !FHost || FCursorPage < 0 || FCursorPage >= FScore->PageCount || FCursorPage >= FPageCount) return;
    // The old positions must be saved before the recalculation, because both the place a marker
    // leaves and the place it reaches need repainting.
    const int left = FRuleSystemLeft, right = FRuleSystemRight, measure = FRuleMeasureOffset, note = FRuleNoteOffset,
              top = FRuleStaffTop;
    ComputeRuleMarkers();
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position(), rw = FRule.Width();
    // A marker is drawn from X - 4 to X + 4 and the rectangle's right side is exclusive, hence the
    // + 5. For X = 200 and h = 50 the strip ends at 155.
    auto column = [&](int X, int From) { Invalidate(Rect(X - h + From, 2, X - h + 5, rw), false); };
    auto moved = [&](int Old, int New, int From) {
        if (Old != New) {
            column(Old, From);
            column(New, From);
        }
    };
    moved(left, FRuleSystemLeft, -4);
    moved(right, FRuleSystemRight, -5);
    moved(measure, FRuleMeasureOffset, -5);
    moved(note, FRuleNoteOffset, -5);
    if (top != FRuleStaffTop) {
        auto row = [&](int Y) { Invalidate(Rect(2, Y - v - 5, rw, Y - v + 5), false); };
        // Two markers hang on the staff top: one at the staff itself and one FObjectLevel / 8
        // pixels below it. Both must be repainted at their old and new rows.
        row(top + FObjectLevel / 8);
        row(FRuleStaffTop + FObjectLevel / 8);
        row(top);
        row(FRuleStaffTop);
    }
}

void TCvWindow::DrawRuleMarker(TCanvas& Canvas, int X, int Y, bool Ghost, int Shape)
{
    // The shape is checked first because Shape - 1 indexes the table. The viewer shows no markers,
    // so its callers need no check of their own.
    if (Shape < 1 || Shape > 4 || IsViewer()) return;
    const TMarkerShape& s = MarkerShapes[Shape - 1];
    std::vector<TPoint> outline;
    for (const TPoint& p : s.Outline) outline.push_back({X + p.X, Y + p.Y});
    Canvas.SetPen(TPen{Ghost ? clGray : clBlack, 1, psSolid, pmCopy});
    Canvas.SetBrush({clBtnFace, bsSolid});
    Canvas.Polygon(outline);
    // A ghost is the gray outline alone, without the white highlight; it marks the place a dragged
    // marker came from.
    if (Ghost) return;
    std::vector<TPoint> light;
    for (const TPoint& p : s.Highlight) light.push_back({X + p.X, Y + p.Y});
    Canvas.SetPenColor(clWhite);
    Canvas.Polyline(light);
}

// Rulers --------------------------------------------------------------------

void TCvWindow::PaintRules(TCanvas& Canvas, const TRect& R)
{
    if (!FScore || !FRule.Visible()) return;
    TCvPage& page = *FScore->Page();
    // The page is switched to pixels just for these measurements. PopMetrix must come before
    // Metrix is read below, or the scale would be numbered in pixels instead of the page's own
    // unit.
    page.PushMetrix(rmPixels);
    auto screen = [&](double v) { return Nearest(v * FZoom / 100); };
    const int leftMargin = screen(page.LeftMargin()), topMargin = screen(page.TopMargin());
    const int printRight = screen(page.Width() - page.RightMargin());
    const int printBottom = screen(page.Height() - page.BottomMargin());
    const int pageWidth = screen(page.Width()), pageHeight = screen(page.Height());
    page.PopMetrix();
    const TCvMetrix metrix = page.Metrix();
    const int rw = FRule.Width();

    Canvas.SetBrush({clBtnFace, bsSolid});
    Canvas.FillRect(Rect(0, 0, R.Right, rw));
    Canvas.FillRect(Rect(0, 0, rw, R.Bottom));
    // The step is in tenths of a millimetre: 254 makes an inch and 100 a centimetre.
    const int step = metrix == rmInches ? 254 : 100;
    Canvas.SetPen(TPen{clBlack, 1, psSolid, pmCopy});
    Canvas.SetFont(FRule.Font());
    const int textHeight = Canvas.TextHeight("A");
    const int mid = rw / 2;
    // The position of the n-th scale number from the page edge.
    auto mark = [&](int n) {
        // With pixels as the unit, one number stands for 100 pixels at zoom 100, so number 3 at
        // zoom 50 lies 150 pixels from the page edge.
        if (metrix == rmPixels) return n * FZoom + rw;
        // At zoom 100 and 96 pixels per inch, inch 2 falls at 2 * 254 * 100 * 96 / 254 / 100 =
        // 192, and centimetre 1 at 37.8, rounded to 38. Working in double keeps rounding errors
        // from adding up along the scale.
        return Nearest(static_cast<double>(n) * step * FZoom * FPixelsPerInch / 254 / 100) + rw;
    };
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();

    // Drags 3 and 6 move markers on the left ruler, so the top one is left out then. With
    // FRuleDrag at 0 both rulers are drawn.
    if (FRuleDrag != 3 && FRuleDrag != 6) {
        for (int c = 0; c < FPagePerHorz; ++c) {
            const int X = c * pageWidth;
            // A page column is skipped when it starts right of R or has been scrolled wholly
            // behind the left ruler.
            if (!(X - h <= R.Right && rw < X - h + pageWidth)) continue;
            const int saved = Canvas.SaveDC();
            Canvas.IntersectClipRect(Rect(rw, 0, R.Right, rw));
            const TPoint org = Canvas.ViewportOrg();
            // Moving the origin lets each column use the same coordinates, starting at rw. It is
            // added to the present origin, and RestoreDC undoes it before the next column.
            Canvas.SetViewportOrg({org.X + X - h, org.Y});
            Canvas.SetBrush({clGray, bsSolid});
            // The margins are gray and the printable part white. The fills stop one pixel short of
            // each boundary on either side, which leaves a thin line of button face between them.
            Canvas.FillRect(Rect(rw, 5, rw + leftMargin - 1, rw - 5));
            Canvas.FillRect(Rect(rw + printRight + 1, 5, rw + pageWidth, rw - 5));
            Canvas.SetBrush({clWhite, bsSolid});
            Canvas.FillRect(Rect(rw + leftMargin + 1, 5, rw + printRight - 1, rw - 5));
            Canvas.SetBrushStyle(bsClear);
            int previous = rw, d = rw, width = 0;
            // The loop has no upper bound of its own and ends because mark grows with n, so the
            // zoom must be above zero.
            for (int n = 1;; ++n) {
                d = mark(n);
                const std::string number = std::to_string(n);
                width = Canvas.TextWidth(number);
                if (d <= rw + printRight) Canvas.TextOut(d - width / 2, (rw - textHeight) / 2, number);
                // Each interval gets a tick at its half and dots at its quarters: between 120 and
                // 216 the tick is at 168 and the dots at 144 and 192.
                const int tick = (previous + d) / 2;
                Canvas.MoveTo(tick, mid - 2);
                Canvas.LineTo(tick, mid + 2);
                Canvas.SetPixel(previous + (d - previous) / 4, mid, clBlack);
                Canvas.SetPixel(d - (d - previous) / 4, mid, clBlack);
                previous = d;
                // Going one text width past the print edge lets the ticks of the last, partly
                // shown interval be drawn before the loop stops.
                if (d >= rw + printRight + width) break;
            }
            Canvas.RestoreDC(saved);
        }
        // The markers stand where the cursor is, once, whichever page column holds it.
        const int saved = Canvas.SaveDC();
        Canvas.IntersectClipRect(Rect(rw, 0, R.Right, rw));
        const TPoint org = Canvas.ViewportOrg();
        Canvas.SetViewportOrg({org.X - h, org.Y});
        // The last but one argument makes the marker under drag a ghost at its old position: 1 is
        // the system's left edge, 2 its right edge, 5 the note and 4 the measure.
        DrawRuleMarker(Canvas, FRuleSystemLeft - 4, UpperMarkerY, FRuleDrag == 1, 2);
        DrawRuleMarker(Canvas, FRuleSystemRight - 4, UpperMarkerY, FRuleDrag == 2, 2);
        DrawRuleMarker(Canvas, FRuleNoteOffset - 4, UpperMarkerY, FRuleDrag == 5, 2);
        DrawRuleMarker(Canvas, FRuleMeasureOffset - 4, LowerMarkerY, FRuleDrag == 4, 1);
        Canvas.RestoreDC(saved);
    }

    if (FRuleDrag == 0 || FRuleDrag == 3 || FRuleDrag == 6) {
        // The rows that hold pages: the arrangement counts one more after a last complete row.
        int rows = 1;
        // The page tops show which rows are in use: a top of 900 with a page height of 900 gives
        // 900 / 900 + 1 = 2 rows. The height test prevents a division by zero.
        if (pageHeight > 0)
            for (int i = 0; i < std::min<int>(FPageCount, static_cast<int>(FPageRects.size())); ++i)
                rows = std::max(rows, FPageRects[i].Top / pageHeight + 1);
        rows = std::min(rows, FPageRows);
        for (int r = 0; r < rows; ++r) {
            const int Y = r * pageHeight;
            if (!(Y - v <= R.Bottom && rw < Y - v + pageHeight)) continue;
            const int saved = Canvas.SaveDC();
            // The clip starts at rw in height, so scrolled numbers and markers cannot run into the
            // corner where the rulers meet.
            Canvas.IntersectClipRect(Rect(0, rw, rw, R.Bottom));
            const TPoint org = Canvas.ViewportOrg();
            Canvas.SetViewportOrg({org.X, org.Y + Y - v});
            Canvas.SetBrush({clGray, bsSolid});
            Canvas.FillRect(Rect(5, rw, rw - 5, rw + topMargin - 1));
            Canvas.FillRect(Rect(5, rw + printBottom + 1, rw - 5, rw + pageHeight));
            Canvas.SetBrush({clWhite, bsSolid});
            Canvas.FillRect(Rect(5, rw + topMargin + 1, rw - 5, rw + printBottom - 1));
            Canvas.SetBrushStyle(bsClear);
            int previous = rw, e = rw;
            for (int n = 1;; ++n) {
                e = mark(n);
                const std::string number = std::to_string(n);
                if (e <= rw + printBottom + textHeight)
                    Canvas.TextOut((rw - Canvas.TextWidth(number)) / 2, e - textHeight / 2, number);
                const int tick = (previous + e) / 2;
                Canvas.MoveTo(mid - 2, tick);
                Canvas.LineTo(mid + 2, tick);
                Canvas.SetPixel(mid, previous + (e - previous) / 4, clBlack);
                Canvas.SetPixel(mid, e - (e - previous) / 4, clBlack);
                previous = e;
                if (e >= rw + printBottom + textHeight) break;
            }
            Canvas.RestoreDC(saved);
        }
        const int saved = Canvas.SaveDC();
        Canvas.IntersectClipRect(Rect(0, rw, rw, R.Bottom));
        const TPoint org = Canvas.ViewportOrg();
        Canvas.SetViewportOrg({org.X, org.Y - v});
        // On the left ruler the fixed value is the column and the marker moves in Y. Drag 3 moves
        // the staff top and drag 6 the object level.
        DrawRuleMarker(Canvas, UpperMarkerY, FRuleStaffTop - 4, FRuleDrag == 3, 4);
        DrawRuleMarker(Canvas, LowerMarkerY, FRuleStaffTop + FObjectLevel / 8 - 4, FRuleDrag == 6, 3);
        Canvas.RestoreDC(saved);
    }

    // Bookmark tags are drawn whatever FRuleDrag holds, since the ruler's background was filled
    // above in every case. Their rectangles scroll with the page, and the digit shown is the
    // bookmark's index.
    const int saved = Canvas.SaveDC();
    Canvas.IntersectClipRect(Rect(0, rw, rw, R.Bottom));
    const TPoint org = Canvas.ViewportOrg();
    Canvas.SetViewportOrg({org.X, org.Y - v});
    for (int i = 0; i < BookmarkCount; ++i) {
        if (!FBookmarks[i].Set) continue;
        const TRect tag = FBookmarks[i].Marker;
        Canvas.SetPen(TPen{clBlack, 1, psSolid, pmCopy});
        Canvas.SetBrush({clInfoBk, bsSolid});
        Canvas.SetFontColor(clBlack);
        Canvas.Rectangle(tag);
        const std::string digit = std::to_string(i);
        const TSize size = Canvas.TextExtent(digit);
        Canvas.TextOut((tag.Left + tag.Right - size.cx) / 2, (tag.Top + tag.Bottom - size.cy) / 2, digit);
    }
    Canvas.RestoreDC(saved);
}

void TCvWindow::PaintRulesNow(const TRect& R)
{
    // Draws through the host at once instead of invalidating, so that a drag can wipe the old
    // marker before it draws the new one.
    if (!FRule.Visible() || !FHost) return;
    FHost->DrawOnWindow(R, [&](TCanvas& Canvas) { PaintRules(Canvas, R); });
}

void TCvWindow::DrawRuleDragGuide(int X, int Y, bool DrawNew)
{
    // Moves the guide line of a marker drag from FDragPoint to X, Y. The old line is removed by
    // drawing it again in XOR, so one must already stand at FDragPoint, otherwise this draws a
    // line instead. FDragPoint is not changed here; the caller has to store the new point
    // afterwards. With DrawNew false the old guide is just erased.
    if (!FHost) return;
    const int rw = FRule.Width();
    const int right = ClientWidth() - FVertScrollBar.Width();
    const int bottom = ClientHeight() - FHorzScrollBar.Height() - 1;
    const int px = FDragPoint.X, py = FDragPoint.Y;
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    auto guide = [&](bool Vertical, int At) {
        const TRect line = Vertical ? Rect(At, rw, At + 1, bottom + 1) : Rect(rw, At, right, At + 1);
        FHost->DrawOnWindow(line, [&](TCanvas& Canvas) {
            const int saved = Canvas.SaveDC();
            Canvas.IntersectClipRect(Rect(rw, rw, right, bottom));
            // Black would leave XOR's pixels as they are: white inverts them.
            Canvas.SetPen(TPen{clWhite, 1, psDot, pmXor});
            if (Vertical) {
                Canvas.MoveTo(At, rw);
                Canvas.LineTo(At, bottom);
            } else {
                Canvas.MoveTo(rw, At);
                Canvas.LineTo(right, At);
            }
            Canvas.RestoreDC(saved);
        });
    };
    auto marker = [&](int MX, int MY, int Shape) {
        const TRect band = Shape <= 2 ? Rect(rw, 0, right, rw) : Rect(0, rw, rw, bottom + 1);
        FHost->DrawOnWindow(band, [&](TCanvas& Canvas) {
            const int saved = Canvas.SaveDC();
            Canvas.IntersectClipRect(band);
            // This sets the origin outright, so the marker must be given in unscrolled
            // coordinates.
            Canvas.SetViewportOrg({Shape <= 2 ? -h : 0, Shape <= 2 ? 0 : -v});
            DrawRuleMarker(Canvas, MX, MY, false, Shape);
            Canvas.RestoreDC(saved);
        });
    };
    switch (FRuleDrag) {
    case 1:
    case 2:
    case 4:
    case 5: {
        const bool lower = FRuleDrag == 4;
        guide(true, px);
        // The heights cover the marker's row: 3 + 9 = 12 for the upper markers and 12 + 9 = 21 for
        // the lower one. Repainting the ruler removes the previously drawn marker.
        PaintRulesNow(Rect(0, 0, px + 5, lower ? 21 : 12));
        if (DrawNew) {
            // Adding h cancels the scrolled origin: for X = 300 and h = 50 the marker starts at
            // 346 - 50 = 296, which puts its tip at 300.
            marker(X + h - 4, lower ? LowerMarkerY : UpperMarkerY, lower ? 1 : 2);
            guide(true, X);
        }
        break;
    }
    case 3:
    case 6:
        guide(false, py);
        // A width of 21 takes in both marker columns of the left ruler.
        PaintRulesNow(Rect(0, 0, 21, py + 5));
        if (DrawNew) {
            marker(FRuleDrag == 3 ? UpperMarkerY : LowerMarkerY, Y + v - 4, FRuleDrag == 3 ? 4 : 3);
            guide(false, Y);
        }
        break;
    default: break;
    }
}

// Page buttons -----------------------------------------------------------------

void TCvWindow::ArrangePageButtons()
{
    // Lays out the bottom row from left to right: buttons 1 and 2, the page label in entry 0,
    // buttons 3 to 7, then the entry state. Buttons are squares as high as the scroll bar. With b
    // = 17, offset 0 and a label 40 wide, the label starts at 36 and button 3 at 78.
    if (!FScore || !FHost || FScore->Loading) return;
    const int b = FHorzScrollBar.Height();
    const int h = ClientHeight();
    TRect r = Rect(FButtonsOffset, h - b, FButtonsOffset + b, h);
    FPageButtonRects[1] = r;
    r = OffsetRect(r, b, 0);
    FPageButtonRects[2] = r;
    r = OffsetRect(r, b + 2, 0);
    // The label is measured with the page count on both sides, as in 120-120, so the buttons after
    // it stay put while the cursor moves between pages. A change in the page count needs a new
    // arrangement.
    const std::string widest = std::to_string(FScore->PageCount) + "-" + std::to_string(FScore->PageCount);
    const int w = MeasureText("Arial", 10, widest);
    FPageButtonRects[0] = Rect(r.Left, r.Top, r.Left + w, r.Bottom);
    r = OffsetRect(r, w + 2, 0);
    for (int i = 3; i <= 7; ++i) {
        FPageButtonRects[i] = r;
        r = OffsetRect(r, b, 0);
    }
    // The indicator's room: a square and its text, measured as the label is;
    // the score's marks are UTF-8 (the document window gives them the interface language's words).
    const std::string& state = FScore->AddState == asInsert ? FScore->InsertName : FScore->OverwriteName;
    FAddStateRect = Rect(r.Left, r.Top, r.Right + MeasureText("Arial", 10, state), r.Bottom);
}

void TCvWindow::UpdatePageButtons()
{
    if (!FScore || !FHost || FScore->Loading) return;
    const int p = FCursorPage, n = FScore->PageCount;
    // FCursorPage counts from 0, so the buttons going back need p > 0 and those going forward p <
    // n - 1. A score of one page disables buttons 1 to 5.
    FPageButtonEnabled[1] = FPageButtonEnabled[2] = p > 0;
    FPageButtonEnabled[3] = n > 1;
    FPageButtonEnabled[4] = FPageButtonEnabled[5] = p < n - 1;
    FPageButtonEnabled[6] = FPageButtonEnabled[7] = FPageButtonEnabled[8] = true;
    const TRect& first = FPageButtonRects[1];
    const TRect& last = FPageButtonRects[7];
    // One rectangle from button 1 to button 7 also takes in the page label between them, so the
    // new page number is repainted too.
    Invalidate(Rect(first.Left, first.Top, last.Right + 10, last.Bottom), true);
}

namespace {

struct TGlyphBar {
    // Right and Bottom are exclusive, as FillRect takes them: 5 to 6 is a bar one pixel wide.
    int Left, Top, Right, Bottom;
};
struct TGlyphLine {
    TPoint A, B, C;
};

// The themed glyphs of buttons 1..5, relative to the button's corner.
const std::vector<TGlyphLine> ThemedLines[6] = {
    {},
    {{{9, 5}, {6, 8}, {10, 12}}, {{9, 6}, {7, 8}, {10, 11}}, {{10, 6}, {8, 8}, {11, 11}}},
    {{{8, 5}, {5, 8}, {9, 12}}, {{8, 6}, {6, 8}, {9, 11}}, {{9, 6}, {7, 8}, {10, 11}}},
    {{{5, 8}, {8, 11}, {12, 7}}, {{6, 8}, {8, 10}, {11, 7}}, {{6, 7}, {8, 9}, {11, 6}}},
    {{{7, 5}, {10, 8}, {6, 12}}, {{7, 6}, {9, 8}, {6, 11}}, {{6, 6}, {8, 8}, {5, 11}}},
    {{{6, 5}, {9, 8}, {5, 12}}, {{6, 6}, {8, 8}, {5, 11}}, {{5, 6}, {7, 8}, {4, 11}}},
};
constexpr TGlyphBar FirstBar = {5, 5, 6, 12};
constexpr TGlyphBar LastBar = {10, 5, 11, 12};
// The horizontal bar comes first, so drawing one bar gives the minus of button 7 and drawing both
// gives the plus of button 6.
constexpr TGlyphBar PlusBars[2] = {{5, 7, 11, 9}, {7, 5, 9, 11}};

void FillBar(TCanvas& Canvas, const TRect& Button, const TGlyphBar& B, int Shift)
{
    const int x = Button.Left + Shift, y = Button.Top + Shift;
    Canvas.FillRect(Rect(x + B.Left, y + B.Top, x + B.Right, y + B.Bottom));
}

// A push button face: raised, or pushed in and flat.
void DrawButtonFace(TCanvas& Canvas, const TRect& R, bool Pushed, bool Themed)
{
    Canvas.SetPen(TPen{Themed ? clGray : clBlack, 1, psSolid, pmCopy});
    Canvas.SetBrush({clBtnFace, bsSolid});
    // A themed face looks the same pushed or not; the pressed state shows there just in the
    // shifted plus and minus bars.
    if (Themed) {
        Canvas.RoundRect(R.Left, R.Top, R.Right, R.Bottom, 3, 3);
        return;
    }
    Canvas.FillRect(R);
    const TColor light = Pushed ? clGray : clWhite, dark = Pushed ? clWhite : clGray;
    Canvas.SetPenColor(light);
    // The first pen draws the left and top edges, the second the right and bottom ones. Pushing
    // turns the white edges gray, so the button looks sunk.
    Canvas.MoveTo(R.Left, R.Bottom - 1);
    Canvas.LineTo(R.Left, R.Top);
    Canvas.LineTo(R.Right - 1, R.Top);
    Canvas.SetPenColor(Pushed ? clGray : clBlack);
    Canvas.LineTo(R.Right - 1, R.Bottom - 1);
    Canvas.LineTo(R.Left - 1, R.Bottom - 1);
    (void)dark;
}

} // namespace

void TCvWindow::PaintPageButtons(TCanvas& Canvas)
{
    const int b = FHorzScrollBar.Height();
    const int w = ClientWidth(), h = ClientHeight();
    Canvas.SetBrush({clBtnFace, bsSolid});
    // The strip under the buttons and the corner below the vertical scroll bar are filled before
    // the style check, so they are covered even when no buttons are shown.
    Canvas.FillRect(Rect(0, h - b - 1, w / 2, h));
    Canvas.FillRect(Rect(w - FVertScrollBar.Width(), h - b - 1, w, h));
    if (!FScore || FStyle == wsPreview || FStyle == wsView) return;
    const bool themed = FHost && FHost->ThemesEnabled();
    // The viewer has no minimum-page-count buttons and no entry state.
    const int buttons = IsViewer() ? 5 : 7;
    for (int i = 1; i <= buttons; ++i) {
        const TRect& r = FPageButtonRects[i];
        const bool pressed = FPressedPageButton == i;
        const bool enabled = FPageButtonEnabled[i];
        DrawButtonFace(Canvas, r, pressed, themed);
        if (themed) {
            Canvas.SetPen(TPen{PageGlyphColor, 1, psSolid, pmCopy});
            Canvas.SetBrush({PageGlyphColor, bsSolid});
            // ThemedLines ends at index 5; buttons 6 and 7 are made of bars alone.
            if (i <= 5)
                for (const TGlyphLine& l : ThemedLines[i])
                    Canvas.Polyline({{r.Left + l.A.X, r.Top + l.A.Y},
                                     {r.Left + l.B.X, r.Top + l.B.Y},
                                     {r.Left + l.C.X, r.Top + l.C.Y}});
            if (i == 1) FillBar(Canvas, r, FirstBar, 0);
            if (i == 5) FillBar(Canvas, r, LastBar, 0);
            if (i == 6 || i == 7) {
                Canvas.SetBrush({clBackground, bsSolid});
                for (int k = 0; k < (i == 6 ? 2 : 1); ++k) FillBar(Canvas, r, PlusBars[k], pressed ? 1 : 0);
            }
            continue;
        }
        // Without themes a disabled button has gray ink, and a pressed one shifts its glyph a
        // pixel right and down, as the offset goes from 3 to 4.
        const TColor ink = enabled ? clBlack : clGray;
        Canvas.SetPen(TPen{ink, 1, psSolid, pmCopy});
        Canvas.SetBrush({ink, bsSolid});
        const int o = pressed ? 4 : 3;
        const int x = r.Left + o, y = r.Top + o;
        auto at = [&](std::initializer_list<TPoint> Points) {
            std::vector<TPoint> v;
            for (const TPoint& p : Points) v.push_back({x + p.X, y + p.Y});
            return v;
        };
        switch (i) {
        case 1:
            Canvas.Polygon(at({{7, 2}, {4, 5}, {4, 2}, {1, 5}, {4, 8}, {4, 5}, {7, 8}}));
            // White strokes beside the gray arrows give the disabled glyph an engraved look.
            if (!enabled) {
                Canvas.SetPenColor(clWhite);
                Canvas.MoveTo(x + 5, y + 7);
                Canvas.LineTo(x + 5, y + 10);
                Canvas.MoveTo(x + 8, y + 3);
                Canvas.LineTo(x + 8, y + 10);
            }
            break;
        case 5:
            // This is the glyph of button 1 mirrored about x = 4: 7 becomes 1 and 1 becomes 7.
            Canvas.Polygon(at({{1, 2}, {4, 5}, {4, 2}, {7, 5}, {4, 8}, {4, 5}, {1, 8}}));
            if (!enabled) {
                Canvas.SetPen(TPen{clWhite, 1, psSolid, pmCopy});
                Canvas.SetBrush({clWhite, bsSolid});
                Canvas.Polygon(at({{5, 8}, {7, 6}, {8, 6}, {5, 9}}));
                Canvas.Polygon(at({{2, 8}, {3, 7}, {3, 8}, {2, 9}}));
            }
            break;
        case 2: Canvas.Polygon(at({{6, 1}, {2, 5}, {6, 9}})); break;
        case 3: Canvas.Polygon(at({{1, 3}, {9, 3}, {5, 7}})); break;
        case 4: Canvas.Polygon(at({{3, 1}, {7, 5}, {3, 9}})); break;
        default:
            // Buttons 6 and 7 use black whatever their enabled state. FillBar measures from the
            // button's corner, not from x and y, so the pressed shift is passed separately.
            Canvas.SetBrush({clBlack, bsSolid});
            for (int k = 0; k < (i == 6 ? 2 : 1); ++k) FillBar(Canvas, r, PlusBars[k], pressed ? 1 : 0);
            break;
        }
    }
    TFont font;
    font.Name = "Arial";
    font.SetSize(10);
    font.Color = clBlack;
    Canvas.SetFont(font);
    Canvas.SetBrushStyle(bsClear);
    // The cursor page counts from 0 but is shown from 1: page 0 of 12 reads 1-12.
    Canvas.TextOut(FPageButtonRects[0].Left, FPageButtonRects[0].Top,
                   std::to_string(FCursorPage + 1) + "-" + std::to_string(FScore->PageCount));
    if (IsViewer()) return;
    font.Name = "MS Sans Serif";
    font.SetSize(8);
    Canvas.SetFont(font);
    const std::string& state = FScore->AddState == asInsert ? FScore->InsertName : FScore->OverwriteName;
    const TRect& minus = FPageButtonRects[7];
    // The state text starts 2 pixels after button 7 and is centred on its height: a button from
    // 700 to 717 and text 13 high give (1417 - 13) / 2 = 702.
    Canvas.TextOut(minus.Right + 2, (minus.Top + minus.Bottom - Canvas.TextHeight(state)) / 2, state);
}
