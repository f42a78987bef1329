// The mouse gestures of the score view: one state machine per left-button
// gesture (ruler marker, page button, panning, handle, move of the
// selection, rubber band, drawing object, text selection), hover cursors and
// the hints of the rulers and page buttons.

#include "platform/Bytes.h"
#include "platform/ScreenCursors.h"
#include "score/edit/EditFrame.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/render/Nearest.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <cstdlib>

namespace {

// The right and bottom edges are excluded, so areas that share an edge, like the two halves of a
// ruler, do not both claim a point on it.
bool Holds(int Left, int Top, int Right, int Bottom, int X, int Y)
{
    return X >= Left && X < Right && Y >= Top && Y < Bottom;
}

// Top-ruler markers move along x, the left ruler's along y.
bool Horizontal(int Kind) { return Kind == 1 || Kind == 2 || Kind == 4 || Kind == 5; }

} // namespace

// Returns the marker's number, 1 to 6, or 0 for none; the hints, MouseUp and ApplyRuleDrag go by
// the same numbers. Marker places are in scrolled coordinates, so only the axis a marker moves
// along gets the scroll position added: with a marker 4 at 300 and a scroll of 250, a pointer at x
// = 52 becomes 302 and hits it. Where markers overlap, the first test wins.
int TCvWindow::RuleMarkerAt(int X, int Y) const
{
    const int w = FRule.Width(), half = w / 2;
    const int tx = X + FHorzScrollBar.Position(), ly = Y + FVertScrollBar.Position();
    const int level = FRuleStaffTop + FObjectLevel / 8;
    if (Holds(FRuleSystemLeft - 4, 2, FRuleSystemLeft + 5, half, tx, Y)) return 1;
    if (Holds(FRuleSystemRight - 5, 2, FRuleSystemRight + 5, half, tx, Y)) return 2;
    if (Holds(FRuleMeasureOffset - 5, half, FRuleMeasureOffset + 5, w, tx, Y)) return 4;
    if (Holds(FRuleNoteOffset - 5, 2, FRuleNoteOffset + 5, half, tx, Y)) return 5;
    if (Holds(2, FRuleStaffTop - 5, half, FRuleStaffTop + 5, X, ly)) return 3;
    if (Holds(half, level - 5, w, level + 5, X, ly)) return 6;
    return 0;
}

// Gives the number of the enabled button at the point, or 0. Button 8 keeps its rectangle in
// FAddStateRect, apart from the array used for 1 to 7.
int TCvWindow::PageButtonAt(int X, int Y) const
{
    for (int i = 1; i <= 8; ++i) {
        const TRect& r = i == 8 ? FAddStateRect : FPageButtonRects[i];
        if (FPageButtonEnabled[i] && Holds(r.Left, r.Top, r.Right, r.Bottom, X, Y)) return i;
    }
    return 0;
}

void TCvWindow::ReleasePageButton()
{
    const int button = FPressedPageButton;
    Invalidate(button == 8 ? FAddStateRect : FPageButtonRects[button], false);
    // Cleared before the action runs, so that whatever the action or a handler sets off no longer
    // finds a pressed button.
    FPressedPageButton = 0;
    switch (button) {
    case 1: GotoBegin(); break;
    case 2: SetActivePage(FCursorPage - 1); break;
    case 3:
        if (OnChoosePage) OnChoosePage(this);
        break;
    case 4: SetActivePage(FCursorPage + 1); break;
    case 5: GotoEnd(); break;
    case 6:
    case 7:
        if (FScore) {
            const int step = button == 6 ? 1 : -1;
            const int least = FScore->GetMinPageCount(), count = FScore->PageCount;
            // Starts from the larger of the minimum and the present page count, so that adding
            // really yields one page more: a minimum of 1 with 4 pages becomes 5 for button 6, and
            // 3 for button 7.
            FScore->SetMinPageCount((least < count ? count : least) + step);
        }
        break;
    case 8:
        if (OnAddState) OnAddState(this);
        break;
    default: break;
    }
}

