/*
 * Shows the raw MIDI events of the active piece as labels on a time line where one tick is one
 * pixel, and handles their selection, painting and cursor. RebuildEvents copies the columns'
 * events into records, LayoutEvents gives the records boxes in content pixels, and Paint and
 * EventAt read those boxes against the scroll position. A rebuild must therefore be followed by a
 * layout and an invalidation. The cursor line is drawn by XOR, so hiding and showing come in
 * pairs, counted in FCursorShowCount. FMoving marks the time in which the lane itself moves the
 * view's cursor.
 */
#include "score/ui/EventEditor.h"

#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/ScreenCanvas.h"
#include "score/model/Column.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// LayoutEvents measures with this font and Paint writes with it. Both must use the same one, or
// the boxes would not fit their text.
TFont LabelFont()
{
    TFont font;
    font.Name = "Arial";
    font.SetSize(8);
    font.Color = clBlack;
    return font;
}

// Two digits and the closing zero fill the buffer exactly: 9 gives "09" and 255 gives "FF".
std::string HexPair(uint8_t Byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", Byte);
    return text;
}

} // namespace

// Null without a score, and also when the active window is of another class; callers must test for
// it.
TCvWindow* TCvEventEditor::ActiveView() const
{
    return FScore ? dynamic_cast<TCvWindow*>(FScore->ActiveWindow()) : nullptr;
}

int TCvEventEditor::MeasureLength(int Index) const
{
    const TCvMeasureLayout* layout = ValidMeasure(Index) ? FMeasures[Index]->Layout : nullptr;
    return layout ? layout->Length : 0;
}

// The part left of the vertical bar and above the horizontal one, in client pixels: a client area
// of 300 x 100 gives 283 x 83. A window smaller than a bar gives 0, not a negative size.
TRect TCvEventEditor::VisibleArea() const
{
    if (!FHost) return {};
    return Rect(0, 0, std::max(FHost->ClientWidth() - ScrollBarSize, 0),
                std::max(FHost->ClientHeight() - ScrollBarSize, 0));
}

TRect TCvEventEditor::ContentToClient(const TRect& R) const
{
    return OffsetRect(R, -FHorz.Position(), -FVert.Position());
}

// Score and records ------------------------------------------------------------------

void TCvEventEditor::SetScore(TCvScore* Score)
{
    if (Score == FScore) return;
    FScore = Score;
    FFocusedEvent = nullptr;
    // A new lane stands where the view's cursor stands.
    if (TCvWindow* view = ActiveView()) {
        FCursorMeasure = view->FCursorMeasure;
        FCursorTime = view->FCursorTime;
    }
    // The cursor must be set by now, because RebuildEvents ends by focusing the event that stands
    // at it.
    RebuildEvents();
    LayoutEvents();
    InvalidateAll();
    ScrollToCursor();
}

void TCvEventEditor::Refresh()
{
    RebuildEvents();
    LayoutEvents();
    InvalidateAll();
}

void TCvEventEditor::InvalidateAll()
{
    if (FHost) FHost->InvalidateRect(Rect(0, 0, FHost->ClientWidth(), FHost->ClientHeight()), false);
}

// Records are reused and not freed: the vectors only grow, and FMeasureCount and EventCount tell
// how many entries are valid. Each record has its own unique_ptr, so a growing vector leaves the
// addresses kept in Measure and FFocusedEvent valid.
void TCvEventEditor::RebuildEvents()
{
    TCvPiece* piece = FScore ? FScore->ActivePiece() : nullptr;
    if (!piece) return;
    // Bounded by both counts, so that a layout list shorter than MeasureCount is not read past its
    // end.
    const int count = std::min(piece->MeasureCount, static_cast<int>(piece->MeasureLayouts.size()));
    while (static_cast<int>(FMeasures.size()) < count) FMeasures.push_back(std::make_unique<TEventMeasureRec>());
    for (int m = 0; m < count; ++m) {
        TEventMeasureRec& rec = *FMeasures[m];
        rec.EventCount = 0;
        rec.Layout = piece->MeasureLayouts[m].get();
        const TCvColumn* column = piece->GetColumn(m);
        if (!column) continue;
        for (TCvItem* item : column->Items()) {
            if (item->Kind() != ikMIDIEvent) continue;
            if (rec.EventCount == static_cast<int>(rec.Events.size()))
                rec.Events.push_back(std::make_unique<TEventLabelRec>());
            TEventLabelRec& label = *rec.Events[rec.EventCount++];
            label.Measure = &rec;
            label.Item = static_cast<TCvMIDIEvent*>(item);
            label.Time = item->GetU16(MIDIEventBlock::Word0);
            label.Text.clear();
            // The bytes 0x90, 0x3C and 0x7F become "90 3C 7F"; the blank goes before every byte
            // but the first.
            for (uint8_t byte : label.Item->Data()) label.Text += (label.Text.empty() ? "" : " ") + HexPair(byte);
        }
    }
    FMeasureCount = count;
    // Only now, as ValidMeasure tests the cursor's measure against FMeasureCount.
    FocusEventAtCursor();
}

