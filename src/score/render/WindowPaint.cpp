#include "platform/Canvas.h"
#include "platform/Colors.h"
#include "platform/Exception.h"
#include "score/layout/PlacedItems.h"
#include "score/model/Item.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Pause.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/ItemPaint.h"
#include "score/render/ItemPainter.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawContext.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <algorithm>
#include <vector>

using CvRender::Nearest;
using PageDraw::ToDevice;

namespace {

constexpr TColor SelectionTint = 0xF1EEEC;
constexpr TColor PieceLineColor = 0x808080;    // staff lines in the measures of the piece
constexpr TColor AutoFillLineColor = 0xD9D9D9; // and in the auto-fill measures after its end

} // namespace

// What Paint keeps while it composes the pages: the page area in client
// pixels, the device origin of its corner, and how far the pages reach.
struct TCvWindow::TPaintState {
    TCanvas& Canvas;
    TRect A;
    TPoint Origin;
    bool BookShown = false;
    int MaxRight = 0;
    int ShortRight = 0;
    int MaxBottom = 0;
    int LastWidth = 0;
    int LastHeight = 0;
};

void TCvWindow::Paint(TCanvas& Canvas, const TRect& R)
{
    // Inside an edit the layout may still place items the edit has freed.
    if (FScore && FScore->PaintsDeferred()) {
        FDeferredPaint = UnionRect(FDeferredPaint, R);
        return;
    }
    const int saved = Canvas.SaveDC();
    // The overlays taken off and put on again around the pages go onto this canvas.
    FPaintCanvas = &Canvas;
    TryFinally(
        [&] {
            Canvas.IntersectClipRect(R);
            if (!FScore) {
                Canvas.SetBrush({clWhite, bsSolid});
                Canvas.FillRect(Rect(0, 0, ClientWidth(), ClientHeight()));
                return;
            }
            // Without Optimization the page area keeps what it shows; a
            // region outside it (the page buttons) draws no page.
            const TRect area = GetPageArea();
            if (FScore->Optimization() && !IntersectRect(area, R).IsEmpty()) PaintPages(Canvas, area);
            PaintRules(Canvas, GetClientArea());
            PaintPageButtons(Canvas);
        },
        [&] {
            FPaintCanvas = nullptr;
            Canvas.RestoreDC(saved);
        });
}

// The window's image is already off screen, so the pages are composed in it
// directly, inside the page area, with the overlays taken off before and put
// on again after.
void TCvWindow::PaintPages(TCanvas& Canvas, const TRect& A)
{
    PaintCursor(&Canvas, false);
    DrawDragFeedback(false);
    DrawMoveFeedback(false);
    TPaintState state{Canvas, A, {Canvas.ViewportOrg().X + A.Left, Canvas.ViewportOrg().Y + A.Top}};
    state.ShortRight = A.Width();
    const int saved = Canvas.SaveDC();
    FPaint = &state;
    TryFinally(
        [&] {
            Canvas.IntersectClipRect(A);
            Canvas.SetViewportOrg(state.Origin);
            Canvas.SetPen(TPen{});
            Canvas.SetBrush(TBrush{});
            Canvas.SetFont(TFont{});
            const int p = FCursorPage;
            if (FScore->Page()->Book() && (FStyle == wsPreview || FStyle == wsView)) {
                // One side of the folded sheet that holds the cursor's page.
                state.BookShown = true;
                const int d = 4 * (p / 4);
                if (p % 4 == 0) {
                    PaintSpreadBackground(d, true);
                    PaintVisiblePage(d + 3);
                    PaintVisiblePage(d);
                } else {
                    PaintSpreadBackground(d + 1, false);
                    PaintVisiblePage(d + 1);
                    PaintVisiblePage(d + 2);
                }
            } else if (FStyle == wsPreview) {
                // The row of pages that holds the cursor's page.
                const int first = FPagePerHorz * (p / FPagePerHorz);
                const int end = std::min(first + FPagePerHorz, FPageCount);
                for (int i = first; i < end; ++i) PaintVisiblePage(i);
            } else {
                for (int i = 0; i < FPageCount; ++i) PaintVisiblePage(i);
            }
            // What no page covers: right of the pages, below them, and the
            // end of an incomplete last row.
            const int aw = A.Width(), ah = A.Height();
            Canvas.SetBrush({clGray, bsSolid});
            if (state.MaxRight < aw)
                Canvas.FillRect(Rect(state.MaxRight, 0, aw, ah));
            else
                state.MaxRight = aw;
            if (state.MaxBottom < ah) Canvas.FillRect(Rect(0, state.MaxBottom, state.MaxRight, ah));
            if (state.ShortRight < state.MaxRight && state.MaxRight - state.LastWidth < aw &&
                state.MaxBottom - state.LastHeight < ah)
                Canvas.FillRect(
                    Rect(state.ShortRight, state.MaxBottom - state.LastHeight, state.MaxRight, state.MaxBottom));
        },
        [&] {
            FPaint = nullptr;
            Canvas.RestoreDC(saved);
            DrawDragFeedback(false);
            DrawMoveFeedback(false);
            PaintCursor(&Canvas, true);
        });
}

