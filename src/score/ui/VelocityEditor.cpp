/*
 * Draws note and effect velocities as bars one pixel high per step, grouped in columns, and lets
 * mouse and keys change them. Relayout gives each bar and column its place in content coordinates;
 * hit testing and painting apply the scroll positions to these. Edits gather pairs of bar index
 * and value and pass through StoreValues, which limits them, hands them to the score in one call
 * and refreshes the bars from what the score then holds. A drag only moves a frame on the window,
 * and the value is stored when the button is released.
 */
#include "score/ui/VelocityEditor.h"

#include "platform/Canvas.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

constexpr int Grip = 4; // pixels from a bar's top that grip it

} // namespace

TCvVelocityEditor::TCvVelocityEditor() : TCvLaneStrip(18, 5, 24) { FGuardChanges = true; }

// A taller area stretches the content, while a lower one keeps MinHeight and is scrolled.
int TCvVelocityEditor::ContentH() const { return std::max(BarArea().Height(), MinHeight); }

int TCvVelocityEditor::Value(int Index) const
{
    // An invalid index reads as 0, as does a bar with neither effect nor note.
    if (!ValidBar(Index)) return 0;
    const TCvLaneBar& bar = FBars[Index];
    if (bar.Effect) return bar.Effect->GetU8(EffectBlock::Velocity);
    const TCvNote* note = NoteOf(bar);
    return note ? note->GetU8(NoteBlock::Velocity) : 0;
}

// Layout --------------------------------------------------------------------------

void TCvVelocityEditor::OnResize() { RequestRelayout(); }

void TCvVelocityEditor::Relayout()
{
    if (FColumns.empty()) return;
    FContentHeight = ContentH();
    const int base = Baseline();
    for (TCvLaneColumn& column : FColumns) {
        column.Extent = {};
        // Columns that get no bars keep an empty extent and -1, by which painting passes them
        // over.
        column.LastBar = -1;
    }
    int previous = -1; // column of the previous bar
    int left = FPanelWidth;
    int right = FPanelWidth; // the right edge of the last column with bars
    int k = 0;
    // Finishes the column whose bars have just ended: k bars fix its width, and its right edge
    // becomes the next column's left. The first call comes with -1 and does nothing.
    auto close = [&](int Column, int Last) {
        if (Column < 0) return;
        FColumns[Column].Extent = Rect(left, 0, left + 1 + k * FNoteWidth, 0);
        FColumns[Column].LastBar = Last;
        right = FColumns[Column].Extent.Right;
    };
    for (int i = 0; i < BarCount(); ++i) {
        TCvLaneBar& bar = FBars[i];
        const int column = ColumnOfBar(bar);
        if (column < 0) continue;
        // Bars of one column must follow one another; coming back to an earlier column would
        // overwrite its extent.
        if (column != previous) {
            close(previous, i - 1);
            left = right;
            k = 0;
            previous = column;
        }
        ++k;
        bar.Column = column;
        // With left 24 and FNoteWidth 5, the first bar covers 25 to 29 and the second 30 to 34,
        // leaving a pixel between them, and the column ends at 35. A velocity of 64 puts the top
        // 64 pixels above the base.
        bar.BarRect = Rect(left + 1 + (k - 1) * FNoteWidth, base - Value(i), left + k * FNoteWidth, base);
    }
    // The loop closes a column only when another begins, so the last one is still open here.
    close(previous, BarCount() - 1);
    FContentWidth = right;
    UpdateScrollBars();
}

void TCvVelocityEditor::ColumnScrollTarget(const TRect& Extent, int& X, int& Y) const
{
    int unused = Y;
    BarScrollTarget(Rect(Extent.Left, 0, Extent.Right, 0), X, unused);
    // Only the horizontal target is used; the view goes to the top whatever height the helper
    // suggests.
    Y = 0;
}

int TCvVelocityEditor::BarAt(int X, int Y) const
{
    const TRect area = BarArea();
    const TPoint p{X - area.Left + FHorz.Position(), Y - area.Top + FVert.Position()};
    for (int i = 0; i < BarCount(); ++i) {
        const TRect& r = FBars[i].BarRect;
        // The hit area reaches from the top of the content down to the base, so a click above a
        // short bar still finds it, and it takes in the pixel gap on the right.
        if (Rect(r.Left, 0, r.Right + 1, r.Bottom).Contains(p)) return i;
    }
    return -1;
}