// Decides which gesture a press begins and sets the fields by which MouseMove and MouseUp
// recognise it. The order is the priority: rulers, page buttons, panning, handles, items and
// finally the rubber band.
void TCvWindow::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (IsViewer()) return ViewerMouseDown(Button, Shift, X, Y);
    const TPoint P{X, Y};
    const bool dbl = Shift & ssDouble;
    FPointerPoint = P;
    if (!FFocused && FHost) FHost->SetFocus();
    if (dbl && EditTextAtPoint(P)) return;
    if (Button != mbLeft) {
        // For the other buttons the position is taken before the owner's handler runs, so the
        // handler already finds the cursor at the pointer.
        PositionAtPoint(P, FNoteEntryArmed);
        SetCursorAtPointer(P);
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
        return;
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    const int w = FRule.Width();
    // A press on a ruler ends here even when it misses the markers, so it does not reach the music
    // beneath. The strip of page buttons below works the same way.
    if (FRule.Visible() && (Y <= w || X <= w)) {
        if (const int kind = RuleMarkerAt(X, Y)) {
            FRuleDrag = kind;
            FDragPoint = P;
            DrawRuleDragGuide(X, Y, false);
        }
        return;
    }
    if (Y > ClientHeight() - FHorzScrollBar.Height()) {
        if (const int button = PageButtonAt(X, Y)) {
            FPressedPageButton = button;
            Invalidate(button == 8 ? FAddStateRect : FPageButtonRects[button], false);
        }
        return;
    }
    if (FStyle == wsPreview || FStyle == wsView || (Shift & ssShift)) return StartPan(P, FNoteEntryArmed);
    // FDragStart stays at the press while FDragPoint follows the pointer; the difference between
    // them is what MouseUp applies.
    FDragStart = FDragPoint = P;
    PositionAtPoint(P, FNoteEntryArmed);
    SetCursorAtPointer(P);
    // With a text element open, moving the pointer now extends the text selection.
    if (FTextElement) FPressTracking = true;
    FDragHandle = HitTestHandle(P);
    if (FDragHandle > 0 && !dbl) {
        FDragStart = FDragPoint = P;
        DrawDragFeedback(false);
    } else if (SelectAtPoint(P, true, !(Shift & ssCtrl), Shift & ssAlt)) {
        SetCursorAtPointer(P);
        if (!dbl && FDragKind == 0 && FInsertKind == 0) {
            FItemPressed = true;
            FDragStart = FDragPoint = P;
            // The move is armed but waits until the pointer has left the press by more than 2
            // pixels, so a plain click does not shift the selection. Arming has to precede the
            // feedback, which draws nothing while disarmed.
            FMoveArmed = true;
            FMoveWaiting = true;
            DrawMoveFeedback(true);
            // Ctrl turns the move into a re-anchoring only when exactly one music item is
            // selected.
            FReanchorMove = (Shift & ssCtrl) && SelectedMusicItems() == 1;
        }
    } else if (!FTextElement) {
        FItemPressed = false;
        if (!dbl && FInsertKind == 0 && FDragKind == 0) {
            FBandActive = true;
            DrawRubberBand(X, Y, false);
        }
    }
    ReportClick();
    // The click handlers may have changed the score or the view, so the position under the pointer
    // is taken again.
    PositionAtPoint(P, FNoteEntryArmed);
}

// FPressTracking makes MouseMove pan from here on, and the hand stays as the page cursor until
// MouseUp puts the tool's cursor back. The view style also places the cursor at the press.
void TCvWindow::StartPan(TPoint P, bool Armed)
{
    FDragPoint = P;
    FPressTracking = true;
    FPageCursor = crHandPoint;
    SetPointerShape(FPageCursor);
    if (FStyle == wsView) {
        PositionAtPoint(P, Armed);
        SetCursorAtPointer(P);
    }
}