void TCvWindow::TrackRight(int Right)
{
    if (Right < FPaint->MaxRight)
        FPaint->ShortRight = Right;
    else
        FPaint->MaxRight = Right;
}

void TCvWindow::PaintVisiblePage(int Index)
{
    if (Index < 0 || Index >= FPageCount) return;
    TPaintState& s = *FPaint;
    const TCvPageRect& R = FPageRects[Index];
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    if (R.Left >= h + s.A.Width() || R.Top >= v + s.A.Height() || h >= R.Right || v >= R.Bottom) return;
    const int x = R.Left - h, y = R.Top - v;
    const int saved = s.Canvas.SaveDC();
    TryFinally(
        [&] {
            s.Canvas.IntersectClipRect(Rect(x, y, R.Right - h, R.Bottom - v));
            s.Canvas.SetViewportOrg({s.Origin.X + x, s.Origin.Y + y});
            if (!s.BookShown) PaintPageBackground(s.Canvas);
            // The selection rectangle lies under everything else of its page.
            if (Index == FCursorPage && FSelLeft != FSelRight && FSelTop != FSelBottom) {
                s.Canvas.SetBrush({SelectionTint, bsSolid});
                s.Canvas.FillRect(Rect(ModelToScreen(FSelLeft), ModelToScreen(FSelTop), ModelToScreen(FSelRight),
                                       ModelToScreen(FSelBottom)));
            }
            const int z = FZoom * FPixelsPerInch / 96;
            PaintPage(Index, s.Canvas, z, z, s.Origin.X + x, s.Origin.Y + y);
        },
        [&] { s.Canvas.RestoreDC(saved); });
    s.LastWidth = R.Width();
    s.LastHeight = R.Height();
    if (!s.BookShown && h < R.Right) TrackRight(R.Right - h);
    if (v < R.Bottom) s.MaxBottom = R.Bottom - v;
}

void TCvWindow::PaintSpreadBackground(int Index, bool OuterSide)
{
    if (Index < 0 || Index >= FPageCount) return;
    TPaintState& s = *FPaint;
    const TCvPageRect& R = FPageRects[Index];
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    // The outer side has its page on the right half of the sheet, the inner
    // side on the left half.
    const int left = OuterSide ? 2 * R.Left - R.Right : R.Left;
    const int right = OuterSide ? R.Right : 2 * R.Right;
    const int saved = s.Canvas.SaveDC();
    TryFinally(
        [&] {
            s.Canvas.IntersectClipRect(Rect(left - h, R.Top - v, 2 * R.Right - h, R.Bottom - v));
            s.Canvas.SetViewportOrg({s.Origin.X + left - h, s.Origin.Y + R.Top - v});
            PaintPageBackground(s.Canvas);
        },
        [&] { s.Canvas.RestoreDC(saved); });
    if (h < right) TrackRight(right - h);
}

