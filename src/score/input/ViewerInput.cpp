// The mouse and keys of the web viewer's view: the cursor moves, pages turn,
// the page pans and the page buttons act; nothing selects, drags or edits.

#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

// Only the left button can press page buttons or pan. For the other buttons the cursor has already
// moved when OnMouseDown runs; for the left button the event comes first.
void TCvWindow::ViewerMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TPoint P{X, Y};
    FPointerPoint = P;
    if (!FFocused && FHost) FHost->SetFocus();
    if (Button != mbLeft) {
        PositionAtPoint(P, false);
        SetCursorAtPointer(P);
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
        return;
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    const int w = FRule.Width();
    // A press on the visible ruler strips ends here, after the event, and leaves the cursor where
    // it is.
    if (FRule.Visible() && (Y <= w || X <= w)) return;
    // In the strip beside the horizontal scroll bar a press is only remembered and its button
    // redrawn; ViewerMouseUp acts on it. A press there that meets no button is swallowed too.
    if (Y > ClientHeight() - FHorzScrollBar.Height()) {
        const int button = PageButtonAt(X, Y);
        if (button >= 1 && button <= 5) {
            FPressedPageButton = button;
            Invalidate(FPageButtonRects[button], false);
        }
        return;
    }
    // Preview and view styles pan with a plain drag, the others only with Shift held.
    if (FStyle == wsPreview || FStyle == wsView || (Shift & ssShift)) return StartPan(P, false);
    PositionAtPoint(P, false);
    SetCursorAtPointer(P);
    ReportClick();
    // Taken again for the same point because ReportClick ran in between.
    PositionAtPoint(P, false);
}

void TCvWindow::ViewerMouseMove(TShiftState Shift, int X, int Y)
{
    const TPoint P{X, Y};
    FPointerPoint = P;
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    // FPressTracking limits panning to a press that began it. If Shift is let go during the drag
    // in the other styles, the page stops following until Shift is held again.
    if ((FStyle == wsPreview || FStyle == wsView || (Shift & ssShift)) && FPressTracking) {
        PanTo(P);
    } else {
        const TRect area = GetPageArea();
        const bool inside = X >= area.Left && X < area.Right && Y >= area.Top && Y < area.Bottom;
        SetPointerShape(inside ? FPageCursor : crDefault);
    }
    FDragFeedbackShown = true;
}

void TCvWindow::ViewerMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FPointerPoint = TPoint{X, Y};
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    // Auto scrolling stops for any button, before the test for the left one.
    FAutoScrollX = FAutoScrollY = 0;
    if (Button != mbLeft) return;
    if (FPressTracking) {
        FPageCursor = crDefault;
        SetPointerShape(FPageCursor);
    }
    // Cleared after the pointer shape is reset, as the test above depends on it.
    FPressTracking = false;
    if (FPressedPageButton >= 1 && FPressedPageButton <= 5) ReleasePageButton();
}

// Preview has no cursor to steer, so there the arrows, Home and End drive the scroll bars; in the
// other styles they move the cursor. The Shift argument of the cursor calls is always false, which
// keeps the keys from extending a selection.
void TCvWindow::ViewerKeyDown(uint16_t& Key, TShiftState Shift)
{
    const bool ctrl = Shift & ssCtrl, alt = Shift & ssAlt, shift = Shift & ssShift;
    const bool preview = FStyle == wsPreview;
    auto scroll = [&](TScrollBar& Bar, int Position) { ScrollBarScroll(Bar, scPosition, Position); };
    switch (Key) {
    // SetActivePage limits the page, so stepping back from page 0 asks for -1 and stays on 0.
    case VKey::Prior: SetActivePage(ctrl ? 0 : FCursorPage - 1); break;
    case VKey::Next: SetActivePage(ctrl ? static_cast<int>(FScore->PageRecords().size()) - 1 : FCursorPage + 1); break;
    case VKey::Home:
        if (preview) {
            int zero = 0;
            scroll(FHorzScrollBar, zero);
            zero = 0;
            scroll(FVertScrollBar, zero);
        } else if (ctrl) {
            CursorScoreStart(false);
        } else {
            CursorLineStart(false);
        }
        break;
    case VKey::End:
        if (preview) {
            // Both maxima are read before the first scroll, so the vertical target does not depend
            // on what the horizontal scroll does.
            int h = FHorzScrollBar.Max(), v = FVertScrollBar.Max();
            scroll(FHorzScrollBar, h);
            scroll(FVertScrollBar, v);
        } else if (ctrl) {
            CursorScoreEnd(false);
        } else {
            CursorLineEnd(false);
        }
        break;
    case VKey::Left:
        if (preview) {
            int h = FHorzScrollBar.Position() - 10;
            scroll(FHorzScrollBar, h);
        } else if (!ctrl && !alt) {
            CursorLeft(false);
        }
        break;
    case VKey::Right:
        if (preview) {
            int h = FHorzScrollBar.Position() + 10;
            scroll(FHorzScrollBar, h);
        } else if (!ctrl && !alt) {
            CursorRight(false);
        }
        break;
    case VKey::Up:
        // Shift also blocks Up and Down, while Left and Right ignore it and move as usual.
        if (preview) {
            int v = FVertScrollBar.Position() - 10;
            scroll(FVertScrollBar, v);
        } else if (!ctrl && !alt && !shift) {
            CursorUp();
        }
        break;
    case VKey::Down:
        if (preview) {
            int v = FVertScrollBar.Position() + 10;
            scroll(FVertScrollBar, v);
        } else if (!ctrl && !alt && !shift) {
            CursorDown();
        }
        break;
    // The editing keys are listed so that they end here; left to the default branch they would
    // reach OnKeyDown.
    case VKey::Back:
    case VKey::Delete:
    case VKey::Insert:
    case VKey::Return:
    case VKey::Escape:
    case VKey::Add:
    case VKey::Subtract: break;
    default:
        if (OnKeyDown) OnKeyDown(this, Key, Shift);
        break;
    }
}
