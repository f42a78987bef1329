/*
 * Keeps the measures and notes of one staff and voice as two flat lists, columns and bars, and
 * ties them to a scrolling window and to the score view's cursor and selection. RefreshLaneStrip
 * fills the lists inside an update bracket; Relayout of the derived strip then places them in
 * content pixels, which scrolling and invalidation work from. Changes run both ways: moving the
 * focus here can move the view's cursor and selection, while SyncSelection and FollowCursor bring
 * the view's state back. FSyncGuard stops one direction from answering the other, and FUpdateCount
 * postpones layout and repainting. The searches rely on bars standing in measure order.
 */
#include "score/ui/LaneStrip.h"

#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/SelPiece.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>

namespace {

// Lists grow by this many entries when full.
constexpr size_t GrowBy = 64;

template <class T> void MakeRoom(std::vector<T>& List)
{
    // A full list of 64 entries gets room for at least 128. Growing moves the entries, so
    // references into FColumns or FBars do not survive an addition.
    if (List.size() == List.capacity()) List.reserve(List.size() + GrowBy);
}

// The grace group that owns a note; nil for other notes.
const TCvItem* GraceGroupOf(const TCvItem& Note)
{
    const TCvItem* owner = Note.Owner() ? Note.Owner()->AsItem() : nullptr;
    return owner && owner->Kind() == ikGraceGroup ? owner : nullptr;
}

} // namespace

TCvLaneStrip::TCvLaneStrip(int NoteHeight, int NoteWidth, int PanelWidth)
    : FNoteHeight(NoteHeight),
      FNoteWidth(NoteWidth),
      FPanelWidth(PanelWidth)
{
}

// Settings --------------------------------------------------------------------

void TCvLaneStrip::SetOffsetOctave(int Value) { FOffsetOctave = std::clamp(Value, 1, 9); }
void TCvLaneStrip::SetActiveOctave(int Value) { FActiveOctave = std::clamp(Value, 1, 9); }
void TCvLaneStrip::SetActiveNote(int Value) { FActiveNote = std::clamp(Value, 1, 7); }
void TCvLaneStrip::SetNoteHeight(int Value) { FNoteHeight = std::max(Value, 1); }
void TCvLaneStrip::SetNoteWidth(int Value) { FNoteWidth = std::max(Value, 1); }
void TCvLaneStrip::SetMeasureSize(int Value) { FMeasureSize = std::max(Value, 1); }
void TCvLaneStrip::SetPanelWidth(int Value) { FPanelWidth = std::max(Value, 1); }

// Geometry --------------------------------------------------------------------

TRect TCvLaneStrip::BarArea() const
{
    if (!FHost) return {};
    return Rect(0, 0, std::max(FHost->ClientWidth() - ScrollBarSize, 0),
                std::max(FHost->ClientHeight() - ScrollBarSize, 0));
}

// With the horizontal bar at 100, a content edge at 150 lands on client pixel 50.
TRect TCvLaneStrip::ContentToClient(const TRect& R) const
{
    const TRect area = BarArea();
    return OffsetRect(R, area.Left - FHorz.Position(), area.Top - FVert.Position());
}

TCvNote* TCvLaneStrip::NoteOf(const TCvLaneBar& Bar)
{
    return Bar.Element ? dynamic_cast<TCvNote*>(Bar.Element->Item) : nullptr;
}

// A grace note's own bar takes the position of its group, so it sorts and is followed where the
// group stands; an effect bar takes the position stored in the note itself. A bar without a note
// gives 0.
int TCvLaneStrip::BarTime(const TCvLaneBar& Bar)
{
    const TCvNote* note = NoteOf(Bar);
    if (!note) return 0;
    if (!Bar.Effect)
        if (const TCvItem* group = GraceGroupOf(*note)) return group->GetU16(GraceBlock::Position);
    return note->GetU16(NoteBlock::Position);
}