// Painting ------------------------------------------------------------------------

void TCvVelocityEditor::PaintPanel(TCanvas& C)
{
    const TRect area = BarArea();
    const int h = ContentH();
    const int pw = FPanelWidth;
    C.IntersectClipRect(Rect(0, 0, area.Width(), area.Height() - 1));
    // Only the vertical position is applied, so the scale stays at the left edge while the bars
    // scroll sideways.
    C.SetWindowOrg({0, FVert.Position()});
    C.SetBrush({clBtnFace, bsSolid});
    C.FillRect(Rect(0, 0, pw, h));
    C.SetBrush({clWhite, bsSolid});
    C.FillRect(Rect(pw, 0, area.Width(), h));
    C.FillRect(Rect(4, h - MinHeight, pw - 6, h - 5));
    C.SetPen({clSilver, 1, psSolid, pmCopy});
    for (int k = 0; k <= 8; ++k) {
        C.MoveTo(pw, h - 10 - 16 * k);
        C.LineTo(area.Width(), h - 10 - 16 * k);
    }
    TFont font;
    font.Name = "Arial";
    font.SetSize(6);
    font.Color = clBlack;
    C.SetFont(font);
    C.SetBrush({clWhite, bsClear});
    const int half = C.TextHeight("A") / 2;
    for (int v : {0, 64, 128}) {
        const std::string text = std::to_string(v);
        // Taking off half the text height centres the number on its line.
        C.TextOut((pw - C.TextWidth(text) - 2) / 2, h - 10 - v - half, text);
    }
    C.SetPen({clBlack, 1, psSolid, pmCopy});
    for (int v : {16, 32, 48, 80, 96, 112}) {
        C.MoveTo(8, h - 10 - v);
        C.LineTo(pw - 10, h - 10 - v);
    }
    // These shorter marks lie halfway between the others, at 8, 24 and so on up to 120.
    for (int y = h - 18; y > h - 138; y -= 16) {
        C.MoveTo(10, y);
        C.LineTo(pw - 12, y);
    }
}

void TCvVelocityEditor::PaintContent(TCanvas& C)
{
    const TRect area = BarArea();
    const int h = ContentH();
    // Bars scrolled to the left would otherwise be painted over the scale.
    C.IntersectClipRect(Rect(FPanelWidth, 0, area.Width(), area.Height()));
    C.SetWindowOrg({FHorz.Position(), FVert.Position()});
    const TRect visible = Bounds(FHorz.Position() + FPanelWidth, FVert.Position(), area.Width(), area.Height());
    for (int i = 0; i < BarCount(); ++i) {
        const TCvLaneBar& bar = FBars[i];
        // A bar of velocity 0 has no height; grown by a pixel it still meets the visible part, so
        // its focus frame can be drawn.
        if (IntersectRect(InflateRect(bar.BarRect, 1, 1), visible).IsEmpty()) continue;
        const bool marked = bar.Selected || i == FFocusedBar;
        // The focused bar counts as marked even when it is not selected. Marked bars are red while
        // the strip has the focus and gray when it has not.
        C.SetBrush({!marked ? clBlue : FHasFocus ? clRed : clGray, bsSolid});
        C.FillRect(bar.BarRect);
        if (i == FFocusedBar) {
            C.SetPen({clBlack, 1, psSolid, pmCopy});
            C.SetBrush({clWhite, bsClear});
            C.Rectangle(bar.BarRect);
        }
    }
    TFont font;
    font.Name = "Arial";
    font.SetSize(6);
    font.Color = clBlack;
    C.SetFont(font);
    C.SetBrush({clWhite, bsClear});
    C.SetPen({clGray, 1, psSolid, pmCopy});
    for (const TCvLaneColumn& column : FColumns) {
        if (column.Extent.Width() <= 0) continue;
        C.MoveTo(column.Extent.Right, h - 138);
        C.LineTo(column.Extent.Right, h - 10);
        const TCvMeasure* measure = column.Measure;
        // The number from the layout comes first, then the measure's index counted from 1, and 0
        // if the column has no measure.
        const int number = measure && measure->Layout ? measure->Layout->Number : measure ? measure->Index + 1 : 0;
        // Adding the scroll position cancels the window origin, so the numbers keep their height
        // while the bars scroll vertically.
        C.TextOut(column.Extent.Left + 1, h - MinHeight + FVert.Position(), std::to_string(number));
    }
}

