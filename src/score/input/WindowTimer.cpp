/*
 * Runs the window's periodic work: posted work first, then one auto-scroll step per axis, then the
 * cursor's blink. The rubber band is drawn with an XOR pen, so drawing the same rectangle twice
 * removes it; TimerTick relies on this and calls DrawRubberBand with Show false before the scroll
 * to erase the band and after it to draw it again. Between the two calls the scroll moves
 * FDragStart, which GetBandRect reads, so the band's fixed corner follows the page.
 */
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>

TRect TCvWindow::GetBandRect(int X, int Y) const
{
    // Normalized because the pointer may be left of or above the drag's start.
    return CvRoutins::NormalizeRect(Rect(FDragStart.X, FDragStart.Y, X, Y));
}

void TCvWindow::DrawRubberBand(int X, int Y, bool Show)
{
    if (!FHost) return;
    const int rw = FRule.Visible() ? FRule.Width() : 0;
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    const TRect area = GetPageArea();
    // Band rectangles in the scrolled origin of the page area.
    const TRect old = OffsetRect(GetBandRect(FDragPoint.X, FDragPoint.Y), h - area.Left, v - area.Top);
    const TRect now = OffsetRect(GetBandRect(X, Y), h - area.Left, v - area.Top);
    const TPoint origin{rw - h, rw - v};
    TRect changed = OffsetRect(old, origin.X, origin.Y);
    if (Show) changed = UnionRect(changed, OffsetRect(now, origin.X, origin.Y));
    changed = IntersectRect(Rect(changed.Left - 1, changed.Top - 1, changed.Right + 1, changed.Bottom + 1), area);
    FHost->DrawOnWindow(changed, [&](TCanvas& C) {
        const int saved = C.SaveDC();
        TryFinally(
            [&] {
                C.IntersectClipRect(
                    Rect(rw, rw, ClientWidth() - FVertScrollBar.Width(), ClientHeight() - FHorzScrollBar.Height() - 1));
                C.SetViewportOrg(origin);
                C.SetAntialias(false);
                TPen pen;
                pen.Color = clWhite;
                pen.Style = psDot;
                pen.Mode = pmXor;
                C.SetPen(pen);
                TBrush brush;
                brush.Style = bsClear;
                C.SetBrush(brush);
                C.Rectangle(old.Left, old.Top, old.Right, old.Bottom);
                if (Show) C.Rectangle(now.Left, now.Top, now.Right, now.Bottom);
            },
            [&] { C.RestoreDC(saved); });
    });
}

void TCvWindow::TimerTick()
{
    ProcessPosted();
    // While the score is being updated the tick neither scrolls nor blinks; posted work has been
    // handled by then.
    if (FScore && FScore->UpdateCount > 0) return;
    const bool band = FBandActive && (FAutoScrollX != 0 || FAutoScrollY != 0);
    if (band) DrawRubberBand(FDragPoint.X, FDragPoint.Y, false);
    TryFinally(
        [&] {
            auto scroll = [&](TScrollBar& Bar, int Step, int32_t& Start) {
                const int old = Bar.Position();
                int now = old + Step;
                ScrollBarScroll(Bar, scPosition, now);
                DrawMoveFeedback(false);
                // A scroll from 100 to 110 moves the page 10 back in the window, so the start
                // point moves by -10 with it.
                Start += old - now;
                DrawMoveFeedback(false);
            };
            if (FAutoScrollX != 0) scroll(FHorzScrollBar, FAutoScrollX, FDragStart.X);
            if (FAutoScrollY != 0) scroll(FVertScrollBar, FAutoScrollY, FDragStart.Y);
        },
        [&] {
            if (band) DrawRubberBand(FDragPoint.X, FDragPoint.Y, false);
        });
    if (FPlay.FPlaying || FRecording) {
        // During playback or recording the cursor is kept shown, and the return skips the blink.
        if (FCursorShowCount < 0) ShowCursor(true);
        return;
    }
    const uint32_t now = GetTickCount();
    if (now - FCursorBlinkTick > 500) {
        ShowCursor(FCursorShowCount < 0);
        FCursorBlinkTick = GetTickCount();
    }
}