// Works in two passes. The first places everything relative to the end of the piece, with negative
// coordinates; the second shifts it to positive ones, once the total width and the number of rows
// are known.
void TCvEventEditor::LayoutEvents()
{
    TCvPiece* piece = FScore ? FScore->ActivePiece() : nullptr;
    if (!piece) return;
    std::unique_ptr<TCanvas> measure = CreateScreenCanvas();
    measure->SetFont(LabelFont());
    // From the end of the piece backwards, x = 0 at its end.
    int x = 0;
    // Two measures of 960 ticks get -960 to 0 and -1920 to -960. The total is then 1920, and the
    // shift by it brings the first measure to 0.
    for (int m = FMeasureCount - 1; m >= 0; --m) {
        const int length = MeasureLength(m);
        FMeasures[m]->Bounds = Rect(x - length, 0, x, 0);
        x -= length;
    }
    const int total = -x;
    // The left edge of the label placed last in each row. 0 stands for an empty row, since places
    // before the end of the piece are negative.
    std::array<int, Rows> rows{};
    int highest = -10;
    int previousRow = 0;
    for (int m = FMeasureCount - 1; m >= 0; --m) {
        TEventMeasureRec& rec = *FMeasures[m];
        for (int k = rec.EventCount - 1; k >= 0; --k) {
            TEventLabelRec& label = *rec.Events[k];
            const int left = rec.Bounds.Left + label.Time;
            // The 4 pixels leave 2 on each side of the text, which Paint starts at Left + 2.
            const int right = left + measure->TextWidth(label.Text) + 4;
            int row = -1;
            // Takes the lowest row whose last label begins to the right of this one's right edge.
            // For a right edge of -300, a row 0 beginning at -340 is passed over and a row 1
            // beginning at -250 is taken.
            for (int i = 0; i < Rows; ++i) {
                if (rows[i] > right) {
                    row = i;
                    break;
                }
                // An empty row the label does not fit: it reaches past the end.
                if (rows[i] == 0) break;
            }
            // Without a fitting row the label goes into the row of the one placed before it.
            if (row < 0) row = previousRow;
            rows[row] = left;
            previousRow = row;
            // Rows are 16 pixels high and grow upwards: row 0 has its bottom at -10, row 2 at -42.
            // The 10 pixels below row 0 hold the time line and ruler that Paint draws.
            const int bottom = -(16 * row) - 10;
            highest = std::min(highest, bottom);
            label.Bounds = Rect(left, bottom - 16, right, bottom);
        }
    }
    const int clientHeight = FHost ? FHost->ClientHeight() : 0;
    // With three rows highest is -42 and the labels need 58 pixels. In a client area 200 high the
    // foot moves down to 183, right above the horizontal bar; in one 50 high it stays at 58 and
    // the lane scrolls.
    const int b = 16 - highest < clientHeight ? clientHeight - ScrollBarSize : 16 - highest;
    for (int m = 0; m < FMeasureCount; ++m) {
        TEventMeasureRec& rec = *FMeasures[m];
        rec.Bounds = Rect(rec.Bounds.Left + total, 0, rec.Bounds.Right + total, b);
        for (int k = 0; k < rec.EventCount; ++k) rec.Events[k]->Bounds = OffsetRect(rec.Events[k]->Bounds, total, b);
    }
    FContentWidth = total;
    FContentHeight = 16 - highest;
    UpdateScrollRanges();
}