// Editing -------------------------------------------------------------------------

bool TCvVelocityEditor::StoreValues(const std::vector<std::pair<int, int>>& Values)
{
    if (!FScore) return false;
    std::vector<TCvPerformanceValue> values;
    for (const auto& [index, value] : Values) {
        if (!ValidBar(index)) continue;
        const TCvLaneBar& bar = FBars[index];
        TCvItem* item = bar.Effect ? static_cast<TCvItem*>(bar.Effect) : NoteOf(bar);
        values.push_back({item, TCvPerformanceField::Velocity, std::clamp(value, 0, 127)});
    }
    // All values go to the score in one call, whose result tells the callers whether anything
    // changed.
    const bool changed = FScore->SetPerformanceValues(values);
    const int base = Baseline();
    for (const auto& [index, value] : Values)
        if (ValidBar(index)) {
            (void)value;
            // The bar is invalidated at its old height and again at its new one, since a shrinking
            // bar would leave its upper part on screen. The new top comes from the stored value,
            // not the requested one.
            InvalidateBar(index);
            FBars[index].BarRect.Top = base - Value(index);
            InvalidateBar(index);
        }
    return changed;
}

void TCvVelocityEditor::InvalidateColumn(int Column)
{
    if (!ValidColumn(Column)) return;
    const TRect& e = FColumns[Column].Extent;
    InvalidateContent(Rect(e.Left, 0, e.Right, ContentH()));
}

void TCvVelocityEditor::IncVelocity()
{
    std::vector<std::pair<int, int>> values;
    // Bars already at 127 are left out, so with nothing left to raise the score is not called.
    for (int i = 0; i < BarCount(); ++i)
        if (Marked(i) && Value(i) < 127) values.emplace_back(i, Value(i) + 1);
    if (!values.empty() && StoreValues(values)) NotifyChanged();
}

void TCvVelocityEditor::DecVelocity()
{
    std::vector<std::pair<int, int>> values;
    for (int i = 0; i < BarCount(); ++i)
        if (Marked(i) && Value(i) > 0) values.emplace_back(i, Value(i) - 1);
    if (!values.empty() && StoreValues(values)) NotifyChanged();
}

// Draws a straight line in time between the first and last marked bars, which keep their values.
// Every bar between them is set, marked or not. From 40 to 100 over a span of 960, a bar at
// distance 480 gets 480 * 60 / 960 + 40 = 70; the division drops fractions.
void TCvVelocityEditor::AlignVelocity()
{
    if (!FScore || FBars.empty()) return;
    int first = -1, last = -1;
    for (int i = 0; i < BarCount(); ++i)
        if (Marked(i)) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0 || first == last) return;
    // A bar's own time: an effect's start, a grace note's group position
    // and played start offset, a note's position.
    auto time = [&](int Index) {
        const TCvLaneBar& bar = FBars[Index];
        const TCvNote* note = NoteOf(bar);
        if (bar.Effect) return static_cast<int>(bar.Effect->GetI16(EffectBlock::Position));
        if (!note) return 0;
        const TCvItem* owner = note->Owner() ? note->Owner()->AsItem() : nullptr;
        if (owner && owner->Kind() == ikGraceGroup)
            return owner->GetU16(GraceBlock::Position) + note->GetI16(NoteBlock::PlayOffset);
        return static_cast<int>(note->GetU16(NoteBlock::Position));
    };
    const int m0 = MeasureIndexOf(FBars[first]);
    const int t0 = time(first);
    const int v0 = Value(first);
    const int v1 = Value(last);
    int span = FScore->ActivePieceDuration(m0, MeasureIndexOf(FBars[last]) - 1) + time(last) - t0;
    // Two bars at the same time, such as notes of one chord, would give a division by zero below.
    if (span == 0) span = 1;
    std::vector<std::pair<int, int>> values;
    for (int i = first + 1; i < last; ++i) {
        const int distance = FScore->ActivePieceDuration(m0, MeasureIndexOf(FBars[i]) - 1) + time(i) - t0;
        values.emplace_back(i, std::clamp(distance * (v1 - v0) / span + v0, 0, 127));
    }
    if (values.empty()) return;
    StoreValues(values);
    for (const auto& value : values) InvalidateColumn(FBars[value.first].Column);
    NotifyChanged();
}

// Focus -----------------------------------------------------------------------------

