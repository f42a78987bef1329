#pragma once

#include "platform/Bitmap.h"
#include "platform/Colors.h"
#include "score/edit/LyricVerse.h"
#include "score/ui/StripControl.h"

#include <memory>
#include <string>

class TCvWindow;

// The lyric lane: the syllables of one verse of the cursor's staff and voice
// in the active part as running text that wraps like words, with a caret and
// a text selection, edited like a paragraph (the editing itself is the
// verse's). Moving the caret into another syllable moves the view's cursor to
// its note; the lane follows the view's cursor in turn, the two guarded
// against driving each other.
class TCvLyricEditor : public TCvStripControl, public TCvLyricVerse {
public:
    static constexpr int ScrollBarSize = 17;
    // The fill of the selected text (Windows colour value).
    static constexpr TColor SelectionColor = 0x00B59284;

    TCvLyricEditor();

    void SetHost(TCvWindowHost* Host) override;

    void SetScore(TCvScore* Score) { SetScoreOf(Score); }
    // Shows verse Verse (1 to 16) of the cursor's voice: the syllables
    // gathered again, unless an update bracket is open.
    void Refresh(int Verse);
    // Adds a lyric item in order; nil is ignored.
    void AddLyric(TCvLyric* Lyric);
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Clear();
    // The caret to the syllable nearest the view's cursor in its measure.
    void FollowCursor();
    // The view's selection changed.
    void RepaintSelection();
    void SelectAll();
    // The caret to a syllable and character; the anchor with it when asked.
    void SetCaret(int Syllable, int Char, bool MoveAnchor);
    void CaretUp(bool MoveAnchor);
    void CaretDown(bool MoveAnchor);
    // The syllable and character under a client point; false when none.
    bool HitTest(int X, int Y, int& Syllable, int& Char) const;
    void ScrollToCaret();

    // The floating host window, set and used by the document window only.
    TObject* FloatHost = nullptr;
    TColor CaretColor = clYellow;
    TNotifyEvent OnSetFocus;
    TNotifyEvent OnSelected;

    void WMSize() override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t&, TShiftState) override {}
    void KeyPress(char32_t Char) override { TypeChar(Char); }
    void Paint(TCanvas& Canvas) override;

    // State, as the lane keeps it.
    int ContentHeight() const { return FContentHeight; }
    bool Focused() const { return FFocused; }
    bool SyncGuard() const { return FSyncGuard; }
    bool CaretShown() const { return FCaretShowCount >= 1; }
    // The client area without the scroll bar.
    TRect TextArea() const;
    TRect ContentToClient(const TRect& R) const { return OffsetRect(R, 0, -FVert.Position()); }
    // The caret's x in content pixels.
    int CaretX() const;

protected:
    void VerseEdited() override { Relayout(); }
    void CaretToTarget(TCvVersePlace Target) override { SetCaret(Target.Syllable, Target.Char, true); }
    void RepaintVerse() override { InvalidateAll(); }
    void MoveViewCursor() override;
    void BeginVerseUpdate() override { BeginUpdate(); }
    void EndVerseUpdate() override { EndUpdate(); }

private:
    TCvWindow* ActiveView() const;
    // The font a syllable is shown in.
    static TFont FontOf(const TCvLyric& Lyric);
    // Width of the first Count characters of a syllable's text followed by a space.
    int PrefixWidth(TCanvas& Measure, int Syllable, int Count) const;
    // Characters of a syllable's text followed by a space whose summed
    // widths from the cell's left edge first reach X (one past them when none do).
    int CharsReaching(TCanvas& Measure, int Syllable, int X) const;
    int TextLength(int Syllable) const;
    void Relayout();
    void UpdateScrollBar();
    void ScrollBarScroll(TScrollBar& Bar, int& Position) override;
    void Invalidate(const TRect& ClientRect);
    void InvalidateAll();
    void InvalidateCells(int From, int To);
    void InvalidateSelectionArea();
    // The caret's nesting count; true when the line is to be drawn.
    bool CountCaret(bool Show);
    void DrawCaretLine(TCanvas& Canvas) const;
    void ShowCaret(bool Show);
    void FocusChanged(bool Focused);
    void Selected();
    // The caret to the end of the last syllable, or to the start of the first.
    void CaretToEdge(bool End, bool MoveAnchor);

    int FUpdateCount = 0;
    bool FRelayoutPending = false;
    bool FInvalidatePending = false;
    TRect FPendingRect;
    bool FScrollBusy = false;
    int FContentHeight = 0;
    int FCaretShowCount = 1;
    bool FFocused = false;
    bool FMouseDown = false;
    bool FDragged = false;
    bool FSyncGuard = false;
    TBitmap FBuffer;
};