// Gives -1 for a bar without a note or a note without a measure, which callers can tell from a
// real index.
int TCvLaneStrip::MeasureIndexOf(const TCvLaneBar& Bar)
{
    const TCvNote* note = NoteOf(Bar);
    const TCvMeasure* measure = note ? note->GetMeasure() : nullptr;
    return measure ? measure->Index : -1;
}

int TCvLaneStrip::ColumnOfBar(const TCvLaneBar& Bar) const
{
    // The subtraction relies on the columns holding consecutive measures: with a first column of
    // measure index 4, a bar in measure 6 belongs to column 2.
    if (FColumns.empty() || !FColumns.front().Measure) return -1;
    const int c = MeasureIndexOf(Bar) - FColumns.front().Measure->Index;
    return ValidColumn(c) ? c : -1;
}

TCvWindow* TCvLaneStrip::ActiveView() const
{
    // Nil without a score, and also when the active window is not a TCvWindow, so callers test the
    // result before use.
    return FScore ? dynamic_cast<TCvWindow*>(FScore->ActiveWindow()) : nullptr;
}

// Update bracket, invalidation and relayout -------------------------------------

void TCvLaneStrip::BeginUpdate() { ++FUpdateCount; }

void TCvLaneStrip::EndUpdate()
{
    --FUpdateCount;
    // In nested brackets the inner calls stop here; the outermost one does the postponed work.
    if (FUpdateCount > 0) return;
    // The layout comes before the repaint and the scrolling, because both need the new rectangles.
    // The counter is already down, so invalidations made by Relayout go straight to the host.
    if (FRelayoutPending) Relayout();
    if (FInvalidPending && FHost) FHost->InvalidateRect(Rect(0, 0, FHost->ClientWidth(), FHost->ClientHeight()), true);
    FRelayoutPending = false;
    FInvalidPending = false;
    FPendingRect = {};
    ScrollToFocus();
}

void TCvLaneStrip::RequestRelayout()
{
    if (FUpdateCount > 0)
        FRelayoutPending = true;
    else
        Relayout();
}

void TCvLaneStrip::Invalidate(const TRect& R)
{
    // Inside a bracket the request is noted even for an empty rectangle, which matters for bars
    // and columns not laid out yet; outside, an empty rectangle is dropped.
    if (FUpdateCount > 0) {
        FInvalidPending = true;
        FPendingRect = UnionRect(FPendingRect, R);
        return;
    }
    if (FHost && !R.IsEmpty()) FHost->InvalidateRect(R, true);
}

void TCvLaneStrip::InvalidateAll()
{
    if (FUpdateCount > 0) {
        FInvalidPending = true;
        FPendingRect = BarArea();
        return;
    }
    if (FHost) FHost->InvalidateRect(Rect(0, 0, FHost->ClientWidth(), FHost->ClientHeight()), true);
}

void TCvLaneStrip::InvalidateBar(int Index)
{
    // Indexes out of range are ignored, so MoveFocus can pass -1 for "no bar" without a test of
    // its own.
    if (!ValidBar(Index)) return;
    // One pixel more each way for the focus frame.
    InvalidateContent(InflateRect(FBars[Index].BarRect, 1, 1));
}

void TCvLaneStrip::UpdateWindow()
{
    if (FHost && FUpdateCount <= 0) FHost->Update();
}

void TCvLaneStrip::SetPointer(TCursor Shape)
{
    if (FHost) FHost->SetPointerShape(Shape);
}

void TCvLaneStrip::DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw)
{
    if (FHost) FHost->DrawOnWindow(Changed, Draw);
}

// Lists -------------------------------------------------------------------------

void TCvLaneStrip::Clear()
{
    // FFocusedColumn is left alone, so ScrollToFocus can fall back on it after a refill, provided
    // the column still exists.
    FColumns.clear();
    FBars.clear();
    // An index into the old list would mark whatever bar comes to stand there.
    FFocusedBar = -1;
    InvalidateAll();
}