void TCvVelocityEditor::SetFocusedBar(int Index)
{
    if (!MoveFocus(Index)) return;
    // The view follows only if the focus moved and the view cursor then moved as well.
    if (MoveViewCursor()) FollowCursor();
}

// Mouse and keys --------------------------------------------------------------------

TRect TCvVelocityEditor::DragFrame() const
{
    if (!ValidBar(FFocusedBar)) return {};
    TRect r = ContentToClient(FBars[FFocusedBar].BarRect);
    // The frame keeps a height of 0 to 127. With the bottom at 150 and the top at 86, dragging up
    // by 100 gives -14, which is held at 23, a height of 127.
    r.Top = std::clamp(r.Top + FDragY - FDragStartY, r.Bottom - 127, r.Bottom);
    return r;
}

void TCvVelocityEditor::DrawDragFrame()
{
    const TRect r = DragFrame();
    DrawOnWindow(InflateRect(r, 1, 1), [r](TCanvas& C) {
        // Drawing with XOR twice in the same place restores the picture, so each frame must be
        // drawn again, unchanged, before FDragY moves or the drag ends.
        C.SetPen({clWhite, 1, psSolid, pmXor});
        C.SetBrush({clWhite, bsClear});
        C.Rectangle(r);
    });
}

void TCvVelocityEditor::MouseDown(TMouseButton /*Button*/, TShiftState Shift, int X, int Y)
{
    if (FHost) FHost->SetFocus();
    const int i = BarAt(X, Y);
    if (i < 0) {
        ClearSelection();
        return;
    }
    if (Shift & ssShift) {
        // Shift is tested first and wins over the other keys; Ctrl with Alt falls through to the
        // Alt case.
        RangeSelect(i);
    } else if ((Shift & ssCtrl) && !(Shift & ssAlt)) {
        const int previous = FFocusedBar;
        SetFocusedBar(i);
        SelectInView(i);
        if (ValidBar(previous) && previous != i) {
            // Until now this bar may have been marked by the focus alone, so it is selected
            // explicitly to stay marked once the focus has left.
            FBars[previous].Selected = true;
            InvalidateBar(previous);
        }
    } else if (Shift & ssAlt) {
        ClearSelection();
        SetFocusedBar(i);
        SelectInView(i);
        const int y = Y - BarArea().Top + FVert.Position();
        // The height of the click above the baseline is the new velocity: 30 pixels up stores 30.
        StoreValues({{i, std::clamp(Baseline() - y, 0, 127)}});
        InvalidateColumn(FBars[i].Column);
        NotifyChanged();
    } else {
        ClearSelection();
        SetFocusedBar(i);
        SelectInView(i);
        // The bar's place is worked out here, after the focus call, because that may have scrolled
        // the view. Fewer than 4 pixels from the top starts a drag.
        if (ValidBar(FFocusedBar) && std::abs(Y - ContentToClient(FBars[FFocusedBar].BarRect).Top) < Grip) {
            FDragging = true;
            FDragStartY = FDragY = Y;
            DrawDragFrame();
        }
    }
}

void TCvVelocityEditor::MouseMove(TShiftState /*Shift*/, int X, int Y)
{
    if (FDragging) {
        DrawDragFrame();
        FDragY = Y;
        DrawDragFrame();
    }
    const int i = BarAt(X, Y);
    SetPointer(i >= 0 && std::abs(Y - ContentToClient(FBars[i].BarRect).Top) < Grip ? crSizeNS : crDefault);
}

void TCvVelocityEditor::MouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    if (!FDragging) return;
    DrawDragFrame();
    FDragging = false;
    if (!ValidBar(FFocusedBar)) return;
    // The frame still reflects the last mouse move, as FDragY is untouched; its height is the new
    // velocity, and the release point itself is not used.
    const TRect r = DragFrame();
    StoreValues({{FFocusedBar, r.Bottom - r.Top}});
    InvalidateColumn(FBars[FFocusedBar].Column);
    NotifyChanged();
}

void TCvVelocityEditor::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // Up and Down change velocities only with Alt held; without it they go to FocusKey like the
    // remaining keys.
    if ((Key == VKey::Up && (Shift & ssAlt)) || Key == VKey::Add)
        IncVelocity();
    else if ((Key == VKey::Down && (Shift & ssAlt)) || Key == VKey::Subtract)
        DecVelocity();
    else
        FocusKey(Key);
}