void TCvWindow::PanTo(TPoint P)
{
    // The old point minus the new one, so the page follows the hand: moving from 200 to 190 raises
    // the scroll position by 10.
    const int dx = FDragPoint.X - P.X, dy = FDragPoint.Y - P.Y;
    if (dx != 0) {
        int h = FHorzScrollBar.Position() + dx;
        const bool batch = FBatchScroll;
        // Set during the horizontal scroll only if a vertical one follows, which marks the two as
        // one movement. The earlier value is put back afterwards.
        FBatchScroll = dy != 0;
        ScrollBarScroll(FHorzScrollBar, scPosition, h);
        FBatchScroll = batch;
    }
    if (dy != 0) {
        int v = FVertScrollBar.Position() + dy;
        ScrollBarScroll(FVertScrollBar, scPosition, v);
    }
    FDragPoint = P;
}

// Reports one event per click: the selected item comes first, then the open text element, then the
// score. Without an OnItemClick handler, a click on an item is reported as a click on the score.
void TCvWindow::ReportClick()
{
    if (OnItemClick && FLastSelected)
        OnItemClick(this, FLastSelected);
    else if (OnItemClick && FTextElement)
        OnItemClick(this, FTextElement);
    else if (OnScoreClick)
        OnScoreClick(this);
}

void TCvWindow::MouseMove(TShiftState Shift, int X, int Y)
{
    if (IsViewer()) return ViewerMouseMove(Shift, X, Y);
    const TPoint P{X, Y};
    FPointerPoint = P;
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    const int w = FRule.Width();
    const int bottom = ClientHeight() - FHorzScrollBar.Height();
    const int right = ClientWidth() - FVertScrollBar.Width();
    // Sets only the speed and direction of automatic scrolling. Back inside the view both become
    // 0, and MouseUp clears them too.
    auto edgeScroll = [&](int Step) {
        FAutoScrollY = Y < w ? -Step : Y > bottom ? Step : 0;
        FAutoScrollX = X < w ? -Step : X > right ? Step : 0;
    };
    bool hovered = false;
    if ((FStyle == wsPreview || FStyle == wsView || (Shift & ssShift)) && FPressTracking) {
        PanTo(P);
    } else if (FRuleDrag >= 1 && FRuleDrag <= 6) {
        const bool horizontal = Horizontal(FRuleDrag);
        if (horizontal)
            FAutoScrollX = X < w ? -2 : X > right ? 2 : 0;
        else
            FAutoScrollY = Y < w ? -2 : Y > bottom ? 2 : 0;
        // A marker moves along one axis, so movement along the other needs no new guide.
        if (horizontal ? X == FDragPoint.X : Y == FDragPoint.Y) return;
        // FDragPoint still holds the previous point during this call and is moved on only
        // afterwards.
        DrawRuleDragGuide(X, Y, true);
        FDragPoint = P;
    } else {
        const TRect area = GetPageArea();
        SetPointerShape(Holds(area.Left, area.Top, area.Right, area.Bottom, X, Y) ? FPageCursor : crDefault);
        if (FTextElement && FPressTracking) {
            SetCursorAtPointer(P);
        } else if ((FInsertKind != 0 && !FMoveArmed) || FDragKind != 0 || (FDragHandle > 0 && FDragElement)) {
            if (!(P == FDragPoint)) {
                // Goes back to the old point first: XOR feedback like the insert marker vanishes
                // only when redrawn with the pointer fields it was drawn with. The fields are then
                // set for the new point before the new feedback is drawn.
                PositionAtPoint(FDragPoint, FNoteEntryArmed);
                if (FDragFeedbackShown) DrawDragFeedback(false);
                FDragFeedbackShown = true;
                FDragPoint = P;
                PositionAtPoint(P, FNoteEntryArmed);
                DrawDragFeedback(true);
            }
        } else if (FBandActive) {
            if (!(P == FDragPoint)) {
                edgeScroll(8);
                DrawRubberBand(X, Y, true);
                FDragPoint = P;
            }
        } else if (FMoveArmed) {
            edgeScroll(8);
            // While the move is waiting, FDragPoint is still the press: from x = 100, a pointer at
            // 102 keeps waiting and one at 103 starts the move.
            const bool passed = std::abs(X - FDragPoint.X) > 2 || std::abs(Y - FDragPoint.Y) > 2;
            if ((FMoveWaiting && passed) || (!FMoveWaiting && !(P == FDragPoint))) {
                // Moving a note turns on the note tool's marker, which shows the new pitch;
                // MouseUp turns it off again.
                if (FLastSelected && FLastSelected->Item && FLastSelected->Item->Kind() == ikNote) SetInsertKind(1);
                // On the first step no drag feedback has been drawn yet, so there is nothing to
                // erase. The erasing calls must come before FDragPoint changes.
                if (!FMoveWaiting) DrawDragFeedback(false);
                DrawMoveFeedback(false);
                FMoveWaiting = false;
                FDragPoint = P;
                PositionAtPoint(P, FNoteEntryArmed);
                DrawMoveFeedback(true);
                DrawDragFeedback(false);
            }
        } else {
            hovered = true;
            SetHandleCursor(HitTestHandle(P));
        }
    }
    // Hints of the ruler markers and page buttons.
    auto offer = [&](const std::string& Text) {
        // An unchanged text is skipped, so the hint is not taken down and shown again on each
        // movement over the same marker.
        if (Text.empty() || Text == FHint) return;
        FHint = Text;
        if (FHost) {
            FHost->ShowHintAt(P, "");
            FHost->SetShowHint(true);
            FHost->ShowHintAt(P, FHint);
        }
    };
    auto clearHint = [&] {
        if (FHint.empty()) return;
        FHint.clear();
        if (FHost) FHost->ShowHintAt(P, "");
    };
    if (FRule.Visible() && OnGetRuleButton && (Y <= w || X <= w)) {
        const int kind = RuleMarkerAt(X, Y);
        const std::string text = kind ? OnGetRuleButton(this, kind) : std::string();
        if (text.empty())
            clearHint();
        else
            offer(text);
    } else if (OnGetPageButton && Y >= bottom) {
        if (const int button = PageButtonAt(X, Y)) offer(OnGetPageButton(this, button));
    } else if (hovered) {
        // Restricted to plain hovering because the insert marker keeps its hint in the same FHint,
        // which must survive while a note is placed or dragged.
        clearHint();
    }
    FDragFeedbackShown = true;
}