void TCvLaneStrip::AddMeasure(TCvMeasure* Measure)
{
    if (Measure && Measure->Part() && Measure->Part()->Piece()) FScore = Measure->Part()->Piece()->Score();
    MakeRoom(FColumns);
    FColumns.push_back({Measure, -1, 0, {}});
    RequestRelayout();
    // Inside a bracket the new column's extent is still empty here; the call below then serves to
    // mark a repaint as pending.
    const TRect extent = FColumns.back().Extent;
    InvalidateContent(Rect(extent.Left, 0, extent.Right, FContentHeight));
}

// Inserts the note's bar in time order within its measure and appends a bar for each attached
// effect. Elements that are not notes are ignored. The search stops at the first bar of another
// measure, so notes have to arrive measure by measure.
void TCvLaneStrip::AddNote(PCvCalcItem Element)
{
    auto* note = Element ? dynamic_cast<TCvNote*>(Element->Item) : nullptr;
    if (!note) return;
    TCvLaneBar bar;
    bar.Element = Element;
    const int time = InsertionTime(bar);
    const int measure = MeasureIndexOf(bar);
    // Walks back over later bars and stops at an equal time, so notes of a chord keep their order
    // of arrival. With times 0, 480 and 960, a new note at 480 gets index 2.
    int at = BarCount() - 1;
    while (at >= 0 && MeasureIndexOf(FBars[at]) == measure && InsertionTime(FBars[at]) > time) --at;
    const int index = at + 1;
    MakeRoom(FBars);
    FBars.insert(FBars.begin() + index, bar);
    for (TCvItem* attached : note->Items())
        if (attached->Kind() == ikEffect) {
            TCvLaneBar effect;
            effect.Element = Element;
            effect.Effect = static_cast<TCvEffect*>(attached);
            MakeRoom(FBars);
            // Effect bars go to the end, so the note's index stays valid for the calls below.
            FBars.push_back(effect);
        }
    RequestRelayout();
    InvalidateBar(index);
    // The comparison uses the note's own stored position, not BarTime, also for grace notes. When
    // several notes stand at the cursor, the one added last is passed on last.
    if (TCvWindow* view = ActiveView())
        if (measure == view->FCursorMeasure && note->GetU16(NoteBlock::Position) == view->FCursorTime)
            SetFocusedBar(index);
}

// Scrolling ---------------------------------------------------------------------

TRect TCvLaneStrip::HorzScrollArea(int /*Position*/) const
{
    // The panel stays in place during a horizontal scroll, so its pixels are left out. In a window
    // narrower than the panel the left edge stops at the right one.
    TRect area = BarArea();
    area.Left = std::min(area.Left + PanelPixels(), area.Right);
    return area;
}

void TCvLaneStrip::ScrollBarScroll(TScrollBar& Bar, int& Position)
{
    // The highest position shows the last full page: Max 1000 and a page of 300 allow 0 to 700.
    Position = std::clamp(Position, 0, std::max(Bar.Max() - Bar.PageSize(), 0));
    if (Position == Bar.Position()) return;
    // Runs before SetPosition, so an override of HorzScrollArea can still compare the new position
    // with the old one in the bar.
    Invalidate(&Bar == &FHorz ? HorzScrollArea(Position) : BarArea());
    Bar.SetPosition(Position);
    UpdateWindow();
}

void TCvLaneStrip::ScrollTo(TScrollBar& Bar, int Position) { Bar.Scroll(scPosition, Position); }

void TCvLaneStrip::UpdateScrollBars()
{
    // Changing a bar may lead back here through the window's events; the flag ends such a nested
    // call at once.
    if (FUpdatingBars || !FHost) return;
    FUpdatingBars = true;
    TryFinally(
        [&] {
            const TRect area = BarArea();
            auto fit = [](TScrollBar& Bar, int Content, int Visible) {
                // The page goes to 0 first, so it is not larger than Max while Max changes.
                // Content 1000 with 300 visible gives a page of 300 and a last position of 700;
                // content 200 gives a page of 200 and position 0.
                Bar.SetPageSize(0);
                Bar.SetMax(std::max(Content, 0));
                Bar.SetPageSize(std::max(std::min(Visible, Bar.Max()), 0));
                if (Bar.Position() > Bar.Max() - Bar.PageSize()) Bar.SetPosition(Bar.Max() - Bar.PageSize());
            };
            // The panel covers the left of the area, so just the width beside it counts as a page.
            fit(FHorz, FContentWidth, area.Width() - PanelPixels());
            fit(FVert, FContentHeight, area.Height());
        },
        [&] { FUpdatingBars = false; });
}