int TCvEventEditor::RowOf(const TEventLabelRec& Label) const
{
    // Reverses the row formula of LayoutEvents: with the foot at 183, a label bottom of 141 gives
    // (183 - 10 - 141) / 16 = 2.
    const int b = Label.Measure ? Label.Measure->Bounds.Bottom : 0;
    return (b - 10 - Label.Bounds.Bottom) / 16;
}

// Scrolling ---------------------------------------------------------------------------

void TCvEventEditor::UpdateScrollRanges()
{
    // FRangesBusy turns away a call that arrives while the bars are being set. It is cleared even
    // when a setter throws, or every later update would be skipped.
    if (!FHost || FRangesBusy) return;
    FRangesBusy = true;
    TryFinally(
        [&] {
            const TRect area = VisibleArea();
            auto fit = [](TScrollBar& Bar, int Content, int Visible) {
                // The page goes to 0 first, so that it is never larger than a new, smaller
                // maximum.
                Bar.SetPageSize(0);
                Bar.SetMax(std::max(Content, 0));
                Bar.SetPageSize(std::max(std::min(Visible, Bar.Max()), 0));
                // A content of 1000 with 300 visible has 700 as its last position, so a bar left
                // at 900 by a longer content goes back to 700.
                if (Bar.Position() > Bar.Max() - Bar.PageSize()) Bar.SetPosition(Bar.Max() - Bar.PageSize());
            };
            fit(FHorz, FContentWidth, area.Width());
            fit(FVert, FContentHeight, area.Height());
        },
        [&] { FRangesBusy = false; });
}

void TCvEventEditor::ScrollBarScroll(TScrollBar& Bar, int& Position)
{
    // The caller gets the clamped value back through the reference. The upper limit is the same
    // last position that UpdateScrollRanges keeps to.
    Position = std::clamp(Position, 0, std::max(Bar.Max() - Bar.PageSize(), 0));
    if (Position == Bar.Position()) return;
    Bar.SetPosition(Position);
    if (!FHost) return;
    FHost->InvalidateRect(VisibleArea(), false);
    FHost->Update();
}

void TCvEventEditor::ScrollToCursor()
{
    TCvWindow* view = ActiveView();
    if (!view || !ValidMeasure(FCursorMeasure)) return;
    const TRect& m = FMeasures[FCursorMeasure]->Bounds;
    const int x = m.Left + FCursorTime;
    const int p = FHorz.Position();
    const int w = (FHost ? FHost->ClientWidth() : 0) - ScrollBarSize;
    // Nothing scrolls while the cursor is more than 4 pixels inside both edges. Towards the right,
    // the end of the cursor's measure is brought into view if the cursor stays visible with it,
    // otherwise just the cursor. With w = 500 and a measure ending at 1920, a cursor at 1500 gives
    // 1422 and one at 1000 gives 502.
    int target = p;
    if (x <= p + 4)
        target = x - 2;
    else if (x - p >= w - 4)
        target = x < m.Right - w + 2 ? x - w + 2 : m.Right - w + 2;
    else
        return;
    FHorz.Scroll(scPosition, std::max(target, 0));
}

void TCvEventEditor::WMSize()
{
    if (!FHost) return;
    const int w = FHost->ClientWidth();
    const int h = FHost->ClientHeight();
    FHorz.SetBounds(w / 2, h - ScrollBarSize, std::max(w - ScrollBarSize - w / 2, 0), ScrollBarSize);
    FVert.SetBounds(w - ScrollBarSize, 0, ScrollBarSize, std::max(h - ScrollBarSize, 0));
    // The foot of the lane depends on the client height, so the boxes are placed anew;
    // LayoutEvents also fits the scroll ranges.
    LayoutEvents();
}

// Cursor line -------------------------------------------------------------------------

bool TCvEventEditor::CountCursor(bool Show)
{
    // The count starts at 1, for a visible line. Only the steps from 1 to 0 and from 0 to 1 return
    // true, so nested pairs draw once: hide, hide, show, show counts 0, -1, 0, 1 and draws at the
    // first and last.
    FCursorShowCount += Show ? 1 : -1;
    return Show ? FCursorShowCount == 1 : FCursorShowCount == 0;
}

