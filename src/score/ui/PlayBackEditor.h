#pragma once

#include "score/ui/LaneStrip.h"

#include <functional>

// A press in insertion mode: the column index, the tick within that measure
// and the MIDI key.
using TOnPlaybackNoteEvent = std::function<void(TObject* Sender, int Measure, int Position, uint8_t Note)>;

// The playback strip: a piano roll of the notes of the cursor's staff and
// voice showing where each note is written (blue) and where it is played
// (green), one pixel per tick, one row per semitone from key 21 to 108. The
// played start and length of notes and the start and length of effect items
// are dragged at their edges or stepped tick by tick; in insertion mode a
// press asks for a note at that place.
class TCvPlaybackEditor : public TCvLaneStrip {
public:
    static constexpr int LowestKey = 21;
    static constexpr int HighestKey = 108;

    TCvPlaybackEditor();

    void IncSize();
    void DecSize();
    void ShiftRight();
    void ShiftLeft();
    // The insertion mode: a note length in ticks, 0 or below for off.
    void SetTool(int Length);
    int Tool() const { return FTool; }
    TOnPlaybackNoteEvent OnPlaybackNote;

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

    // The bar under a client point; -1 when none.
    int BarAt(int X, int Y) const;
    // Height of a semitone row.
    int RowHeight() const { return FNoteHeight * 2 / 3; }
    // The insertion cursor's place (client pixels).
    TPoint InsertCursor() const { return FCursor; }
    // Recomputes a bar's horizontal extents from its note or effect item.
    void ComputeBarExtent(int Index);

protected:
    int PanelPixels() const override { return 2 * FPanelWidth; }
    void Relayout() override;
    void PaintPanel(TCanvas& Canvas) override;
    void PaintContent(TCanvas& Canvas) override;
    void AfterPaint(TCanvas& Canvas) override;
    int InsertionTime(const TCvLaneBar& Bar) const override;
    TRect HorzScrollArea(int Position) const override;
    void BarScrollTarget(const TRect& Bar, int& X, int& Y) const override;
    void ColumnScrollTarget(const TRect& Extent, int& X, int& Y) const override;
    void SetFocusedBar(int Index) override;
    void SelectInView(int Index) override;
    void AfterFocusKey(uint16_t Key) override;

private:
    enum TDrag : uint8_t { dgNone, dgStart, dgEnd };

    // The bottom of a key's row (content pixels).
    int RowBottom(int Key) const { return 59 * FNoteHeight - (Key - LowestKey) * RowHeight(); }
    int KeyOf(const TCvLaneBar& Bar) const;
    void UnselectInView(int Index);
    // Each selected or focused bar, with the values a step gives it.
    template <class F> bool Step(F&& Change, bool Shift, int Side);
    TRect DragFrame() const;
    void DrawDragFrame();
    void MoveInsertCursor(int X, int Y);
    void DrawInsertCursor(TCanvas& Canvas) const;
    void ToggleInsertCursor();
    void InsertionPress(int X, int Y);
    void VerticalFocus(bool Up);

    int FTool = 0;
    TPoint FCursor;
    TDrag FDrag = dgNone;
    int FDragStartX = 0;
    int FDragX = 0;
};
