#pragma once

#include "platform/Bitmap.h"
#include "platform/Colors.h"
#include "platform/Geometry.h"
#include "score/ui/StripControl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCvMIDIEvent;
class TCvScore;
class TCvWindow;
struct TCvMeasureLayout;

struct TEventMeasureRec;

// One raw MIDI event of the lane: a label of its message bytes.
struct TEventLabelRec {
    TEventMeasureRec* Measure = nullptr;
    TCvMIDIEvent* Item = nullptr;
    uint16_t Time = 0; // ticks from the measure's start
    std::string Text;  // the bytes as hex pairs with blanks between
    bool Selected = false;
    TRect Bounds; // the label box, content pixels
};

// One measure of the active piece and its labels.
struct TEventMeasureRec {
    int EventCount = 0; // labels in use; later entries stay for reuse
    std::vector<std::unique_ptr<TEventLabelRec>> Events;
    TCvMeasureLayout* Layout = nullptr;
    TRect Bounds; // content pixels
};

// The MIDI-event lane: the raw MIDI events of the active piece's columns as
// labels on a time line of one pixel per tick, stacked in rows so that they
// do not overlap, with a cursor line of its own that follows the view's
// cursor and moves it. Adding and editing events is left to the host through
// its events; deleting and replacing messages are undo steps.
class TCvEventEditor : public TCvStripControl {
public:
    static constexpr int ScrollBarSize = 17;
    static constexpr int Rows = 128;

    TCvScore* Score() const { return FScore; }
    void SetScore(TCvScore* Score);
    void Refresh();
    void InvalidateAll();
    void FollowCursor();
    void DeleteSelected();
    std::string GetSelectedEventText() const;
    void SetSelectedEventData(const uint8_t* Data, int Count);
    bool HasSelection() const;

    // The floating host window, set and used by the document window only.
    TObject* FloatHost = nullptr;
    TColor CursorColor = clYellow;
    TColor Color = clWindow;
    TNotifyEvent OnAddEvent;
    TNotifyEvent OnEditEvent;
    TNotifyEvent OnDeleteEvent;
    TViewMouseEvent OnEventMouseDown;
    TNotifyEvent OnSelectionChange;

    void WMSize() override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState, int, int) override {}
    void MouseUp(TMouseButton, TShiftState, int, int) override {}
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t&, TShiftState) override {}
    void Paint(TCanvas& Canvas) override;

    // State, as the lane keeps it.
    int MeasureCount() const { return FMeasureCount; }
    const TEventMeasureRec& Measure(int Index) const { return *FMeasures.at(Index); }
    int CursorMeasure() const { return FCursorMeasure; }
    int CursorTime() const { return FCursorTime; }
    const TEventLabelRec* FocusedEvent() const { return FFocusedEvent; }
    int ContentWidth() const { return FContentWidth; }
    int ContentHeight() const { return FContentHeight; }
    bool HasFocus() const { return FHasFocus; }
    bool CursorShown() const { return FCursorShowCount >= 1; }
    // The row of a label (0 the lowest).
    int RowOf(const TEventLabelRec& Label) const;
    // The label under a client point; nil when none.
    TEventLabelRec* EventAt(int X, int Y) const;
    TRect ContentToClient(const TRect& R) const;

private:
    void RebuildEvents();
    void LayoutEvents();
    void UpdateScrollRanges();
    void ScrollBarScroll(TScrollBar& Bar, int& Position) override;
    void ScrollToCursor();
    TCvWindow* ActiveView() const;
    bool ValidMeasure(int Index) const { return Index >= 0 && Index < FMeasureCount; }
    int MeasureLength(int Index) const;
    TRect VisibleArea() const;
    // The nesting count of the cursor line; true when the line is to be drawn.
    bool CountCursor(bool Show);
    void DrawCursorLine(TCanvas& Canvas) const;
    void DrawCursor(TCanvas& Canvas, bool Show);
    void ShowCursor(bool Show);
    void MoveCursorToX(int X);
    // The lane's cursor (and the view's, snapped) to a measure and time.
    void MoveCursorTo(int Measure, int Time);
    void FocusEventAtCursor();
    void SetFocusedEvent(TEventLabelRec* Label);
    void InvalidateLabel(const TEventLabelRec* Label);
    void FocusChanged(bool Focused);
    // Labels in scan order: measures and labels from the last to the first.
    template <class F> void ScanLabels(F&& Visit) const;
    TEventLabelRec* FirstSelectedOrFocused() const;
    void StepLabel(bool Up);

    TCvScore* FScore = nullptr;
    int FMeasureCount = 0;
    std::vector<std::unique_ptr<TEventMeasureRec>> FMeasures;
    bool FRangesBusy = false;
    bool FMoving = false;
    int FContentWidth = 0;
    int FContentHeight = 0;
    int FCursorShowCount = 1;
    bool FHasFocus = false;
    int FCursorMeasure = 0;
    int FCursorTime = 0;
    TEventLabelRec* FFocusedEvent = nullptr;
    TBitmap FBuffer;
};