void TCvWindow::PaintPageBackground(TCanvas& Canvas)
{
    if (!FScore || FScore->UpdateCount > 0) return;
    const TRect size = GetPageSize();
    const TCvPage& page = *FScore->Page();
    const bool sheetSide = page.Book() && (FStyle == wsPreview || FStyle == wsView);
    Canvas.SetPenColor(clBlack);
    Canvas.SetBrush(page.Brush());
    Canvas.Rectangle(0, 0, sheetSide ? 2 * size.Width() : size.Width(), size.Height());
}

// The page renderer ----------------------------------------------------------------

void TCvWindow::FillPageContext(PageDrawContext& C, int PageIndex, TCanvas& Canvas, int ScaleX, int ScaleY, int OriginX,
                                int OriginY)
{
    const int scale = FScore->Scale();
    C.Window = this;
    C.Canvas = &Canvas;
    C.Graphics = &Canvas;
    C.ScaleX = ScaleX;
    C.ScaleY = ScaleY;
    C.OriginX = OriginX;
    C.OriginY = OriginY;
    C.PageIndex = PageIndex;
    C.Page = FScore->PageRecords()[PageIndex].get();
    C.ScaleZoom = scale * ScaleX;
    C.TextQuality = ScaleX >= 75 ? fqAntialiased : fqDefault;
    C.TextQualityLow = ScaleX >= 50 ? fqAntialiased : fqDefault;

    const double zoom = static_cast<double>(scale) * ScaleX;
    auto u = [&](double k) { return Nearest(k * zoom / 10000); };
    C.U05 = u(0.5), C.U1 = u(1), C.U15 = u(1.5), C.U2 = u(2), C.U3 = u(3), C.U4 = u(4);
    C.U5 = u(5), C.U6 = u(6), C.U7 = u(7), C.U8 = u(8), C.U10 = u(10);

    const int d = ScaleX < 100 ? ScaleX : 100 + (ScaleX - 100) / 4;
    C.MarkD200 = d / 200, C.MarkD100 = d / 100, C.MarkD50 = d / 50, C.Mark3D100 = 3 * d / 100;
    C.MarkD25 = d / 25, C.MarkD20 = d / 20, C.Mark6D100 = 6 * d / 100, C.Mark8D100 = 8 * d / 100;
    C.MarkD10 = d / 10;

    // The printer keeps its own resolution, so its point sizes are physical.
    auto f = [&](int k) { return FStyle == wsPrint ? Nearest(k * scale / 100.0) : Nearest(k * zoom / 10000); };
    C.F4 = f(4), C.F5 = f(5), C.F6 = f(6), C.F7 = f(7), C.F8 = f(8), C.F9 = f(9), C.F10 = f(10);
    C.F14 = f(14), C.F18 = f(18);
}

