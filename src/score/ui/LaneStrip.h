#pragma once

#include "platform/Bitmap.h"
#include "platform/Colors.h"
#include "platform/Cursors.h"
#include "platform/Geometry.h"
#include "platform/Keys.h"
#include "platform/Object.h"
#include "platform/ScrollBar.h"
#include "score/ui/StripControl.h"

#include <cstdint>
#include <functional>
#include <vector>

class TCanvas;
class TCvEffect;
class TCvItem;
class TCvMeasure;
class TCvNote;
class TCvScore;
class TCvWindow;
class TCvWindowHost;
struct TCvCalcItem;
using PCvCalcItem = TCvCalcItem*;

// One column of a lane strip: a measure of the shown part.
struct TCvLaneColumn {
    TCvMeasure* Measure = nullptr;
    int32_t LastBar = -1; // -1: the column has no bars
    int32_t Beats = 0;    // the time signature's numerator (playback strip)
    TRect Extent;         // left and right edge in content pixels
};

// One bar of a lane strip: a note, or an effect item of a note.
struct TCvLaneBar {
    PCvCalcItem Element = nullptr; // the note's placed element
    TCvEffect* Effect = nullptr;   // an effect bar's item; nil for the note's own bar
    int32_t Column = 0;
    bool Selected = false;
    TRect BarRect; // content pixels
    TRect NotatedRect;
    TRect PlayedRect;
};

// What the velocity and the playback strip share: the measure columns and
// the note bars of the staff and voice at the score view's cursor, the update
// bracket, scrolling, the focused and selected bars, following the view's
// cursor and selection, and reporting a change. A strip is platform-neutral:
// it reaches its window through a view host, which shows its two scroll bars
// and hands it the window's events; Paint draws the bar area into an
// off-screen bitmap and copies it to the window in one go.
class TCvLaneStrip : public TCvStripControl {
public:
    static constexpr int ScrollBarSize = 17;
    // The note letters and the row tints of the octaves 1 to 9.
    static constexpr const char* NoteLetters = "CDEFGAH";
    static constexpr TColor RowTints[9] = {0x00EAEAFF, 0x00EAFFFF, 0x00EAFFED, 0x00FFFFEA, 0x00FFFFFF,
                                           0x00FFEAEB, 0x00FFEAFF, 0x00ECEAFF, 0x00EAFAFF};

    TCvWindowHost* Host() const { return FHost; }

    // Published settings, each kept in its range by its setter.
    int OffsetOctave() const { return FOffsetOctave; }
    void SetOffsetOctave(int Value);
    int ActiveOctave() const { return FActiveOctave; }
    void SetActiveOctave(int Value);
    int ActiveNote() const { return FActiveNote; }
    void SetActiveNote(int Value);
    int NoteHeight() const { return FNoteHeight; }
    void SetNoteHeight(int Value);
    int NoteWidth() const { return FNoteWidth; }
    void SetNoteWidth(int Value);
    int MeasureSize() const { return FMeasureSize; }
    void SetMeasureSize(int Value);
    int PanelWidth() const { return FPanelWidth; }
    void SetPanelWidth(int Value);

    // The floating host window, set and used by the document window only.
    TObject* FloatHost = nullptr;

    // Filling, by the document window.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Clear();
    void AddMeasure(TCvMeasure* Measure);
    void AddNote(PCvCalcItem Element);
    void SyncSelection();
    void FollowCursor();

    // Window events from the host.
    void WMSize() override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    // The dialog code: the arrow keys only.
    static constexpr int WMGetDlgCode() { return 1; }
    void KeyUp(uint16_t& /*Key*/, TShiftState /*Shift*/) override {}
    // Paints the whole client area on Canvas (client pixels).
    void Paint(TCanvas& Canvas) override;