// Completes the gesture that MouseDown began. The owner's handler runs first, while the gesture's
// fields are still set, and automatic scrolling stops before anything is applied.
void TCvWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (IsViewer()) return ViewerMouseUp(Button, Shift, X, Y);
    const TPoint P{X, Y};
    FPointerPoint = P;
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    FAutoScrollX = FAutoScrollY = 0;
    if (Button == mbLeft) {
        if ((FStyle == wsPreview || FStyle == wsView || (Shift & ssShift)) && FPressTracking) {
            FPageCursor = FToolCursor == 5 ? crToolCursor : crDefault;
            SetPointerShape(FPageCursor);
        }
        if (FPressedPageButton > 0) {
            ReleasePageButton();
        } else if (FRuleDrag >= 1 && FRuleDrag <= 6) {
            DrawRuleDragGuide(X, Y, false);
            const int kind = FRuleDrag;
            const int marker = kind == 1 ? FRuleSystemLeft
                : kind == 2              ? FRuleSystemRight
                : kind == 4              ? FRuleMeasureOffset
                : kind == 5              ? FRuleNoteOffset
                                         : FRuleStaffTop;
            // For marker 6 this is the distance from the staff top, used as its new level; for the
            // others it is the distance from the marker's old place. With marker 1 at 120, a
            // scroll of 60 and a release at x = 100, the drag is 40 pixels.
            const int d = Horizontal(kind) ? ScreenToModel8(X + FHorzScrollBar.Position() - marker)
                                           : ScreenToModel8(Y + FVertScrollBar.Position() - FRuleStaffTop);
            // Cleared before the change is applied, so the recalculation and the handlers it sets
            // off find no drag in progress.
            FRuleDrag = 0;
            ApplyRuleDrag(kind, d);
        } else if (FDragKind != 0) {
            DrawDragFeedback(false);
            // FDragKind selects the object to create, so it may be cleared only after this call.
            CreateDraggedObject();
            FDragKind = 0;
            FBandActive = false;
            FItemPressed = false;
        } else if (FDragHandle != 0) {
            DrawDragFeedback(false);
            SetPointerShape(crDefault);
            const TPoint start = FDragStart, end = FDragPoint;
            // A handle that ends where it was grabbed makes no edit.
            if (!(end == start)) ApplyHandleEdit(end.X - start.X, end.Y - start.Y);
            FDragHandle = 0;
            // The recalculation replaced the grabbed element.
            FDragElement = nullptr;
        } else if (FMoveArmed) {
            if (!FMoveWaiting) {
                DrawDragFeedback(false);
                // Comes after the drag feedback is erased, since the marker has to be redrawn with
                // the same insert kind to vanish.
                SetInsertKind(0);
                // Erased while still armed: disarmed, the move feedback draws nothing.
                DrawMoveFeedback(false);
                FMoveArmed = false;
                // A selection brought back to its starting point is left untouched.
                if (!(FDragPoint == FDragStart))
                    ApplySelectionMove(FDragPoint.X - FDragStart.X, FDragPoint.Y - FDragStart.Y);
            }
            FMoveArmed = false;
        } else if (FBandActive) {
            DrawRubberBand(X, Y, false);
            FBandActive = false;
            // A band that has not moved is just a click on empty space and selects nothing.
            if (!(FDragPoint == FDragStart) && !FTextElement) FinishBand(X, Y, !(Shift & ssAlt));
        }
        FPressTracking = false;
    }
    FMoveArmed = false;
    FReanchorMove = false;
}