void TCvWindow::PaintPage(int PageIndex, TCanvas& Canvas, int ScaleX, int ScaleY, int OriginX, int OriginY)
{
    if (!FScore || PageIndex < 0 || PageIndex >= FScore->PageCount ||
        PageIndex >= static_cast<int>(FScore->PageRecords().size()))
        return;
    PageDrawContext C;
    FillPageContext(C, PageIndex, Canvas, ScaleX, ScaleY, OriginX, OriginY);
    if (FStyle != wsPrint) {
        TFont font = Canvas.Font();
        font.PixelsPerInch = 96;
        Canvas.SetFont(font);
    }
    Canvas.SetPenWidth(C.U1);
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushStyle(bsClear);
    Canvas.SetPenColor(clRed);

    PaintPageObjects(C, true);
    const TCvLayoutPage& page = *C.Page;
    const int scale = FScore->Scale();
    const double lineSpace = FScore->Page()->Tenths(TCvPage::diLineSpace);
    // Printed and exported pages leave out what follows the music.
    const bool dropEmpty = FStyle == wsPreview || FStyle == wsPrint || FStyle == wsExport;
    const int systems = std::min<int>(page.SystemCount, static_cast<int>(page.Systems.size()));
    for (int k = 0; k < systems; ++k) {
        TCvLayoutSystem* system = page.Systems[k].get();
        if (!(system->Flags & lsShown) || !system->Piece) continue;
        const TCvPiece& piece = *system->Piece;
        if (system->FirstMeasure + piece.MeasureNumberOffset >= FScore->RealMeasures && !page.Empty &&
            !FScore->PrintEmptyLines() && dropEmpty)
            continue;
        C.System = system;
        C.SelPiece = FindSelPiece(system->Piece);
        C.PixelLineSpace = scale == 100 ? Nearest(lineSpace * 96 * ScaleY / 25400)
                                        : Nearest(lineSpace * 96 * ScaleY * scale / 2540000);
        PaintStaffLines(C);
        const int measures = std::min<int>(system->MeasureCount, static_cast<int>(system->Measures.size()));
        for (int m = 0; m < measures; ++m) {
            TCvMeasureLayout* record = system->Measures[m];
            if (!record ||
                (record->Index + piece.MeasureNumberOffset >= FScore->RealMeasures && !page.Empty &&
                 !FScore->PrintEmptyMeasures() && dropEmpty))
                continue;
            C.Measure = record;
            C.MeasureSelection = C.SelPiece ? C.SelPiece->MeasureSelection(record->Index) : nullptr;
            PaintEmptyStaffRests(C);
            CvEditor::PaintItem(C);
        }
    }
    PaintPageObjects(C, false);
}

void TCvWindow::PaintPageObjects(PageDrawContext& C, bool Behind)
{
    C.ObjectScale = 100;
    const TCvLayoutPage& page = *C.Page;
    const int count = std::min<int>(page.PageItemCount, static_cast<int>(page.PageItems.size()));
    for (int k = 0; k < count; ++k) {
        TCvCalcItem* e = page.PageItems[k].get();
        if (!e || e->Role != prItem || !e->Item) continue;
        if (FPaintWatch) FPaintWatch(e);
        CvEditor::PaintObject(e->Item, e, 0, Behind, 0, C);
    }
    if (FPaintWatch) FPaintWatch(nullptr);
}

