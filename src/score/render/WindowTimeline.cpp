/*
 * Paints the score's time line into a navigator panel, marks the cursor's measure on it and turns
 * a click back into a cursor position. Painting and clicking use the same measure walk, so the
 * n-th slot drawn is the n-th measure a click can find. The paint stores the pixels per measure in
 * the score, and both the marker and the click read that stored scale. The marker is an XOR line
 * with a nesting count, so it has to come off before the panel is redrawn and go back on
 * afterwards.
 */
#include "platform/Canvas.h"
#include "score/model/items/Mark.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/render/Nearest.h"
#include "score/render/Timeline.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using CvRender::Nearest;

namespace CvEditor {

std::string FormatMinutesSeconds(int Milliseconds)
{
    // Negative times count as zero. 3725000 ms splits into 1 hour, 2 minutes and 5 seconds and
    // gives "1:02:05"; 65000 ms gives "01:05".
    const int ms = std::max(Milliseconds, 0);
    const int hours = ms / 3600000, minutes = ms / 60000 % 60, seconds = ms / 1000 % 60;
    char text[32];
    // Minutes alone, taken modulo 60, would show an hour as no time at all.
    if (hours > 0)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    return text;
}

} // namespace CvEditor

namespace {

// Time-line rows, panel pixels.
constexpr int Left = 10;
constexpr int MarkTop = 4, MarkBottom = 18;
constexpr int BarTop = 20, BarBottom = 24;
constexpr int NumberY = 26, Baseline = 38, PageNumberY = 42;
constexpr int BandTop = 52, BandBottom = 58, TimeY = 60;

// Every measure the time line shows, in order: the pages' systems, separated
// pieces left out. Visit(page index, piece, record) returns false to stop.
template <class F> void WalkMeasures(TCvScore& Score, F&& Visit)
{
    const auto& pages = Score.PageRecords();
    // The stored counts are capped by the real vector sizes here and below, so a count that is
    // ahead of its vector can't index past the end.
    const int count = std::min<int>(Score.PageCount, static_cast<int>(pages.size()));
    for (int p = 0; p < count; ++p) {
        const TCvLayoutPage& page = *pages[p];
        const int systems = std::min<int>(page.SystemCount, static_cast<int>(page.Systems.size()));
        for (int k = 0; k < systems; ++k) {
            const TCvLayoutSystem& system = *page.Systems[k];
            if (!system.Piece || system.Piece->SeparatedStaves() != 0) continue;
            const int measures = std::min<int>(system.MeasureCount, static_cast<int>(system.Measures.size()));
            // The return leaves the whole walk, not just this system. Null records are passed over
            // and take up no slot on the line.
            for (int m = 0; m < measures; ++m)
                if (system.Measures[m] && !Visit(p, system.Piece, *system.Measures[m])) return;
        }
    }
}

} // namespace