// Selects what the band covers and keeps the band's rectangle in layout units of the cursor page,
// so the stored rectangle does not depend on later scrolling or zooming.
void TCvWindow::FinishBand(int X, int Y, bool Exclusive)
{
    SelectInRect(GetBandRect(X, Y), Exclusive);
    const TRect band = GetBandRect(FDragPoint.X, FDragPoint.Y);
    const TRect area = GetPageArea();
    const TCvPageRect page =
        FCursorPage >= 0 && FCursorPage < static_cast<int>(FPageRects.size()) ? FPageRects[FCursorPage] : TCvPageRect{};
    // Client pixels become pixels on the page before the conversion: 200 with a page area at 20, a
    // scroll of 100 and a page at 30 gives 200 - 20 + 100 - 30 = 250. Without a valid cursor page
    // the page offset is 0.
    auto modelX = [&](int V) { return ScreenToModel(V - area.Left + FHorzScrollBar.Position() - page.Left); };
    auto modelY = [&](int V) { return ScreenToModel(V - area.Top + FVertScrollBar.Position() - page.Top); };
    FSelLeft = modelX(band.Left);
    FSelTop = modelY(band.Top);
    FSelRight = modelX(band.Right);
    FSelBottom = modelY(band.Bottom);
    // One pixel wider on each side, so that the band's outline is repainted as well.
    Invalidate(Rect(band.Left - 1, band.Top - 1, band.Right + 1, band.Bottom + 1), false);
    if (OnSelectedChanged) OnSelectedChanged(this);
}