// The XOR pen makes a second, equal drawing restore the pixels. An erase must therefore use the
// same position and colour as the drawing before it.
void TCvEventEditor::DrawCursorLine(TCanvas& Canvas) const
{
    if (!FScore || !ValidMeasure(FCursorMeasure)) return;
    const TRect m = ContentToClient(FMeasures[FCursorMeasure]->Bounds);
    const int x = m.Left + FCursorTime;
    const TRect area = VisibleArea();
    const int level = Canvas.SaveDC();
    Canvas.IntersectClipRect(Rect(area.Left, area.Top, area.Right, area.Bottom - 1));
    Canvas.SetPen({FHasFocus ? CursorColor : clTeal, 3, psSolid, pmXor});
    Canvas.MoveTo(x, m.Top);
    Canvas.LineTo(x, m.Bottom);
    Canvas.RestoreDC(level);
}

// For use within Paint, on its canvas. ShowCursor does the same on the window outside painting,
// and both work on one count.
void TCvEventEditor::DrawCursor(TCanvas& Canvas, bool Show)
{
    if (CountCursor(Show)) DrawCursorLine(Canvas);
}

void TCvEventEditor::ShowCursor(bool Show)
{
    // CountCursor is tested last on purpose of balance: while FMoving is set or no host exists,
    // the count must stay untouched.
    if (FMoving || !FHost || !CountCursor(Show)) return;
    FHost->DrawOnWindow(VisibleArea(), [this](TCanvas& C) { DrawCursorLine(C); });
}

void TCvEventEditor::FollowCursor()
{
    TCvWindow* view = ActiveView();
    // MoveCursorTo moves the view's cursor itself; a call that comes back from there finds the
    // lane's cursor already set and is ignored.
    if (FMoving || !view) return;
    ShowCursor(false);
    FCursorMeasure = view->FCursorMeasure;
    FCursorTime = view->FCursorTime;
    ShowCursor(true);
    ScrollToCursor();
}

void TCvEventEditor::MoveCursorTo(int Measure, int Time)
{
    // The line is hidden before FMoving is set and shown after it is cleared, because ShowCursor
    // does nothing in between. The second part of TryFinally runs even if the view throws, so the
    // pair stays complete.
    ShowCursor(false);
    FMoving = true;
    TryFinally(
        [&] {
            FCursorMeasure = Measure;
            FCursorTime = Time;
            if (TCvWindow* view = ActiveView()) view->SetCursorMeasure(Measure, Time, true);
        },
        [&] {
            FMoving = false;
            ShowCursor(true);
        });
    ScrollToCursor();
}

// Takes content pixels. A right edge belongs to the next measure: with measures 960 wide, X = 960
// is time 0 of measure 1. An X past the last measure leaves the cursor where it is.
void TCvEventEditor::MoveCursorToX(int X)
{
    if (!FScore) return;
    for (int m = 0; m < FMeasureCount; ++m)
        if (FMeasures[m]->Bounds.Right > X) {
            MoveCursorTo(m, X - FMeasures[m]->Bounds.Left);
            return;
        }
}

// Labels ------------------------------------------------------------------------------

template <class F> void TCvEventEditor::ScanLabels(F&& Visit) const
{
    // Visits only entries within the counts, as later ones are left over from earlier rebuilds. A
    // caller that keeps its first hit gets the last match of the piece.
    for (int m = FMeasureCount - 1; m >= 0; --m)
        for (int k = FMeasures[m]->EventCount - 1; k >= 0; --k) Visit(*FMeasures[m]->Events[k]);
}

TEventLabelRec* TCvEventEditor::EventAt(int X, int Y) const
{
    // The boxes do not move with scrolling, so the point is brought into content pixels instead.
    const TPoint p{X + FHorz.Position(), Y + FVert.Position()};
    TEventLabelRec* found = nullptr;
    ScanLabels([&](TEventLabelRec& l) {
        if (!found && l.Bounds.Contains(p)) found = &l;
    });
    return found;
}

// Null is allowed; SetFocusedEvent passes it when there is no old or no new focus.
void TCvEventEditor::InvalidateLabel(const TEventLabelRec* Label)
{
    if (Label && FHost) FHost->InvalidateRect(InflateRect(ContentToClient(Label->Bounds), 1, 1), false);
}

void TCvEventEditor::SetFocusedEvent(TEventLabelRec* Label)
{
    if (Label == FFocusedEvent) return;
    InvalidateLabel(FFocusedEvent);
    InvalidateLabel(Label);
    FFocusedEvent = Label;
    if (OnSelectionChange) OnSelectionChange(this);
}