void TCvWindow::PaintStaffLines(PageDrawContext& C)
{
    TCvLayoutSystem& system = *C.System;
    const TCvLayoutPage& page = *C.Page;
    TCanvas& canvas = *C.Canvas;
    const int scale = FScore->Scale();
    const double lineSpace = FScore->Page()->Tenths(TCvPage::diLineSpace);
    const bool black = FStyle == wsPrint || FStyle == wsExport;
    const bool dropEmpty = FStyle == wsPreview || FStyle == wsPrint || FStyle == wsExport;
    const bool emptyStart = system.FirstMeasure + system.Piece->MeasureNumberOffset >= FScore->RealMeasures &&
        system.Piece->SeparatedStaves() == 0 && !FScore->PrintEmptyMeasures() && dropEmpty;
    const int rows = std::min<int>(page.RowCount, static_cast<int>(page.Rows.size()));
    const int measures = std::min<int>(system.MeasureCount, static_cast<int>(system.Measures.size()));
    // On paper the lines of a measure's rows go as one path while their pen
    // stays: no two of them meet, so their ink is that of the lines one by one.
    // Where the next measure's lines continue them (the same rows and pen, end
    // to start), they are lengthened instead: one line across the measures.
    const bool gather = FStyle == wsPrint;
    std::vector<TPoint> gathered;
    TPen gatheredPen;
    size_t measureStart = 0; // the first end of the current measure's lines in gathered
    auto drawLines = [&](const TPen& LinePen, const std::vector<TPoint>& Ends) {
        // Anti-aliased, with a pen of their own.
        const TPen pen = canvas.Pen();
        const bool antialias = canvas.Antialias();
        canvas.SetPen(LinePen);
        canvas.SetAntialias(true);
        if (gather) {
            TCanvasPath path;
            for (size_t k = 0; k + 1 < Ends.size(); k += 2) {
                path.MoveTo(Ends[k].X, Ends[k].Y);
                path.LineTo(Ends[k + 1].X, Ends[k + 1].Y);
            }
            canvas.StrokePath(path);
        } else {
            for (size_t k = 0; k + 1 < Ends.size(); k += 2) {
                canvas.MoveTo(Ends[k].X, Ends[k].Y);
                canvas.LineTo(Ends[k + 1].X, Ends[k + 1].Y);
            }
        }
        canvas.SetAntialias(antialias);
        canvas.SetPen(pen);
    };
    auto flush = [&] {
        if (!gathered.empty()) drawLines(gatheredPen, gathered);
        gathered.clear();
        measureStart = 0;
    };
    // The measure's lines lengthen those before them where they continue
    // each of them; otherwise those are drawn and the measure's wait.
    auto extend = [&] {
        const size_t before = measureStart;
        bool continues = before > 0 && gathered.size() == 2 * before;
        for (size_t k = 0; continues && k < before; k += 2) continues = gathered[before + k] == gathered[k + 1];
        if (continues) {
            for (size_t k = 0; k < before; k += 2) gathered[k + 1] = gathered[before + k + 1];
            gathered.resize(before);
        } else if (before > 0) {
            drawLines(gatheredPen, std::vector<TPoint>(gathered.begin(), gathered.begin() + before));
            gathered.erase(gathered.begin(), gathered.begin() + before);
        }
        measureStart = gathered.size();
    };
    std::vector<TPoint> rowLines;
    int previousX2 = 0;
    for (int m = 0; m < measures; ++m) {
        const TCvMeasureLayout* record = system.Measures[m];
        if (!record) continue;
        // Paper leaves out the measures after the music: the last system's
        // lines end at its last barline.
        if (dropEmpty && !emptyStart && !FScore->PrintEmptyMeasures() &&
            record->Index + system.Piece->MeasureNumberOffset >= FScore->RealMeasures)
            break;
        C.MeasureX1 = ToDevice(record->Left, C.ScaleX);
        C.MeasureX2 = ToDevice(record->Right, C.ScaleX);
        C.FirstLineY = 0;
        C.LastLineY = 0;
        const TColor color = black ? clBlack : (record->Flags & mlSpaced) ? PieceLineColor : AutoFillLineColor;
        for (int r = system.FirstRow; r <= system.LastRow && r < rows; ++r) {
            TCvLayoutRow* row = page.Rows[r].get();
            if (!row || !(row->Flags & lrShown) || !row->Staff) continue;
            const TCvStaff& staff = *row->Staff;
            C.Row = row;
            const int size = staff.Scale();
            double spacing = lineSpace * 96 * C.ScaleY / 25400 * (scale / 100.0) * (size / 100.0);
            if (staff.Tablature()) spacing *= 1.3; // tablature lines lie 1.3 times as far apart
            const int s = Nearest(spacing);
            row->PaintedLineSpace = static_cast<uint16_t>(s);
            const int lines = staff.LineCount();
            int y = ToDevice(row->TopLine, C.ScaleY);
            y += lines == 1 ? 2 * s : lines == 2 ? s : lines == 4 ? s / 2 : 0;
            if (C.FirstLineY == 0 || r == system.FirstRow) C.FirstLineY = y;
            const int width = size == 100 ? C.U1 : Nearest(static_cast<double>(scale) * C.ScaleX * size / 1000000);
            const TPen linePen{color, width, psSolid, pmCopy};
            std::vector<TPoint>& ends = gather ? gathered : rowLines;
            if (gather && linePen != gatheredPen) flush();
            gatheredPen = linePen;
            for (int l = 0; l < lines; ++l) {
                ends.push_back({C.MeasureX1, y + l * s});
                ends.push_back({C.MeasureX2, y + l * s});
            }
            if (!gather) {
                drawLines(linePen, rowLines);
                rowLines.clear();
            }
            const int last = y + std::max(lines - 1, 0) * s;
            C.LastLineY = last;
            row->PaintedOffset = last - ToDevice(row->LastLine, C.ScaleY);
        }
        extend();
        if ((m == 0 || C.MeasureX1 != previousX2) && !emptyStart) {
            flush();
            DrawBarline(C, color);
        }
        previousX2 = C.MeasureX2;
    }
    flush();
}