// Changes X and Y only as far as needed to bring the rectangle into view. With a panel of 50, a
// page of 300 and X at 100, content 150 to 450 is visible: a left edge at 120 moves X to 70, and a
// right edge at 500 moves X to 200.
void TCvLaneStrip::BarScrollTarget(const TRect& R, int& X, int& Y) const
{
    const int panel = PanelPixels();
    if (R.Left - panel < X)
        X = R.Left - panel;
    else if (R.Right - X > panel + FHorz.PageSize())
        X = R.Right - FHorz.PageSize();
    if (R.Top < Y)
        Y = R.Top;
    else if (R.Bottom > Y + FVert.PageSize())
        Y = R.Bottom - FVert.PageSize();
}

void TCvLaneStrip::ColumnScrollTarget(const TRect& Extent, int& X, int& Y) const
{
    // A column has no height of its own, so the vertical result goes into a copy and Y keeps its
    // value.
    int unused = Y;
    BarScrollTarget(Rect(Extent.Left, 0, Extent.Right, 0), X, unused);
}

void TCvLaneStrip::ScrollToFocus()
{
    // A target that needs no change stays at the current position, which makes the scroll calls
    // below do nothing. The focused bar takes precedence over the focused column.
    int x = FHorz.Position();
    int y = FVert.Position();
    if (ValidBar(FFocusedBar))
        BarScrollTarget(FBars[FFocusedBar].BarRect, x, y);
    else if (ValidColumn(FFocusedColumn))
        ColumnScrollTarget(FColumns[FFocusedColumn].Extent, x, y);
    else
        return;
    ScrollTo(FHorz, std::max(x, 0));
    ScrollTo(FVert, std::max(y, 0));
}

// Focus and selection -------------------------------------------------------------

bool TCvLaneStrip::MoveFocus(int Index)
{
    // The false result lets a caller skip its follow-up work when nothing moved.
    if (Index == FFocusedBar) return false;
    const int old = FFocusedBar;
    if (ValidBar(old)) FBars[old].Selected = false;
    FFocusedBar = Index < 0 ? -1 : Index;
    if (ValidBar(FFocusedBar)) {
        FBars[FFocusedBar].Selected = true;
        FFocusedColumn = ColumnOfBar(FBars[FFocusedBar]);
    }
    // Both bars are invalidated after the flags have changed and before UpdateWindow, so one
    // repaint shows the old bar unmarked and the new one marked.
    InvalidateBar(old);
    InvalidateBar(FFocusedBar);
    UpdateWindow();
    ScrollToFocus();
    return true;
}

bool TCvLaneStrip::MoveViewCursor()
{
    TCvWindow* view = ActiveView();
    if (!view || !ValidBar(FFocusedBar)) return false;
    const TCvLaneBar& bar = FBars[FFocusedBar];
    const int measure = MeasureIndexOf(bar);
    if (measure < 0) return false;
    const int before = view->FCursorMeasure;
    // The earlier value is put back instead of false, because this can run inside FollowCursor or
    // NotifyChanged, where the guard is already set.
    const bool guard = FSyncGuard;
    FSyncGuard = true;
    TryFinally(
        [&] {
            view->SetActiveMeasure(measure);
            view->SetCursorTime(BarTime(bar));
            view->ValidateCursor(false, 0);
        },
        [&] { FSyncGuard = guard; });
    // Compared after ValidateCursor, which may have the last word on the measure.
    return view->FCursorMeasure != before;
}