// Needs an event at exactly the cursor's tick. Of several at that tick the first in the measure is
// taken, and with none the focus is cleared.
void TCvEventEditor::FocusEventAtCursor()
{
    if (!FScore) return;
    TEventLabelRec* found = nullptr;
    if (ValidMeasure(FCursorMeasure)) {
        const TEventMeasureRec& rec = *FMeasures[FCursorMeasure];
        for (int k = 0; k < rec.EventCount && !found; ++k)
            if (rec.Events[k]->Time == FCursorTime) found = rec.Events[k].get();
    }
    SetFocusedEvent(found);
}

// A selected label goes before the focused one, which counts only when nothing is selected.
TEventLabelRec* TCvEventEditor::FirstSelectedOrFocused() const
{
    TEventLabelRec* found = nullptr;
    ScanLabels([&](TEventLabelRec& l) {
        if (!found && l.Selected) found = &l;
    });
    return found ? found : FFocusedEvent;
}

bool TCvEventEditor::HasSelection() const
{
    bool any = FFocusedEvent != nullptr;
    ScanLabels([&](TEventLabelRec& l) { any = any || l.Selected; });
    return any;
}

// Gives bare pairs such as "903C7F" where the label shows "90 3C 7F", and an empty text when there
// is no label.
std::string TCvEventEditor::GetSelectedEventText() const
{
    const TEventLabelRec* label = FirstSelectedOrFocused();
    std::string text;
    if (label && label->Item)
        for (uint8_t byte : label->Item->Data()) text += HexPair(byte);
    return text;
}

void TCvEventEditor::SetSelectedEventData(const uint8_t* Data, int Count)
{
    TEventLabelRec* label = FirstSelectedOrFocused();
    if (!label || !label->Item || !FScore) return;
    // Changes one event even when several are selected. The new bytes can change the label's
    // width, so everything is laid out again.
    FScore->SetMIDIEventData(label->Item, Data, Count);
    Refresh();
}

void TCvEventEditor::DeleteSelected()
{
    if (!FScore) return;
    std::vector<TCvItem*> items;
    ScanLabels([&](TEventLabelRec& l) {
        if (l.Selected && l.Item) items.push_back(l.Item);
    });
    // A selected label is in the list already; adding the focused one again would delete its item
    // twice.
    if (FFocusedEvent && !FFocusedEvent->Selected && FFocusedEvent->Item) items.push_back(FFocusedEvent->Item);
    // The labels' items are freed now: nothing may point at them.
    FFocusedEvent = nullptr;
    // Goes through the spare records too, which ScanLabels would leave out.
    for (auto& rec : FMeasures)
        for (auto& label : rec->Events) {
            label->Selected = false;
            label->Item = nullptr;
        }
    if (FScore->DeleteMIDIEvents(items) > 0 && FScore->OnChanged) FScore->OnChanged(this);
    RebuildEvents();
    LayoutEvents();
    InvalidateAll();
}

// Focus, mouse and keys ------------------------------------------------------------------

void TCvEventEditor::FocusChanged(bool Focused)
{
    // The line's colour depends on FHasFocus, so it is erased in the old colour before the flag
    // changes.
    ShowCursor(false);
    FHasFocus = Focused;
    ScanLabels([&](TEventLabelRec& l) {
        if (l.Selected || &l == FFocusedEvent) InvalidateLabel(&l);
    });
    ShowCursor(true);
}

void TCvEventEditor::WMSetFocus() { FocusChanged(true); }

void TCvEventEditor::WMKillFocus() { FocusChanged(false); }