// D is in 1/8 layout units. The first switch deals with what needs no edit frame, namely offsets
// of a piece laid out on its own and the level marker; the rest falls through to the second
// switch, which edits the score under a frame.
void TCvWindow::ApplyRuleDrag(int Kind, int D)
{
    if (!FScore) return;
    TCvPiece* piece = CursorPiece();
    const bool own = piece && piece->SeparatedStaves() == 1;
    // A piece laid out on its own keeps its own offsets, unrecorded.
    auto moveOwn = [&](size_t Offset) {
        uint8_t* at = &piece->Block()[Offset];
        // The offset is a signed 16-bit number inside the piece's settings block, so it is read,
        // changed and written back in place, and the sum is cut to 16 bits.
        Bytes::PutI16(at, static_cast<int16_t>(Bytes::GetI16(at) + D));
        // The change is not recorded, so redo steps made before it would no longer match the
        // piece.
        FScore->DropRedoSteps();
        // Starts one before the piece's page, but not below 0: 3 gives 2, while 0 and 1 both give
        // 0.
        FScore->Recalculate(std::max(piece->SeparatedPage() - 1, 0));
        FScore->InvalidateWindows();
    };
    switch (Kind) {
    case 1:
        if (own) {
            moveOwn(TCvPiece::TSettings::SeparatedX);
            return;
        }
        break;
    case 3:
        // The piece's own top offset is used only at the first staff of the first part; for other
        // staves the drag changes the staff offset in the second switch.
        if (own && FCursorPart == 0 && FCursorStaff == 0) {
            moveOwn(TCvPiece::TSettings::SeparatedY);
            FScore->Changed();
            return;
        }
        break;
    case 6: {
        const int v = FVertScrollBar.Position(), w = FRule.Width();
        auto levelRow = [&] {
            const int y = FRuleStaffTop + FObjectLevel / 8 - v;
            Invalidate(Rect(2, y - 5, w, y + 5), false);
        };
        // Repaints the marker's old place; the second call after the assignment repaints the new
        // one, because the lambda reads FObjectLevel each time.
        levelRow();
        FObjectLevel = D;
        levelRow();
        if (OnChangeLevel) OnChangeLevel(this);
        return;
    }
    default: break;
    }
    // The frame supplies the undo step passed to the changes below, so it must stay alive until
    // they are done. Without a view nothing is changed.
    TCvEditFrame frame(*FScore, ukSpacing, false);
    if (!frame.View()) return;
    switch (Kind) {
    case 1: FScore->ApplyStaffLeftOffset(D, -1, frame.Step(), false); break;
    case 2: FScore->ApplyStaffRightOffset(D, -1, frame.Step(), false); break;
    case 3: FScore->ApplyStaffTopOffset(D, -1, frame.Step(), false); break;
    case 4: FScore->ApplyMeasureOffset(D, false, frame.Step()); break;
    case 5: FScore->ApplyDoleOffset(D, true, frame.Step(), false); break;
    default: break;
    }
}

// Turns the finished drag into an object of kind FDragKind. Kinds other than a slur, line,
// rectangle, ellipse or those from arc to segment create nothing.
void TCvWindow::CreateDraggedObject()
{
    if (!FScore) return;
    if (FDragKind == ikSlur) {
        AddSlurFromDrag(FDragPoint.X, FDragPoint.Y);
        return;
    }
    // Client pixels to 1/8 layout units of the cursor page.
    const TPoint origin = FCursorPage >= 0 && FCursorPage < static_cast<int>(FPageRects.size())
        ? TPoint{FPageRects[FCursorPage].Left, FPageRects[FCursorPage].Top}
        : TPoint{0, 0};
    auto model = [&](const TRect& R) { return ClientRectToModel(OffsetRect(R, -origin.X, -origin.Y), -1); };
    auto i16 = [](int V) { return static_cast<int16_t>(V); };
    if (FDragKind == ikLine) {
        // Built from the two end points instead of the band rectangle, so a line keeps its slope;
        // the other shapes need only their bounds.
        const TRect r = model(Rect(FDragPoint.X, FDragPoint.Y, FDragStart.X, FDragStart.Y));
        FScore->AddLine(i16(r.Left), i16(r.Top), i16(r.Right), i16(r.Bottom), FLineWidth, FLineColor, FLineStyle,
                        FPointStyles);
        return;
    }
    const TRect r = model(GetBandRect(FDragPoint.X, FDragPoint.Y));
    const uint8_t kind = static_cast<uint8_t>(FDragKind);
    if (FDragKind == ikRectangle || FDragKind == ikEllipse)
        FScore->AddRectangle(kind, i16(r.Left), i16(r.Top), i16(r.Width()), i16(r.Height()), FLineWidth, FLineColor,
                             FLineStyle, FBrushColor, FBrushStyle);
    else if (FDragKind >= ikArc && FDragKind <= ikSegment)
        FScore->AddArc(kind, i16(r.Left), i16(r.Top), i16(r.Width()), i16(r.Height()), FLineWidth, FLineColor,
                       FLineStyle, FBrushColor, FBrushStyle);
}