void TCvLaneStrip::SelectInView(int Index)
{
    TCvWindow* view = ActiveView();
    if (!view || !ValidBar(Index)) return;
    // Without the guard, a selection report from the view could run SyncSelection in the middle of
    // this change.
    const bool guard = FSyncGuard;
    FSyncGuard = true;
    TryFinally([&] { view->AddToSelection(FBars[Index].Element); }, [&] { FSyncGuard = guard; });
}

// The focused bar keeps its flag, but the view's selection is emptied completely. Callers that
// want the focused note selected there must add it again with SelectInView.
void TCvLaneStrip::ClearSelection()
{
    for (int i = 0; i < BarCount(); ++i)
        if (i != FFocusedBar && FBars[i].Selected) {
            FBars[i].Selected = false;
            InvalidateBar(i);
        }
    if (TCvWindow* view = ActiveView()) {
        const bool guard = FSyncGuard;
        FSyncGuard = true;
        TryFinally([&] { view->ClearSelection(); }, [&] { FSyncGuard = guard; });
    }
}

// Selects from the previously focused bar to Index, which becomes the new focus and thus the start
// of the next range. Index must be a valid bar, since the loop reads FBars without a check.
void TCvLaneStrip::RangeSelect(int Index)
{
    // Taken first, because SetFocusedBar replaces it.
    const int previous = FFocusedBar;
    ClearSelection();
    SetFocusedBar(Index);
    SelectInView(Index);
    if (!ValidBar(previous)) return;
    for (int i = std::min(previous, Index); i <= std::max(previous, Index); ++i)
        if (!FBars[i].Selected) {
            FBars[i].Selected = true;
            SelectInView(i);
            InvalidateBar(i);
        }
}

void TCvLaneStrip::AfterFocusKey(uint16_t /*Key*/)
{
    // Clearing has to come first; afterwards it would remove the note just added to the view's
    // selection.
    ClearSelection();
    SelectInView(FFocusedBar);
}

bool TCvLaneStrip::FocusKey(uint16_t Key)
{
    if (Key != VKey::Home && Key != VKey::End && Key != VKey::Left && Key != VKey::Right) return false;
    // A navigation key counts as handled even when there is nothing to move to, here and at either
    // end of the list.
    if (FBars.empty()) return true;
    int target = -1;
    if (Key == VKey::Home) {
        target = 0;
    } else if (Key == VKey::End) {
        target = BarCount() - 1;
    } else if (!ValidBar(FFocusedBar)) {
        // Without a focus, Left enters at the last bar and Right at the first.
        target = Key == VKey::Left ? BarCount() - 1 : 0;
    } else {
        // Comparing left edges steps over bars that start at the same pixel, such as a chord. With
        // left edges 10, 10 and 40, Right from bar 0 goes to bar 2.
        const int left = FBars[FFocusedBar].BarRect.Left;
        if (Key == VKey::Left) {
            for (int i = FFocusedBar - 1; i >= 0 && target < 0; --i)
                if (FBars[i].BarRect.Left < left) target = i;
        } else {
            for (int i = FFocusedBar + 1; i < BarCount() && target < 0; ++i)
                if (FBars[i].BarRect.Left > left) target = i;
        }
        if (target < 0) return true;
    }
    SetFocusedBar(target);
    AfterFocusKey(Key);
    return true;
}