void TCvEventEditor::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!FHasFocus && FHost) FHost->SetFocus();
    if (!FScore || !FScore->ActivePiece()) return;
    TEventLabelRec* label = EventAt(X, Y);
    if (!label) {
        ScanLabels([&](TEventLabelRec& l) {
            if (l.Selected) {
                l.Selected = false;
                InvalidateLabel(&l);
            }
        });
        MoveCursorToX(X + FHorz.Position());
        FocusEventAtCursor();
    } else if (Shift & ssCtrl) {
        label->Selected = !label->Selected;
        SetFocusedEvent(label);
        // SetFocusedEvent returns early when the label already has the focus, so the toggle needs
        // its own repaint and notice.
        InvalidateLabel(label);
        if (OnSelectionChange) OnSelectionChange(this);
        // A label's left edge is its measure's start plus its time, so the cursor lands on the
        // event's own tick.
        MoveCursorToX(label->Bounds.Left);
    } else {
        ScanLabels([&](TEventLabelRec& l) {
            if (l.Selected) {
                l.Selected = false;
                InvalidateLabel(&l);
            }
        });
        SetFocusedEvent(label);
        if (OnEventMouseDown) OnEventMouseDown(this, Button, Shift, X, Y);
        MoveCursorToX(label->Bounds.Left);
    }
}

void TCvEventEditor::StepLabel(bool Up)
{
    if (!FFocusedEvent || !FFocusedEvent->Measure) return;
    int m = -1;
    for (int i = 0; i < FMeasureCount; ++i)
        if (FMeasures[i].get() == FFocusedEvent->Measure) m = i;
    if (m < 0) return;
    int k = 0;
    while (k < FMeasures[m]->EventCount && FMeasures[m]->Events[k].get() != FFocusedEvent) ++k;
    TEventLabelRec* target = nullptr;
    if (Up && k > 0) {
        target = FMeasures[m]->Events[k - 1].get();
    } else if (!Up && k + 1 < FMeasures[m]->EventCount) {
        target = FMeasures[m]->Events[k + 1].get();
    } else {
        // Past the measure's first or last event the search skips empty measures, entering a
        // measure at its end on the way up and at its start on the way down. At either end of the
        // piece nothing happens.
        for (int i = Up ? m - 1 : m + 1; i >= 0 && i < FMeasureCount && !target; i += Up ? -1 : 1) {
            const TEventMeasureRec& rec = *FMeasures[i];
            if (rec.EventCount > 0) target = rec.Events[Up ? rec.EventCount - 1 : 0].get();
        }
    }
    if (!target) return;
    // The focus is set directly and not looked up at the cursor: with several events at one tick,
    // FocusEventAtCursor would go back to the first and stepping would not get past them.
    SetFocusedEvent(target);
    for (int i = 0; i < FMeasureCount; ++i)
        if (FMeasures[i].get() == target->Measure) MoveCursorTo(i, target->Time);
}

void TCvEventEditor::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (!FScore || !FScore->ActivePiece()) return;
    switch (Key) {
    case VKey::Return:
        if (OnEditEvent) OnEditEvent(this);
        return;
    case VKey::Insert:
        if (OnAddEvent) OnAddEvent(this);
        return;
    case VKey::Delete:
        if (OnDeleteEvent) OnDeleteEvent(this);
        return;
    case VKey::Up:
    case VKey::Down: StepLabel(Key == VKey::Up); return;
    default: break;
    }
    // The keys above work without a valid cursor; those below compute from it.
    if (!ValidMeasure(FCursorMeasure)) return;
    const bool ctrl = Shift & ssCtrl;
    const int m = FCursorMeasure;
    const int t = FCursorTime;
    const int last = FMeasureCount - 1;
    int tm = m, tt = t;
    switch (Key) {
    case VKey::Home:
        if (ctrl) tm = 0;
        tt = 0;
        break;
    case VKey::End:
        if (ctrl) tm = last;
        // The last tick of a measure of 960 is 959. The measure is settled first, as Ctrl may have
        // changed it.
        tt = MeasureLength(tm) - 1;
        break;
    case VKey::Left:
        // Ctrl goes back a whole measure and keeps the tick; without it, tick 0 steps to the last
        // tick of the measure before.
        if (ctrl) {
            if (m == 0) return;
            tm = m - 1;
        } else if (t > 0) {
            tt = t - 1;
        } else {
            if (m == 0) return;
            tm = m - 1;
            tt = MeasureLength(tm) - 1;
        }
        break;
    case VKey::Right:
        if (ctrl) {
            if (m == last) return;
            tm = m + 1;
        } else if (t < MeasureLength(m) - 1) {
            tt = t + 1;
        } else {
            if (m == last) return;
            tm = m + 1;
            tt = 0;
        }
        break;
    default: return;
    }
    if (tm == m && tt == t) return;
    MoveCursorTo(tm, tt);
    FocusEventAtCursor();
}

