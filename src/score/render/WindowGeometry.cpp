/*
 * Places the pages of a score as rectangles in one scrollable strip, sizes and moves the scroll
 * bars over it, converts between model units and pixels, and looks up the cursor's row and system
 * in the layout. BuildPageRects takes the page count from the score and leads to ArrangePages,
 * which fills FPageRects. The scroll-bar code reads those rectangles, and painting shifts them by
 * the bar positions, so they have to be current before either runs. While the score's UpdateCount
 * is above zero, pages are not rearranged and page and rule invalidation only set flags, which
 * RepaintInvalid later turns into requests.
 */
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"
#include "score/render/Nearest.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <climits>
#include <string>

using CvRender::Nearest;

namespace {

// Callers multiply in 64 bits and narrow here, so a result out of range stops at the int limit
// instead of wrapping to the other sign.
int Clamp32(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The step of a scroll bar is a 16-bit value.
int StepValue(int v) { return std::min(v, 32767); }

} // namespace

// In the other styles a book's pages are placed one after another like ordinary pages, though
// GetPageSize still halves their width.
bool TCvWindow::BookSheets() const
{
    return FScore && FScore->Page()->Book() && (FStyle == wsPreview || FStyle == wsPrint || FStyle == wsView);
}

// Page rectangles -----------------------------------------------------------------

void TCvWindow::BuildPageRects()
{
    if (!FScore) {
        FPageCount = 0;
        return;
    }
    FPageCount = std::max(FScore->PageCount, 0);
    // The vector only grows here, so entries from FPageCount on may be left from a longer score;
    // bound loops by FPageCount, not by its size.
    if (static_cast<int>(FPageRects.size()) < FPageCount) FPageRects.resize(FPageCount);
    FScore->Bracketed([&] {
        if (FPageCount > 0) {
            ArrangePageButtons();
            UpdatePageButtons();
        }
    });
    ArrangePages();
    ValidateCursor(true, 0);
    ReselectBarlines();
    // Music cut at the page limit is reported once, until a layout fits again.
    if (!FScore->LayoutTruncated) {
        FTruncationShown = false;
    } else if (!FTruncationShown && FHost) {
        FTruncationShown = true;
        FHost->ShowMessage(ScoreMessages::Text(ScoreMessages::smLayoutCutShown),
                           ScoreMessages::Ref(ScoreMessages::smLayoutCutShown));
    }
}

TRect TCvWindow::GetPageSize() const
{
    if (!FScore) return {};
    TCvPage& page = *FScore->Page();
    // The pixel metric must be popped again before returning, as the page object is shared with
    // the rest of the score; both sizes are read in between.
    page.PushMetrix(rmPixels);
    const double w = page.Width(), h = page.Height();
    page.PopMetrix();
    // A book page is half of the sheet the page settings describe.
    const double across = page.Book() ? 200.0 : 100.0;
    // A page size read from a damaged file must not overflow the page strip.
    const auto extent = [](int v) { return std::clamp(v, 0, INT_MAX / 2); };
    // A width of 800 pixels at zoom 150 gives 1200, or 600 for a page of a book.
    return Rect(0, 0, extent(Nearest(w * FZoom / across)), extent(Nearest(h * FZoom / 100.0)));
}

void TCvWindow::ArrangePages()
{
    // Inside an update the layout is not finished; it builds the rectangles again.
    if (!FScore || FScore->UpdateCount >= 1) return;
    const TRect size = GetPageSize();
    const int w = size.Width(), h = size.Height();
    FPageRows = 1;
    int column = 0;
    int64_t x = 0, y = 0;
    // Positions past the coordinate range stop at its half, so widths stay exact.
    const auto coord = [](int64_t v) { return static_cast<int>(std::min<int64_t>(v, INT_MAX / 2)); };
    auto place = [&](int i) {
        // The last book sheet may be incomplete: with six pages, indices 6 and 7 are skipped here,
        // but x still advances, so pages 4 and 5 keep their side of the sheet.
        if (i < FPageCount) FPageRects[i] = {coord(x), coord(y), coord(x + w), coord(y + h)};
    };
    // The preview shows one row at a time, so its rows all lie at the top.
    auto advance = [&] {
        if (column < FPagePerHorz - 1) {
            ++column;
            x += w;
            return;
        }
        column = 0;
        x = 0;
        if (FStyle != wsPreview) y += h;
        ++FPageRows;
    };
    if (BookSheets()) {
        // A folded sheet of four pages: the outer side shows its last page on
        // the left and its first on the right, the inner side the two middle ones.
        for (int i = 0; i < FPageCount; i += 4) {
            // With one sheet side per row, indices 3 and 0 share the first row and 1 and 2 the
            // second. The extra step of w between the two makes each column two pages wide.
            place(i + 3);
            x += w;
            place(i);
            advance();
            place(i + 1);
            x += w;
            place(i + 2);
            advance();
        }
    } else {
        for (int i = 0; i < FPageCount; ++i) {
            place(i);
            advance();
        }
    }
    UpdateRuleMarkers();
}

// For a changed page size or arrangement with the same pages: unlike BuildPageRects, it neither
// rereads the page count nor validates the cursor.
void TCvWindow::RefreshPageStrip()
{
    ArrangePages();
    ArrangePageButtons();
    UpdatePageButtons();
}

TRect TCvWindow::GetClientArea() const
{
    TRect r = Rect(0, 0, ClientWidth(), ClientHeight());
    if (FVertScrollBar.Visible()) r.Right -= FVertScrollBar.Width();
    if (FHorzScrollBar.Visible()) r.Bottom -= FHorzScrollBar.Height() + 1;
    return r;
}

TRect TCvWindow::GetPageArea() const
{
    TRect r = GetClientArea();
    if (FRule.Visible()) r.Left = r.Top = FRule.Width();
    return r;
}

// Scroll bars ---------------------------------------------------------------------

void TCvWindow::SetBarRange(TScrollBar& Bar, int Max, int Extent)
{
    Bar.SetPageSize(0); // so that a smaller Max is taken
    Bar.SetMax(Max);
    // The page size is capped at Max, so a view larger than the pages leaves only position 0. With
    // Max 1000 and Extent 300, a position of 900 moves back to 700.
    Bar.SetPageSize(std::min(Max, std::max(Extent, 0)));
    if (Bar.Position() > Bar.Max() - Bar.PageSize()) Bar.SetPosition(Bar.Max() - Bar.PageSize());
}

void TCvWindow::ZoomScrollBars(bool FireEvent)
{
    // Without a host or pages the ranges stay as they are, but the zoom event below still fires if
    // asked for.
    if (FHost && FPageCount > 0) {
        const TRect A = GetPageArea();
        const int64_t across = static_cast<int64_t>(FPageRects[0].Width()) * FPagePerHorz * (BookSheets() ? 2 : 1);
        SetBarRange(FHorzScrollBar, Clamp32(across), A.Width());
        // The lowest page: the last one, except on book sheets, whose last
        // page may stand on an outer side above the inner side of its sheet.
        int bottom = FPageRects[0].Bottom;
        // Preview rows all lie at the top, so the first page's bottom already is the lowest.
        if (FStyle != wsPreview)
            for (int i = 0; i < FPageCount; ++i) bottom = std::max(bottom, FPageRects[i].Bottom);
        SetBarRange(FVertScrollBar, bottom, A.Height());
    }
    if (FireEvent && OnZoomChanged) OnZoomChanged(this);
}

void TCvWindow::UpdateScrollBars()
{
    if (!FHost || FPageCount == 0) return;
    ZoomScrollBars(false);
    const TRect size = GetPageSize();
    FHorzScrollBar.SetLargeChange(StepValue(size.Width()));
    const int h = size.Height();
    // A large step is about two thirds of a page: for a height of 900 it is 600, so a third of the
    // page stays in view.
    FVertScrollBar.SetLargeChange(StepValue(h - h / 3));
}

void TCvWindow::ScrollBarScroll(TScrollBar& Sender, TScrollCode ScrollCode, int& ScrollPos)
{
    // The caller's value is corrected in place. Taking the maximum with 0 last keeps it from going
    // negative.
    ScrollPos = std::max(std::min(ScrollPos, Sender.Max() - Sender.PageSize()), 0);
    const bool horizontal = &Sender == &FHorzScrollBar;
    const int position = Sender.Position();
    if (ScrollPos != position) {
        const TRect A = GetPageArea();
        const int right = ClientWidth() - FVertScrollBar.Width();
        TRect region;
        if (horizontal)
            region = ScrollPos > position ? Rect(0, 0, right, ClientHeight() - FHorzScrollBar.Height())
                                          : Rect(A.Left, 0, A.Right, A.Bottom);
        else
            region = ScrollPos > position ? Rect(0, A.Top, right, A.Bottom) : Rect(0, A.Top, A.Right, A.Bottom);
        // The bar takes its new position before the repaint is requested, because Update may paint
        // at once and PaintVisiblePage reads the offset from the bar.
        Sender.SetPosition(ScrollPos);
        PositionAtPoint(FPointerPoint, false);
        Invalidate(region, false);
        if (!FBatchScroll && FHost) FHost->Update();
    }
    if (!horizontal) {
        // The number of the first page reaching below the top of the view.
        int page = 0;
        while (page < FPageCount && FPageRects[page].Bottom <= ScrollPos) ++page;
        // The index counts from 0 and the hint from 1. With pages 1000 high, position 1000 has
        // just passed the first page and gives "2".
        Sender.SetHint(std::to_string(page + 1));
        if (ScrollCode == scTrack && !IsViewer()) {
            Sender.SetShowHint(true);
            if (FHost) FHost->ShowScrollBarHint(Sender);
        }
    }
}

// Deferred invalidation -------------------------------------------------------------

void TCvWindow::InvalidatePages()
{
    if (!FScore || !FHost) return;
    // The flag outlives the update until RepaintInvalid calls back here; it is cleared only once
    // the request has gone out.
    if (FScore->UpdateCount > 0) {
        FPagesInvalid = true;
        return;
    }
    Invalidate(GetPageArea(), true);
    FPagesInvalid = false;
}

void TCvWindow::InvalidateRules()
{
    if (!FScore || !FRule.Visible()) return;
    if (FScore->UpdateCount > 0) {
        FRulesInvalid = true;
        return;
    }
    const int width = ClientWidth() - (FVertScrollBar.Visible() ? FVertScrollBar.Width() : 0);
    const int height = ClientHeight() - (FHorzScrollBar.Visible() ? FHorzScrollBar.Height() : 0);
    Invalidate(Rect(0, 0, width, FRule.Width()), true);
    Invalidate(Rect(0, 0, FRule.Width(), height), true);
    FRulesInvalid = false;
}

void TCvWindow::RepaintInvalid()
{
    // If an update is still open, the two calls just set their flags again, so nothing pending is
    // lost.
    if (FPagesInvalid) InvalidatePages();
    if (FRulesInvalid) InvalidateRules();
    if (!FDeferredPaint.IsEmpty() && FHost) {
        // The rectangle is copied and cleared before the request, so that a paint deferred again
        // during the call collects into an empty one and is not wiped afterwards.
        const TRect r = FDeferredPaint;
        FDeferredPaint = {};
        Invalidate(r, false);
    }
}

void TCvWindow::InvalidateAddState()
{
    const int h = ClientHeight();
    Invalidate(Rect(0, h - FHorzScrollBar.Height(), ClientWidth() / 2, h), true);
}

// Conversions -----------------------------------------------------------------------

int TCvWindow::ScreenToModel(int X) const { return Clamp32(static_cast<int64_t>(X) * 9600 / FZoom / FPixelsPerInch); }

// The divisor 9600 is 96 pixels per inch times zoom 100, where units and pixels coincide. Division
// truncates, so a round trip can lose a unit: at zoom 50 and 96 per inch, 101 becomes 50 and comes
// back as 100.
int TCvWindow::ModelToScreen(int X) const { return Clamp32(static_cast<int64_t>(X) * FZoom * FPixelsPerInch / 9600); }

// The result is in eighths of a model unit, hence 8 * 9600: at zoom 100 and 96 per inch, pixel 10
// gives 80. Zoom and pixels per inch must not be zero.
int TCvWindow::ScreenToModel8(int X) const { return Clamp32(static_cast<int64_t>(X) * 76800 / FZoom / FPixelsPerInch); }

int TCvWindow::Model8ToScreen(int X) const
{
    return Clamp32(static_cast<int64_t>(X) * FZoom * FPixelsPerInch / 9600 / 8);
}

TRect TCvWindow::ElementToScreenRect(PCvCalcItem Element, const TRect& R) const
{
    // PaintStaffLines rounds a row's line distance to whole pixels and stores it in
    // PaintedLineSpace. Scaling heights by that value keeps items on the painted lines: with
    // LineSpace 80 painted as 11, a height of 160 lies 22 pixels below the top line. Horizontal
    // positions convert as usual.
    const TCvLayoutRow* row = Element ? Element->Row : nullptr;
    if (Element && (Element->RowFlags & rfRowScaled) && row && row->LineSpace != 0) {
        // Placed relative to the row's top line, at the row's painted size.
        const int top = Model8ToScreen(row->TopLine);
        auto scaled = [&](int v) {
            return Clamp32(static_cast<int64_t>(v) * row->PaintedLineSpace / row->LineSpace + top);
        };
        return Rect(Model8ToScreen(R.Left), scaled(R.Top), Model8ToScreen(R.Right), scaled(R.Bottom));
    }
    return Rect(Model8ToScreen(R.Left), Model8ToScreen(R.Top), Model8ToScreen(R.Right), Model8ToScreen(R.Bottom));
}

TRect TCvWindow::ElementUpdateRect(PCvCalcItem Element, const TRect& R) const
{
    const bool scaled = Element && (Element->RowFlags & rfRowScaled) && Element->Row && Element->Row->LineSpace != 0;
    if (!scaled) return ElementToScreenRect(Element, InflateRect(R, 32, 32));
    // Here the vertical margin is added after the conversion and so is 32 pixels, while the sides
    // grow by 32 eighths of a model unit, as in the unscaled case.
    TRect s = ElementToScreenRect(Element, Rect(R.Left - 32, R.Top, R.Right + 32, R.Bottom));
    s.Top -= 32;
    s.Bottom += 32;
    return s;
}

// The cursor in the layout -------------------------------------------------------------

namespace {

// The layout record of a measure of a piece, while it is valid.
const TCvMeasureLayout* PieceMeasureRecord(const TCvPiece& Piece, int Measure)
{
    // The stored count and the vector may differ in length, so the smaller one bounds the index.
    // The entry itself can still be null, which callers check.
    const int count = std::min<int>(Piece.MeasureCount, static_cast<int>(Piece.MeasureLayouts.size()));
    if (Measure < 0 || Measure >= count) return nullptr;
    return Piece.MeasureLayouts[Measure].get();
}

} // namespace

// Returns an index into the page's Rows. The fallback 0 is also a valid row, so callers cannot
// tell a missing layout from the first row.
int TCvWindow::CursorRowIndex() const
{
    const TCvPiece* piece = FScore ? FScore->GetPiece(FCursorPiece) : nullptr;
    const TCvMeasureLayout* record = piece ? PieceMeasureRecord(*piece, FCursorMeasure) : nullptr;
    const TCvLayoutSystem* system = record ? record->System : nullptr;
    if (!system || FCursorPart < 0 || FCursorPart >= static_cast<int>(system->Parts.size()) ||
        !system->Parts[FCursorPart])
        return 0;
    return system->Parts[FCursorPart]->FirstRow + FCursorStaff;
}

// Translates the cursor's row index into that row's RowNumber, giving 0 when the page or the row
// is out of range.
int TCvWindow::CursorStaffSlot() const
{
    if (!FScore || FCursorPage < 0 || FCursorPage >= FScore->PageCount ||
        FCursorPage >= static_cast<int>(FScore->PageRecords().size()))
        return 0;
    const TCvLayoutPage& page = *FScore->PageRecords()[FCursorPage];
    const int row = CursorRowIndex();
    if (row < 0 || row >= page.RowCount || row >= static_cast<int>(page.Rows.size())) return 0;
    return page.Rows[row]->RowNumber;
}

int TCvWindow::CursorSystemIndex() const
{
    const TCvPiece* piece = FScore ? FScore->GetPiece(FCursorPiece) : nullptr;
    // A piece with separated staves reports 0, whichever system the cursor's measure is in.
    if (!piece || piece->SeparatedStaves() != 0) return 0;
    const TCvMeasureLayout* record = PieceMeasureRecord(*piece, FCursorMeasure);
    const TCvLayoutSystem* system = record ? record->System : nullptr;
    if (!system || FCursorPart < 0 || FCursorPart >= static_cast<int>(system->Parts.size())) return 0;
    return system->SystemNumber;
}