// Merges the view's selection into the bars in one forward pass: i runs over the bars once, and
// bars passed without a match lose their flag. Both sides must therefore be in the same order, as
// a passed bar is not visited again.
void TCvLaneStrip::SyncSelection()
{
    TCvWindow* view = ActiveView();
    if (FSyncGuard || !view) return;
    // Staff and voice are packed into one number to match the key stored in the items: staff 2 and
    // voice 3 give 35.
    const int voiceKey = view->FCursorStaff * 16 + view->FCursorVoice;
    int i = 0;
    auto unselect = [&](int Index) {
        if (FBars[Index].Selected) {
            FBars[Index].Selected = false;
            InvalidateBar(Index);
        }
    };
    bool usedUp = false;
    for (const auto& record : view->SelectionList()) {
        for (int m = 0; m < static_cast<int>(record->Measures.size()) && !usedUp; ++m) {
            const std::vector<TCvCalcItem*>* list = record->MeasureSelection(m);
            if (!list) continue;
            while (i < BarCount() && MeasureIndexOf(FBars[i]) < m) unselect(i++);
            if (i >= BarCount()) {
                usedUp = true;
                break;
            }
            for (TCvCalcItem* element : *list) {
                // Skips elements that cannot have a bar here: other roles and kinds, and notes of
                // other voices.
                if (!element || !element->Item || element->Role != prItem || element->Item->Kind() != ikNote ||
                    element->Item->GetU8(NoteBlock::VoiceKey) != voiceKey)
                    continue;
                // The search does not leave measure m, so an element without a bar cannot use up
                // the bars of later measures. Effect bars share the note's element and are passed
                // over.
                while (i < BarCount() && MeasureIndexOf(FBars[i]) == m &&
                       !(FBars[i].Element == element && !FBars[i].Effect))
                    unselect(i++);
                if (i >= BarCount()) {
                    usedUp = true;
                    break;
                }
                if (FBars[i].Element == element && !FBars[i].Effect) {
                    if (!FBars[i].Selected) {
                        FBars[i].Selected = true;
                        InvalidateBar(i);
                    }
                    ++i;
                }
            }
        }
        if (usedUp) return;
    }
    while (i < BarCount()) unselect(i++);
    // Comes last, so the focus it sets is not undone by the walk above.
    FollowCursor();
}

void TCvLaneStrip::FollowCursor()
{
    TCvWindow* view = ActiveView();
    if (FSyncGuard || FColumns.empty() || !FScore || !view || !FColumns.front().Measure) return;
    // Moving the focus can move the view's cursor, which would call back here. Resetting to false
    // is enough, since a call with the guard already set has returned above.
    FSyncGuard = true;
    TryFinally(
        [&] {
            const int d = view->FCursorMeasure - FColumns.front().Measure->Index;
            if (!ValidColumn(d)) return;
            const int measure = view->FCursorMeasure;
            // Searches backwards for the last bar at or before the cursor: with bars at 0, 480 and
            // 960 and the cursor at 700, the bar at 480 gets the focus. A column with LastBar -1
            // skips the loop, and the limit keeps the index inside the list.
            for (int i = std::min(FColumns[d].LastBar, BarCount() - 1); i >= 0; --i) {
                if (MeasureIndexOf(FBars[i]) != measure) break;
                if (BarTime(FBars[i]) <= view->FCursorTime) {
                    SetFocusedBar(i);
                    return;
                }
            }
            // No bar of this measure starts at or before the cursor, so the column is recorded
            // instead.
            FFocusedColumn = d;
            ScrollToFocus();
        },
        [&] { FSyncGuard = false; });
}

// Reporting -------------------------------------------------------------------------

void TCvLaneStrip::NotifyChanged()
{
    if (!FScore || !FScore->OnChanged) return;
    // The raised counter makes RefreshLaneStrip return at once, so the handler cannot refill the
    // lists while the strip is still working with them.
    ++FUpdateCount;
    const bool guard = FSyncGuard;
    // With FGuardChanges set, SyncSelection and FollowCursor stay idle during the report as well.
    if (FGuardChanges) FSyncGuard = true;
    TryFinally([&] { FScore->OnChanged(this); },
               [&] {
                   // A plain decrement, not EndUpdate: layout or repainting requested during the
                   // report stays pending until the next bracket closes.
                   --FUpdateCount;
                   FSyncGuard = guard;
               });
    if (FHost) FHost->SetFocus();
}

// Window events -----------------------------------------------------------------------

void TCvLaneStrip::WMSize()
{
    if (!FHost) return;
    const int w = FHost->ClientWidth();
    const int h = FHost->ClientHeight();
    // The horizontal bar takes the right half of the bottom edge. A 400 x 300 client gives it left
    // 200 and width 183, and the vertical bar left 383 and height 283, with the corner between
    // them free.
    FHorz.SetBounds(w / 2, h - ScrollBarSize, std::max(w - ScrollBarSize - w / 2, 0), ScrollBarSize);
    FVert.SetBounds(w - ScrollBarSize, 0, ScrollBarSize, std::max(h - ScrollBarSize, 0));
    // Before UpdateScrollBars, so that sizes a strip changes here enter the new ranges.
    OnResize();
    UpdateScrollBars();
}