void TCvWindow::PaintEmptyStaffRests(PageDrawContext& C)
{
    // A staff with nothing in time in a measure rests the whole measure, as a
    // page of music shows it, unless measures are not filled: the measures
    // laid out after the music too, wherever they are drawn.
    if (FScore->AutoFillMeasure == fmNone) return;
    const TCvMeasureLayout& record = *C.Measure;
    const TCvLayoutSystem& system = *C.System;
    const TCvLayoutPage& page = *C.Page;
    if (record.Flags & mlMultiRest) return;
    const int rows = std::min<int>(page.RowCount, static_cast<int>(page.Rows.size()));
    for (int r = system.FirstRow; r <= system.LastRow && r < rows; ++r) {
        TCvLayoutRow* row = page.Rows[r].get();
        if (!row || !(row->Flags & lrShown) || !row->Staff || row->Staff->Tablature() || row->Staff->LineCount() < 3)
            continue;
        bool timed = false;
        for (int k = 0; k < record.CalcCount && !timed; ++k) {
            const TCvCalcItem& e = record.CalcItems[k];
            // Any placement of a timed item on the row counts: a note whose
            // stem or beam stands here is music of this staff.
            if (e.Row != row || !e.Item) continue;
            switch (e.Item->Kind()) {
            case ikNote:
            case ikPause:
            case ikSlash:
            case ikMeasureRepeat:
            case ikMultiRest:
            case ikGraceGroup: timed = true; break;
            default: break;
            }
        }
        if (timed) continue;
        // A whole rest of the staff's first voice, placed as the layout places
        // one alone on its staff, drawn by the rest painter.
        const TCvStaff& staff = *row->Staff;
        const int percent = staff.Scale() ? staff.Scale() : 100;
        const int scale = CvPlaced::LayoutScale(*FScore);
        const int d = CvPlaced::LineDistance(FScore->Page()->Tenths(TCvPage::diLineSpace), scale, percent, 10);
        TCvPause rest(nullptr);
        rest.PutI16(PauseBlock::Length, 512);
        rest.PutI16(PauseBlock::Duration, static_cast<int16_t>(record.Length));
        rest.PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>((staff.Index & 0x0F) << 4));
        TCvCalcItem e{};
        e.Role = prItem;
        e.Item = &rest;
        e.Layout = C.Measure;
        e.Row = row;
        e.StaffScale = static_cast<uint8_t>(std::min(percent, 255));
        e.Box = CvPlaced::WholeRestBox(d, scale, percent);
        e.Box.Left += CvPlaced::MeasureRestX(record);
        e.Box.Right += e.Box.Left;
        e.Box.Top += row->TopLine;
        e.Box.Bottom += row->TopLine;
        const TBrush brush = C.Canvas->Brush();
        const int lineSpace = C.PixelLineSpace;
        CvPaint::TItemPaint paint(C, e);
        CvPaint::PaintRest(paint);
        C.Canvas->SetBrush(brush);
        C.PixelLineSpace = lineSpace;
    }
}

void TCvWindow::DrawBarline(PageDrawContext& C, TColor Color)
{
    TCanvas& canvas = *C.Canvas;
    canvas.SetPenWidth(C.U1);
    canvas.SetPenColor(Color);
    canvas.MoveTo(C.MeasureX1, C.FirstLineY);
    canvas.LineTo(C.MeasureX1, C.LastLineY);
}