void TCvWindow::PaintTimeline(TCvTimelinePanel& Panel)
{
    if (!FScore || FScore->LaidOutMeasures <= 0 || FPageCount == 0) return;
    if (!FScore->NavigatorPanel) FScore->NavigatorPanel = &Panel;
    // The marker has to be erased at the old scale, before TimelinePixelsPerMeasure changes; a
    // second XOR stroke at another x would not cancel the first.
    DrawTimelineCursor(false);
    std::unique_ptr<TCanvas> canvasOwner = Panel.Canvas();
    if (!canvasOwner) {
        // Balances the hide above, so that the nesting count is right for the next paint.
        DrawTimelineCursor(true);
        return;
    }
    TCanvas& canvas = *canvasOwner;
    const int all = FScore->LaidOutMeasures;
    // Ten pixels stay free at both ends. A panel 820 wide with 200 measures gives p = 4, so
    // numbers come at intervals of d = 20 and the line ends at F = 810.
    const double p = static_cast<double>(Panel.ClientWidth() - 20) / all;
    FScore->TimelinePixelsPerMeasure = p;
    const int d = p < 0.3 ? 1000 : p < 1 ? 100 : p < 2 ? 50 : p < 10 ? 20 : p < 20 ? 10 : 1;
    const int F = Left + Nearest(all * p);
    const int E = Nearest(p * FScore->RealMeasures);

    canvas.SetPen(TPen{clBlack, 1, psSolid, pmCopy});
    canvas.SetBrush({clBlack, bsSolid});
    canvas.Rectangle(Left, BarTop, E + Left, BarBottom);
    canvas.SetBrush({clWhite, bsSolid});
    canvas.Rectangle(E + Left, BarTop, F, BarBottom);
    auto line = [&](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    line(Left, MarkBottom, Left, NumberY);
    line(F, MarkBottom, F, NumberY);
    line(Left, Baseline, F, Baseline);
    TFont font;
    font.Name = "Arial";
    font.SetSize(6);
    font.Style = fsBold;
    font.Color = clBlack;
    canvas.SetFont(font);

    double x = 0;
    // Starting at d numbers the first measure at once. The count then restarts at 1, so with d =
    // 20 the numbers stand at slots 0, 20, 40 and so on.
    int c = d;
    const TCvPiece* previousPiece = nullptr;
    WalkMeasures(*FScore, [&](int, const TCvPiece* piece, const TCvMeasureLayout& record) {
        // x is summed unrounded and rounded anew for each measure, so rounding errors don't pile
        // up along the line.
        const int h = Nearest(x);
        if (record.RehearsalItem) {
            line(h + Left, MarkBottom, h + Left, NumberY);
            // Top bits equal to 0x80 give a number, other values letters. The bits 0x0C choose the
            // frame: 8 an ellipse, 4 or 12 a rectangle, 0 none.
            const uint8_t style = record.RehearsalItem->GetU8(MarkBlock::Flags);
            const std::string label = (style & 0xC0) == 0x80 ? std::to_string(record.Rehearsal)
                                                             : CvRoutins::IntToLetters(record.Rehearsal - 1);
            const int width = canvas.TextWidth(label);
            canvas.SetBrush({clWhite, bsSolid});
            if ((style & 0x0C) == 8)
                canvas.Ellipse(h + 11, MarkTop, h + 16 + width, MarkBottom);
            else if ((style & 0x0C) == 4 || (style & 0x0C) == 12)
                canvas.Rectangle(h + 11, MarkTop, h + 16 + width, MarkBottom);
            // The clear brush keeps the text background from painting over the frame; white comes
            // back afterwards for the shapes that follow.
            canvas.SetBrushStyle(bsClear);
            canvas.TextOut(h + 13, 7, label);
            canvas.SetBrush({clWhite, bsSolid});
        }
        if (piece != previousPiece) line(h + Left, Baseline, h + Left, 43);
        previousPiece = piece;
        if (c == d) {
            const std::string number = std::to_string(record.Number);
            canvas.SetBrushStyle(bsClear);
            canvas.TextOut(h + 12 - canvas.TextWidth(number) / 2, NumberY, number);
            canvas.SetBrush({clWhite, bsSolid});
            line(h + Left, 35, h + Left, Baseline);
            c = 1;
        } else {
            // Below one pixel per measure, where d is 100 or more, the small ticks would run
            // together, so they are left out.
            if (d < 100) line(h + Left, 37, h + Left, Baseline);
            ++c;
        }
        x += p;
        return true;
    });

    canvas.SetPenColor(clGray);
    const auto& pages = FScore->PageRecords();
    const int pageCount = std::min<int>(FScore->PageCount, static_cast<int>(pages.size()));
    const double average = pageCount > 0 ? static_cast<double>(Panel.ClientWidth() - 20) / pageCount : 0;
    int start = Left, total = 0;
    for (int i = 0; i < pageCount; ++i) {
        total += pages[i]->MeasureCount;
        // The band's end comes from the running total rather than the band before it, and it is
        // held at F so that no band runs past the line.
        const int u = std::min(Nearest(p * total) + Left, F);
        canvas.SetBrush({i % 2 ? clWhite : clGray, bsSolid});
        canvas.Rectangle(start, BandTop, u, BandBottom);
        // Above 10 pixels per page on average, every page is numbered; above 5, pages 1, 3, 5 and
        // so on; otherwise pages 1, 11, 21.
        if (average > 10 || (average > 5 && i % 2 == 0) || i % 10 == 0) {
            const std::string number = std::to_string(i + 1);
            canvas.SetBrushStyle(bsClear);
            canvas.TextOut(start - canvas.TextWidth(number) / 2, PageNumberY, number);
        }
        start = u;
    }

    canvas.SetBrushStyle(bsClear);
    const std::string total_ = CvEditor::FormatMinutesSeconds(static_cast<int>(TimelineDuration()));
    const int totalWidth = canvas.TextWidth(total_);
    canvas.TextOut(E + Left - totalWidth / 2, TimeY, total_);
    const std::string zero = "00:00";
    const int zeroWidth = canvas.TextWidth(zero);
    // The zero is dropped when the two centred texts would meet. With both 24 wide, E = 40 leaves
    // 16 pixels between them, while E = 20 would make them overlap.
    if (E - totalWidth / 2.0 - zeroWidth / 2.0 > 0) canvas.TextOut(Left - zeroWidth / 2, TimeY, zero);
    // Released first, because the marker asks the panel for a canvas of its own.
    canvasOwner.reset();
    DrawTimelineCursor(true);
}

void TCvWindow::DrawTimelineCursor(bool Show)
{
    if (!FScore || !FScore->NavigatorPanel) return;
    int& count = FScore->TimelineCursorCount;
    // A hide that finds 9999 erases nothing and sets the count to -1, so the next show brings it
    // to 0 and draws.
    if (!Show && count == 9999) {
        count = -1;
        return;
    }
    // 0 means shown, -1 hidden, and lower values are nested hides. Strokes are made only on the
    // steps between 0 and -1, so inner pairs don't flip the XOR line.
    count += Show ? 1 : -1;
    if (count != (Show ? 0 : -1)) return;
    const TCvPiece* piece = FScore->GetPiece(FCursorPiece);
    if (!piece) return;
    auto& panel = *static_cast<TCvTimelinePanel*>(FScore->NavigatorPanel);
    std::unique_ptr<TCanvas> canvas = panel.Canvas();
    if (!canvas) return;
    const double p = FScore->TimelinePixelsPerMeasure;
    // The marker stands a quarter of a slot into the measure. With p = 4, an offset of 10 and
    // measure 2, x is 48 + 1 + 10 = 59.
    const int x = Nearest((piece->MeasureNumberOffset + FCursorMeasure) * p + p / 4) + Left;
    canvas->SetPen(TPen{clYellow, 2, psSolid, pmXor});
    canvas->MoveTo(x, MarkBottom);
    canvas->LineTo(x, TimeY);
    canvas->SetPenMode(pmCopy);
}

void TCvWindow::TimelineClick(int X)
{
    if (!FScore || !FScore->NavigatorPanel || FScore->TimelinePixelsPerMeasure <= 0) return;
    // Measured from the line's start, where the paint puts the first measure.
    const double m = std::floor((X - Left) / FScore->TimelinePixelsPerMeasure);
    // Drops clicks left of the line, and bounds the value before the cast to an integer.
    if (m < 0 || m > 1e9) return;
    const long long target = static_cast<long long>(m);
    long long n = 0;
    int page = -1, pieceIndex = -1, measure = -1;
    WalkMeasures(*FScore, [&](int PageIndex, const TCvPiece* piece, const TCvMeasureLayout& record) {
        // Passes over target measures and stops at the next one: X = 59 at p = 4 gives
        // floor(12.25) = 12, the thirteenth measure. A click past the last measure leaves page at
        // -1, and the cursor stays where it is.
        if (n++ < target) return true;
        page = PageIndex;
        for (int i = 0; i < FScore->PieceCount(); ++i)
            if (FScore->GetPiece(i) == piece) pieceIndex = i;
        measure = record.Index;
        return false;
    });
    if (page < 0 || pieceIndex < 0 || (pieceIndex == FCursorPiece && measure == FCursorMeasure)) return;
    // The cursor is hidden while page, piece and measure change together. The new position is
    // validated before the view scrolls to it and the rulers and page buttons are brought up to
    // date.
    ShowCursor(false);
    FCursorPage = page;
    FCursorPiece = pieceIndex;
    FCursorMeasure = measure;
    ValidateCursor(false, 0);
    ScrollToCursor(-1, false);
    UpdateRuleMarkers();
    ArrangePageButtons();
    UpdatePageButtons();
    ShowCursor(true);
    DoActiveChanged(CursorVoice());
}

double TCvWindow::TimelineDuration() const
{
    // The playing time as the score's active view has it.
    auto* active = FScore ? dynamic_cast<TCvWindow*>(FScore->ActiveWindow()) : nullptr;
    // With no active TCvWindow the duration is 0, which the paint shows as "00:00".
    return active ? active->GetPlayDuration() : 0;
}