// Adds a slur from the selected note to the pointer's time and height. The pointer fields must
// describe the release point, and nothing is added without a selected note or when the pointer
// lies before the cursor.
void TCvWindow::AddSlurFromDrag(int /*X*/, int Y)
{
    TCvPiece* piece = CursorPiece();
    if (!FScore || !piece) return;
    if (FPointerMeasure < FCursorMeasure || (FPointerMeasure == FCursorMeasure && FPointerTime < FCursorTime)) return;
    auto length = [&](int M) {
        return M >= 0 && M < static_cast<int>(piece->MeasureLayouts.size()) && piece->MeasureLayouts[M]
            ? static_cast<int>(piece->MeasureLayouts[M]->Length)
            : 0;
    };
    int span = 0;
    if (FPointerMeasure == FCursorMeasure) {
        span = FPointerTime - FCursorTime;
    } else {
        // The rest of the first measure, the time within the last one and the full measures
        // between: with lengths of 96, from time 72 in measure 2 to time 24 in measure 4 is 96 -
        // 72 + 24 + 96 = 144. A measure without a layout counts as 0.
        span = length(FCursorMeasure) - FCursorTime + FPointerTime;
        for (int m = FCursorMeasure + 1; m < FPointerMeasure; ++m) span += length(m);
    }
    // The part is the cursor's but the staff is the pointer's, so a slur can end on another staff
    // of the same part.
    const TCvPart* part = piece->GetPart(FCursorPart);
    const TCvStaff* staff = part ? part->GetStaff(FPointerStaff) : nullptr;
    TCvItem* note =
        FLastSelected && FLastSelected->Item && FLastSelected->Item->Kind() == ikNote ? FLastSelected->Item : nullptr;
    if (!staff || !note || !FPointerRow || FPointerPage >= FPageRects.size()) return;
    const TRect area = GetPageArea();
    // The distance of the release point below the row's top line, in 1/8 pixels; the factor 8
    // matches the unit of TopLine.
    int height = (Y - area.Top + FVertScrollBar.Position() - FPageRects[FPointerPage].Top) * 8 -
        ModelToScreen(FPointerRow->TopLine);
    FPointerRowOffset = static_cast<int16_t>(height);
    uint8_t style = FSlurStyle;
    int clef = 0;
    const TCvItem* owner = note->Owner() ? note->Owner()->AsItem() : nullptr;
    // With no time between start and end, the slur takes the note's own duration and no height.
    // Notes in a grace group keep a span of 0.
    if (span == 0 && !(owner && owner->Kind() == ikGraceGroup)) {
        if (style != 8) style |= 16;
        height = 0;
        FPointerRowOffset = 0;
        span = note->GetU16(NoteBlock::Duration);
    } else {
        clef = ClefOffset(FCursorPart, FCursorStaff, FPointerMeasure, FPointerTime);
    }
    const int scale = FScore->Scale(), percent = staff->Scale() ? staff->Scale() : 100;
    // Guards the division by the scale below.
    if (scale == 0) return;
    const int p = static_cast<int>(
        CvRender::Nearest(static_cast<double>(FPixelsPerInch) * FScore->Page()->Tenths(TCvPage::diLineSpace) / 254));
    // Removes the score's and the staff's percentages and then half a line distance per clef step,
    // in eighths: a converted height of 160 at scale 50 and staff 100 gives 320, and a clef offset
    // of 2 with p = 8 takes off 64, leaving 256.
    const int offset = ScreenToModel(height) * 10000 / scale / percent - clef * p * 8 / 2;
    // The staff index goes into the upper four bits of its byte, which leaves room for indexes 0
    // to 15.
    FScore->AddLiga(note, style, static_cast<uint16_t>(span), static_cast<uint8_t>(FPointerStaff * 16),
                    static_cast<int16_t>(offset));
}