void TCvLaneStrip::WMSetFocus()
{
    FHasFocus = true;
    for (int i = 0; i < BarCount(); ++i)
        if (FBars[i].Selected || i == FFocusedBar) InvalidateBar(i);
}

void TCvLaneStrip::WMKillFocus()
{
    FHasFocus = false;
    for (int i = 0; i < BarCount(); ++i)
        if (FBars[i].Selected || i == FFocusedBar) InvalidateBar(i);
}

void TCvLaneStrip::Paint(TCanvas& Canvas)
{
    if (!FHost) return;
    const TRect area = BarArea();
    const int w = FHost->ClientWidth();
    const int h = FHost->ClientHeight();
    // The part of the bottom edge left of the horizontal bar.
    Canvas.SetBrush({clBtnFace, bsSolid});
    Canvas.FillRect(Rect(0, area.Bottom, w / 2, h));
    if (area.IsEmpty()) return;
    // The bar area is drawn off-screen and copied in one go.
    if (FBuffer.Width != area.Width() || FBuffer.Height != area.Height())
        FBuffer = TBitmap(area.Width(), area.Height());
    std::unique_ptr<TCanvas> offscreen = CreateBitmapCanvas(FBuffer);
    // Without an off-screen canvas the parts are drawn directly on the window; the shifted origin
    // lets them use the same coordinates in both cases.
    TCanvas& c = offscreen ? *offscreen : Canvas;
    const int level = c.SaveDC();
    if (!offscreen) c.SetViewportOrg({area.Left, area.Top});
    PaintPanel(c);
    // Restoring between the two parts keeps clipping, origin and pens set by the panel from
    // reaching the content.
    c.RestoreDC(level);
    const int second = c.SaveDC();
    if (!offscreen) c.SetViewportOrg({area.Left, area.Top});
    PaintContent(c);
    c.RestoreDC(second);
    if (offscreen) {
        // The canvas on the bitmap is released before the bitmap is copied, so its drawing is
        // finished by then.
        offscreen.reset();
        Canvas.Draw(area.Left, area.Top, FBuffer);
    }
    // Draws on the window's canvas in client pixels and leaves FBuffer as it was.
    AfterPaint(Canvas);
}

// The document window's refresh --------------------------------------------------------

void RefreshLaneStrip(TCvLaneStrip& Strip, TCvScore& Score)
{
    if (Strip.UpdateCount() > 0) return;
    TCvPart* part = Score.ActivePart();
    TCvScoreView* view = Score.ActiveWindow();
    if (!part || !view) return;
    const int voiceKey = view->FCursorStaff * 16 + view->FCursorVoice;
    Strip.BeginUpdate();
    // The nesting fixes the order even when filling throws: EndUpdate closes the bracket and lays
    // the bars out, then SyncSelection marks them and scrolls using finished rectangles.
    TryFinally(
        [&] {
            TryFinally(
                [&] {
                    Strip.Clear();
                    for (TCvMeasure* measure : part->Measures()) {
                        Strip.AddMeasure(measure);
                        for (TCvItem* item : measure->Items()) {
                            if (item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) == voiceKey) {
                                Strip.AddNote(item->Placement());
                            } else if (item->Kind() == ikGraceGroup && item->GetU8(GraceBlock::VoiceKey) == voiceKey) {
                                // The voice is tested on the group, and its notes are then added
                                // one by one; BarTime gives their bars the group's position.
                                for (TCvItem* grace : static_cast<TCvVorschlag*>(item)->Notes())
                                    Strip.AddNote(grace->Placement());
                            }
                        }
                    }
                },
                [&] { Strip.EndUpdate(); });
        },
        [&] { Strip.SyncSelection(); });
}