    // State, as the strip keeps it.
    TCvScore* Score() const { return FScore; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const TCvLaneColumn& Column(int Index) const { return FColumns.at(Index); }
    int BarCount() const { return static_cast<int>(FBars.size()); }
    const TCvLaneBar& Bar(int Index) const { return FBars.at(Index); }
    int FocusedBar() const { return FFocusedBar; }
    int FocusedColumn() const { return FFocusedColumn; }
    int ContentWidth() const { return FContentWidth; }
    int ContentHeight() const { return FContentHeight; }
    bool SyncGuard() const { return FSyncGuard; }
    bool HasFocus() const { return FHasFocus; }
    // The bar area (client pixels) and a content rectangle in client pixels.
    TRect BarArea() const;
    TRect ContentToClient(const TRect& R) const;
    // The note of a bar; the time by which bars are ordered and followed.
    static TCvNote* NoteOf(const TCvLaneBar& Bar);
    static int BarTime(const TCvLaneBar& Bar);
    // The index of the bar's measure within its part.
    static int MeasureIndexOf(const TCvLaneBar& Bar);

protected:
    TCvLaneStrip(int NoteHeight, int NoteWidth, int PanelWidth);

    // What each strip adds.
    virtual int PanelPixels() const = 0;
    virtual void Relayout() = 0;
    virtual void PaintPanel(TCanvas& Canvas) = 0;
    virtual void PaintContent(TCanvas& Canvas) = 0;
    // After the bitmap is on the window (the insertion cursor).
    virtual void AfterPaint(TCanvas& /*Canvas*/) {}
    // The time AddNote sorts a bar by.
    virtual int InsertionTime(const TCvLaneBar& Bar) const { return BarTime(Bar); }
    // The rectangle a horizontal scroll to Position repaints.
    virtual TRect HorzScrollArea(int Position) const;
    // Scroll targets of ScrollToFocus for a bar, or for a column's extent.
    virtual void BarScrollTarget(const TRect& Bar, int& X, int& Y) const;
    virtual void ColumnScrollTarget(const TRect& Extent, int& X, int& Y) const;
    virtual void SetFocusedBar(int Index) = 0;
    virtual void SelectInView(int Index);
    virtual void OnResize() {}

    TCvWindow* ActiveView() const;
    bool ValidBar(int Index) const { return Index >= 0 && Index < BarCount(); }
    // Selected, or focused: the focused bar counts as selected even when a
    // selection walk took its flag.
    bool Marked(int Index) const { return ValidBar(Index) && (FBars[Index].Selected || Index == FFocusedBar); }
    bool ValidColumn(int Index) const { return Index >= 0 && Index < ColumnCount(); }
    // The column of a bar by its measure (-1 when it lies outside the columns).
    int ColumnOfBar(const TCvLaneBar& Bar) const;
    // The common part of a focus change: flags, repaint and scrolling; false
    // when Index was focused already.
    bool MoveFocus(int Index);
    // The view's cursor to the focused bar's note, under the sync guard;
    // returns whether the cursor's measure changed.
    bool MoveViewCursor();
    void ClearSelection();
    void RangeSelect(int Index);
    // Home, End, Left and Right; true when the key was one of them.
    bool FocusKey(uint16_t Key);
    virtual void AfterFocusKey(uint16_t Key);
    void ScrollToFocus();
    void ScrollTo(TScrollBar& Bar, int Position);
    void NotifyChanged();
    void UpdateScrollBars();
    void RequestRelayout();
    void Invalidate(const TRect& R);
    void InvalidateAll();
    void InvalidateBar(int Index);
    void InvalidateContent(const TRect& R) { Invalidate(ContentToClient(R)); }
    void UpdateWindow();
    void SetPointer(TCursor Shape);
    // Draws on the window outside painting (the XOR feedback).
    void DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw);

    int FOffsetOctave = 5;
    int FActiveOctave = 5;
    int FActiveNote = 1;
    int FNoteHeight;
    int FNoteWidth;
    int FMeasureSize = 64;
    int FPanelWidth;
    TCvScore* FScore = nullptr;
    int FUpdateCount = 0;
    bool FUpdatingBars = false;
    bool FInvalidPending = false;
    bool FRelayoutPending = false;
    TRect FPendingRect;
    std::vector<TCvLaneColumn> FColumns;
    std::vector<TCvLaneBar> FBars;
    int FContentWidth = 0;
    int FContentHeight = 0;
    int FFocusedBar = -1; // no bar focused at the start
    int FFocusedColumn = -1;
    bool FSyncGuard = false;
    // The sync guard is also set while the strip reports a change.
    bool FGuardChanges = false;
    bool FHasFocus = false;
    TBitmap FBuffer;

private:
    void ScrollBarScroll(TScrollBar& Bar, int& Position) override;
};

// The refresh the document window runs for a strip: the measures of the
// active part and the notes (and grace notes) of the cursor's staff and
// voice, then the selection. Nothing while the strip's update counter is
// above 0 or without an active part.
void RefreshLaneStrip(TCvLaneStrip& Strip, TCvScore& Score);