// Painting ------------------------------------------------------------------------------

void TCvEventEditor::Paint(TCanvas& Canvas)
{
    if (!FHost) return;
    const int w = FHost->ClientWidth();
    const int h = FHost->ClientHeight();
    if (w <= 0 || h <= 0) return;
    // The picture buffer is kept between paints and made anew only for another client size.
    if (FBuffer.Width != w || FBuffer.Height != h) FBuffer = TBitmap(w, h);
    std::unique_ptr<TCanvas> offscreen = CreateBitmapCanvas(FBuffer);
    TCanvas& c = offscreen ? *offscreen : Canvas;
    const int level = c.SaveDC();
    c.IntersectClipRect(Rect(0, 0, w, h));
    c.SetBrush({Color, bsSolid});
    c.FillRect(Rect(0, 0, w, h));
    // From here on drawing is in content pixels; the background had to be filled before, as its
    // rectangle is in client pixels.
    c.SetWindowOrg({FHorz.Position(), FVert.Position()});
    c.SetFont(LabelFont());
    const TRect visible = Bounds(FHorz.Position(), FVert.Position(), w, h);
    for (int m = FMeasureCount - 1; m >= 0; --m) {
        const TEventMeasureRec& rec = *FMeasures[m];
        const TRect& r = rec.Bounds;
        // Widened by a pixel because the bar line stands at r.Right, just outside the box.
        if (IntersectRect(InflateRect(r, 1, 0), visible).IsEmpty()) continue;
        c.SetPen({clBlack, 1, psSolid, pmCopy});
        c.MoveTo(r.Right, r.Top);
        c.LineTo(r.Right, r.Bottom);
        c.MoveTo(r.Left, r.Bottom - 3);
        c.LineTo(r.Right, r.Bottom - 3);
        c.SetBrush({Color, bsClear});
        c.SetFontColor(clBlack);
        c.TextOut(r.Left + 2, r.Top, std::to_string(rec.Layout ? rec.Layout->Number : m + 1));
        const int length = r.Width();
        // The numerator is in the high byte. A numerator of 3 over 2880 ticks gives beats of 960
        // and lines at 960 and 1920. A beat of 0 must not reach the loop, which would never
        // advance.
        const int numerator = rec.Layout ? rec.Layout->TimeSignature >> 8 : 0;
        const int beat = numerator >= 1 ? length / numerator : 0;
        if (beat >= 1) {
            c.SetPen({clGray, 1, psDot, pmCopy});
            for (int x = beat; x < length; x += beat) {
                c.MoveTo(r.Left + x, r.Top);
                c.LineTo(r.Left + x, r.Bottom);
            }
        }
        // Ruler blocks of 8 pixels, the last one cut at the measure's end: a length of 20 gives 8,
        // 8 and 4.
        for (int x = 0, k = 0; x < length; x += 8, ++k) {
            c.SetBrush({k % 2 == 0 ? clBlack : clWhite, bsSolid});
            c.FillRect(Rect(r.Left + x, r.Bottom - 5, std::min(r.Left + x + 8, r.Right), r.Bottom));
        }
        for (int k = rec.EventCount - 1; k >= 0; --k) {
            const TEventLabelRec& label = *rec.Events[k];
            const TRect& b = label.Bounds;
            c.SetPen({clBlack, 1, psSolid, pmCopy});
            c.MoveTo(b.Left, b.Bottom);
            c.LineTo(b.Left, r.Bottom - 3);
            const bool marked = label.Selected || &label == FFocusedEvent;
            const TColor fill = !marked ? clYellow : FHasFocus ? clRed : clGray;
            c.SetBrush({fill, bsSolid});
            c.Rectangle(b.Left, b.Top + 1, b.Right, b.Bottom - 1);
            c.SetBrush({fill, bsClear});
            c.SetFontColor(marked ? clWhite : clBlack);
            c.TextOut(b.Left + 2, b.Top + 1, label.Text);
        }
    }
    c.RestoreDC(level);
    // The cursor line leaves the window before the picture is copied and is
    // drawn again over it.
    DrawCursor(Canvas, false);
    if (offscreen) {
        // The canvas is released before the bitmap it draws on is copied.
        offscreen.reset();
        Canvas.Draw(0, 0, FBuffer);
    }
    DrawCursor(Canvas, true);
}
